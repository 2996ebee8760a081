// The window's frames read on a thread of their own: the newest request wins,
// an older one is never answered, a read given up leaves the decoder where
// the next read goes on exactly, and a preview shows something cheap or nothing.

#include "fixtures/fixture_movie.h"
#include "fixtures/frame_index.h"
#include "fixtures/movie_holder.h"
#include "fixtures/page_faults.h"
#include "fixtures/temp_dir.h"
#include "fixtures/transcoded_movie.h"
#include "movie/movie_decoder.h"
#include "movie/view_reader.h"

#include <condition_variable>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 60;
// Larger than the frames, whose index the view then reads whole.
const cv::Size kBox(200, 200);

const fs::path& GroupsMovie() {
    // Key frames every 12, open groups, B-frames.
    static const TempDir folder("kivaro-view-reader");
    static const fs::path movie =
        WriteTranscodedMovieIn(folder.Path(), "groups", TranscodedKind::OpenGop,
                               {.frameCount = kFrames, .width = 64, .height = 48});
    return movie;
}

// Every result the reader hands over, as it comes.
class Results {
public:
    void Add(ViewResult result) {
        {
            std::lock_guard lock(m_mutex);
            m_results.push_back(std::move(result));
        }
        m_changed.notify_all();
    }
    // Waits for the answer to `id`, which comes after any frame on its way.
    ViewResult WaitFor(std::uint64_t id) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return Answer(id) != nullptr; });
        return *Answer(id);
    }
    bool Answered(std::uint64_t id) {
        std::lock_guard lock(m_mutex);
        return Answer(id) != nullptr;
    }
    // The answers' ids, without the frames on the way.
    std::vector<std::uint64_t> Ids() {
        std::lock_guard lock(m_mutex);
        std::vector<std::uint64_t> ids;
        for (const ViewResult& result : m_results)
            if (!result.onTheWay)
                ids.push_back(result.id);
        return ids;
    }
    std::vector<ViewResult> All() {
        std::lock_guard lock(m_mutex);
        return m_results;
    }

private:
    const ViewResult* Answer(std::uint64_t id) const {
        for (const ViewResult& result : m_results)
            if (result.id == id && !result.onTheWay)
                return &result;
        return nullptr;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<ViewResult> m_results;
};

struct Rig {
    MovieSource source;
    Results results;
    ViewReader reader{source, [this](ViewResult result) { results.Add(std::move(result)); }};

    Rig() { EXPECT_TRUE(source.Acquire().Open(GroupsMovie().string())); }
};

ViewRequest Exact(int frame, int stepBack = 0) {
    return {ViewRequest::Kind::kExact, frame, kBox, stepBack};
}

ViewRequest Preview(int frame, int shown) {
    ViewRequest request{ViewRequest::Kind::kPreview, frame, kBox};
    request.shown = shown;
    return request;
}

TEST(ViewReader, OnlyTheNewestOfRequestsWaitingIsAnswered) {
    Rig rig;
    MovieHolder holder(rig.source);
    rig.reader.Post(Exact(5));
    rig.reader.Post(Exact(40));
    const std::uint64_t newest = rig.reader.Post(Exact(17));
    holder.Release();

    const ViewResult result = rig.results.WaitFor(newest);
    EXPECT_EQ(result.frame, 17);
    EXPECT_EQ(ReadFrameIndex(result.picture), 17);
    EXPECT_EQ(result.box, kBox);
    // Once the movie is free again, the reader is done with what it was asked.
    rig.source.Acquire();
    EXPECT_EQ(rig.results.Ids(), std::vector<std::uint64_t>{newest});
}

