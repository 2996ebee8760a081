#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <vector>

// The few file operations the core needs, as plain functions that report
// failure by their result and never throw. Paths are UTF-8 (native bytes).

// True when something exists at `path` (a file or a folder; symbolic links
// are followed, so a dangling link does not exist).
bool PathExists(const std::string& path);

// True when `path` is a folder or a symbolic link to one.
bool IsFolder(const std::string& path);

// Creates the folder `path` itself, never its missing parents. Why it could
// not be created, EEXIST when something is there already; nothing when it was.
std::error_code MakeFolder(const std::string& path);

struct FolderEntry {
    std::string name;
    // Seen without following symbolic links: a link to a folder is no folder
    // here, so that walking a tree never leaves it through a link.
    bool isFolder = false;
    // A symbolic link whose target is a folder.
    bool linksToFolder = false;
};

// The entries of the folder `path`, sorted by name in byte order (the order
// the system lists them in is arbitrary). Nothing when the folder cannot be
// opened; an error later in the listing ends it with what was read so far.
std::optional<std::vector<FolderEntry>> ListFolder(const std::string& path);

// Deletes the file or symbolic link `relative` (levels separated by '/')
// inside `folder`; a link goes, its target stays. Folders are refused, even
// empty ones. The levels are walked one at a time without following links: a
// level swapped for a link since the file was found is refused, never
// followed out of `folder`.
bool RemoveFileBeneath(const std::string& folder, const std::string& relative);
