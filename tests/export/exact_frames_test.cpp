// Every path that reaches a frame delivers exactly the frame whose number it
// was asked for, on movies whose containers make seeking land off, whose
// times repeat or jump, or whose data is damaged. Frame n is the n-th frame
// ffmpeg's own decode delivers from the file's start (ReferenceIndices).
//
// Where that frame's pattern does not read (a picture the decoder concealed),
// what Kivaro delivers after a seek may be concealed differently, so there it
// only has to deliver a picture of the movie's size; reading from the start
// decodes the same packets as ffmpeg does, so that read must match in full.

#include "export/image_naming.h"
#include "export/movie_border.h"
#include "export/single_export.h"
#include "export_rig.h"
#include "fixtures/display_matrix.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/frame_index.h"
#include "fixtures/reference_decode.h"
#include "fixtures/temp_dir.h"
#include "fixtures/transcoded_movie.h"
#include "movie/movie_source.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <numeric>
#include <opencv2/imgcodecs.hpp>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 60;
// The cuts need a second group of 32 and some of the third.
constexpr int kCutFrames = 120;
// As a player shows them: the rotated movie must come out this way round.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
// Divides none of the fixtures' key frame spacings (12, 15, 32, 250).
constexpr int kInterval = 7;
constexpr int kUnreadable = -1;

struct ExactCase {
    std::string name;
    std::optional<FixtureCodec> codec;  // written by OpenCV
    std::optional<TranscodedKind> kind; // transcoded by ffmpeg
    // Seek targets around the fault, besides the common ones and the frames
    // where the reference breaks its run.
    std::vector<int> faultFrames = {};
    int framesWritten = kFrames;
    // Cut, damaged and packed movies hold fewer or concealed frames.
    bool decodesEveryFrame = true;
    // Neither: an MP4 whose display matrix turns or mirrors it back upright.
    std::optional<DisplayMatrixKind> matrix = {};
};

void PrintTo(const ExactCase& param, std::ostream* out) {
    *out << param.name;
}

// Test output cuts long lists short; this tells where two part.
std::string FirstDifference(const std::vector<int>& actual, const std::vector<int>& expected) {
    const auto [at, _] =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const auto frame = at - actual.begin();
    const auto shown = [frame](const std::vector<int>& indices) {
        return frame < static_cast<std::ptrdiff_t>(indices.size())
                   ? std::to_string(indices[static_cast<std::size_t>(frame)])
                   : std::string("nothing");
    };
    return "first difference at frame " + std::to_string(frame) + ": " + shown(actual) +
           " instead of " + shown(expected);
}

ExactCase Transcoded(TranscodedKind kind, std::vector<int> faultFrames = {}) {
    return {std::string(TranscodedKindName(kind)), std::nullopt, kind, std::move(faultFrames)};
}

ExactCase TranscodedWithFramesLost(TranscodedKind kind, std::vector<int> faultFrames = {},
                                   int framesWritten = kFrames) {
    return {std::string(TranscodedKindName(kind)),
            std::nullopt,
            kind,
            std::move(faultFrames),
            framesWritten,
            false};
}

std::vector<ExactCase> Cases() {
    std::vector<ExactCase> cases;
    for (const FixtureCodec codec : {FixtureCodec::H264, FixtureCodec::Vp9, FixtureCodec::Mjpg})
        cases.push_back({std::string(FixtureCodecName(codec)), codec, std::nullopt});
    for (const TranscodedKind kind :
         {TranscodedKind::MpegTs, TranscodedKind::OpenGop, TranscodedKind::Vfr,
          TranscodedKind::Rotated90, TranscodedKind::RawH264, TranscodedKind::AviBFrames})
        cases.push_back(Transcoded(kind));
    // Frames 7, 27 and 47 share their time with the one before.
    cases.push_back(Transcoded(TranscodedKind::SamePtsMkv, {7, 6, 27, 26, 47, 46, 7}));
    cases.push_back(Transcoded(TranscodedKind::SamePtsMp4, {4, 3, 5, 40, 39, 41, 4}));
    // The second recording starts at frame 30, back at the first one's time.
    cases.push_back(Transcoded(TranscodedKind::JoinedTs, {30, 29, 31, 28, 33, 30, 5, 30, 42}));
    for (const TranscodedKind kind :
         {TranscodedKind::HevcOpenGopTs, TranscodedKind::HevcClosedGopTs})
        cases.push_back(Transcoded(kind, {24, 23, 22, 25, 36, 35, 34, 48, 47, 9, 10}));
    cases.push_back(Transcoded(TranscodedKind::PipedWebm, {35, 31, 30, 29, 50, 12, 11}));
    // libxvid keeps its last held-back B-frames to itself.
    cases.push_back(
        TranscodedWithFramesLost(TranscodedKind::PackedAvi, {3, 2, 4, 6, 5, 55, 56, 57}));
    // The cut starts at a key frame; its successors come 32 and 64 frames on.
    for (const TranscodedKind kind : {TranscodedKind::HevcCutTs, TranscodedKind::HevcCutMkv})
        cases.push_back(
            TranscodedWithFramesLost(kind, {1, 0, 2, 3, 4, 1, 32, 31, 33, 64, 63, 65}, kCutFrames));
    // Their faults show as breaks in the reference.
    cases.push_back(TranscodedWithFramesLost(TranscodedKind::BrokenNalMp4));
    cases.push_back(TranscodedWithFramesLost(TranscodedKind::LossyTs));
    for (const DisplayMatrixKind matrix :
         {DisplayMatrixKind::MirroredLeftRight, DisplayMatrixKind::MirroredMainDiagonal})
        cases.push_back({std::string(DisplayMatrixKindName(matrix)),
                         std::nullopt,
                         std::nullopt,
                         {},
                         kFrames,
                         true,
                         matrix});
    return cases;
}

