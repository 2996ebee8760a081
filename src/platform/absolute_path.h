#pragma once

#include <string>

// `path` from the root, without "." or "..": what a movie's {dir} is taken
// from, and what the window says it wrote into. `path` itself when the
// current folder cannot be read.
std::string AbsolutePath(const std::string& path);

// The same key for the same folder however it was written: relative, with
// "..", through a link, with a trailing separator. A folder that cannot be
// resolved keys by its path as written, made normal.
std::string FolderKey(const std::string& folder);
