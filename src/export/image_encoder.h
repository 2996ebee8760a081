#pragma once

#include "export/image_options.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <opencv2/core/mat.hpp>
#include <optional>
#include <string>
#include <thread>

// An image on disk whole, at the size it was written.
struct WrittenImage {
    std::string path;
    std::int64_t frame = 0;
    int width = 0;
    int height = 0;
    std::uintmax_t bytes = 0;
};

// How many images a run lets wait for the encoder. With one being written and
// the next already decoded, both threads stay busy and the slower sets the
// pace; a deeper queue only holds more whole frames in memory.
inline constexpr std::size_t kEncoderQueueDepth = 2;

// Sizes and writes images by `options` on a thread of its own, so that
// encoding runs beside decoding. At most `capacity` images wait, which bounds
// the memory; Submit waits for room. Once a write fails, the images after it
// are dropped, so that a run ends at its first failure with nothing after it
// on disk. `onWritten` hears of each image written, in the order submitted,
// on the encoder's thread; Drain waits for it too.
class ImageEncoder {
public:
    using WrittenCallback = std::function<void(const WrittenImage&)>;

    explicit ImageEncoder(std::size_t capacity = kEncoderQueueDepth,
                          const ImageOptions& options = {}, WrittenCallback onWritten = {});
    // Writes whatever waits, then ends the thread.
    ~ImageEncoder();
    ImageEncoder(const ImageEncoder&) = delete;
    ImageEncoder& operator=(const ImageEncoder&) = delete;

    // Takes the image over: the caller gives up its pixels, so that they are
    // freed on the thread that writes them. `frame` names it in a failure and
    // to `onWritten`.
    void Submit(const std::string& path, cv::Mat image, std::int64_t frame);
    // Waits until every submitted image is written or dropped.
    void Drain();

    struct Failure {
        std::string path;
        std::string reason;
        std::int64_t frame = 0;
        int written = 0; // images written whole before it; no more follow
    };
    // The first write that failed, if any.
    std::optional<Failure> FirstFailure() const;
    // The frame of the last image written whole, if any.
    std::optional<std::int64_t> LastWritten() const;

private:
    struct Job {
        std::string path;
        cv::Mat image;
        std::int64_t frame;
    };
    void Work();

    const std::size_t m_capacity;
    const ImageOptions m_options;
    const WrittenCallback m_onWritten;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    bool m_closing = false;
    int m_written = 0;
    std::optional<std::int64_t> m_lastWritten;
    std::optional<Failure> m_failure;
    std::thread m_thread;
};
