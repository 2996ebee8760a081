/*
 * Exercises MovieSource through the access it hands out: opening, reading in order, seeking,
 * grabbing, releasing, and holding it against another thread. Frames carry their index in the
 * picture, so a test can tell which frame a read gave. The position is the state that matters:
 * Read and Grab both move it on by one, and Seek sets what the next of them gives. One 24-frame
 * movie serves the whole suite.
 */
#include "fixtures/fixture_movie.h"
#include "fixtures/frame_index.h"
#include "fixtures/temp_dir.h"
#include "movie/movie_source.h"

#include <chrono>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

extern "C" {
#include <libavutil/log.h>
}

namespace {

class MovieSourceTest : public testing::Test {
protected:
    // Written once for all tests here, so no test may change it. Those that need a new or
    // rewritten file use another name in the same folder.
    static void SetUpTestSuite() {
        s_dir = std::make_unique<TempDir>("kivaro-source");
        FixtureMovieOptions options;
        options.frameCount = 24;
        s_movie = WriteFixtureMovieIn(s_dir->Path(), "source", options);
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    static inline std::unique_ptr<TempDir> s_dir;
    static inline std::filesystem::path s_movie;
};

TEST_F(MovieSourceTest, OpensReadsInOrderAndSeeks) {
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(s_movie.string()));
    EXPECT_TRUE(cap.IsOpened());
    EXPECT_EQ(cap.Path(), s_movie.string());
    EXPECT_EQ(cap.FrameCount(), 24);
    EXPECT_EQ(ReadFrameIndex(cap.Read()), 0);
    EXPECT_EQ(ReadFrameIndex(cap.Read()), 1);
    cap.Seek(17);
    EXPECT_EQ(ReadFrameIndex(cap.Read()), 17);
    cap.Seek(3);
    EXPECT_EQ(ReadFrameIndex(cap.Read()), 3);
}

// How loud FFmpeg is, is each program's choice, made once.
TEST_F(MovieSourceTest, OpeningLeavesTheLibrariesLoudnessAlone) {
    const int before = av_log_get_level();
    // The level is global to the process, so it is set to a known value before the open and put
    // back at the end for the tests that follow.
    av_log_set_level(AV_LOG_PANIC);
    {
        MovieSource source;
        MovieSource::Access cap = source.Acquire();
        ASSERT_TRUE(cap.Open(s_movie.string()));
        cap.Read();
        EXPECT_EQ(av_log_get_level(), AV_LOG_PANIC);
    }
    av_log_set_level(before);
}

TEST_F(MovieSourceTest, GrabMovesOnAsAReadWouldAndFailsWhereItWould) {
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    // With nothing open there is no frame to move over.
    ASSERT_FALSE(cap.Grab());
    ASSERT_TRUE(cap.Open(s_movie.string()));
    EXPECT_TRUE(cap.Grab());
    EXPECT_TRUE(cap.Grab());
    // The two grabs used up frames 0 and 1.
    EXPECT_EQ(ReadFrameIndex(cap.Read()), 2);
    cap.Seek(22);
    EXPECT_TRUE(cap.Grab());
    EXPECT_EQ(ReadFrameIndex(cap.Read()), 23);
    // Frame 23 was the last of 24.
    EXPECT_FALSE(cap.Grab());
    // A frame grabbed is still there to be read.
    cap.Seek(9);
    EXPECT_TRUE(cap.Grab());
    cap.Seek(9);
    EXPECT_EQ(ReadFrameIndex(cap.Read()), 9);
}

TEST_F(MovieSourceTest, OpeningReportsProgressAndCanBeCalledOff) {
    // A movie no earlier open has indexed.
    FixtureMovieOptions options;
    options.frameCount = 10;
    const std::filesystem::path fresh = WriteFixtureMovieIn(s_dir->Path(), "fresh", options);
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    // Opened first so that the cancelled open has a movie to lose: afterwards the access is
    // closed, not back on the old movie.
    ASSERT_TRUE(cap.Open(s_movie.string()));

    OpenProgress calledOff;
    // Set before the open starts, so the outcome does not hang on timing.
    calledOff.cancelled = true;
    EXPECT_EQ(cap.Open(fresh.string(), &calledOff).kind, OpenKind::kCalledOff);
    EXPECT_FALSE(cap.IsOpened());

    // A new object, as the first one still has its cancelled flag set.
    OpenProgress progress;
    ASSERT_TRUE(cap.Open(fresh.string(), &progress));
    EXPECT_EQ(progress.fraction.load(), 1.0);
    EXPECT_EQ(cap.FrameCount(), 10);
}

TEST_F(MovieSourceTest, GivesEmptyFramesPastTheEndAndWhenClosed) {
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(s_movie.string()));
    // One past the last frame, 23: the seek itself is allowed and the read comes back empty.
    cap.Seek(24);
    EXPECT_TRUE(cap.Read().empty());
    cap.Release();
    EXPECT_FALSE(cap.IsOpened());
    EXPECT_TRUE(cap.Path().empty());
    EXPECT_TRUE(cap.Read().empty());
}

