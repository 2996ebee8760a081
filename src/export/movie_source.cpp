/*
 * Guards a video capture with a mutex, so that threads can share one open movie. The work is done
 * through an Access, which holds the lock until it is destroyed. Acquire waits for that lock,
 * while TryAcquire returns nothing at once if it is taken.
 */
#include "export/movie_source.h"

#include <cmath>
#include <limits>

MovieSource g_cap;

MovieSource::Access::Access(MovieSource& source, std::unique_lock<std::mutex> lock)
    : m_source(&source), m_lock(std::move(lock)) {}

bool MovieSource::Access::IsOpened() const {
    return m_source->m_cap.isOpened();
}

bool MovieSource::Access::Open(const std::string& path) {
    // Clears the old path first, so a failed open leaves no path of a movie that is no longer
    // open.
    Release();
    if (!m_source->m_cap.open(path, cv::CAP_ANY))
        return false;
    m_source->m_path = path;
    return true;
}

void MovieSource::Access::Release() {
    if (m_source->m_cap.isOpened())
        m_source->m_cap.release();
    m_source->m_path.clear();
}

int MovieSource::Access::FrameCount() const {
    const double reported = m_source->m_cap.get(cv::CAP_PROP_FRAME_COUNT);
    // Some back ends report -1 or nothing at all for streams of unknown length.
    if (!(reported > 0))
        return 0;
    // Converting a double beyond the int range is undefined, so it is capped first.
    if (reported >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(reported));
}

void MovieSource::Access::Seek(int frame) {
    m_source->m_cap.set(cv::CAP_PROP_POS_FRAMES, static_cast<double>(frame));
}

cv::Mat MovieSource::Access::Read() {
    cv::Mat frame;
    if (m_source->m_cap.isOpened())
        m_source->m_cap.read(frame);
    return frame;
}

const std::string& MovieSource::Access::Path() const {
    return m_source->m_path;
}

// A thread that still holds an Access to this source must not call this: the mutex is not
// recursive.
MovieSource::Access MovieSource::Acquire() {
    return Access(*this, std::unique_lock<std::mutex>(m_mutex));
}

std::optional<MovieSource::Access> MovieSource::TryAcquire() {
    std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return std::nullopt;
    return Access(*this, std::move(lock));
}
