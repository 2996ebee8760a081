#include "export/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr char kPrefix[] = ".kivaro-";
constexpr char kSuffix[] = ".part";
constexpr std::size_t kDigits = 16;

// Hidden, and with no image extension, so that a file left by a killed run is
// never taken for an image, nor cleared as one.
std::string TemporaryName(const std::string& path) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    char name[40];
    std::snprintf(name, sizeof name, "%s%016llx%s", kPrefix,
                  static_cast<unsigned long long>(random()), kSuffix);
    return (std::filesystem::path(path).parent_path() / name).string();
}

bool IsTemporaryName(std::string_view name) {
    const std::size_t prefix = sizeof kPrefix - 1;
    const std::size_t suffix = sizeof kSuffix - 1;
    if (name.size() != prefix + kDigits + suffix || !name.starts_with(kPrefix) ||
        !name.ends_with(kSuffix))
        return false;
    for (const char c : name.substr(prefix, kDigits))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The temporary files this process is writing. Where a file system only
// emulates flock with POSIX locks (NFS), a process never conflicts with
// itself, so a sweep must not take its own threads' files for abandoned. One
// mutex over a writer's last look and a sweep's removal leaves no gap between.
class OwnFiles {
public:
    // False when a sweep removed the file before it was ours.
    bool AddIfLinked(int file, struct stat& identity) {
        const std::lock_guard lock(m_mutex);
        if (::fstat(file, &identity) != 0 || identity.st_nlink == 0)
            return false;
        m_files.insert({identity.st_dev, identity.st_ino});
        return true;
    }
    void Remove(const struct stat& identity) {
        const std::lock_guard lock(m_mutex);
        m_files.erase({identity.st_dev, identity.st_ino});
    }
    void RemoveUnlessOurs(int folder, const char* name, const struct stat& locked) {
        const std::lock_guard lock(m_mutex);
        struct stat now;
        if (m_files.count({locked.st_dev, locked.st_ino}) == 0 &&
            ::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, locked))
            ::unlinkat(folder, name, 0);
    }

private:
    std::mutex m_mutex;
    std::set<std::pair<dev_t, ino_t>> m_files;
};

OwnFiles& Own() {
    static OwnFiles files;
    return files;
}

std::string Problem(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "ディスクに空きがありません。";
    case EACCES:
    case EPERM:
        return "書き込む権限がありません。";
    case EROFS:
        return "読み取り専用の場所です。";
    case ENOENT:
    case ENOTDIR:
        return "フォルダがありません。";
    case EISDIR:
        return "同じ名前のフォルダがあります。";
    case EEXIST:
        return "同じ名前のファイルが既にあります。";
    case ENAMETOOLONG:
        return "ファイル名が長すぎます。";
    case EFBIG:
        return "ファイルが大きすぎます。";
    default:
        return "ファイルを書き込めません（" + std::generic_category().message(error) + "）。";
    }
}

// The writer holds an flock on its temporary file until the file has its
// name. The kernel drops it when the process dies, however it dies, so a later
// run tells a file a kill left from one still being written, on this machine
// or, where flock reaches the server (NFS), on another. A process id in the
// name could not: a Slurm array's tasks share a folder across machines, and a
// reused id would keep a dead run's file for ever.
int CreateNew(const std::string& path, std::string& temporary, struct stat& identity) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        temporary = TemporaryName(path);
        const int file =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (file < 0 && errno == EEXIST)
            continue;
        if (file < 0)
            return -1;
        // Where there is no flock at all, no sweep can lock the file either.
        // A sweep that holds it now is about to remove it.
        const bool locked = ::flock(file, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        if (locked && Own().AddIfLinked(file, identity))
            return file;
        ::close(file);
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int file, std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(file, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

// Fails with EEXIST when anything is at `path`. Where the file system refuses
// such a rename, a hard link does the same; the temporary name then goes.
bool MoveWithoutReplacing(const std::string& temporary, const std::string& path) {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    if (::link(temporary.c_str(), path.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    // Neither (vfat through FUSE): a look, then a plain rename. Only a file
    // made at `path` within that one rename could be replaced.
    struct stat there;
    if (::lstat(path.c_str(), &there) == 0) {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT && ::rename(temporary.c_str(), path.c_str()) == 0;
}

bool Move(const std::string& temporary, const std::string& path, bool replace) {
    return replace ? ::rename(temporary.c_str(), path.c_str()) == 0
                   : MoveWithoutReplacing(temporary, path);
}

} // namespace

WriteResult WriteWholeFile(const std::string& path, std::span<const unsigned char> bytes,
                           bool replace) {
    std::string temporary;
    struct stat identity;
    const int file = CreateNew(path, temporary, identity);
    if (file < 0)
        return {false, Problem(errno)};
    // The lock lasts while any descriptor of the file is open: past the close
    // whose result counts, until the rename.
    const int lock = ::fcntl(file, F_DUPFD_CLOEXEC, 0);
    // On the disk before it has a name: a power cut then leaves the name
    // holding the whole image or nothing, never an empty or cut file.
    bool ok = WriteAll(file, bytes) && ::fdatasync(file) == 0;
    int error = ok ? 0 : errno;
    // A close that fails may mean the bytes never reached the disk.
    if (::close(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && !Move(temporary, path, replace)) {
        ok = false;
        error = errno;
    }
    if (!ok)
        ::unlink(temporary.c_str());
    Own().Remove(identity);
    if (lock >= 0)
        ::close(lock);
    if (ok)
        return {true, {}, bytes.size()};
    return {false, Problem(error)};
}

WriteResult SyncFolder(const std::string& folder) {
    const int dir =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return errno == EACCES ? WriteResult{true, {}} : WriteResult{false, Problem(errno)};
    const bool synced = ::fsync(dir) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(dir);
    if (synced)
        return {true, {}};
    return {false, Problem(error)};
}

void RemoveAbandonedTemporaries(const std::string& folder) {
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!listing)
        return;
    const int dir = ::dirfd(listing);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing))
        if (IsTemporaryName(entry->d_name))
            names.emplace_back(entry->d_name);
    for (const std::string& name : names) {
        struct stat seen;
        if (::fstatat(dir, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode))
            continue;
        // For writing: NFS grants an exclusive lock on nothing less.
        const int file =
            ::openat(dir, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (file < 0)
            continue;
        struct stat opened;
        if (::fstat(file, &opened) == 0 && SameFile(opened, seen) &&
            ::flock(file, LOCK_EX | LOCK_NB) == 0)
            Own().RemoveUnlessOurs(dir, name.c_str(), opened);
        ::close(file);
    }
    ::closedir(listing);
}
