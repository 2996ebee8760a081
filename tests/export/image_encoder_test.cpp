#include "export/image_encoder.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/frame_index.h"
#include "fixtures/temp_dir.h"

#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

cv::Mat Frame(int index) {
    FixtureMovieOptions options;
    options.width = 48;
    options.height = 48;
    return MakeFixtureFrame(index, options);
}

std::string PathOf(const TempDir& dir, int index) {
    return (dir / ("image_" + std::to_string(index) + ".png")).string();
}

TEST(ImageEncoder, EverySubmittedImageIsWholeOnDiskAfterDrain) {
    const TempDir dir("kivaro-encoder");
    ImageEncoder encoder(2);
    for (int index = 0; index < 8; ++index)
        encoder.Submit(PathOf(dir, index), Frame(index), index);
    encoder.Drain();
    for (int index = 0; index < 8; ++index)
        EXPECT_EQ(ReadFrameIndexFromFile(PathOf(dir, index)), index);
    EXPECT_FALSE(encoder.FirstFailure().has_value());
}

// Images queued behind a failed one are dropped, whether they waited or came
// later, so that nothing after the failure is on disk.
TEST(ImageEncoder, KeepsTheFirstFailureAndWritesNothingAfterIt) {
    const TempDir dir("kivaro-encoder");
    ImageEncoder encoder(3);
    encoder.Submit(PathOf(dir, 0), Frame(0), 0);
    fs::create_directories(fs::path(PathOf(dir, 1)) / "keep");
    for (int index = 1; index < 4; ++index)
        encoder.Submit(PathOf(dir, index), Frame(index), index);
    encoder.Drain();
    encoder.Submit(PathOf(dir, 4), Frame(4), 4);
    encoder.Drain();

    const std::optional<ImageEncoder::Failure> failure = encoder.FirstFailure();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->path, PathOf(dir, 1));
    EXPECT_EQ(failure->frame, 1);
    EXPECT_EQ(failure->written, 1);
    EXPECT_FALSE(failure->reason.empty());
    EXPECT_EQ(ReadFrameIndexFromFile(PathOf(dir, 0)), 0);
    for (int index = 2; index < 5; ++index)
        EXPECT_FALSE(fs::exists(PathOf(dir, index))) << index;
    // Nothing but the image and the folder in the way: no file left half-made.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

TEST(ImageEncoder, WritesWhatWaitsWhenItGoes) {
    const TempDir dir("kivaro-encoder");
    {
        ImageEncoder encoder(3);
        for (int index = 0; index < 3; ++index)
            encoder.Submit(PathOf(dir, index), Frame(index), index);
    }
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(ReadFrameIndexFromFile(PathOf(dir, index)), index);
}

} // namespace
