/*
 * Walks the movies in order and enters each planned image into one map keyed by folder and file
 * name, stopping at the first key another movie already holds.
 */
#include "cli/name_clash.h"

#include "platform/absolute_path.h"

#include <map>
#include <utility>

std::optional<std::string> FindNameClash(const std::vector<PlannedImages>& movies) {
    // Every name compared, not a pattern: which frames a movie writes decides
    // whether "q1" + frame 0 meets "q" + frame 10.
    std::map<std::pair<std::string, std::string>, const PlannedImages*> seen;
    for (const PlannedImages& movie : movies) {
        const std::string folder = FolderKey(movie.folder);
        for (const std::string& fileName : movie.fileNames) {
            const auto [at, fresh] = seen.emplace(std::pair(folder, fileName), &movie);
            // A movie that lists one name twice meets its own entry, which is no clash between two
            // movies.
            if (!fresh && at->second != &movie)
                return at->second->movie + " and " + movie.movie + " would both write " + fileName +
                       " into " + movie.folder +
                       "; export them into different folders, or tell them apart with --name "
                       "(as in {dir}_{movie}_{frame})";
        }
    }
    return std::nullopt;
}