TEST(ViewReader, ARequestReplacedWhileReadIsNeverAnsweredAndTheNextReadIsExact) {
    Rig rig;
    // Back and forth across groups, each request posted while the one before
    // may still be decoding.
    std::vector<std::uint64_t> ids;
    for (const int frame : {59, 2, 47, 11, 35, 23})
        ids.push_back(rig.reader.Post(Exact(frame)));
    const ViewResult last = rig.results.WaitFor(ids.back());
    EXPECT_EQ(ReadFrameIndex(last.picture), 23);
    rig.source.Acquire();
    for (const std::uint64_t id : rig.results.Ids())
        EXPECT_EQ(id, ids.back()) << "an answer to a replaced request";
    // A frame a replaced read stopped at may come first, as it is.
    for (const ViewResult& result : rig.results.All())
        if (result.onTheWay) {
            EXPECT_EQ(ReadFrameIndex(result.picture), result.frame);
        }

    // Whatever was given up, every frame after it comes out exactly.
    for (const int frame : {24, 22, 59, 0}) {
        const ViewResult result = rig.results.WaitFor(rig.reader.Post(Exact(frame)));
        EXPECT_EQ(ReadFrameIndex(result.picture), frame);
    }
}

TEST(ViewReader, CancelAnswersNothing) {
    Rig rig;
    MovieHolder holder(rig.source);
    rig.reader.Post(Exact(30));
    rig.reader.Cancel();
    holder.Release();
    const std::uint64_t after = rig.reader.Post(Exact(3));
    EXPECT_EQ(ReadFrameIndex(rig.results.WaitFor(after).picture), 3);
    rig.source.Acquire();
    EXPECT_EQ(rig.results.Ids(), std::vector<std::uint64_t>{after});
}

TEST(ViewReader, AFrameThatCannotBeReadIsAnsweredEmpty) {
    Rig rig;
    const ViewResult result = rig.results.WaitFor(rig.reader.Post(Exact(kFrames)));
    EXPECT_EQ(result.frame, kFrames);
    EXPECT_TRUE(result.picture.empty());
}

// What a preview shows: the target kept, else its key frame, unless the frame
// on show is as near; -1: nothing new.
TEST(ViewReader, APreviewShowsTheKeptTargetOrItsKeyFrameOrNothing) {
    Rig rig;
    const auto preview = [&rig](int frame, int shown) {
        const ViewResult result = rig.results.WaitFor(rig.reader.Post(Preview(frame, shown)));
        if (result.frame >= 0) {
            EXPECT_EQ(ReadFrameIndex(result.picture), result.frame);
        }
        return result.frame;
    };
    EXPECT_EQ(preview(40, -1), 36);
    EXPECT_EQ(preview(40, 38), -1); // on show, between the key frame and the target
    EXPECT_EQ(preview(40, 36), -1); // the key frame is on show already
    rig.results.WaitFor(rig.reader.Post(Exact(40)));
    EXPECT_EQ(preview(40, 12), 40); // kept
    EXPECT_EQ(preview(40, 40), -1);
    EXPECT_EQ(preview(50, 40), 48);
}

TEST(ViewReader, OnTheWayLiesStrictlyBetweenTheFrameOnShowAndTheTarget) {
    struct Case {
        int shown, frame, target;
        bool onTheWay;
    };
    for (const Case& c : {Case{10, 15, 20, true}, Case{10, 10, 20, false}, Case{10, 20, 20, false},
                          Case{10, 21, 20, false}, Case{30, 25, 20, true}, Case{30, 19, 20, false},
                          Case{30, 31, 20, false}, Case{-1, 0, 20, true}, Case{20, 20, 20, false}})
        EXPECT_EQ(OnTheWay(c.shown, c.frame, c.target), c.onTheWay)
            << c.shown << " " << c.frame << " " << c.target;
}