TEST_F(MovieSourceTest, FailedOpenLeavesItClosed) {
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(s_movie.string()));
    EXPECT_FALSE(cap.Open((s_dir->Path() / "missing.avi").string()));
    EXPECT_FALSE(cap.IsOpened());
    EXPECT_EQ(cap.FrameCount(), 0);
}

TEST_F(MovieSourceTest, APipeIsRefusedWithoutWaitingForAWriter) {
    const std::filesystem::path pipe = s_dir->Path() / "pipe.mp4";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    MovieSource source;
    // Opening a pipe for reading normally blocks until a writer comes, so the open runs on its own
    // thread and the test can time it out.
    auto opened = std::async(std::launch::async, [&source, &pipe] {
        MovieSource::Access cap = source.Acquire();
        return cap.Open(pipe.string());
    });
    // A reader stuck on the pipe is let go by a writer that closes at once.
    const bool settled = opened.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Without this a stuck open would hang the test for good, since both get and the destructor of
    // a future from std::async wait for the thread.
    if (!settled)
        std::ofstream{pipe};
    EXPECT_TRUE(settled) << "opening waited on the pipe";
    EXPECT_FALSE(opened.get());
}

TEST_F(MovieSourceTest, ReopeningARewrittenFileSeesItsNewFrames) {
    FixtureMovieOptions options;
    options.frameCount = 24;
    const std::filesystem::path movie = WriteFixtureMovieIn(s_dir->Path(), "rewritten", options);
    // One source serves both opens, so anything it remembered of the 24-frame file would show in
    // the second. The inner scope gives up the first access before the next Acquire.
    MovieSource source;
    {
        MovieSource::Access cap = source.Acquire();
        ASSERT_TRUE(cap.Open(movie.string()));
        ASSERT_EQ(cap.FrameCount(), 24);
    }

    options.frameCount = 10;
    WriteFixtureMovieIn(s_dir->Path(), "rewritten", options);
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(movie.string()));
    EXPECT_EQ(cap.FrameCount(), 10);
    cap.Seek(9);
    EXPECT_EQ(ReadFrameIndex(cap.Read()), 9);
    EXPECT_TRUE(cap.Read().empty());
}

TEST_F(MovieSourceTest, TryFailsWhileAnotherThreadHoldsIt) {
    MovieSource source;
    std::promise<void> held;
    std::promise<void> release;
    std::thread holder([&] {
        MovieSource::Access cap = source.Acquire();
        held.set_value();
        release.get_future().wait();
    });
    // Waits until the other thread surely has the access; otherwise TryAcquire could get in first
    // and succeed.
    held.get_future().wait();
    EXPECT_FALSE(source.TryAcquire().has_value());
    release.set_value();
    // The access is given up when the thread's function ends, so only after the join must the
    // second try succeed.
    holder.join();
    EXPECT_TRUE(source.TryAcquire().has_value());
}

} // namespace
