#include "cli/name_clash.h"

#include "export/movie_paths.h"
#include "platform/absolute_path.h"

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

std::optional<std::string> FindNameClash(const std::vector<std::string>& movies,
                                         const std::optional<std::string>& outDir,
                                         const NameTemplate& name, const std::string& ext) {
    std::map<std::pair<std::string, std::string>, const std::string*> seen;
    for (const std::string& movie : movies) {
        const std::string folder = outDir ? *outDir : ProposeOutDir(movie);
        // The same frame of both movies: only what the movie puts in the name tells them apart.
        const RenderedName first = name.Render({AbsolutePath(movie), 0, 0, 1}, ext);
        const auto [at, fresh] = seen.emplace(std::pair(FolderKey(folder), first.name), &movie);
        if (!fresh)
            return *at->second + " and " + movie + " would write images of the same names into " +
                   folder + "; export them into different folders, or tell them apart with " +
                   "--name (as in {dir}_{movie}_{frame})";
    }
    return std::nullopt;
}
