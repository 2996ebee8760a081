// Every path that reaches a frame delivers exactly the frame whose number it
// was asked for, on movies whose containers make seeking land off.

#include "export/single_export.h"
#include "export_rig.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/frame_index.h"
#include "fixtures/temp_dir.h"
#include "fixtures/transcoded_movie.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 60;
// As a player shows them: the rotated movie must come out this way round.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
// Divides none of the fixtures' key frame spacings (12, 15, 250).
constexpr int kInterval = 7;

struct ExactCase {
    std::string name;
    std::optional<FixtureCodec> codec;  // written by OpenCV
    std::optional<TranscodedKind> kind; // else transcoded by ffmpeg
};

void PrintTo(const ExactCase& param, std::ostream* out) {
    *out << param.name;
}

std::vector<ExactCase> Cases() {
    std::vector<ExactCase> cases;
    for (const FixtureCodec codec : {FixtureCodec::H264, FixtureCodec::Vp9, FixtureCodec::Mjpg})
        cases.push_back({std::string(FixtureCodecName(codec)), codec, std::nullopt});
    for (const TranscodedKind kind :
         {TranscodedKind::MpegTs, TranscodedKind::OpenGop, TranscodedKind::Vfr,
          TranscodedKind::Rotated90, TranscodedKind::RawH264, TranscodedKind::AviBFrames})
        cases.push_back({std::string(TranscodedKindName(kind)), std::nullopt, kind});
    return cases;
}

const TempDir& MovieFolder() {
    static const TempDir folder("kivaro-exact-movies");
    return folder;
}

// Each movie is written once per process, on first use.
const fs::path& MovieFor(const ExactCase& param) {
    static std::map<std::string, fs::path> movies;
    auto found = movies.find(param.name);
    if (found != movies.end())
        return found->second;
    FixtureMovieOptions options;
    options.frameCount = kFrames;
    options.width = kWidth;
    options.height = kHeight;
    fs::path movie;
    if (param.codec) {
        options.codec = *param.codec;
        movie = WriteFixtureMovieIn(MovieFolder().Path(), param.name, options);
    } else {
        movie = WriteTranscodedMovieIn(MovieFolder().Path(), param.name, *param.kind, options);
    }
    return movies.emplace(param.name, movie).first->second;
}

class ExactFrames : public testing::TestWithParam<ExactCase> {
protected:
    const fs::path& Movie() const { return MovieFor(GetParam()); }
};

TEST_P(ExactFrames, CountsWhatReadingFromTheStartDeliversUpright) {
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(Movie().string()));
    EXPECT_EQ(cap.FrameCount(), kFrames);
    for (int frame = 0; frame < kFrames; ++frame) {
        const cv::Mat image = cap.Read();
        ASSERT_EQ(image.cols, kWidth) << "frame " << frame;
        ASSERT_EQ(image.rows, kHeight) << "frame " << frame;
        ASSERT_EQ(ReadFrameIndex(image), frame);
    }
    EXPECT_TRUE(cap.Read().empty());
}

TEST_P(ExactFrames, EverySeekLandsOnItsFrameWhicheverWayItGoes) {
    for (const SeekPolicy policy :
         {SeekPolicy::kCheaper, SeekPolicy::kAlways, SeekPolicy::kNever}) {
        SCOPED_TRACE(testing::Message() << "seek policy " << static_cast<int>(policy));
        MovieSource source;
        MovieSource::Access cap = source.Acquire();
        ASSERT_TRUE(cap.Open(Movie().string()));
        cap.SetSeekPolicy(policy);
        // Forward, backward, short hops and long ones, neighbours of key frames.
        for (const int frame : {0, 1, kFrames - 1, 30, 13, 14, 45, 2, 11, 12, 58, 31, 0, 16, 15}) {
            cap.Seek(frame);
            EXPECT_EQ(ReadFrameIndex(cap.Read()), frame) << "seek to " << frame;
        }
    }
}

TEST_P(ExactFrames, FramesShrunkForTheViewKeepTheShapeAPlayerShows) {
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(Movie().string()));
    // Not square, so that a box applied before the turn would give another shape.
    EXPECT_EQ(cap.Read(cv::Size(kWidth / 2, kHeight)).size(), cv::Size(kWidth / 2, kHeight / 2));
    EXPECT_EQ(cap.Read(cv::Size(kWidth * 2, kHeight * 2)).size(), cv::Size(kWidth, kHeight));
    EXPECT_EQ(ReadFrameIndex(cap.Read()), 2);
}

TEST_P(ExactFrames, SingleExportsHoldTheirFrames) {
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(Movie().string()));
    const TempDir out("kivaro-exact-single");
    for (const int frame : {0, 1, kFrames - 1, 22, 37}) {
        const SingleExportResult result =
            ExportFrame(cap, frame, "clip", out.Path().string(), "png");
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_EQ(ReadFrameIndexFromFile(result.path), frame);
    }
}

TEST_P(ExactFrames, RunsInBothModesWriteTheirFrames) {
    // A start on no key frame, an interval that divides no key frame spacing.
    constexpr int kStart = 3;
    std::vector<int> expected;
    for (int frame = kStart; frame < kFrames; frame += kInterval)
        expected.push_back(frame);
    for (const int skip : {1, 0}) {
        // A view that takes no frame leaves the frames between images unconverted.
        for (const bool viewWants : {true, false}) {
            ExportRig rig(Movie());
            rig.settings.interval = kInterval;
            rig.skipPlayback = skip;
            rig.events.wants = [viewWants] { return viewWants; };
            rig.SetRange(kStart, kFrames);
            rig.Run();
            EXPECT_EQ(EntriesIn(rig.out.Path()), ImagesOf(expected))
                << "skip flag " << skip << ", view wants frames " << viewWants;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Movies, ExactFrames, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ExactCase>& test) {
                             return test.param.name;
                         });

} // namespace
