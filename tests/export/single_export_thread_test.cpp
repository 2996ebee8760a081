// Single frames written on a thread of their own: every job in order, each of
// its own movie, read from the shared movie only when that is free for it.

#include "export/single_export_thread.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/frame_index.h"
#include "fixtures/movie_holder.h"
#include "fixtures/temp_dir.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kBlackRows = 8;

struct Movies {
    TempDir folder{"kivaro-single-export-thread"};
    // 320x240, the top rows black.
    fs::path bordered = WriteFixtureMovieIn(folder.Path(), "bordered",
                                            {.frameCount = 30, .blackTopRows = kBlackRows});
    // 160x120, no border.
    fs::path small = WriteFixtureMovieIn(folder.Path(), "small",
                                         {.frameCount = 30, .width = 160, .height = 120});
};

const Movies& TheMovies() {
    static const Movies movies;
    return movies;
}

// What the thread reports, as it comes.
class Reports {
public:
    void Add(SingleExportDone done) {
        {
            std::lock_guard lock(m_mutex);
            m_done.push_back(std::move(done));
        }
        m_changed.notify_all();
    }
    std::vector<SingleExportDone> WaitFor(std::size_t count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_done.size() >= count; });
        return m_done;
    }
    std::size_t Count() {
        std::lock_guard lock(m_mutex);
        return m_done.size();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<SingleExportDone> m_done;
};

class SingleExportThreadTest : public ::testing::Test {
protected:
    SingleExportJob Job(const fs::path& movie, int frame, const char* name) const {
        return {movie.string(), frame, (m_out.Path() / name).string(), {}};
    }
    static SingleExportJob ImageJob(const fs::path& movie, int frame) {
        return {movie.string(), frame, {}, {}, SingleExportJob::Output::kImage};
    }
    static cv::Mat Image(const SingleExportDone& done) { return cv::imread(done.result.path); }

    TempDir m_out{"kivaro-single-export-out"};
    MovieSource m_shared;
    Reports m_reports;
};

TEST_F(SingleExportThreadTest, WritesEveryJobInOrderThoseLeftWhenItGoesToo) {
    ASSERT_TRUE(m_shared.Acquire().Open(TheMovies().bordered.string()));
    {
        SingleExportThread exports(
            m_shared, [this](SingleExportDone done) { m_reports.Add(std::move(done)); });
        exports.Post(Job(TheMovies().bordered, 17, "a.jpg"));
        exports.Post(Job(TheMovies().bordered, 3, "b.jpg"));
        exports.Post(Job(TheMovies().bordered, 29, "c.jpg"));
    }
    ASSERT_EQ(m_reports.Count(), 3u);
    const std::vector<SingleExportDone> done = m_reports.WaitFor(3);
    const int frames[] = {17, 3, 29};
    for (std::size_t job = 0; job < done.size(); ++job) {
        ASSERT_TRUE(done[job].result.ok()) << done[job].result.reason;
        EXPECT_EQ(done[job].job.frame, frames[job]);
        const cv::Mat image = Image(done[job]);
        EXPECT_EQ(ReadFrameIndex(image), frames[job]);
        // Measured on the movie, the border goes.
        SizedBorders borders = done[job].borders;
        EXPECT_EQ(borders.For(cv::Mat::zeros(240, 320, CV_8UC3)).top, kBlackRows);
        EXPECT_EQ(image.size(), cv::Size(320, 240 - kBlackRows));
    }
}

TEST_F(SingleExportThreadTest, ABorderMeasuredBeforeIsTheOneUsed) {
    ASSERT_TRUE(m_shared.Acquire().Open(TheMovies().bordered.string()));
    SingleExportThread exports(m_shared,
                               [this](SingleExportDone done) { m_reports.Add(std::move(done)); });
    SingleExportJob job = Job(TheMovies().bordered, 4, "given.jpg");
    // Bars of none at the movie's size, as a frame without black would give.
    SizedBorders none;
    none.Measure(cv::Mat(240, 320, CV_8UC3, cv::Scalar(255, 255, 255)));
    job.borders = none;
    exports.Post(job);
    SingleExportDone done = m_reports.WaitFor(1)[0];
    EXPECT_EQ(done.borders.For(cv::Mat::zeros(240, 320, CV_8UC3)), Border{});
    EXPECT_EQ(Image(done).size(), cv::Size(320, 240));
}

