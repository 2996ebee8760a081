#pragma once

#include <string>

// Empty when images named with `ext` can be written from the movie's frames,
// which are 8-bit colour: the extension is safe in a file name and an OpenCV
// encoder takes such a frame. Otherwise one line for the user that names
// `source`, where the extension came from, and the extensions that work.
std::string ImageExtProblem(const std::string& ext, const std::string& source);
