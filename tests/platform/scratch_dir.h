#pragma once

#include "fixtures/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <string>

// A temporary folder for one test with short ways to lay out a tree in it
// and to look at what is left afterwards. Links are inspected, not followed.
class ScratchDir {
public:
    const std::filesystem::path& Root() const { return m_dir.Path(); }

    // `relative` inside the scratch folder, as the string the core takes.
    std::string Path(const std::string& relative) const { return (m_dir / relative).string(); }

    // Creates a file (and any missing folders above it) holding `content`.
    void File(const std::string& relative, const std::string& content = "image") const {
        const auto path = m_dir / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    void Folder(const std::string& relative) const {
        std::filesystem::create_directories(m_dir / relative);
    }

    // A symbolic link at `relative` (missing folders above it are made)
    // pointing to `target` as given.
    void Link(const std::string& relative, const std::filesystem::path& target) const {
        const auto path = m_dir / relative;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::create_symlink(target, path);
    }

    bool Exists(const std::string& relative) const {
        return std::filesystem::exists(Status(relative));
    }
    bool IsFile(const std::string& relative) const {
        return std::filesystem::is_regular_file(Status(relative));
    }
    bool IsFolder(const std::string& relative) const {
        return std::filesystem::is_directory(Status(relative));
    }
    bool IsLink(const std::string& relative) const {
        return std::filesystem::is_symlink(Status(relative));
    }

private:
    std::filesystem::file_status Status(const std::string& relative) const {
        return std::filesystem::symlink_status(m_dir / relative);
    }

    TempDir m_dir{"kivaro-outdir"};
};
