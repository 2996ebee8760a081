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
    int shown = -1;   // the frame on show when it was asked
};

struct ViewResult {
    std::uint64_t id = 0; // the request's
    int frame = -1;       // the frame `picture` holds; -1: a preview with nothing new
    cv::Size box;
    cv::Mat picture; // empty: the frame could not be read
    // A frame passed on the way to the request's, worth showing while it
    // comes; the answer itself follows.
    bool onTheWay = false;
};

// Whether `frame` lies between the frame on show and the one asked for, so
// that showing it meanwhile moves the view towards where it goes and never past.
inline bool OnTheWay(int shown, int frame, int target) {
    return shown < target ? shown < frame && frame < target : target < frame && frame < shown;
}

// Reads the frames the window shows on a thread of its own, so that the window
// never waits for a decode. The newest request wins: it replaces one not yet
// started, and a decode for an older one gives up at the next frame it passes,
// where the next read goes on. Only the newest request's results are handed to
// `deliver`, on the reader's thread: the frame a replaced read stopped at when
// it lies on the way to the newest, then the answer itself. So a key held
// down faster than frames decode moves the view on as fast as they do.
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
    // After a read the newest request replaced: the frame decoding stopped at,
    // when it lies on that request's way.
    void OfferFrameAtHand(MovieSource::Access& cap);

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
