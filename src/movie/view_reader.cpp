/*
 * One worker thread answers requests from a single slot: it takes hold of the movie, decodes with
 * the mutex released and hands the picture to the callback. Post, Cancel and the destructor each
 * move m_newest to a fresh id under the mutex. The worker compares its own id with that atomic
 * during a read, which is how a decode in progress learns that it was replaced.
 */
#include "movie/view_reader.h"

#include <chrono>

namespace {

// Someone else has the movie for a moment (a single-frame export, a movie
// being opened); the request is tried again this soon unless a newer one comes.
constexpr std::chrono::milliseconds kBusyRetry{5};

} // namespace

ViewReader::ViewReader(MovieSource& source, Deliver deliver)
    : m_source(source), m_deliver(std::move(deliver)), m_thread([this] { Work(); }) {}

ViewReader::~ViewReader() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_pending.reset();
        // An id that no request holds, so a read in progress sees itself as unwanted and the join
        // below need not wait for its full decode.
        m_newest = ++m_lastId;
    }
    m_changed.notify_all();
    m_thread.join();
}

std::uint64_t ViewReader::Post(const ViewRequest& request) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(m_mutex);
        id = ++m_lastId;
        m_newest = id;
        m_pending = request;
    }
    m_changed.notify_all();
    return id;
}

void ViewReader::Cancel() {
    std::lock_guard lock(m_mutex);
    m_pending.reset();
    m_newest = ++m_lastId;
}

void ViewReader::Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || m_pending; });
        if (m_quit)
            return;
        // Taken under the same lock as the request below, so id and request belong together.
        const std::uint64_t id = m_newest;
        std::optional<MovieSource::Access> cap = m_source.TryAcquire();
        if (!cap) {
            // The wait releases the mutex, so Post or Cancel can act meanwhile. The request stays
            // in its slot for the next round, which looks at the slot afresh.
            m_changed.wait_for(lock, kBusyRetry, [this, id] { return m_quit || m_newest != id; });
            continue;
        }
        const ViewRequest request = *m_pending;
        m_pending.reset();
        lock.unlock();
        ViewResult result = Serve(*cap, id, request);
        if (StillWanted(id)) {
            const bool shows = !result.picture.empty();
            m_deliver(std::move(result));
            // While the window shows it, the memory the next frame will be kept in.
            if (shows && StillWanted(id))
                cap->ReadyNextViewFrame(request.box);
        } else {
            OfferFrameAtHand(*cap);
        }
        // Given back before the thread sleeps again, so an idle reader does not keep others from
        // the movie.
        cap.reset();
        lock.lock();
    }
}

ViewResult ViewReader::Serve(MovieSource::Access& cap, std::uint64_t id,
                             const ViewRequest& request) {
    const ViewResult nothingNew{id, -1, request.box, {}};
    int frame = request.frame;
    int stepBack = request.stepBack;
    if (request.kind == ViewRequest::Kind::kPreview) {
        stepBack = 0;
        if (!cap.HasForView(frame, request.box)) {
            frame = cap.KeyFrameAtOrBefore(request.frame);
            // With key frame 100 and request 120, a view at 110 stays, since going to 100 would
            // move it away from the target.
            if (frame < 0 || (request.shown >= frame && request.shown <= request.frame))
                return nothingNew;
        }
        if (frame == request.shown)
            return nothingNew;
    }
    cap.Seek(frame);
    cv::Mat picture =
        cap.ReadForView(request.box, stepBack, [this, id] { return StillWanted(id); });
    if (picture.empty() && request.kind == ViewRequest::Kind::kPreview)
        return nothingNew;
    return ViewResult{id, frame, request.box, std::move(picture)};
}

void ViewReader::OfferFrameAtHand(MovieSource::Access& cap) {
    std::optional<ViewRequest> newest;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(m_mutex);
        // Copied, not taken: Work still finds the request in its slot and answers it in full.
        // After a Cancel the slot is empty and nothing is offered.
        newest = m_pending;
        id = m_newest;
    }
    const int atHand = cap.FrameAtHand();
    if (!newest || !OnTheWay(newest->shown, atHand, newest->frame))
        return;
    // Decoded already; kept, a read at it costs nothing more.
    cap.Seek(atHand);
    cv::Mat picture = cap.ReadForView(newest->box);
    if (!picture.empty() && StillWanted(id))
        m_deliver(ViewResult{id, atHand, newest->box, std::move(picture), true});
}
