#include "outdir/collect_files.h"

#include "platform/file_services.h"

#include <algorithm>
#include <climits>
#include <string_view>

namespace {

// ASCII letters only: settings.ini may hold any bytes, and a locale's case
// rules must not decide which files are deleted.
std::string AsciiLower(std::string text) {
    for (char& byte : text) {
        if (byte >= 'A' && byte <= 'Z')
            byte = static_cast<char>(byte - 'A' + 'a');
    }
    return text;
}

std::string AsciiUpper(std::string text) {
    for (char& byte : text) {
        if (byte >= 'a' && byte <= 'z')
            byte = static_cast<char>(byte - 'a' + 'A');
    }
    return text;
}

bool HasEnding(std::string_view name, const std::vector<std::string>& endings) {
    return std::any_of(endings.begin(), endings.end(),
                       [name](std::string_view ending) { return name.ends_with(ending); });
}

void CollectInto(std::string folder, std::vector<std::string>& list,
                 const std::vector<std::string>& endings) {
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
        std::string path = folder + entry.name;
        if (entry.isFolder) {
            if (entry.name != "." && entry.name != "..")
                CollectInto(std::move(path), list, endings);
        } else if (!entry.linksToFolder && HasEnding(entry.name, endings)) {
            list.push_back(std::move(path));
        }
    }
}

} // namespace

std::vector<std::string> ImageEndings(const std::string& imageExt) {
    std::vector<std::string> endings{".jpg", ".JPG", ".png", ".PNG"};
    // A lone "." would take every name that ends in a dot.
    if (imageExt.empty())
        return endings;
    const std::string ending = "." + imageExt;
    for (const std::string& form : {ending, AsciiLower(ending), AsciiUpper(ending)}) {
        if (std::find(endings.begin(), endings.end(), form) == endings.end())
            endings.push_back(form);
    }
    return endings;
}

int CollectFiles(std::string folder, std::vector<std::string>& list, const std::string& imageExt) {
    CollectInto(std::move(folder), list, ImageEndings(imageExt));
    return static_cast<int>(std::min<std::size_t>(list.size(), INT_MAX));
}
