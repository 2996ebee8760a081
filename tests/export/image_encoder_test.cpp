#include "export/image_encoder.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/frame_index.h"
#include "fixtures/temp_dir.h"

#include <gtest/gtest.h>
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
        encoder.Submit(PathOf(dir, index), Frame(index));
    encoder.Drain();
    for (int index = 0; index < 8; ++index)
        EXPECT_EQ(ReadFrameIndexFromFile(PathOf(dir, index)), index);
    EXPECT_FALSE(encoder.FirstFailure().has_value());
}

TEST(ImageEncoder, KeepsTheFirstFailureAndWritesNothingAfterIt) {
    const TempDir dir("kivaro-encoder");
    ImageEncoder encoder(1);
    encoder.Submit(PathOf(dir, 0), Frame(0));
    const std::string missing = (dir / "missing" / "image_1.png").string();
    encoder.Submit(missing, Frame(1));
    encoder.Drain();
    for (int index = 2; index < 5; ++index)
        encoder.Submit(PathOf(dir, index), Frame(index));
    encoder.Drain();

    ASSERT_TRUE(encoder.FirstFailure().has_value());
    EXPECT_EQ(encoder.FirstFailure()->path, missing);
    EXPECT_FALSE(encoder.FirstFailure()->reason.empty());
    EXPECT_EQ(ReadFrameIndexFromFile(PathOf(dir, 0)), 0);
    for (int index = 2; index < 5; ++index)
        EXPECT_FALSE(fs::exists(PathOf(dir, index))) << index;
}

TEST(ImageEncoder, WritesWhatWaitsWhenItGoes) {
    const TempDir dir("kivaro-encoder");
    {
        ImageEncoder encoder(3);
        for (int index = 0; index < 3; ++index)
            encoder.Submit(PathOf(dir, index), Frame(index));
    }
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(ReadFrameIndexFromFile(PathOf(dir, index)), index);
}

} // namespace
