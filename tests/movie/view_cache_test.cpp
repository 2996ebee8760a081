// Frames read for the view come out exactly as a fresh read gives them,
// whether they were kept while decoding passed them or decoded anew; whole
// reads, which exports make, neither use nor fill what is kept.

#include "fixtures/fixture_movie.h"
#include "fixtures/frame_index.h"
#include "fixtures/page_faults.h"
#include "fixtures/temp_dir.h"
#include "fixtures/transcoded_movie.h"
#include "movie/movie_decoder.h"

#include <gtest/gtest.h>
#include <map>
#include <opencv2/core.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 60;
constexpr int kWidth = 64;
constexpr int kHeight = 48;
// Shrinks the frame, so that the view's conversion is not the whole frame's.
const cv::Size kViewBox(40, 40);
constexpr int kSeek = 0;
constexpr int kOneStepBack = 1;

struct MovieKind {
    std::string name;
    std::optional<FixtureCodec> codec;  // written by OpenCV
    std::optional<TranscodedKind> kind; // transcoded by ffmpeg
};

void PrintTo(const MovieKind& param, std::ostream* out) {
    *out << param.name;
}

MovieKind Transcoded(TranscodedKind kind) {
    return {std::string(TranscodedKindName(kind)), std::nullopt, kind};
}

std::vector<MovieKind> Kinds() {
    // B-frames, open groups in H.264 and HEVC, a turned picture, and MPEG-4
    // Visual, whose unreferenced pictures are decoded anyway.
    return {{"H264", FixtureCodec::H264, std::nullopt},
            Transcoded(TranscodedKind::OpenGop),
            Transcoded(TranscodedKind::HevcOpenGopTs),
            Transcoded(TranscodedKind::Rotated90),
            Transcoded(TranscodedKind::AviBFrames)};
}

const TempDir& MovieFolder() {
    static const TempDir folder("kivaro-view-cache");
    return folder;
}

// Each movie is written once per process, on first use.
const fs::path& MovieFor(const MovieKind& param) {
    static std::map<std::string, fs::path> movies;
    if (const auto found = movies.find(param.name); found != movies.end())
        return found->second;
    FixtureMovieOptions options;
    options.frameCount = kFrames;
    options.width = kWidth;
    options.height = kHeight;
    fs::path file;
    if (param.codec) {
        options.codec = *param.codec;
        file = WriteFixtureMovieIn(MovieFolder().Path(), param.name, options);
    } else {
        file = WriteTranscodedMovieIn(MovieFolder().Path(), param.name, *param.kind, options);
    }
    return movies.emplace(param.name, std::move(file)).first->second;
}

// Every frame to the end, read once at `box` by a decoder that keeps nothing
// for the view.
std::vector<cv::Mat> FreshReads(const fs::path& movie, cv::Size box) {
    MovieDecoder decoder;
    if (!decoder.Open(movie.string()))
        return {};
    std::vector<cv::Mat> frames;
    for (int frame = 0; frame < decoder.FrameCount(); ++frame) {
        decoder.Seek(frame);
        frames.push_back(decoder.Read(box));
    }
    return frames;
}

