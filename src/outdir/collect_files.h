#pragma once

#include <string>
#include <vector>

// The name endings of the images a series export clears away: ".jpg", ".JPG",
// ".png" and ".PNG", then ".<imageExt>" as written and in lower and upper
// case (ASCII letters only), each once. An empty `imageExt` adds nothing.
std::vector<std::string> ImageEndings(const std::string& imageExt);

// Appends to `list` the path of every image file (name ending, case-sensitive,
// in one of ImageEndings(imageExt)) in `folder` and, depth first, in its
// subfolders: a subfolder's images stand where the subfolder was met.
// Entries of each folder are taken in byte order of their names. Symbolic
// links to folders are neither entered nor collected, so the walk never
// leaves the tree. A folder that cannot be listed adds nothing.
// Returns the size of the whole list, including what it held before.
int CollectFiles(std::string folder, std::vector<std::string>& list, const std::string& imageExt);
