/*
 * Deletes a file below a folder by walking there through descriptors. RemoveFileBeneath opens the
 * folder, opens each further level from the descriptor of the one before, and unlinks the last
 * name in the folder it reached. No step goes back to a full path, so renaming a level already
 * passed cannot redirect the walk.
 */
#include "platform/file_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder held open by its descriptor, closed when it goes.
class OpenFolder {
public:
    explicit OpenFolder(int descriptor) : m_descriptor(descriptor) {}
    ~OpenFolder() {
        if (m_descriptor >= 0)
            close(m_descriptor);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    // The source is left at -1, so its destructor closes nothing and the descriptor keeps one
    // owner.
    OpenFolder(OpenFolder&& other) noexcept : m_descriptor(other.m_descriptor) {
        other.m_descriptor = -1;
    }
    OpenFolder& operator=(OpenFolder&& other) noexcept {
        // The swap hands the old descriptor to the source, a temporary in the walk below, whose
        // destructor closes it.
        std::swap(m_descriptor, other.m_descriptor);
        return *this;
    }

    bool IsOpen() const { return m_descriptor >= 0; }
    // The level `name` inside this one; a link there is not followed.
    OpenFolder Level(const std::string& name) const {
        return OpenFolder(
            openat(m_descriptor, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    bool RemoveFileNamed(const std::string& name) const {
        struct stat status {};
        if (fstatat(m_descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            S_ISDIR(status.st_mode))
            return false;
        return unlinkat(m_descriptor, name.c_str(), 0) == 0;
    }

private:
    int m_descriptor;
};

} // namespace

bool RemoveFileBeneath(const std::string& folder, const std::string& relative) {
    OpenFolder level(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::size_t start = 0;
    for (std::size_t slash = relative.find('/'); slash != std::string::npos;
         start = slash + 1, slash = relative.find('/', start)) {
        // For "a/b.jpg" the loop opens "a" and leaves "b.jpg" to the code after it. A leading or
        // doubled '/' gives an empty name, which is refused.
        const std::string name = relative.substr(start, slash - start);
        if (!level.IsOpen() || name.empty() || name == "..")
            return false;
        if (name != ".")
            level = level.Level(name);
    }
    const std::string name = relative.substr(start);
    return level.IsOpen() && !name.empty() && name != "." && name != ".." &&
           level.RemoveFileNamed(name);
}
