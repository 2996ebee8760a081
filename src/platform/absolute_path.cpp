/*
 * Both functions ask the file system through error codes and fall back to the path as given.
 */
#include "platform/absolute_path.h"

#include <filesystem>

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

std::string FolderKey(const std::string& folder) {
    std::error_code error;
    std::filesystem::path key = std::filesystem::weakly_canonical(folder, error);
    if (error)
        key = folder;
    key = key.lexically_normal();
    // "/a/b/" has no file name, so its parent "/a/b" is the key.
    return (key.has_filename() ? key : key.parent_path()).string();
}
