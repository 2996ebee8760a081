#include "export/image_encoder.h"
#include "export/image_writer.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/frame_index.h"
#include "fixtures/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <optional>
#include <string>
#include <vector>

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
std::vector<unsigned char> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each image is sized first, then encoded with the options, as WriteImage
// writes the sized image.
TEST(ImageEncoder, SizesAndEncodesByItsOptions) {
    const TempDir dir("kivaro-encoder");
    ImageOptions options;
    options.quality = 60;
    options.chroma444 = true;
    options.size = SizeToWidth{30};
    {
        ImageEncoder encoder(2, options);
        encoder.Submit((dir / "encoded.jpg").string(), Frame(3), 3);
    }
    ASSERT_TRUE(
        WriteImage((dir / "expected.jpg").string(), Sized(Frame(3), options.size), options).ok);
    EXPECT_EQ(cv::imread((dir / "encoded.jpg").string()).size(), cv::Size(30, 30));
    EXPECT_EQ(ReadBytes(dir / "encoded.jpg"), ReadBytes(dir / "expected.jpg"));
}

// Collects what the encoder reports. The encoder calls it on its own thread,
// one image after another; the test reads it only after Drain.
struct WrittenLog {
    std::vector<WrittenImage> images;
    ImageEncoder::WrittenCallback Callback() {
        return [this](const WrittenImage& image) { images.push_back(image); };
    }
};

TEST(ImageEncoder, ReportsEachImageAsOnDiskInTheOrderSubmitted) {
    const TempDir dir("kivaro-encoder");
    WrittenLog log;
    ImageOptions half;
    half.size = ScaledSize{0.5};
    ImageEncoder encoder(2, half, log.Callback());
    for (int index = 0; index < 6; ++index)
        encoder.Submit(PathOf(dir, index), Frame(index), 100 + index);
    encoder.Drain();

    ASSERT_EQ(log.images.size(), 6u);
    for (int index = 0; index < 6; ++index) {
        const WrittenImage& written = log.images[static_cast<std::size_t>(index)];
        EXPECT_EQ(written.path, PathOf(dir, index));
        EXPECT_EQ(written.frame, 100 + index);
        EXPECT_EQ(written.width, 24);
        EXPECT_EQ(written.height, 24);
        EXPECT_EQ(cv::imread(written.path).size(), cv::Size(24, 24));
        EXPECT_EQ(written.bytes, fs::file_size(written.path));
    }
}

TEST(ImageEncoder, KeepsTheFirstFailureAndWritesNothingAfterIt) {
    const TempDir dir("kivaro-encoder");
    WrittenLog log;
    ImageEncoder encoder(3, {}, log.Callback());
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
    // Only the image written is reported; the failed and the dropped are not.
    ASSERT_EQ(log.images.size(), 1u);
    EXPECT_EQ(log.images[0].path, PathOf(dir, 0));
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
