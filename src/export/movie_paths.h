#pragma once

#include <string>

// The output folder proposed when a movie is loaded: the movie path without
// its last four bytes (a multibyte character the cut would split goes too),
// followed by "_images"; a folder name that would pass the file system's
// 255-byte limit loses more of its end, between characters.
std::string ProposeOutDir(const std::string& moviePath);
