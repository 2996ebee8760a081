/*
 * Looks scans up by path and file stamp under the object's own mutex, stamping the file before
 * locking so that disk access holds nobody up.
 */
#include "movie/recent_scans.h"

std::optional<MovieScan> RecentScans::Find(const std::string& path) {
    const std::optional<FileStamp> stamp = StampOf(path);
    if (!stamp)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    for (const Entry& entry : m_entries)
        if (entry.path == path && entry.stamp == *stamp)
            return entry.scan;
    return std::nullopt;
}

void RecentScans::Keep(const std::string& path, MovieScan scan) {
    const std::optional<FileStamp> stamp = StampOf(path);
    if (!stamp)
        return;
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&path](const Entry& entry) { return entry.path == path; });
    m_entries.push_front({path, *stamp, std::move(scan)});
    // One push needs at most one pop. With m_keptMovies at 0 the new entry goes again at once.
    if (m_entries.size() > m_keptMovies)
        m_entries.pop_back();
}
