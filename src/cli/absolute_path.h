#pragma once

#include <string>

// `path` from the root, without "." or "..": what a movie's {dir} is taken
// from, both when names are checked for clashes and when they are written.
// `path` itself when the current folder cannot be read.
std::string AbsolutePath(const std::string& path);
