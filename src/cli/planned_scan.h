#pragma once

#include "movie/scan_store.h"

#include <cstddef>
#include <mutex>

// About 40 bytes a packet: the scans of some 60 hours of 30 fps movie, however
// many movies share them.
constexpr std::size_t kPlannedScanBytes = std::size_t{256} << 20;

// The memory a batch's movies may hold in scans from their plan to their run.
// Any thread may use it.
class ScanBudget {
public:
    explicit ScanBudget(std::size_t bytes) : m_left(bytes) {}

    // False, taking nothing, when fewer than `bytes` are left.
    bool Take(std::size_t bytes);
    void GiveBack(std::size_t bytes);

private:
    std::mutex m_mutex;
    std::size_t m_left;
};

// One movie's scan, kept from its plan for its run while the budget allows,
// so that a batch reads each movie through once. The run takes it, which
// gives its memory back.
class PlannedScan : public ScanStore {
public:
    explicit PlannedScan(ScanBudget& budget) : m_budget(budget) {}
    ~PlannedScan() override { Forget(); }
    PlannedScan(const PlannedScan&) = delete;
    PlannedScan& operator=(const PlannedScan&) = delete;

    std::optional<MovieScan> Find(const std::string& path) override;
    void Keep(const std::string& path, MovieScan scan) override;
    // Gives the memory back, as a movie that will not run no longer needs it.
    void Forget();

private:
    ScanBudget& m_budget;
    std::string m_path;
    FileStamp m_stamp;
    std::optional<MovieScan> m_scan;
    std::size_t m_bytes = 0;
};
