/*
 * Lends one decoder to one caller at a time. Acquire and TryAcquire lock the mutex and move the
 * lock into an Access, which passes its calls on to the shared decoder and frees the mutex when it
 * is destroyed. The open movie, its position and its path stay in the source, so the next holder
 * finds them as the last one left them.
 */
#include "movie/movie_source.h"

// Takes over a lock that is already held. The source is kept as a bare pointer, so it must outlive
// the Access.
MovieSource::Access::Access(MovieSource& source, std::unique_lock<std::mutex> lock)
    : m_source(&source), m_lock(std::move(lock)) {}

bool MovieSource::Access::IsOpened() const {
    return m_source->m_decoder.IsOpen();
}

OpenResult MovieSource::Access::Open(const std::string& path, OpenProgress* progress,
                                     ScanStore* scans) {
    Release();
    OpenResult opened = m_source->m_decoder.Open(path, progress, scans);
    // Set on success alone: after a failed open the path stays empty, as Release left it.
    if (opened)
        m_source->m_path = path;
    return opened;
}

void MovieSource::Access::Release() {
    m_source->m_decoder.Close();
    m_source->m_path.clear();
}

int MovieSource::Access::FrameCount() const {
    return m_source->m_decoder.FrameCount();
}

DecodeDamage MovieSource::Access::Damage() const {
    return m_source->m_decoder.Damage();
}

void MovieSource::Access::Seek(int frame) {
    m_source->m_decoder.Seek(frame);
}

cv::Mat MovieSource::Access::Read(cv::Size fit) {
    return m_source->m_decoder.Read(fit);
}

cv::Mat MovieSource::Access::ReadForView(cv::Size fit, int stepBack,
                                         const std::function<bool()>& stillWanted) {
    return m_source->m_decoder.ReadForView(fit, stepBack, stillWanted);
}

bool MovieSource::Access::HasForView(int frame, cv::Size fit) const {
    return m_source->m_decoder.HasForView(frame, fit);
}

int MovieSource::Access::FrameAtHand() const {
    return m_source->m_decoder.FrameAtHand();
}

void MovieSource::Access::SetViewCacheBound(std::size_t bytes) {
    m_source->m_decoder.SetViewCacheBound(bytes);
}

void MovieSource::Access::ClearViewFrames() {
    m_source->m_decoder.ClearViewFrames();
}

void MovieSource::Access::ReadyNextViewFrame(cv::Size fit) {
    m_source->m_decoder.ReadyNextViewFrame(fit);
}

std::size_t MovieSource::Access::ViewFrameBytes() const {
    return m_source->m_decoder.ViewFrames().Bytes();
}

bool MovieSource::Access::Grab() {
    return m_source->m_decoder.Grab();
}

void MovieSource::Access::SetSeekPolicy(SeekPolicy policy) {
    m_source->m_decoder.SetSeekPolicy(policy);
}

int MovieSource::Access::KeyFrameAtOrBefore(int frame) const {
    return m_source->m_decoder.KeyFrameAtOrBefore(frame);
}

// The reference leads into the shared decoder, so use it while this Access is held; the next
// holder may open another movie.
const FrameTimes& MovieSource::Access::Times() const {
    return m_source->m_decoder.Times();
}

const std::string& MovieSource::Access::Path() const {
    return m_source->m_path;
}

MovieSource::Access MovieSource::Acquire() {
    // A thread that still holds an Access must not call this: std::mutex is not recursive.
    return Access(*this, std::unique_lock<std::mutex>(m_mutex));
}

std::optional<MovieSource::Access> MovieSource::TryAcquire() {
    std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return std::nullopt;
    return Access(*this, std::move(lock));
}
