/*
 * Keeps the scans of a few movies in one list for the whole process, the newest first, under one
 * mutex. Both calls stamp the file before they lock, so a slow disk does not hold up other
 * threads. A scan is served when path and stamp both match; paths are compared as text, so two
 * spellings of one file count as two movies.
 */
#include "movie/packet_cache.h"

#include <deque>
#include <filesystem>
#include <mutex>

namespace {

struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;

    bool operator==(const FileStamp&) const = default;
};

struct Entry {
    std::string path;
    FileStamp stamp;
    MovieScan scan;
};

// A few movies are enough for every reopen the program does.
constexpr std::size_t kKeptMovies = 4;

std::mutex g_cacheMutex;
std::deque<Entry> g_cache;

std::optional<FileStamp> StampOf(const std::string& path) {
    std::error_code error;
    FileStamp stamp;
    stamp.size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    stamp.modified = std::filesystem::last_write_time(path, error);
    if (error)
        return std::nullopt;
    return stamp;
}

} // namespace

std::optional<MovieScan> CachedScan(const std::string& path) {
    const std::optional<FileStamp> stamp = StampOf(path);
    if (!stamp)
        return std::nullopt;
    std::lock_guard lock(g_cacheMutex);
    for (const Entry& entry : g_cache)
        if (entry.path == path && entry.stamp == *stamp)
            return entry.scan;
    return std::nullopt;
}

void CacheScan(const std::string& path, MovieScan scan) {
    const std::optional<FileStamp> stamp = StampOf(path);
    if (!stamp)
        return;
    std::lock_guard lock(g_cacheMutex);
    // Dropping the path's older entry first keeps one entry per path and spares another movie from
    // being pushed out by a mere refresh.
    std::erase_if(g_cache, [&path](const Entry& entry) { return entry.path == path; });
    g_cache.push_front({path, *stamp, std::move(scan)});
    if (g_cache.size() > kKeptMovies)
        g_cache.pop_back();
}
