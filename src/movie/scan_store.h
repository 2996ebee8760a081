#pragma once

#include "movie/movie_scan.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// Where the scans of movies wait between openings of the same file, so that
// opening it again does not read it whole once more.
class ScanStore {
public:
    virtual ~ScanStore() = default;
    // The scan of `path` as it is now; nothing when none waits or the file
    // has changed since.
    virtual std::optional<MovieScan> Find(const std::string& path) = 0;
    // A scan of a movie that opened.
    virtual void Keep(const std::string& path, MovieScan scan) = 0;
};

// What tells that a file is still the one scanned.
struct FileStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;

    bool operator==(const FileStamp&) const = default;
};

// Nothing when `path` cannot be looked at.
std::optional<FileStamp> StampOf(const std::string& path);

// The memory a scan takes.
std::size_t BytesOf(const MovieScan& scan);