const TempDir& MovieFolder() {
    static const TempDir folder("kivaro-exact-movies");
    return folder;
}

struct ExactMovie {
    fs::path file;
    std::vector<int> reference;
};

// Each movie is written and decoded by ffmpeg once per process, on first use.
const ExactMovie& MovieFor(const ExactCase& param) {
    static std::map<std::string, ExactMovie> movies;
    auto found = movies.find(param.name);
    if (found != movies.end())
        return found->second;
    FixtureMovieOptions options;
    options.frameCount = param.framesWritten;
    options.width = kWidth;
    options.height = kHeight;
    ExactMovie movie;
    if (param.codec) {
        options.codec = *param.codec;
        movie.file = WriteFixtureMovieIn(MovieFolder().Path(), param.name, options);
    } else if (param.kind) {
        movie.file = WriteTranscodedMovieIn(MovieFolder().Path(), param.name, *param.kind, options);
    } else {
        movie.file =
            WriteDisplayMatrixMovieIn(MovieFolder().Path(), param.name, *param.matrix, options);
    }
    movie.reference = ReferenceIndices(movie.file);
    // ffmpeg before 6.1 turns but never mirrors; players show every frame upright.
    if (param.matrix) {
        movie.reference.resize(static_cast<std::size_t>(options.frameCount));
        std::iota(movie.reference.begin(), movie.reference.end(), 0);
    }
    return movies.emplace(param.name, std::move(movie)).first->second;
}

class ExactFrames : public testing::TestWithParam<ExactCase> {
protected:
    const fs::path& Movie() const { return MovieFor(GetParam()).file; }
    const std::vector<int>& Reference() const { return MovieFor(GetParam()).reference; }
    int Count() const { return static_cast<int>(Reference().size()); }
    int Last() const { return Count() - 1; }

    // Frame `frame` as Kivaro delivered it, as an image or as a written file.
    void ExpectFrame(const cv::Mat& image, int frame) const {
        const int expected = Reference()[static_cast<std::size_t>(frame)];
        if (expected == kUnreadable)
            EXPECT_EQ(image.size(), cv::Size(kWidth, kHeight)) << "concealed frame " << frame;
        else
            EXPECT_EQ(ReadFrameIndex(image), expected)
                << "frame " << frame << (image.empty() ? ", no picture" : "");
    }

    // The common targets, then those around the fault and where the reference
    // breaks its run, all within the movie.
    std::vector<int> SeekTargets() const {
        std::vector<int> targets = {0, 1, Last(), 30, 13, 14, 45, 2, 11, 12, 58, 31, 0, 16, 15};
        targets.insert(targets.end(), GetParam().faultFrames.begin(), GetParam().faultFrames.end());
        for (int frame = 1; frame < Count(); ++frame) {
            const std::size_t at = static_cast<std::size_t>(frame);
            if (Reference()[at] != Reference()[at - 1] + 1)
                targets.insert(targets.end(), {frame, frame - 1, std::min(frame + 1, Last())});
        }
        for (int& target : targets)
            target = std::clamp(target, 0, Last());
        return targets;
    }
};

TEST_P(ExactFrames, CountsWhatReadingFromTheStartDeliversUpright) {
    ASSERT_FALSE(Reference().empty());
    if (GetParam().decodesEveryFrame) {
        std::vector<int> written(static_cast<std::size_t>(GetParam().framesWritten));
        std::iota(written.begin(), written.end(), 0);
        ASSERT_EQ(Reference(), written) << "the fixture no longer holds frame n as its n-th";
    }
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(Movie().string()));
    EXPECT_EQ(cap.FrameCount(), Count());
    std::vector<int> indices;
    for (cv::Mat image = cap.Read(); !image.empty() && indices.size() <= Reference().size();
         image = cap.Read()) {
        ASSERT_EQ(image.size(), cv::Size(kWidth, kHeight)) << "frame " << indices.size();
        indices.push_back(ReadFrameIndex(image));
    }
    EXPECT_EQ(indices, Reference()) << FirstDifference(indices, Reference());
}

