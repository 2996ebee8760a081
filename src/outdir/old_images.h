#pragma once

#include <string>
#include <utility>
#include <vector>

// The images a series export would delete from its output folder before it
// writes, with the facts a question about them needs.
struct OldImages {
    std::string folder;
    // Relative to `folder`, in CollectFiles' order.
    std::vector<std::string> paths;
    // Each ending of ImageEndings that an image has, in that order, with how
    // many have it; an image counts once, under the first ending it has.
    std::vector<std::pair<std::string, int>> byEnding;
    // Of `paths`, those inside a subfolder of `folder`.
    int inSubfolders = 0;
};

// The images CollectFiles finds in `outDir` and its subfolders for a run that
// writes `imageExt`.
OldImages FindOldImages(const std::string& outDir, const std::string& imageExt);
