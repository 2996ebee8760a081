#pragma once

#include "movie/movie_source.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <opencv2/core/mat.hpp>
#include <optional>
#include <thread>

// A frame the window wants to see, read at the size of its picture.
struct ViewRequest {
    enum class Kind {
        kExact,   // the frame itself
        kPreview, // while dragging: the frame if kept, else its key frame, alone,
                  // unless the frame on show lies between the two and is nearer
    };
    Kind kind = Kind::kExact;
    int frame = 0;
    cv::Size box;     // what the picture holds room for
    int stepBack = 0; // exact: the size of the step back that led here
    int shown = -1;   // preview: the frame on show
};

struct ViewResult {
    std::uint64_t id = 0; // the request's
    int frame = -1;       // the frame `picture` holds; -1: a preview with nothing new
    cv::Size box;
    cv::Mat picture; // empty: the frame could not be read
};

// Reads the frames the window shows on a thread of its own, so that the window
// never waits for a decode. The newest request wins: it replaces one not yet
// started, and a decode for an older one gives up at the next frame it passes,
// where the next read goes on. Only the newest request's result is handed to
// `deliver`, on the reader's thread.
class ViewReader {
public:
    using Deliver = std::function<void(ViewResult)>;

    ViewReader(MovieSource& source, Deliver deliver);
    ~ViewReader();
    ViewReader(const ViewReader&) = delete;
    ViewReader& operator=(const ViewReader&) = delete;

    // The request's id, larger than any before.
    std::uint64_t Post(const ViewRequest& request);
    // Drops the request not started and gives up the one in hand, so that
    // whoever takes the movie next waits for one frame at most.
    void Cancel();

private:
    void Work();
    bool StillWanted(std::uint64_t id) const { return m_newest.load() == id; }
    ViewResult Serve(MovieSource::Access& cap, std::uint64_t id, const ViewRequest& request);

    MovieSource& m_source;
    const Deliver m_deliver;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<ViewRequest> m_pending;
    std::uint64_t m_lastId = 0;
    // The newest request's id, or a newer one that none has once cancelled.
    std::atomic<std::uint64_t> m_newest{0};
    bool m_quit = false;
    std::thread m_thread;
};
