#pragma once

#include "movie/scan_store.h"

#include <deque>
#include <mutex>

// The scans of the movies opened last, kept while each file stays the same
// size and age, for a program that opens one movie again and again (a load
// and then an export beside a run). Any thread may use it.
class RecentScans : public ScanStore {
public:
    explicit RecentScans(std::size_t keptMovies) : m_keptMovies(keptMovies) {}

    std::optional<MovieScan> Find(const std::string& path) override;
    void Keep(const std::string& path, MovieScan scan) override;

private:
    struct Entry {
        std::string path;
        FileStamp stamp;
        MovieScan scan;
    };

    std::size_t m_keptMovies;
    std::mutex m_mutex;
    std::deque<Entry> m_entries; // the latest first
};
