/*
 * Hands images from the submitting thread to one writing thread through a bounded queue. One mutex
 * guards the queue, the flags and the results, and one condition variable signals every change to
 * them, so each wait checks its own condition again.
 */
#include "export/image_encoder.h"

#include "export/image_writer.h"

#include <utility>

// m_thread is declared last and so starts last, when every member Work uses is already built.
ImageEncoder::ImageEncoder(std::size_t capacity, const ImageOptions& options,
                           WrittenCallback onWritten)
    : m_capacity(capacity < 1 ? 1 : capacity), m_options(options),
      m_onWritten(std::move(onWritten)), m_thread([this] { Work(); }) {}

ImageEncoder::~ImageEncoder() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ImageEncoder::Submit(const std::string& path, cv::Mat image, std::int64_t frame) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobs.size() < m_capacity; });
    // Checked after the wait, since a failure empties the queue and may be what made the room.
    if (m_failure)
        return;
    m_jobs.push_back({path, std::move(image), frame});
    lock.unlock();
    m_changed.notify_all();
}

void ImageEncoder::Drain() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

std::optional<ImageEncoder::Failure> ImageEncoder::FirstFailure() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failure;
}

std::optional<std::int64_t> ImageEncoder::LastWritten() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastWritten;
}

void ImageEncoder::Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_jobs.empty() || m_closing; });
        // Closing alone does not end the loop; the images still queued are written first.
        if (m_jobs.empty())
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Keeps Drain waiting while the queue is empty but this image is still being written.
        m_busy = true;
        lock.unlock();
        m_changed.notify_all();
        const cv::Mat sized = Sized(job.image, m_options.size);
        const WriteResult written = WriteImage(job.path, sized, m_options);
        // Runs without the lock, so the callback may call LastWritten, which still gives the
        // previous image; calling Drain here would wait forever.
        if (written.ok && m_onWritten)
            m_onWritten({job.path, job.frame, sized.cols, sized.rows, written.bytes});
        lock.lock();
        m_busy = false;
        if (written.ok) {
            ++m_written;
            m_lastWritten = job.frame;
        } else if (!m_failure) {
            m_failure = Failure{job.path, written.reason, job.frame, m_written};
            m_jobs.clear();
        }
        m_changed.notify_all();
    }
}
