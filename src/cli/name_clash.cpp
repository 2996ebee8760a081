#include "cli/name_clash.h"

#include <filesystem>
#include <map>
#include <utility>

namespace {

// The same folder however it was written: relative, with "..", through a link.
std::string FolderKey(const std::string& folder) {
    std::error_code error;
    std::filesystem::path key = std::filesystem::weakly_canonical(folder, error);
    if (error)
        key = folder;
    key = key.lexically_normal();
    return (key.has_filename() ? key : key.parent_path()).string();
}

} // namespace

std::optional<std::string> FindNameClash(const std::vector<PlannedImages>& movies) {
    // Every name compared, not a pattern: which frames a movie writes decides
    // whether "q1" + frame 0 meets "q" + frame 10.
    std::map<std::pair<std::string, std::string>, const PlannedImages*> seen;
    for (const PlannedImages& movie : movies) {
        const std::string folder = FolderKey(movie.folder);
        for (const std::string& fileName : movie.fileNames) {
            const auto [at, fresh] = seen.emplace(std::pair(folder, fileName), &movie);
            if (!fresh && at->second != &movie)
                return at->second->movie + " and " + movie.movie + " would both write " + fileName +
                       " into " + movie.folder +
                       "; export them into different folders, or tell them apart with --name "
                       "(as in {dir}_{movie}_{frame})";
        }
    }
    return std::nullopt;
}
