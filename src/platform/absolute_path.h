#pragma once

#include <string>

// `path` from the root, without "." or "..": what a movie's {dir} is taken
// from, and what the window says it wrote into. `path` itself when the
// current folder cannot be read.
std::string AbsolutePath(const std::string& path);
