/*
 * Thin wrappers over std::filesystem and mkdir that turn failure into a return value. They use the
 * error_code overloads, so a path that is missing or may not be read comes back as false, an error
 * code or nullopt.
 */
#include "platform/file_services.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

bool PathExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::path(path), ec);
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::path(path), ec);
}

std::error_code MakeFolder(const std::string& path) {
    // Not create_directory, which takes an existing folder for success.
    if (::mkdir(path.c_str(), 0777) == 0)
        return {};
    // errno has to be read right away, before another call can overwrite it.
    return {errno, std::generic_category()};
}

std::optional<std::vector<FolderEntry>> ListFolder(const std::string& path) {
    std::error_code ec;
    fs::directory_iterator it(fs::path(path), ec);
    if (ec)
        return std::nullopt;

    std::vector<FolderEntry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        FolderEntry entry;
        entry.name = it->path().filename().string();
        std::error_code statusEc;
        const fs::file_status own = it->symlink_status(statusEc);
        entry.isFolder = !statusEc && fs::is_directory(own);
        // A link is looked at a second time, now through to its target. A dangling link has no
        // target to be a folder, so linksToFolder stays false.
        if (!statusEc && fs::is_symlink(own)) {
            std::error_code targetEc;
            entry.linksToFolder = fs::is_directory(it->status(targetEc)) && !targetEc;
        }
        entries.push_back(std::move(entry));
    }
    // std::string compares through char_traits<char>, i.e. as unsigned bytes.
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}