TEST_P(ExactFrames, EverySeekLandsOnItsFrameWhicheverWayItGoes) {
    ASSERT_FALSE(Reference().empty());
    for (const SeekPolicy policy :
         {SeekPolicy::kCheaper, SeekPolicy::kAlways, SeekPolicy::kNever}) {
        SCOPED_TRACE(testing::Message() << "seek policy " << static_cast<int>(policy));
        MovieSource source;
        MovieSource::Access cap = source.Acquire();
        ASSERT_TRUE(cap.Open(Movie().string()));
        cap.SetSeekPolicy(policy);
        for (const int frame : SeekTargets()) {
            SCOPED_TRACE(testing::Message() << "seek to " << frame);
            cap.Seek(frame);
            ExpectFrame(cap.Read(), frame);
        }
    }
}

TEST_P(ExactFrames, TheViewsStepsAndSeeksShowTheirFramesWithOrWithoutKeeping) {
    ASSERT_FALSE(Reference().empty());
    for (const std::size_t bound : {FrameCache::kDefaultBound, std::size_t{0}}) {
        SCOPED_TRACE(testing::Message() << "frames kept for the view up to " << bound << " bytes");
        MovieSource source;
        MovieSource::Access cap = source.Acquire();
        ASSERT_TRUE(cap.Open(Movie().string()));
        cap.SetViewCacheBound(bound);
        // Held back from the end, then held forward, then dragged about.
        for (int frame = Last(); frame >= 0; --frame) {
            cap.Seek(frame);
            ExpectFrame(cap.ReadForView(kWholeView, /*stepBack=*/1), frame);
        }
        for (int frame = 0; frame <= Last(); ++frame) {
            cap.Seek(frame);
            ExpectFrame(cap.ReadForView(kWholeView), frame);
        }
        for (const int frame : SeekTargets()) {
            cap.Seek(frame);
            ExpectFrame(cap.ReadForView(kWholeView), frame);
        }
    }
}

TEST_P(ExactFrames, FramesShrunkForTheViewKeepTheShapeAPlayerShows) {
    ASSERT_GT(Count(), 2);
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(Movie().string()));
    // Not square, so that a box applied before the turn would give another shape.
    EXPECT_EQ(cap.Read(cv::Size(kWidth / 2, kHeight)).size(), cv::Size(kWidth / 2, kHeight / 2));
    EXPECT_EQ(cap.Read(cv::Size(kWidth * 2, kHeight * 2)).size(), cv::Size(kWidth, kHeight));
    ExpectFrame(cap.Read(), 2);
}

TEST_P(ExactFrames, SingleExportsHoldTheirFrames) {
    ASSERT_FALSE(Reference().empty());
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(Movie().string()));
    const TempDir out("kivaro-exact-single");
    // Measured as the window does, which moves about the movie first.
    SizedBorders borders = MeasureMovieBorders(cap);
    for (const int target : {0, 1, Last(), 22, 37}) {
        const int frame = std::min(target, Last());
        const SingleExportResult result = ExportFrame(
            cap, frame, (out.Path() / ImageFileName("clip", frame, "png")).string(), &borders);
        ASSERT_TRUE(result.ok()) << result.reason;
        ExpectFrame(cv::imread(result.path), frame);
    }
}

TEST_P(ExactFrames, RunsInBothModesWriteTheirFrames) {
    // A start on no key frame, an interval that divides no key frame spacing.
    constexpr int kStart = 3;
    ASSERT_GT(Count(), kStart);
    std::map<std::string, int> expected;
    std::vector<std::string> concealed;
    for (int frame = kStart; frame < Count(); frame += kInterval) {
        expected[ImageName(frame)] = Reference()[static_cast<std::size_t>(frame)];
        if (expected[ImageName(frame)] == kUnreadable)
            concealed.push_back(ImageName(frame));
    }
    for (const int skip : {1, 0}) {
        // A view that takes no frame leaves the frames between images unconverted.
        for (const bool viewWants : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "skip flag " << skip << ", view wants frames " << viewWants);
            ExportRig rig(Movie());
            rig.settings.interval = kInterval;
            rig.skipPlayback = skip;
            rig.events.wants = [viewWants] { return viewWants; };
            rig.SetRange(kStart, Count());
            rig.Run();
            EXPECT_EQ(EntriesIn(rig.out.Path()), expected);
            // Read as nothing like anything that is no image; it must still be a picture.
            for (const std::string& name : concealed)
                EXPECT_EQ(cv::imread((rig.out.Path() / name).string()).size(),
                          cv::Size(kWidth, kHeight))
                    << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Movies, ExactFrames, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ExactCase>& test) {
                             return test.param.name;
                         });

} // namespace
