/*
 * Exports synthetic movies with known bars and checks that the images keep the picture area the
 * scene describes. One table of scenes feeds two suites: a series run through ExportRig in both
 * modes, and single frames exported with borders measured once on the movie. Both take the
 * expected area from KeptArea, and their fixtures write the movie in SetUp, before the test body
 * opens it. A third suite exports a movie joined from two sizes and checks the index carried by
 * the frames instead of comparing pixels.
 */
#include "export/image_naming.h"
#include "export/movie_border.h"
#include "export/single_export.h"
#include "export_rig.h"
#include "fixtures/bordered_movie.h"
#include "fixtures/frame_index.h"
#include "fixtures/temp_dir.h"
#include "fixtures/transcoded_movie.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Opening = BorderedScene::Opening;

struct BorderCase {
    // Ends up in the gtest name through CaseName, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    BorderedScene scene;
    // What the images keep: the picture, or the whole frame when no bar is black.
    bool barsTrimmed;
};

void PrintTo(const BorderCase& param, std::ostream* out) {
    *out << param.name;
}

BorderedScene Scene(int top, int bottom, int left, int right) {
    BorderedScene scene;
    scene.top = top;
    scene.bottom = bottom;
    scene.left = left;
    scene.right = right;
    return scene;
}

BorderedScene Opens(BorderedScene scene, Opening opening) {
    scene.opening = opening;
    // The series takes every third frame, so 0, 3 and 6 fall in the opening and 9 is the first
    // compared pixel by pixel.
    scene.openingFrames = 8;
    return scene;
}

BorderedScene Dark(BorderedScene scene) {
    scene.darkPicture = true;
    return scene;
}

BorderedScene DarkGreyBars(BorderedScene scene) {
    // Near black but not zero: LineMean gives 3 for such a line, and the table expects these bars
    // to stay in the image.
    scene.barGrey = 3;
    return scene;
}

// Mean grey of a line, as the 8-bit measure rounds it.
int LineMean(const cv::Mat& line) {
    cv::Mat grey;
    cv::cvtColor(line, grey, cv::COLOR_BGR2GRAY);
    // Adding 0.5 before the cast rounds to nearest: a mean of 0.4 gives 0 and counts as black, 0.5
    // gives 1 and does not.
    return static_cast<int>(cv::mean(grey)[0] + 0.5);
}

// No bar line is left at any side.
void ExpectNoBlackEdge(const cv::Mat& image) {
    EXPECT_NE(LineMean(image.row(0)), 0);
    EXPECT_NE(LineMean(image.row(image.rows - 1)), 0);
    EXPECT_NE(LineMean(image.col(0)), 0);
    EXPECT_NE(LineMean(image.col(image.cols - 1)), 0);
}

// What images keep of each frame: the picture, or the whole frame when no bar is black.
cv::Rect KeptArea(const BorderCase& param) {
    return param.barsTrimmed
               ? cv::Rect(cv::Point(param.scene.left, param.scene.top), param.scene.PictureSize())
               : cv::Rect(0, 0, param.scene.width, param.scene.height);
}

cv::Size Kept(const BorderCase& param) {
    return KeptArea(param).size();
}

const std::vector<BorderCase>& Cases() {
    // NoBars and DarkNightSceneWithoutBars carry true although they have nothing to trim, so their
    // images also go through ExpectNoBlackEdge. DarkGreyBars is the one case that expects the
    // whole frame, bars included.
    static const std::vector<BorderCase> cases{
        {"Letterbox", Scene(8, 8, 0, 0), true},
        {"Pillarbox", Scene(0, 0, 12, 12), true},
        {"WindowboxOddSides", Scene(5, 8, 9, 10), true},
        {"NoBars", Scene(0, 0, 0, 0), true},
        {"OpensOnBlack", Opens(Scene(8, 8, 0, 0), Opening::Black), true},
        {"OpensOnATitleCard", Opens(Scene(0, 0, 12, 12), Opening::TitleCard), true},
        {"DarkNightSceneWithoutBars", Dark(Scene(0, 0, 0, 0)), true},
        {"DarkGreyBars", DarkGreyBars(Scene(8, 8, 6, 6)), false}};
    return cases;
}

class MovieBorder : public testing::TestWithParam<std::tuple<BorderCase, Mode>> {
protected:
    void SetUp() override { WriteBorderedMovie(m_movie, std::get<0>(GetParam()).scene); }

    TempDir m_folder{"kivaro-border"};
    // Built from m_folder, so it has to be declared after it.
    const fs::path m_movie = m_folder / "scene.mkv";
};

