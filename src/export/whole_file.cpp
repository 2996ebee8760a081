#include "export/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Hidden, and with no image extension, so that a file left by a killed run is
// never taken for an image, nor cleared as one.
std::string TemporaryName(const std::string& path) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    char name[40];
    std::snprintf(name, sizeof name, ".kivaro-%016llx.part",
                  static_cast<unsigned long long>(random()));
    return (std::filesystem::path(path).parent_path() / name).string();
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

int CreateNew(const std::string& path, std::string& temporary) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        temporary = TemporaryName(path);
        const int file =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (file >= 0 || errno != EEXIST)
            return file;
    }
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
    const int file = CreateNew(path, temporary);
    if (file < 0)
        return {false, Problem(errno)};
    bool ok = WriteAll(file, bytes);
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
    if (ok)
        return {true, {}, bytes.size()};
    ::unlink(temporary.c_str());
    return {false, Problem(error)};
}