// A key held down faster than frames decode replaces each read before it is
// done; the frame such a read stopped at is offered to the newest request
// when it lies on its way, and the answer still follows, exact.
TEST(ViewReader, AReadReplacedOffersTheFrameItStoppedAtOnTheNewestsWay) {
    const TempDir folder("kivaro-view-reader-way");
    const FixtureMovieOptions options{
        .frameCount = 120, .width = 640, .height = 480, .codec = FixtureCodec::H264};
    const fs::path movie = WriteFixtureMovieIn(folder.Path(), "vga", options);
    MovieSource source;
    ASSERT_TRUE(source.Acquire().Open(movie.string()));
    Results results;
    ViewReader reader(source, [&results](ViewResult result) { results.Add(std::move(result)); });
    const auto exact = [](int frame, int shown) {
        return ViewRequest{ViewRequest::Kind::kExact, frame, kWholeView, 0, shown};
    };

    bool caught = false;
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
        results.WaitFor(reader.Post(exact(0, -1)));
        source.Acquire(); // the reader is idle
        const std::uint64_t replaced = reader.Post(exact(100, 0));
        // Caught reading it: the reader holds the movie.
        while (!results.Answered(replaced) && source.TryAcquire()) {
        }
        const std::uint64_t newest = reader.Post(exact(119, 0));
        EXPECT_EQ(ReadFrameIndex(results.WaitFor(newest).picture), 119);
        // Done before it was replaced: answered, and nothing was left on the way.
        if (results.Answered(replaced))
            continue;
        caught = true;
        int offered = 0;
        for (const ViewResult& result : results.All())
            if (result.id == newest && result.onTheWay) {
                ++offered;
                EXPECT_GT(result.frame, 0);
                EXPECT_LT(result.frame, 119);
                EXPECT_EQ(ReadFrameIndex(result.picture), result.frame);
            }
        EXPECT_EQ(offered, 1);
    }
    EXPECT_TRUE(caught) << "the reader was never caught reading";
}

TEST(ViewReaderDecoder, AReadGivenUpStopsAtTheNextFrameAndTheNextReadGoesOnExactly) {
    MovieDecoder decoder;
    ASSERT_TRUE(decoder.Open(GroupsMovie().string()));
    // Frame 47 lies 11 frames past its key frame; the read gives up at the third frame it passes.
    int asked = 0;
    decoder.Seek(47);
    EXPECT_TRUE(decoder.ReadForView(kBox, 0, [&asked] { return ++asked < 3; }).empty());
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(decoder.HasForView(47, kBox));
    // Where it stopped, a frame of 47's group, which a read there gives as it is.
    const int atHand = decoder.FrameAtHand();
    EXPECT_GE(atHand, 36);
    EXPECT_LT(atHand, 47);
    decoder.Seek(atHand);
    EXPECT_EQ(ReadFrameIndex(decoder.ReadForView(kBox)), atHand);

    for (const int frame : {47, 46, 48, 38, 36, 59}) {
        decoder.Seek(frame);
        EXPECT_EQ(ReadFrameIndex(decoder.ReadForView(kBox, 0, [] { return true; })), frame);
    }
}

// Each frame read for the view is kept in memory of its own; the reader takes
// the next frame's once it has answered, so a read then faults no pages in.
TEST(ViewReader, TakesTheNextFramesMemoryOnceItHasAnswered) {
    const TempDir folder("kivaro-view-reader-ready");
    const FixtureMovieOptions options{
        .frameCount = 24, .width = 640, .height = 480, .codec = FixtureCodec::H264};
    const fs::path movie = WriteFixtureMovieIn(folder.Path(), "vga", options);
    const long framePages = 640 * 480 * 3 / 4096;
    MovieSource source;
    ASSERT_TRUE(source.Acquire().Open(movie.string()));
    Results results;
    ViewReader reader(source, [&results](ViewResult result) { results.Add(std::move(result)); });

    long faulted = 0;
    for (int frame = 0; frame + 1 < options.frameCount; frame += 2) {
        EXPECT_EQ(ReadFrameIndex(
                      results.WaitFor(reader.Post({ViewRequest::Kind::kExact, frame, kWholeView}))
                          .picture),
                  frame);
        // Free again: the reader has taken the memory it takes after answering.
        MovieSource::Access cap = source.Acquire();
        const long before = PagesFaultedInByThisThread();
        cap.Seek(frame + 1);
        const cv::Mat next = cap.ReadForView(kWholeView);
        faulted += PagesFaultedInByThisThread() - before;
        EXPECT_EQ(ReadFrameIndex(next), frame + 1);
    }
    if (kSanitizedAllocator)
        GTEST_SKIP() << "a sanitizer's allocator faults pages in for its own books";
    EXPECT_LT(faulted, (options.frameCount / 2) * framePages / 10);
}

} // namespace