// A series has one size, the picture's: no bar line stays, no picture line goes,
// whatever the frames it opens on.
TEST_P(MovieBorder, SeriesLosesTheBarsAndNothingElse) {
    const auto& [param, mode] = GetParam();
    ExportRig rig(m_movie);
    rig.settings.interval = 3;
    // PNG is lossless; with a lossy format the zero difference asked for below could not be
    // expected.
    rig.settings.imageExt = "png";
    rig.skipPlayback = SkipFlag(mode);

    EXPECT_EQ(rig.Run(), 1U);

    int images = 0;
    for (int frame = 0; frame < param.scene.frameCount; frame += 3) {
        SCOPED_TRACE(frame);
        char name[32];
        std::snprintf(name, sizeof name, "clip_%06d.png", frame);
        const cv::Mat image = cv::imread((rig.out / name).string());
        // imread returns an empty Mat for a missing file, so a frame that was not written fails
        // here, before cv::norm gets two images of different sizes.
        ASSERT_EQ(image.size(), Kept(param));
        ++images;
        // Opening frames are checked for size only; a black one could not pass the edge check.
        if (frame < param.scene.openingFrames)
            continue;
        EXPECT_EQ(
            cv::norm(image, MakeBorderedFrame(param.scene, frame)(KeptArea(param)), cv::NORM_INF),
            0.0);
        if (param.barsTrimmed) {
            ExpectNoBlackEdge(image);
        }
    }
    // Keeps the test from passing when the loop had no frame to look at.
    EXPECT_GT(images, 0);
    // The view still gets whole frames.
    const RunLog log = rig.events.Log();
    ASSERT_FALSE(log.shownSizes.empty());
    for (const cv::Size& size : log.shownSizes)
        EXPECT_EQ(size, cv::Size(param.scene.width, param.scene.height));
}

class SingleFrameBorder : public testing::TestWithParam<BorderCase> {
protected:
    void SetUp() override { WriteBorderedMovie(m_movie, GetParam().scene); }

    TempDir m_folder{"kivaro-border-one"};
    const fs::path m_movie = m_folder / "scene.mkv";
};

// A frame exported alone has the size it has in a series, also one that shows
// only the opening's black or title.
TEST_P(SingleFrameBorder, HasTheSeriesSize) {
    const BorderCase& param = GetParam();
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(m_movie.string()));
    // Measured once on the movie and handed to each export below, so that a black opening frame
    // does not decide its own cut.
    SizedBorders borders = MeasureMovieBorders(cap);
    for (const int frame : {0, param.scene.frameCount / 2, param.scene.frameCount - 1}) {
        SCOPED_TRACE(frame);
        const SingleExportResult result = ExportFrame(
            cap, frame, (m_folder.Path() / ImageFileName("clip", frame, "png")).string(), &borders);
        ASSERT_TRUE(result.ok()) << result.reason;
        const cv::Mat image = cv::imread(result.path);
        ASSERT_EQ(image.size(), Kept(param));
        if (frame >= param.scene.openingFrames) {
            EXPECT_EQ(cv::norm(image, MakeBorderedFrame(param.scene, frame)(KeptArea(param)),
                               cv::NORM_INF),
                      0.0);
        }
    }
}

class ResizedMovieBorder : public testing::TestWithParam<Mode> {};

// A movie joined from a letterboxed recording and a pillarboxed one of another
// size: each image is its frame's picture, the bars of that size cut and no
// picture line with them.
TEST_P(ResizedMovieBorder, EachSizeLosesItsOwnBars) {
    TempDir folder{"kivaro-border-resized"};
    FixtureMovieOptions options;
    options.frameCount = 48;
    ExportRig rig(
        WriteTranscodedMovieIn(folder.Path(), "joined", TranscodedKind::ResizedTs, options));
    rig.settings.interval = 3;
    rig.settings.imageExt = "png";
    rig.skipPlayback = SkipFlag(GetParam());

    EXPECT_EQ(rig.Run(), 1U);

    for (int frame = 0; frame < options.frameCount; frame += 3) {
        SCOPED_TRACE(frame);
        char name[32];
        std::snprintf(name, sizeof name, "clip_%06d.png", frame);
        const cv::Mat image = cv::imread((rig.out / name).string());
        // Both recordings must come out at one size once their bars are cut, so a single expected
        // size serves all 16 images, frames 0 to 45.
        ASSERT_EQ(image.size(), cv::Size(options.width, options.height));
        EXPECT_EQ(ReadFrameIndex(image), frame);
        ExpectNoBlackEdge(image);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ResizedMovieBorder, testing::Values(Mode::Playback, Mode::Skip),
                         [](const auto& test) { return std::string(ModeName(test.param)); });

std::string CaseName(const BorderCase& param) {
    return param.name;
}

// Combine pairs the eight scenes with both modes, which makes 16 tests. The mode is part of the
// name because gtest refuses duplicate names within a suite.
INSTANTIATE_TEST_SUITE_P(Table, MovieBorder,
                         testing::Combine(testing::ValuesIn(Cases()),
                                          testing::Values(Mode::Playback, Mode::Skip)),
                         [](const auto& test) {
                             return CaseName(std::get<0>(test.param)) +
                                    ModeName(std::get<1>(test.param));
                         });

INSTANTIATE_TEST_SUITE_P(Table, SingleFrameBorder, testing::ValuesIn(Cases()),
                         [](const auto& test) { return CaseName(test.param); });

} // namespace
