#pragma once

#include <string>
#include <vector>

// Appends to `list` the path of every image file (name ending in ".jpg",
// ".JPG", ".png" or ".PNG", case-sensitive) in `folder` and, depth first, in
// its subfolders: a subfolder's images stand where the subfolder was met.
// Entries of each folder are taken in byte order of their names. A non-empty
// `filter` keeps only files and subfolders whose name contains it. Symbolic
// links to folders are neither entered nor collected, so the walk never
// leaves the tree. A folder that cannot be listed adds nothing.
// Returns the size of the whole list, including what it held before.
int CollectFiles(std::string folder, std::vector<std::string>& list, std::string filter);
