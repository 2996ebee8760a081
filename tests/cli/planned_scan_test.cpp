// A batch keeps each movie's scan from its plan to its run, within a budget.
#include "cli/movie_job.h"
#include "cli/planned_scan.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/probed_packets.h"
#include "fixtures/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Every packet is value-initialised and every number is 0, so the count alone sets what BytesOf
// reports, and that is what the budget tests work with.
MovieScan ScanOf(int packets) {
    return {std::vector<PacketInfo>(static_cast<std::size_t>(packets)),
            std::vector<int>(static_cast<std::size_t>(packets), 0)};
}

class PlannedScanTest : public testing::Test {
protected:
    // The stream is a temporary, so the file is written and closed before a test keeps a scan for
    // it. Plain text will do, since these tests take their scans from ScanOf.
    void SetUp() override { std::ofstream(m_movie) << "stands in for a movie"; }

    TempDir m_dir{"kivaro-planned-scan"};
    // Built from m_dir, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    const fs::path m_movie = m_dir / "clip.mp4";
};

TEST_F(PlannedScanTest, TheRunTakesThePlansScanAndItsMemory) {
    const MovieScan scan = ScanOf(100);
    // Room for exactly this scan, so even one more byte is refused while it waits.
    ScanBudget budget(BytesOf(scan));
    PlannedScan planned(budget);
    planned.Keep(m_movie.string(), scan);
    // The budget is spent while the scan waits.
    EXPECT_FALSE(budget.Take(1));

    const std::optional<MovieScan> found = planned.Find(m_movie.string());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->packets.size(), 100u);
    // The first Find handed the scan over and left nothing behind. Its bytes are free again from
    // then on, although found still holds the packets.
    EXPECT_FALSE(planned.Find(m_movie.string()).has_value());
    EXPECT_TRUE(budget.Take(BytesOf(scan)));
}

TEST_F(PlannedScanTest, NothingWaitsBeyondTheBudget) {
    const MovieScan small = ScanOf(10);
    ScanBudget budget(BytesOf(small) + 1);
    PlannedScan first(budget);
    PlannedScan second(budget);
    // The large scan comes first and does not fit. It must take nothing from the budget, or the
    // small one would find no room after it.
    first.Keep(m_movie.string(), ScanOf(100));
    second.Keep(m_movie.string(), small);
    EXPECT_FALSE(first.Find(m_movie.string()).has_value());
    EXPECT_TRUE(second.Find(m_movie.string()).has_value());
}

TEST_F(PlannedScanTest, AScanIsNotUsedForAnotherFileOrAChangedOne) {
    struct Change {
        const char* what;
        const char* asked; // the file the run opens
        void (*make)(const fs::path& movie);
    };
    ScanBudget budget(kPlannedScanBytes);
    // The first case asks for a path that was never written. The second changes the length, from
    // 21 bytes to 18, so it shows even if both writes get the same time.
    for (const Change& change : {
             Change{"another file", "other.mp4", [](const fs::path&) {}},
             Change{"rewritten", "clip.mp4",
                    [](const fs::path& movie) { std::ofstream(movie) << "longer than before"; }},
             Change{"touched", "clip.mp4",
                    [](const fs::path& movie) {
                        // Content and length stay as they were, so the write time alone gives this
                        // change away.
                        fs::last_write_time(movie,
                                            fs::last_write_time(movie) + std::chrono::seconds(5));
                    }},
         }) {
        SCOPED_TRACE(change.what);
        {
            // The inner scope destroys the holder before the budget is checked, so bytes it still
            // held must be back by then.
            PlannedScan planned(budget);
            planned.Keep(m_movie.string(), ScanOf(100));
            change.make(m_movie);
            EXPECT_FALSE(planned.Find((m_dir / change.asked).string()).has_value());
        }
        // Every byte back, however the scan went.
        EXPECT_TRUE(budget.Take(kPlannedScanBytes));
        // Undoes the Take above, as the next case shares this budget.
        budget.GiveBack(kPlannedScanBytes);
    }
}

// cli_read_faults runs this with tests/fixtures/failing_reads.cpp loaded: a
// bad sector late in every movie once they are planned, which a run reads
// only when it indexes the movie again.
TEST(BatchScans, EachMovieOfABatchIsReadThroughOnce) {
    if (!std::getenv("KIVARO_FAILING_READS"))
        GTEST_SKIP() << "runs in cli_read_faults";
    TempDir dir("kivaro-batch-scans");
    FixtureMovieOptions fixture;
    fixture.frameCount = 300;
    fixture.codec = FixtureCodec::Mpeg4;
    const fs::path original = WriteFixtureMovieIn(dir.Path(), "original", fixture);
    // Packet 270 of 300. A fixture with fewer packets makes at() throw instead of testing nothing.
    const std::int64_t bad = ProbePackets(original).at(fixture.frameCount * 9 / 10).pos;
    ASSERT_GT(bad, 0);
    // More than a few recently opened movies, which a small cache would keep.
    constexpr int kMovies = 6;
    std::vector<fs::path> movies;
    for (int movie = 0; movie < kMovies; ++movie)
        fs::copy_file(original, movies.emplace_back(dir / (std::to_string(movie) + "_faulty.avi")));

    CliOptions options;
    // One image from the very start, so a run that still has its scan need not read as far as the
    // bad byte.
    options.oneFrame = FrameNumber{0};
    options.trimBorder = false;
    options.imageExt = "jpg";
    options.outDir = (dir / "out").string();
    ManifestWriter manifest;
    ScanBudget budget(kPlannedScanBytes);
    std::vector<std::unique_ptr<MovieJob>> jobs;
    // All six movies are planned before the first one runs, so all six scans have to wait
    // together.
    for (const fs::path& movie : movies) {
        MovieJob& job = *jobs.emplace_back(
            std::make_unique<MovieJob>(movie.string(), options, manifest, budget));
        ASSERT_TRUE(job.Plan()) << job.Message();
        ASSERT_TRUE(job.MakeFolder()) << job.Message();
    }

    // Set only after planning, because a plan reads the movie through and would hit the bad byte
    // itself. The value is the ending shared by the copies, which the original lacks.
    setenv("KIVARO_READ_FAIL", "_faulty.avi", 1);
    setenv("KIVARO_READ_FAIL_AT", std::to_string(bad).c_str(), 1);
    setenv("KIVARO_READ_FAIL_BYTES", "1", 1);
    ProgressDisplay display(stderr, DisplayStyle::Quiet, 80);
    for (const auto& job : jobs) {
        job->Run(display);
        EXPECT_EQ(job->Result(), JobResult::Done) << job->Message();
    }
    unsetenv("KIVARO_READ_FAIL");
}

} // namespace
