/*
 * Holds one movie's scan until it is asked for again: it stays only if its bytes can be charged to
 * a shared budget, and is handed out once, while path and file stamp still match.
 */
#include "cli/planned_scan.h"

bool ScanBudget::Take(std::size_t bytes) {
    std::lock_guard lock(m_mutex);
    if (bytes > m_left)
        return false;
    m_left -= bytes;
    return true;
}

void ScanBudget::GiveBack(std::size_t bytes) {
    std::lock_guard lock(m_mutex);
    m_left += bytes;
}

std::optional<MovieScan> PlannedScan::Find(const std::string& path) {
    if (!m_scan || path != m_path || StampOf(path) != m_stamp) {
        Forget();
        return std::nullopt;
    }
    std::optional<MovieScan> scan = std::move(m_scan);
    Forget();
    return scan;
}

void PlannedScan::Keep(const std::string& path, MovieScan scan) {
    Forget();
    const std::optional<FileStamp> stamp = StampOf(path);
    const std::size_t bytes = BytesOf(scan);
    if (!stamp || !m_budget.Take(bytes))
        return;
    m_path = path;
    m_stamp = *stamp;
    m_scan = std::move(scan);
    m_bytes = bytes;
}

void PlannedScan::Forget() {
    m_scan.reset();
    m_budget.GiveBack(m_bytes);
    // With the charge zeroed, Find, Keep and the destructor may each call this without returning
    // the same bytes twice.
    m_bytes = 0;
}
