#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

// What one movie of a run will write: its images' file names in `folder`.
struct PlannedImages {
    std::string movie;
    std::string folder;
    std::span<const std::string> fileNames;
};

// Two movies that would write an image of the same name into the same
// folder (the same file name from two cards into one --out, clip.mp4 beside
// clip.mkv, q.mp4 and q1.mp4 under '{movie}{frame:1}'): the second would
// overwrite the first. Says which two and the name, or nothing.
std::optional<std::string> FindNameClash(const std::vector<PlannedImages>& movies);