bool SamePixels(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

struct ViewRead {
    int frame;
    int stepBack;
};

// Steps back from the last frame to the first, keeping what decoding passes,
// then seeks back and forth around key frames.
std::vector<ViewRead> Walk() {
    std::vector<ViewRead> reads;
    for (int frame = kFrames - 1; frame >= 0; --frame)
        reads.push_back({frame, kOneStepBack});
    for (const int frame : {30, 29, 31, 32, 13, 12, 11, 45, 44, 0, 1, 59, 58, 24, 23})
        reads.push_back({frame, kSeek});
    return reads;
}

class ViewCache : public testing::TestWithParam<MovieKind> {
protected:
    const fs::path& Movie() const { return MovieFor(GetParam()); }
};

TEST_P(ViewCache, StepsBackAndSeeksShowExactlyTheFrameAskedFor) {
    for (const cv::Size box : {kViewBox, kWholeView}) {
        const std::vector<cv::Mat> fresh = FreshReads(Movie(), box);
        ASSERT_EQ(fresh.size(), std::size_t{kFrames});
        // One byte too few for four frames: the bound, not the frame count, limits it.
        const std::size_t fourFrames = 4 * FrameCache::BytesOf(fresh.front());
        for (const std::size_t bound :
             {FrameCache::kDefaultBound, fourFrames - 1, std::size_t{0}}) {
            SCOPED_TRACE(testing::Message() << "box " << box << ", bound " << bound);
            MovieDecoder decoder;
            ASSERT_TRUE(decoder.Open(Movie().string()));
            decoder.SetViewCacheBound(bound);
            std::set<int> keyFrames;
            int decoded = 0;
            for (const auto& [frame, stepBack] : Walk()) {
                keyFrames.insert(decoder.KeyFrameAtOrBefore(frame));
                if (!decoder.HasForView(frame, box))
                    ++decoded;
                decoder.Seek(frame);
                const cv::Mat shown = decoder.ReadForView(box, stepBack);
                const cv::Mat& expected = fresh[static_cast<std::size_t>(frame)];
                EXPECT_TRUE(SamePixels(shown, expected)) << "frame " << frame;
                if (box == kWholeView) {
                    EXPECT_EQ(ReadFrameIndex(shown), frame);
                }
                EXPECT_LE(decoder.ViewFrames().Bytes(), bound) << "frame " << frame;
                // As the window does once the frame is on screen.
                decoder.ReadyNextViewFrame(box);
                if (bound < fourFrames) {
                    EXPECT_LE(decoder.ViewFrames().Count(), 3u);
                }
            }
            // Decoding on to a frame kept every frame it passed: a walk back
            // decodes once per group, the seeks after it hardly at all.
            if (bound == FrameCache::kDefaultBound)
                EXPECT_LE(decoded, static_cast<int>(keyFrames.size()) + 2);
            else
                EXPECT_GE(decoded, kFrames / 3);
        }
    }
}

TEST_P(ViewCache, WholeAndExportReadsNeitherUseNorFillTheFramesKept) {
    MovieDecoder decoder;
    ASSERT_TRUE(decoder.Open(Movie().string()));
    decoder.Seek(40);
    ASSERT_FALSE(decoder.ReadForView(kViewBox, kOneStepBack).empty());
    const std::size_t kept = decoder.ViewFrames().Count();
    ASSERT_GT(kept, 1u);
    for (const int frame : {39, 40, 12, 2, 59}) {
        decoder.Seek(frame);
        const cv::Mat whole = decoder.Read();
        EXPECT_EQ(whole.size(), cv::Size(kWidth, kHeight)) << frame;
        EXPECT_EQ(ReadFrameIndex(whole), frame);
        decoder.Seek(frame);
        EXPECT_EQ(ReadFrameIndex(decoder.Read(kWholeView)), frame);
        decoder.Seek(frame);
        EXPECT_FALSE(decoder.Read(kViewBox).empty());
    }
    EXPECT_EQ(decoder.ViewFrames().Count(), kept);
}

TEST_P(ViewCache, ASeekKeepsOnlyTheFrameItShows) {
    MovieDecoder decoder;
    ASSERT_TRUE(decoder.Open(Movie().string()));
    decoder.SetViewCacheBound(FrameCache::kDefaultBound);
    for (const int frame : {45, 30, 59, 13}) {
        decoder.Seek(frame);
        EXPECT_EQ(ReadFrameIndex(decoder.ReadForView(kWholeView)), frame);
        EXPECT_TRUE(decoder.HasForView(frame, kWholeView));
        EXPECT_FALSE(decoder.HasForView(frame - 1, kWholeView)) << frame;
    }
    EXPECT_EQ(decoder.ViewFrames().Count(), 4u);
}

TEST_P(ViewCache, LongerStepsBackKeepTheFramesTheNextStepsLandOn) {
    constexpr int kStep = 5;
    MovieDecoder decoder;
    ASSERT_TRUE(decoder.Open(Movie().string()));
    decoder.Seek(kFrames - 1);
    ASSERT_EQ(ReadFrameIndex(decoder.ReadForView(kWholeView, kStep)), kFrames - 1);
    const int key = decoder.KeyFrameAtOrBefore(kFrames - 1);
    for (int frame = key; frame < kFrames - 1; ++frame)
        EXPECT_EQ(decoder.HasForView(frame, kWholeView), (kFrames - 1 - frame) % kStep == 0)
            << "frame " << frame;
    for (int frame = kFrames - 1 - kStep; frame >= 0; frame -= kStep) {
        decoder.Seek(frame);
        EXPECT_EQ(ReadFrameIndex(decoder.ReadForView(kWholeView, kStep)), frame);
    }
}

TEST_P(ViewCache, AFirstStepBackKeepsAFewStepsAWalkBackMore) {
    MovieDecoder decoder;
    ASSERT_TRUE(decoder.Open(Movie().string()));
    const int last = kFrames - 1;
    decoder.Seek(last);
    ASSERT_EQ(ReadFrameIndex(decoder.ReadForView(kWholeView, kOneStepBack)), last);
    const int key = decoder.KeyFrameAtOrBefore(last);
    for (int frame = key; frame < last; ++frame)
        EXPECT_EQ(decoder.HasForView(frame, kWholeView), frame >= last - 16) << "frame " << frame;
    // Held on, past what the first step kept: all the way back to the key frame.
    for (int frame = last - 1; frame >= key; --frame) {
        decoder.Seek(frame);
        EXPECT_EQ(ReadFrameIndex(decoder.ReadForView(kWholeView, kOneStepBack)), frame);
    }
    for (int frame = key; frame <= last; ++frame)
        EXPECT_TRUE(decoder.HasForView(frame, kWholeView)) << "frame " << frame;
}

INSTANTIATE_TEST_SUITE_P(Movies, ViewCache, testing::ValuesIn(Kinds()),
                         [](const testing::TestParamInfo<MovieKind>& test) {
                             return test.param.name;
                         });

TEST(ViewCacheOpen, OpeningOrClosingForgetsTheFramesKept) {
    const TempDir folder("kivaro-view-cache-open");
    FixtureMovieOptions options;
    options.frameCount = 12;
    const fs::path small = WriteFixtureMovieIn(folder.Path(), "small", options);
    options.width *= 2;
    options.height *= 2;
    const fs::path large = WriteFixtureMovieIn(folder.Path(), "large", options);

    MovieDecoder decoder;
    ASSERT_TRUE(decoder.Open(small.string()));
    decoder.Seek(5);
    ASSERT_FALSE(decoder.ReadForView(kWholeView, kOneStepBack).empty());
    ASSERT_GT(decoder.ViewFrames().Count(), 1u);
    ASSERT_TRUE(decoder.Open(large.string()));
    EXPECT_EQ(decoder.ViewFrames().Count(), 0u);
    decoder.Seek(5);
    const cv::Mat shown = decoder.ReadForView(kWholeView);
    EXPECT_EQ(shown.size(), cv::Size(options.width, options.height));
    EXPECT_EQ(ReadFrameIndex(shown), 5);

    decoder.Close();
    EXPECT_EQ(decoder.ViewFrames().Count(), 0u);
    EXPECT_TRUE(decoder.ReadForView(kWholeView).empty());
}

TEST(ViewCacheLargeFrames, AFourKMovieKeepsFewerFramesNeverMoreMemory) {
    const TempDir folder("kivaro-view-cache-4k");
    FixtureMovieOptions options;
    options.frameCount = 8;
    options.width = 3840;
    options.height = 2160;
    options.codec = FixtureCodec::H264;
    const fs::path movie = WriteFixtureMovieIn(folder.Path(), "uhd", options);
    const std::size_t frameBytes = std::size_t{3840} * 2160 * 3;
    // Room for two whole frames and a half.
    const std::size_t bound = frameBytes * 5 / 2;

    MovieDecoder decoder;
    ASSERT_TRUE(decoder.Open(movie.string()));
    decoder.SetViewCacheBound(bound);
    for (int frame = options.frameCount - 1; frame >= 0; --frame) {
        decoder.Seek(frame);
        EXPECT_EQ(ReadFrameIndex(decoder.ReadForView(kWholeView, kOneStepBack)), frame);
        EXPECT_LE(decoder.ViewFrames().Bytes(), bound) << "frame " << frame;
        EXPECT_LE(decoder.ViewFrames().Count(), 2u) << "frame " << frame;
    }
    // The frames a step back passed were kept as far as the bound holds.
    EXPECT_TRUE(decoder.HasForView(0, kWholeView));
}

// Each frame kept needs memory of its own; taken ahead, the pages are not
// faulted in while the frame is read.
TEST(ViewCacheMemory, AFrameReadAfterReadyingWritesIntoMemoryTakenAhead) {
    const TempDir folder("kivaro-view-cache-ready");
    const FixtureMovieOptions options{
        .frameCount = 24, .width = 640, .height = 480, .codec = FixtureCodec::H264};
    const fs::path movie = WriteFixtureMovieIn(folder.Path(), "vga", options);
    const long framePages = 640 * 480 * 3 / 4096;

    MovieDecoder decoder;
    ASSERT_TRUE(decoder.Open(movie.string()));
    decoder.Seek(0);
    ASSERT_EQ(ReadFrameIndex(decoder.ReadForView(kWholeView)), 0);
    long faulted = 0;
    for (int frame = 1; frame < options.frameCount; ++frame) {
        decoder.ReadyNextViewFrame(kWholeView);
        const long before = PagesFaultedInByThisThread();
        decoder.Seek(frame);
        const cv::Mat shown = decoder.ReadForView(kWholeView);
        faulted += PagesFaultedInByThisThread() - before;
        EXPECT_EQ(ReadFrameIndex(shown), frame);
    }
    ASSERT_TRUE(decoder.HasForView(1, kWholeView));
    if (kSanitizedAllocator)
        GTEST_SKIP() << "a sanitizer's allocator faults pages in for its own books";
    EXPECT_LT(faulted, (options.frameCount - 1) * framePages / 10);
}

} // namespace
