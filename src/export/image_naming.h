#pragma once

#include <cstddef>
#include <string>

// The longest file name, in bytes, that Linux file systems accept.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The movie's file name without its folder and without its last extension:
// "/v/clip.tar.mp4" gives "clip.tar". The extension starts at the last dot of
// the file name, so ".mp4" gives "" and a name without a dot stays whole.
std::string BaseName(const std::string& moviePath);

// "<base>_<frame, at least six digits>.<ext>". A name longer than
// kMaxFileNameBytes gets a shorter base, cut between characters; the frame
// number and the extension are never cut.
std::string ImageFileName(const std::string& baseName, int frame, const std::string& ext);

// `fileName` inside `outDir`. The separator is always added, as a folder that
// already ends in one is still the same folder.
std::string ImagePath(const std::string& outDir, const std::string& fileName);
