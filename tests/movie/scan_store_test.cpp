// Opening a movie again without reading it through: the scans kept for it.
#include "fixtures/fixture_movie.h"
#include "fixtures/temp_dir.h"
#include "movie/movie_source.h"
#include "movie/recent_scans.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Hands out what the test put in and keeps what the decoder gives it.
class ScriptedStore : public ScanStore {
public:
    std::optional<MovieScan> Find(const std::string&) override { return handedOut; }
    void Keep(const std::string&, MovieScan scan) override { kept = std::move(scan); }

    std::optional<MovieScan> handedOut;
    std::optional<MovieScan> kept;
};

TEST(ScanStore, AMovieOpenedAgainIsIndexedFromItsKeptScan) {
    TempDir dir("kivaro-scan-store");
    FixtureMovieOptions options;
    options.frameCount = 12;
    const fs::path movie = WriteFixtureMovieIn(dir.Path(), "clip", options);
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ScriptedStore scans;

    ASSERT_TRUE(cap.Open(movie.string(), nullptr, &scans));
    ASSERT_TRUE(scans.kept.has_value());
    EXPECT_EQ(scans.kept->packets.size(), 12u);

    // A scan cut short, which only an open that trusts it can give.
    MovieScan shorter = *scans.kept;
    shorter.packets.resize(5);
    shorter.shown.resize(5);
    scans.handedOut = shorter;
    scans.kept.reset();
    ASSERT_TRUE(cap.Open(movie.string(), nullptr, &scans));
    EXPECT_EQ(cap.FrameCount(), 5);
    EXPECT_FALSE(scans.kept.has_value());
}

class RecentScansTest : public testing::Test {
protected:
    fs::path File(const std::string& name) {
        const fs::path file = m_dir / name;
        std::ofstream(file) << name;
        return file;
    }

    static MovieScan ScanOf(int packets) {
        return {std::vector<PacketInfo>(static_cast<std::size_t>(packets)),
                std::vector<int>(static_cast<std::size_t>(packets), 0)};
    }

    static std::size_t PacketsFound(RecentScans& scans, const fs::path& file) {
        const std::optional<MovieScan> found = scans.Find(file.string());
        return found ? found->packets.size() : 0;
    }

    TempDir m_dir{"kivaro-recent-scans"};
};

TEST_F(RecentScansTest, KeepsTheLatestMoviesWhileTheyStayTheSame) {
    RecentScans scans(2);
    const fs::path first = File("first.mp4");
    const fs::path second = File("second.mp4");
    const fs::path third = File("third.mp4");
    scans.Keep(first.string(), ScanOf(1));
    scans.Keep(second.string(), ScanOf(2));
    // Found again and again, not handed over.
    EXPECT_EQ(PacketsFound(scans, first), 1u);
    EXPECT_EQ(PacketsFound(scans, first), 1u);
    scans.Keep(third.string(), ScanOf(3));
    EXPECT_EQ(PacketsFound(scans, first), 0u);
    EXPECT_EQ(PacketsFound(scans, second), 2u);
    EXPECT_EQ(PacketsFound(scans, third), 3u);

    // A scan kept again replaces the old one and counts as the latest.
    scans.Keep(second.string(), ScanOf(4));
    scans.Keep(first.string(), ScanOf(5));
    EXPECT_EQ(PacketsFound(scans, second), 4u);
    EXPECT_EQ(PacketsFound(scans, third), 0u);

    fs::last_write_time(second, fs::last_write_time(second) + std::chrono::seconds(5));
    EXPECT_EQ(PacketsFound(scans, second), 0u);
    std::ofstream(first) << "rewritten, longer";
    EXPECT_EQ(PacketsFound(scans, first), 0u);
}

} // namespace
