#include "outdir/collect_files.h"

#include "platform/file_services.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>

namespace {

bool HasImageEnding(std::string_view name) {
    static constexpr std::array<std::string_view, 4> endings{".jpg", ".JPG", ".png", ".PNG"};
    return std::any_of(endings.begin(), endings.end(),
                       [name](std::string_view ending) { return name.ends_with(ending); });
}

void CollectInto(std::string folder, std::vector<std::string>& list, const std::string& filter) {
    // An empty path names no folder; with a separator added it would name
    // the root of the file system.
    if (folder.empty())
        return;
    if (!folder.ends_with('/'))
        folder += '/';

    const auto entries = ListFolder(folder);
    if (!entries)
        return;
    for (const FolderEntry& entry : *entries) {
        if (!filter.empty() && entry.name.find(filter) == std::string::npos)
            continue;
        std::string path = folder + entry.name;
        if (entry.isFolder) {
            if (entry.name != "." && entry.name != "..")
                CollectInto(std::move(path), list, filter);
        } else if (!entry.linksToFolder && HasImageEnding(entry.name)) {
            list.push_back(std::move(path));
        }
    }
}

} // namespace

int CollectFiles(std::string folder, std::vector<std::string>& list, std::string filter) {
    CollectInto(std::move(folder), list, filter);
    return static_cast<int>(std::min<std::size_t>(list.size(), INT_MAX));
}
