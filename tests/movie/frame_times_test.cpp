/*
 * Checks that frame times count from the first frame and that a time leads back to the right
 * frame. The table tests hand raw times straight to FrameTimes and compare each resulting time and
 * the duration. The movie tests write a movie into a temporary folder, open it through a
 * MovieSource access and compare its Times with ffprobe's answer or with the known frame rate.
 */
#include "fixtures/fixture_movie.h"
#include "fixtures/shell_command.h"
#include "fixtures/temp_dir.h"
#include "fixtures/transcoded_movie.h"
#include "movie/frame_times.h"
#include "movie/movie_source.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <vector>

namespace {

constexpr std::int64_t kUnknown = FrameTimes::kUnknown;

struct TimesCase {
    const char* name;
    // Raw times from any origin, with kUnknown where a frame has none.
    std::vector<std::int64_t> told;
    // Fills unknown times, and is the last frame's length when no positive gap comes before it.
    std::int64_t frameDuration;
    std::vector<std::int64_t> times;
    std::int64_t duration;
    // A length told for the whole movie: 100000 wins over 66667 + 33334 = 100001, while 50, with a
    // frame starting at 80, is ignored.
    std::optional<std::int64_t> length = std::nullopt;
};

class FrameTimesTable : public testing::TestWithParam<TimesCase> {};

TEST_P(FrameTimesTable, TimesCountFromTheFirstFrame) {
    const TimesCase& c = GetParam();
    const FrameTimes times(c.told, c.frameDuration, c.length);
    ASSERT_EQ(times.Count(), static_cast<int>(c.times.size()));
    for (int frame = 0; frame < times.Count(); ++frame)
        EXPECT_EQ(times.TimeOf(frame), c.times[static_cast<std::size_t>(frame)]) << frame;
    EXPECT_EQ(times.Duration(), c.duration);
}

// The last frame lasts as long as the gap before it: Variable ends at 200 + (200 - 133) = 267.
// SharedTimeLastsAFrame has a gap of zero, so the frame duration stands in, 40 + 40 = 80.
// BackwardsHeld raises 10 to 40, which leaves a last gap of 80. LeadingGapBeforeTheFirstTold
// counts back from 180 to 140 and 100, then shifts all by 100.
INSTANTIATE_TEST_SUITE_P(
    Told, FrameTimesTable,
    testing::Values(
        TimesCase{"Even", {1000, 1040, 1080}, 40, {0, 40, 80}, 120},
        TimesCase{"Variable", {0, 33, 67, 133, 200}, 33, {0, 33, 67, 133, 200}, 267},
        TimesCase{"GapsFilledByRate", {500, kUnknown, kUnknown, 620}, 40, {0, 40, 80, 120}, 160},
        TimesCase{"LeadingGapBeforeTheFirstTold", {kUnknown, kUnknown, 180}, 40, {0, 40, 80}, 120},
        TimesCase{"NothingTold", {kUnknown, kUnknown}, 50, {0, 50}, 100},
        TimesCase{"BackwardsHeld", {0, 40, 10, 120}, 40, {0, 40, 40, 120}, 200},
        TimesCase{"SharedTimeLastsAFrame", {0, 40, 40}, 40, {0, 40, 40}, 80},
        TimesCase{"One", {7}, 40, {0}, 40},
        TimesCase{"LengthTold", {0, 33333, 66667}, 33333, {0, 33333, 66667}, 100000, 100000},
        TimesCase{"LengthShorterThanTheFramesIgnored", {0, 40, 80}, 40, {0, 40, 80}, 120, 50},
        TimesCase{"None", {}, 40, {}, 0}),
    [](const testing::TestParamInfo<TimesCase>& param) { return std::string(param.param.name); });

TEST(FrameTimes, TimesFindTheirFrames) {
    // Frames 2 and 3 share 250: FirstAtOrAfter gives the earlier, ShownAt the later. Past the end
    // FirstAtOrAfter gives the count, 5, while ShownAt stays on the last frame, 4.
    const FrameTimes times({0, 100, 250, 250, 400}, 100);
    struct {
        std::int64_t time;
        int firstAtOrAfter;
        int shownAt;
    } const cases[] = {
        {-5, 0, 0},  {0, 0, 0},   {1, 1, 0},   {99, 1, 0},  {100, 1, 1},
        {249, 2, 1}, {250, 2, 3}, {399, 4, 3}, {400, 4, 4}, {10000, 5, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(times.FirstAtOrAfter(c.time), c.firstAtOrAfter) << c.time;
        EXPECT_EQ(times.ShownAt(c.time), c.shownAt) << c.time;
    }
}

// What ffmpeg's own decoder says of each frame's time, in microseconds from the first.
std::vector<std::int64_t> ProbedTimes(const std::filesystem::path& movie) {
    std::istringstream lines(CommandOutput(
        "ffprobe -v error -select_streams v:0 -show_entries frame=best_effort_timestamp_time "
        "-of csv=p=0 " +
        ShellQuoted(movie)));
    std::vector<std::int64_t> times;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            times.push_back(std::llround(std::stod(line) * 1e6));
    // Runs from the back so that the front is zeroed last; going forwards it would become 0 first
    // and the rest would keep their offset.
    for (std::size_t at = times.size(); at-- > 0;)
        times[at] -= times.front();
    return times;
}

class MovieTimes : public testing::TestWithParam<TranscodedKind> {};

TEST_P(MovieTimes, AreThoseAPlayerShows) {
    TempDir dir;
    const std::filesystem::path movie =
        WriteTranscodedMovieIn(dir.Path(), "times", GetParam(), {.frameCount = 40});
    const std::vector<std::int64_t> probed = ProbedTimes(movie);
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(movie.string()));
    const FrameTimes& times = cap.Times();
    ASSERT_EQ(static_cast<std::size_t>(times.Count()), probed.size());
    for (int frame = 0; frame < times.Count(); ++frame) {
        // Time bases finer than a microsecond round either way.
        EXPECT_NEAR(times.TimeOf(frame), probed[static_cast<std::size_t>(frame)], 1) << frame;
        // Holds only if no two frames share a time, since the earlier of a pair would be found for
        // both.
        EXPECT_EQ(times.FirstAtOrAfter(times.TimeOf(frame)), frame) << frame;
    }
    EXPECT_GT(times.Duration(), times.TimeOf(times.Count() - 1));
}

INSTANTIATE_TEST_SUITE_P(Kinds, MovieTimes,
                         testing::Values(TranscodedKind::Vfr, TranscodedKind::MpegTs,
                                         TranscodedKind::OpenGop, TranscodedKind::Rotated90,
                                         TranscodedKind::HevcOpenGopTs),
                         [](const testing::TestParamInfo<TranscodedKind>& param) {
                             return std::string(TranscodedKindName(param.param));
                         });

// Rounding each frame's time to the microsecond must not lengthen the movie:
// a second at 30 fps holds no time at which a 31st frame would show.
TEST(MovieTimes, LengthIsExactInTheStreamsOwnTicks) {
    TempDir dir;
    const std::filesystem::path movie =
        WriteFixtureMovieIn(dir.Path(), "second", {.frameCount = 30, .fps = 30.0});
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(movie.string()));
    // The rounded times alone would give 966667 + (966667 - 933333) = 1000001.
    EXPECT_EQ(cap.Times().Duration(), 1'000'000);
    EXPECT_EQ(cap.Times().FirstAtOrAfter(1'000'000), 30);
}

TEST(MovieTimes, VariableRateKeepsEachFramesOwnTime) {
    TempDir dir;
    const std::filesystem::path movie =
        WriteTranscodedMovieIn(dir.Path(), "vfr", TranscodedKind::Vfr, {.frameCount = 40});
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(movie.string()));
    const FrameTimes& times = cap.Times();
    // Matroska keeps milliseconds: a 30 fps first half, a 15 fps second.
    EXPECT_EQ(times.TimeOf(1), 33000);
    // Both times are rounded to a millisecond, so the gap comes out as 66000 or 67000.
    EXPECT_NEAR(times.TimeOf(39) - times.TimeOf(38), 66667, 1000);
    cap.Release();
    EXPECT_EQ(cap.Times().Count(), 0);
}

} // namespace