// The window loaded another movie after the click: the frame is still the
// clicked movie's, read apart.
TEST_F(SingleExportThreadTest, AJobWhoseMovieIsNoLongerOpenReadsItApart) {
    ASSERT_TRUE(m_shared.Acquire().Open(TheMovies().small.string()));
    SingleExportThread exports(m_shared,
                               [this](SingleExportDone done) { m_reports.Add(std::move(done)); });
    exports.Post(Job(TheMovies().bordered, 11, "other.jpg"));
    const SingleExportDone done = m_reports.WaitFor(1)[0];
    ASSERT_TRUE(done.result.ok()) << done.result.reason;
    const cv::Mat image = Image(done);
    EXPECT_EQ(image.size(), cv::Size(320, 240 - kBlackRows));
    EXPECT_EQ(ReadFrameIndex(image), 11);
    EXPECT_EQ(m_shared.Acquire().Path(), TheMovies().small.string());
}

TEST_F(SingleExportThreadTest, WhileARunHoldsTheMovieAJobReadsItsOwnAndLeavesTheRunsPosition) {
    ASSERT_TRUE(m_shared.Acquire().Open(TheMovies().bordered.string()));
    SingleExportThread exports(m_shared,
                               [this](SingleExportDone done) { m_reports.Add(std::move(done)); });
    MovieHolder run(m_shared, 20);
    exports.SetRunActive(true);
    exports.Post(Job(TheMovies().bordered, 6, "during-run.jpg"));
    // Written while the run still holds the movie.
    const SingleExportDone done = m_reports.WaitFor(1)[0];
    ASSERT_TRUE(done.result.ok()) << done.result.reason;
    EXPECT_EQ(ReadFrameIndex(Image(done)), 6);
    run.Release();
    EXPECT_EQ(ReadFrameIndex(m_shared.Acquire().Read()), 20);
}

// The view's reader holds the movie for a frame: the job waits for it and
// reads the shared movie, whose index is ready, instead of opening its own.
TEST_F(SingleExportThreadTest, AMovieHeldForAMomentIsWaitedForAndRead) {
    ASSERT_TRUE(m_shared.Acquire().Open(TheMovies().bordered.string()));
    SingleExportThread exports(m_shared,
                               [this](SingleExportDone done) { m_reports.Add(std::move(done)); });
    MovieHolder reader(m_shared);
    exports.Post(Job(TheMovies().bordered, 9, "waited.jpg"));
    EXPECT_EQ(m_reports.Count(), 0u);
    reader.Release();
    const SingleExportDone done = m_reports.WaitFor(1)[0];
    ASSERT_TRUE(done.result.ok()) << done.result.reason;
    EXPECT_EQ(ReadFrameIndex(Image(done)), 9);
    // Read through the shared movie, which goes on after it.
    EXPECT_EQ(ReadFrameIndex(m_shared.Acquire().Read()), 10);
}

// The image a file would hold, handed back: trimmed and pixel for pixel what
// is written, with no file made.
TEST_F(SingleExportThreadTest, AnImageJobHandsBackWhatAFileJobWrites) {
    ASSERT_TRUE(m_shared.Acquire().Open(TheMovies().bordered.string()));
    SingleExportThread exports(m_shared,
                               [this](SingleExportDone done) { m_reports.Add(std::move(done)); });
    exports.Post(Job(TheMovies().bordered, 12, "written.png"));
    exports.Post(ImageJob(TheMovies().bordered, 12));
    const std::vector<SingleExportDone> done = m_reports.WaitFor(2);
    ASSERT_TRUE(done[0].result.ok()) << done[0].result.reason;
    ASSERT_TRUE(done[1].result.ok()) << done[1].result.reason;
    const cv::Mat written = Image(done[0]);
    ASSERT_EQ(done[1].image.size(), cv::Size(320, 240 - kBlackRows));
    EXPECT_EQ(cv::norm(done[1].image, written, cv::NORM_INF), 0.0);
    EXPECT_EQ(ReadFrameIndex(done[1].image), 12);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_out.Path()), fs::directory_iterator()), 1);
}

TEST_F(SingleExportThreadTest, AFrameThatCannotBeReadIsReported) {
    ASSERT_TRUE(m_shared.Acquire().Open(TheMovies().bordered.string()));
    SingleExportThread exports(m_shared,
                               [this](SingleExportDone done) { m_reports.Add(std::move(done)); });
    exports.Post(Job(TheMovies().bordered, 30, "past-end.jpg"));
    exports.Post(Job(m_out.Path() / "no-such-movie.mp4", 0, "no-movie.jpg"));
    exports.Post(ImageJob(TheMovies().bordered, 30));
    for (const SingleExportDone& done : m_reports.WaitFor(3)) {
        EXPECT_FALSE(done.result.ok());
        EXPECT_EQ(done.result.outcome, SingleExportResult::Outcome::kFrameUnread);
        EXPECT_FALSE(fs::exists(done.result.path));
        EXPECT_TRUE(done.image.empty());
    }
}

} // namespace
