#pragma once

#include <filesystem>
#include <string>

// The first line of `settingsFile`, byte for byte: it ends at the first line
// feed (a carriage return just before it is not part of it) or at the end of
// the file. Nothing is trimmed; only a dot before a plain extension
// (".png") is dropped. "jpg" when the file cannot be opened.
std::string ReadImageExt(const std::filesystem::path& settingsFile);

// Whether `ext` can go after the dot of an image file name: ASCII letters and
// digits only, at least one.
bool IsSafeImageExt(const std::string& ext);

// What the exports show when they refuse an extension IsSafeImageExt rejects.
std::string UnsafeImageExtMessage(const std::string& ext);
