/*
 * Runs small generated movies with pixels that are not square through single reads and through a
 * whole export, and checks which of two shapes comes out. A read for the view gives the shape a
 * player shows, while a read without a size and the written images keep the stored pixels, turned
 * if the movie is. Each case takes its movie from one shared store that writes it on first use.
 * The frame number drawn into the picture tells which frame a read returned.
 */
#include "export/continuous_export.h"
#include "fixtures/anamorphic_movie.h"
#include "fixtures/ffmpeg_frame.h"
#include "fixtures/frame_index.h"
#include "fixtures/temp_dir.h"
#include "movie/movie_source.h"

#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 6;

// The two sizes depend on each other: `shown`, turned back if need be, is `stored` with its width
// stretched by the pixel shape. For WideTurned, 144x256 turned back is 256x144, and 192 * 4/3 =
// 256.
struct AspectCase {
    const char* name;
    cv::Size shown;  // as a player shows it, turned
    cv::Size stored; // as decoded, before any turn
    bool turned;
};

// The name is both the key and the name given to the movie, so two cases must not share one. The
// returned reference stays valid while other movies are added, because a std::map does not move
// its elements.
const fs::path& MovieFor(const AspectCase& param) {
    static const TempDir folder("kivaro-aspect");
    static std::map<std::string, fs::path> movies;
    const auto found = movies.find(param.name);
    if (found != movies.end())
        return found->second;
    FixtureMovieOptions options;
    options.frameCount = kFrames;
    options.width = param.shown.width;
    options.height = param.shown.height;
    const fs::path movie =
        WriteAnamorphicMovieIn(folder.Path(), param.name, options, param.stored, param.turned);
    return movies.emplace(param.name, movie).first->second;
}

// Swaps the sides, which is what a quarter turn does to the size.
cv::Size Turned(cv::Size size, bool turned) {
    return turned ? cv::Size(size.height, size.width) : size;
}

class DisplayAspect : public testing::TestWithParam<AspectCase> {};

TEST_P(DisplayAspect, TheViewGetsTheShapeAPlayerShows) {
    const AspectCase& param = GetParam();
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(MovieFor(param).string()));
    for (int frame = 0; frame < kFrames; ++frame) {
        const cv::Mat whole = cap.Read(kWholeView);
        ASSERT_EQ(whole.size(), param.shown) << "frame " << frame;
        EXPECT_EQ(ReadFrameIndex(whole), frame);
    }
    // Half as wide as shown and twice as high: the width limits.
    cap.Seek(3);
    // For Wide the box is 128x288, and 256x144 fits it at 128x72: the box is a limit and is not
    // filled by stretching.
    const cv::Mat fitted = cap.Read(cv::Size(param.shown.width / 2, param.shown.height * 2));
    EXPECT_EQ(fitted.size(), cv::Size(param.shown.width / 2, param.shown.height / 2));
    EXPECT_EQ(ReadFrameIndex(fitted), 3);
}

TEST_P(DisplayAspect, ImagesKeepTheStoredPixelsAsFfmpegWritesThem) {
    const AspectCase& param = GetParam();
    const cv::Size size = Turned(param.stored, param.turned);
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(MovieFor(param).string()));
    const cv::Mat image = cap.Read();
    ASSERT_EQ(image.size(), size);
    // Both pictures must have the same size here, which the ASSERT above makes sure of for the one
    // read.
    EXPECT_LE(LargestDifference(image, FfmpegFirstFrame(MovieFor(param), size)), 2.0);
}

// The sizes of the frames a run shows.
class ShownSizes : public ExportEvents {
public:
    // Asking for each frame keeps the number of sizes independent of how fast the run goes.
    bool WantsFrame() override { return true; }
    void ShowFrame(int, const cv::Mat& frame) override { sizes.push_back(frame.size()); }
    void ProgressText(const std::string&) override {}
    void WriteFailed(const std::string&, const std::string&, int) override {}
    void ReadFailed(int, int) override {}
    void Finished(int) override {}

    std::vector<cv::Size> sizes;
};

TEST_P(DisplayAspect, ARunShowsThePlayersShapeAndWritesTheStoredPixels) {
    const AspectCase& param = GetParam();
    MovieSource source;
    // The Access is a temporary that ends with this statement, so the test holds none while the
    // run uses the source.
    ASSERT_TRUE(source.Acquire().Open(MovieFor(param).string()));
    FrameRange range;
    range.SetRange(0, kFrames, kFrames);
    std::atomic<int> playback{0};
    std::atomic<bool> stopped{false};
    const TempDir out("kivaro-aspect-run");
    const cv::Size half(param.shown.width / 2, param.shown.height / 2);
    const ExportSettings settings{"clip", out.Path().string(), "png", 2, half};
    ShownSizes events;

    // Called directly, not on a thread of its own, so the sizes and the folder are looked at only
    // after it has returned.
    ExportThreadProc(source, settings, {range, playback, stopped}, events);

    // Written or not, each shown frame fits the view, at the player's shape.
    EXPECT_EQ(events.sizes, std::vector<cv::Size>(kFrames, half));
    int images = 0;
    for (const auto& entry : fs::directory_iterator(out.Path())) {
        ++images;
        EXPECT_EQ(cv::imread(entry.path().string()).size(), Turned(param.stored, param.turned))
            << entry.path();
    }
    // With a 2 in the settings, three of the six frames are written, though all six are shown.
    EXPECT_EQ(images, kFrames / 2);
}

INSTANTIATE_TEST_SUITE_P(Pixels, DisplayAspect,
                         testing::Values(
                             // 4:3 pixels, as 1440x1080 recordings have
                             AspectCase{"Wide", {256, 144}, {192, 144}, false},
                             // 8:9 pixels, as 720x480 recordings shown at 4:3 have
                             AspectCase{"Narrow", {192, 144}, {216, 144}, false},
                             // The pixel shape applies before the turn.
                             AspectCase{"WideTurned", {144, 256}, {192, 144}, true}),
                         [](const testing::TestParamInfo<AspectCase>& test) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ, so the same goes for the case names.
                             return std::string(test.param.name);
                         });

} // namespace
