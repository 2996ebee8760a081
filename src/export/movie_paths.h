#pragma once

#include <string>

// The output folder proposed when a movie is loaded: the movie path without
// its file name's last extension, followed by "_images". The extension starts
// at the name's last dot; a name without one, or whose only dot starts it
// (".clip"), keeps its whole name. A folder name that would pass the file
// system's 255-byte limit loses more of its end, between characters.
std::string ProposeOutDir(const std::string& moviePath);
