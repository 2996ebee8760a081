/*
 * Checks WriteImage through the files it leaves: whether they decode to the frame, match OpenCV's
 * own encoding byte for byte, and replace or spare what held the name before. Tests work in fresh
 * temporary folders, so counting the entries also shows leftovers beside the image. Frames come
 * mostly from NoisyFrame, where encoder settings show in the bytes, or SmoothFrame, where size and
 * closeness can be compared. Failures must come back as a WriteResult with a reason, not as
 * exceptions; FileSizeLimit provokes one part way through a write.
 */
#include "export/black_border.h"
#include "export/image_writer.h"
#include "fixtures/temp_dir.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, since its stream iterators are at the end at
// once; a comparison with expected bytes then fails rather than throws.
std::vector<unsigned char> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A frame with detail everywhere, so encoder settings show in the output.
cv::Mat NoisyFrame(int rows, int cols) {
    cv::Mat frame(rows, cols, CV_8UC3);
    // The fixed seed makes two calls of the same size give the same pixels, which lets a test
    // compare a file with a second NoisyFrame(48, 64). The upper bound of fill is exclusive, so
    // values run from 0 to 255.
    cv::RNG rng(12345);
    rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
    return frame;
}

// Gradients and soft-edged shapes: a picture lossy encoders keep well and
// lossless ones squeeze.
cv::Mat SmoothFrame(int rows, int cols) {
    cv::Mat frame(rows, cols, CV_8UC3);
    // The integer ramps stay within a byte: with 160 columns the last gives 159 * 255 / 160 = 253,
    // and the third channel stays below 127.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            frame.at<cv::Vec3b>(y, x) = {static_cast<unsigned char>(x * 255 / cols),
                                         static_cast<unsigned char>(y * 255 / rows),
                                         static_cast<unsigned char>((x + y) * 127 / (rows + cols))};
    cv::circle(frame, {cols / 3, rows / 2}, rows / 4, {30, 60, 220}, cv::FILLED);
    cv::rectangle(frame, {cols / 2, rows / 4}, {cols * 7 / 8, rows * 3 / 4}, {200, 180, 40},
                  cv::FILLED);
    cv::GaussianBlur(frame, frame, {0, 0}, 2.0);
    return frame;
}

// The sampling factors of each component in the JPEG's start-of-frame
// segment, as (horizontal << 4 | vertical).
std::vector<int> SamplingFactors(const std::vector<unsigned char>& jpeg) {
    std::size_t at = 2; // past the start-of-image marker
    // Each header segment is 0xFF, a marker byte and a two-byte length, high byte first, so four
    // bytes must be there before they are read. Anything that does not begin with 0xFF ends the
    // walk.
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const int marker = jpeg[at + 1];
        const std::size_t length = jpeg[at + 2] << 8 | jpeg[at + 3];
        // 0xC0 to 0xC2 are the baseline, extended and progressive frame headers. After marker and
        // length come one byte of precision, two each of height and width, then the component
        // count at offset 9. Each component takes three bytes with its sampling factors in the
        // second, hence offsets 11, 14 and 17.
        if (marker >= 0xC0 && marker <= 0xC2) {
            std::vector<int> factors;
            const std::size_t components = jpeg[at + 9];
            for (std::size_t c = 0; c < components; ++c)
                factors.push_back(jpeg[at + 11 + 3 * c]);
            return factors;
        }
        // The length counts its own two bytes but not the marker's two: a segment of length 16
        // starting at 2 puts the next at 20.
        at += 2 + length;
    }
    return {};
}

// GoogleTest builds a new fixture for each test, so a count of the entries in m_dir covers just
// what that test put there.
class WriteImageTest : public testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (m_dir.Path() / name).string(); }

    TempDir m_dir;
};

TEST_F(WriteImageTest, WritesJpegThatDecodesToTheFrameSize) {
    const WriteResult result = WriteImage(PathOf("clip_000060.jpg"), NoisyFrame(48, 64));
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_TRUE(result.reason.empty());
    EXPECT_EQ(result.bytes, fs::file_size(PathOf("clip_000060.jpg")));

    const std::vector<unsigned char> bytes = ReadBytes(PathOf("clip_000060.jpg"));
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    EXPECT_EQ(cv::imread(PathOf("clip_000060.jpg")).size(), cv::Size(64, 48));
}

struct JpegCase {
    const char* name;
    const char* file;
    cv::Mat image;
};

void PrintTo(const JpegCase& param, std::ostream* out) {
    *out << param.name;
}

std::vector<JpegCase> JpegCases() {
    const cv::Mat colour = NoisyFrame(48, 64);
    // Assigning a cv::Mat shares the pixels and copies only the header, so the trimmed view reads
    // the middle 54 columns of the same memory while colour keeps its 64.
    cv::Mat trimmed = colour;
    TrimBorder(trimmed, {0, 0, 5, 5}); // rows that do not follow each other in memory
    cv::Mat grey;
    cv::extractChannel(colour, grey, 1);
    return {{"Colour", "q.jpg", colour},
            {"TrimmedView", "trimmed.jpg", trimmed},
            {"OddSize", "odd.jpeg", NoisyFrame(37, 51)},
            {"Grey", "grey.jpg", grey},
            {"UpperCaseExtension", "upper.JPG", colour}};
}

// WriteImageTest already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class WriteJpegTest : public WriteImageTest, public testing::WithParamInterface<JpegCase> {};

// The files are OpenCV's at quality 100 byte for byte, however they are written.
TEST_P(WriteJpegTest, IsOpenCvsEncodingAtQuality100) {
    const JpegCase& param = GetParam();
    ASSERT_TRUE(WriteImage(PathOf(param.file), param.image).ok);

    std::vector<unsigned char> atQuality100;
    std::vector<unsigned char> atDefaultQuality;
    ASSERT_TRUE(cv::imencode(".jpg", param.image, atQuality100, {cv::IMWRITE_JPEG_QUALITY, 100}));
    ASSERT_TRUE(cv::imencode(".jpg", param.image, atDefaultQuality));
    // If both qualities gave the same bytes, the comparison below would also pass for a writer
    // that used the default.
    ASSERT_NE(atQuality100, atDefaultQuality);
    EXPECT_EQ(ReadBytes(PathOf(param.file)), atQuality100);
}

// Our encoder takes a lower quality as OpenCV's does.
TEST_P(WriteJpegTest, IsOpenCvsEncodingAtALowerQuality) {
    const JpegCase& param = GetParam();
    ImageOptions options;
    options.quality = 60;
    ASSERT_TRUE(WriteImage(PathOf(param.file), param.image, options).ok);

    std::vector<unsigned char> atQuality60;
    ASSERT_TRUE(cv::imencode(".jpg", param.image, atQuality60, {cv::IMWRITE_JPEG_QUALITY, 60}));
    EXPECT_EQ(ReadBytes(PathOf(param.file)), atQuality60);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteJpegTest, testing::ValuesIn(JpegCases()),
                         [](const testing::TestParamInfo<JpegCase>& test) {
                             return std::string(test.param.name);
                         });

class LossyQualityTest : public WriteImageTest, public testing::WithParamInterface<const char*> {};

// A lower quality makes a smaller file that still looks like the frame.
TEST_P(LossyQualityTest, LowerQualityIsSmallerAndStaysClose) {
    const cv::Mat frame = SmoothFrame(120, 160);
    const std::string best = PathOf(std::string("best") + GetParam());
    const std::string half = PathOf(std::string("half") + GetParam());
    ImageOptions halfQuality;
    halfQuality.quality = 50;
    ASSERT_TRUE(WriteImage(best, frame).ok);
    ASSERT_TRUE(WriteImage(half, frame, halfQuality).ok);

    EXPECT_LT(fs::file_size(half), fs::file_size(best));
    // A higher PSNR means closer to the frame. WebP at quality 100 is lossless, and cv::PSNR then
    // gives a large finite number, about 361, because it adds a tiny value to the zero error
    // before dividing.
    const double bestPsnr = cv::PSNR(cv::imread(best), frame);
    const double halfPsnr = cv::PSNR(cv::imread(half), frame);
    EXPECT_GT(halfPsnr, 33.0);
    EXPECT_GT(bestPsnr, halfPsnr);
}

INSTANTIATE_TEST_SUITE_P(Formats, LossyQualityTest, testing::Values(".jpg", ".webp"),
                         [](const testing::TestParamInfo<const char*>& test) {
                             return std::string(test.param + 1);
                         });

// Quality 100 keeps WebP lossless, as OpenCV writes it when asked nothing.
TEST_F(WriteImageTest, WebpAtQuality100IsOpenCvsLosslessFile) {
    const cv::Mat frame = NoisyFrame(48, 64);
    ASSERT_TRUE(WriteImage(PathOf("clip.webp"), frame).ok);

    std::vector<unsigned char> lossless;
    ASSERT_TRUE(cv::imencode(".webp", frame, lossless));
    EXPECT_EQ(ReadBytes(PathOf("clip.webp")), lossless);
    EXPECT_EQ(cv::norm(cv::imread(PathOf("clip.webp")), frame, cv::NORM_INF), 0.0);
}

// Red and blue columns one pixel wide: 4:2:0 averages each pair into purple,
// 4:4:4 keeps them.
TEST_F(WriteImageTest, FullChromaKeepsOnePixelColourStripes) {
    cv::Mat stripes(32, 64, CV_8UC3);
    // OpenCV keeps channels as blue, green, red, so Scalar(255, 0, 0) makes the odd columns blue
    // and the even ones red.
    for (int x = 0; x < stripes.cols; ++x)
        stripes.col(x).setTo(x % 2 ? cv::Scalar(255, 0, 0) : cv::Scalar(0, 0, 255));
    ImageOptions fullChroma;
    fullChroma.chroma444 = true;
    ASSERT_TRUE(WriteImage(PathOf("420.jpg"), stripes).ok);
    ASSERT_TRUE(WriteImage(PathOf("444.jpg"), stripes, fullChroma).ok);

    // 0x22 gives the luma two samples each way for one of each colour component, so one colour
    // sample covers a 2 by 2 block; 0x11 throughout keeps all three at full size.
    EXPECT_EQ(SamplingFactors(ReadBytes(PathOf("420.jpg"))), std::vector<int>({0x22, 0x11, 0x11}));
    EXPECT_EQ(SamplingFactors(ReadBytes(PathOf("444.jpg"))), std::vector<int>({0x11, 0x11, 0x11}));
    // The L1 norm sums the differences of all channels; divided by 32 * 64 * 3 = 6144 values it
    // becomes a mean error per value.
    const double error420 = cv::norm(cv::imread(PathOf("420.jpg")), stripes, cv::NORM_L1);
    const double error444 = cv::norm(cv::imread(PathOf("444.jpg")), stripes, cv::NORM_L1);
    const double values = static_cast<double>(stripes.total() * stripes.channels());
    EXPECT_GT(error420 / values, 40.0);
    EXPECT_LT(error444 / values, 4.0);
}

// Any level keeps every pixel; a higher one packs tighter, and none given
// leaves OpenCV's own choice.
TEST_F(WriteImageTest, PngCompressionChangesOnlyTheSize) {
    const cv::Mat frame = SmoothFrame(120, 160);
    ImageOptions stored;
    stored.pngCompression = 0;
    ImageOptions packed;
    packed.pngCompression = 9;
    ASSERT_TRUE(WriteImage(PathOf("default.png"), frame).ok);
    ASSERT_TRUE(WriteImage(PathOf("stored.png"), frame, stored).ok);
    ASSERT_TRUE(WriteImage(PathOf("packed.png"), frame, packed).ok);

    for (const char* name : {"default.png", "stored.png", "packed.png"})
        EXPECT_EQ(cv::norm(cv::imread(PathOf(name)), frame, cv::NORM_INF), 0.0) << name;
    // Noise would hardly shrink at either level; the gradients of SmoothFrame leave something to
    // pack.
    EXPECT_LT(fs::file_size(PathOf("packed.png")), fs::file_size(PathOf("stored.png")));
    std::vector<unsigned char> openCvDefault;
    ASSERT_TRUE(cv::imencode(".png", frame, openCvDefault));
    EXPECT_EQ(ReadBytes(PathOf("default.png")), openCvDefault);
}

TEST_F(WriteImageTest, ExtensionPicksTheFormat) {
    const cv::Mat frame = NoisyFrame(48, 64);
    ASSERT_TRUE(WriteImage(PathOf("clip.png"), frame).ok);
    const std::vector<unsigned char> bytes = ReadBytes(PathOf("clip.png"));
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[1], 'P');
    EXPECT_EQ(bytes[2], 'N');
    EXPECT_EQ(bytes[3], 'G');
    EXPECT_EQ(cv::norm(cv::imread(PathOf("clip.png")), frame, cv::NORM_INF), 0.0);
}

TEST_F(WriteImageTest, WritesATrimmedViewAsItsOwnPixels) {
    const cv::Mat whole = NoisyFrame(48, 64);
    cv::Mat frame = whole;
    // Takes five columns off each side, leaving 64 - 5 - 5 = 54, columns 5 to 58; colRange leaves
    // out its end, hence 59 below. A writer that took the rows as contiguous would slant the
    // picture.
    TrimBorder(frame, {0, 0, 5, 5});
    ASSERT_TRUE(WriteImage(PathOf("trimmed.png"), frame).ok);
    const cv::Mat decoded = cv::imread(PathOf("trimmed.png"));
    ASSERT_EQ(decoded.size(), cv::Size(54, 48));
    EXPECT_EQ(cv::norm(decoded, whole.colRange(5, 59), cv::NORM_INF), 0.0);
}

TEST_F(WriteImageTest, ReplacesAnExistingFile) {
    ASSERT_TRUE(WriteImage(PathOf("same.png"), NoisyFrame(48, 64)).ok);
    ASSERT_TRUE(WriteImage(PathOf("same.png"), NoisyFrame(20, 30)).ok);
    EXPECT_EQ(cv::imread(PathOf("same.png")).size(), cv::Size(30, 20));
}

struct KeptName {
    const char* name;
    const char* file;
    bool link; // a link to a file elsewhere, else a file of its own
};

void PrintTo(const KeptName& param, std::ostream* out) {
    *out << param.name;
}

class WriteWithoutReplacing : public WriteImageTest,
                              public testing::WithParamInterface<KeptName> {};

// Whatever holds the name stays as it was, and nothing is left beside it.
TEST_P(WriteWithoutReplacing, LeavesWhatHoldsTheName) {
    const KeptName& param = GetParam();
    // The link's target lives in a folder of its own, so m_dir holds exactly one entry before and
    // after the write.
    const TempDir elsewhere;
    const fs::path target = elsewhere / "keep.txt";
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before it is copied.
    std::ofstream(target) << "keep";
    if (param.link)
        fs::create_symlink(target, PathOf(param.file));
    else
        fs::copy_file(target, PathOf(param.file));
    ImageOptions keep;
    keep.replace = false;

    const WriteResult result = WriteImage(PathOf(param.file), NoisyFrame(48, 64), keep);

    EXPECT_FALSE(result.ok);
    // The exact text shows that the write failed because the name was taken, not in the encoder.
    EXPECT_EQ(result.reason, "同じ名前のファイルが既にあります。");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 1);
    // is_symlink looks at the name itself, while ReadBytes below follows a link to its target;
    // together they catch a link that was swapped for a copy as well as one that was written
    // through.
    EXPECT_EQ(fs::is_symlink(PathOf(param.file)), param.link);
    EXPECT_EQ(ReadBytes(PathOf(param.file)), std::vector<unsigned char>({'k', 'e', 'e', 'p'}));
    EXPECT_EQ(ReadBytes(target), std::vector<unsigned char>({'k', 'e', 'e', 'p'}));
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteWithoutReplacing,
                         testing::Values(KeptName{"Jpeg", "kept.jpg", false},
                                         KeptName{"Png", "kept.png", false},
                                         KeptName{"Link", "linked.jpg", true}),
                         [](const testing::TestParamInfo<KeptName>& test) {
                             return std::string(test.param.name);
                         });

TEST_F(WriteImageTest, WithoutReplacingANewNameIsWritten) {
    ImageOptions keep;
    keep.replace = false;
    const WriteResult result = WriteImage(PathOf("new.png"), NoisyFrame(48, 64), keep);
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.bytes, fs::file_size(PathOf("new.png")));
    EXPECT_EQ(cv::norm(cv::imread(PathOf("new.png")), NoisyFrame(48, 64), cv::NORM_INF), 0.0);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 1);
}

TEST_F(WriteImageTest, UnknownExtensionFailsWithoutThrowing) {
    // Set up as a success so that the checks below fail unless WriteImage's own result replaces
    // it.
    WriteResult result{true, {}};
    EXPECT_NO_THROW(result = WriteImage(PathOf("clip.unknownext"), NoisyFrame(48, 64)));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_FALSE(fs::exists(PathOf("clip.unknownext")));
}

TEST_F(WriteImageTest, EmptyExtensionFailsWithoutThrowing) {
    WriteResult result{true, {}};
    EXPECT_NO_THROW(result = WriteImage(PathOf("clip_000060."), NoisyFrame(48, 64)));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.reason.empty());
}

TEST_F(WriteImageTest, EmptyImageFailsWithoutThrowing) {
    WriteResult result{true, {}};
    EXPECT_NO_THROW(result = WriteImage(PathOf("empty.jpg"), cv::Mat()));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_FALSE(fs::exists(PathOf("empty.jpg")));
}

// Failures inside the JPEG library come back as failures, and leave no file
// that could pass for an image.
TEST_F(WriteImageTest, JpegLibraryFailuresAreReportedAndLeaveNoFile) {
    // libjpeg takes at most 65500 pixels a side, and its message carries that number. One row
    // keeps the image at 210000 bytes.
    const cv::Mat tooWide(1, 70000, CV_8UC3, cv::Scalar::all(128));
    const WriteResult result = WriteImage(PathOf("wide.jpg"), tooWide);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.reason.find("65500"), std::string::npos) << result.reason;
    EXPECT_TRUE(fs::is_empty(m_dir.Path()));
}

// A link under an image's name is replaced by the image, never written through.
TEST_F(WriteImageTest, ReplacesALinkInsteadOfWritingThroughIt) {
    const TempDir elsewhere;
    const fs::path target = elsewhere / "keep.txt";
    std::ofstream(target) << "keep";
    fs::create_symlink(target, PathOf("linked.jpg"));

    ASSERT_TRUE(WriteImage(PathOf("linked.jpg"), NoisyFrame(48, 64)).ok);

    // symlink_status does not follow links, so a link still in place would show as a link and fail
    // here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(PathOf("linked.jpg"))));
    EXPECT_EQ(cv::imread(PathOf("linked.jpg")).size(), cv::Size(64, 48));
    EXPECT_EQ(ReadBytes(target), std::vector<unsigned char>({'k', 'e', 'e', 'p'}));
}

// Files may grow no larger than this while in scope; writes past it fail with
// EFBIG, as they would on a full disk, instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // Ignoring the signal comes before lowering the limit, so no write can meet the new limit
        // while the signal still ends the process. Only the soft limit changes, since a process
        // may raise that back up to the hard limit without privileges.
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back up before the signal regains its old handling, the reverse of the
        // constructor's order.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldSignal)(int);
};

struct FailedWrite {
    const char* name;
    const char* file;
    bool blockedByFolder; // else the disk fills up part way through
    bool replace;
};

void PrintTo(const FailedWrite& param, std::ostream* out) {
    *out << param.name;
}

class WriteImageFails : public WriteImageTest, public testing::WithParamInterface<FailedWrite> {};

// A failed write leaves what the name held before, byte for byte, and nothing
// else: no cut image, no half-made file beside it.
TEST_P(WriteImageFails, LeavesTheOldFileAndNothingElse) {
    const FailedWrite& param = GetParam();
    const std::string path = PathOf(param.file);
    std::vector<unsigned char> before;
    if (param.blockedByFolder) {
        // The inner folder makes the one in the way non-empty, so it can be neither overwritten by
        // a rename nor removed as an empty folder.
        fs::create_directories(fs::path(path) / "keep");
    } else {
        // Written before the limit applies; its bytes are what the name must still hold after the
        // failure.
        ASSERT_TRUE(WriteImage(path, NoisyFrame(8, 8)).ok);
        before = ReadBytes(path);
    }

    WriteResult result{true, {}};
    {
        // The frame is 480 * 640 * 3 = 921600 bytes of noise, which stays far above 4096 in each
        // of these formats. Leaving the block lifts the limit before the checks run.
        const FileSizeLimit limit(param.blockedByFolder ? RLIM_INFINITY : 4096);
        ImageOptions options;
        options.replace = param.replace;
        result = WriteImage(path, NoisyFrame(480, 640), options);
    }

    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 1);
    if (param.blockedByFolder)
        EXPECT_TRUE(fs::exists(fs::path(path) / "keep"));
    else
        EXPECT_EQ(ReadBytes(path), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteImageFails,
    testing::Values(FailedWrite{"JpegDiskFull", "full.jpg", false, true},
                    FailedWrite{"BmpDiskFull", "full.bmp", false, true},
                    FailedWrite{"TiffDiskFull", "full.tiff", false, true},
                    FailedWrite{"PngDiskFull", "full.png", false, true},
                    FailedWrite{"PngDiskFullWithoutReplacing", "full.png", false, false},
                    FailedWrite{"JpegBlockedByFolder", "in_the_way.jpg", true, true},
                    FailedWrite{"PngBlockedByFolder", "in_the_way.png", true, true},
                    FailedWrite{"JpegBlockedByFolderWithoutReplacing", "in_the_way.jpg", true,
                                false}),
    [](const testing::TestParamInfo<FailedWrite>& test) { return std::string(test.param.name); });

// An image the format cannot hold says so, not that the file could not be written.
TEST_F(WriteImageTest, EncoderRefusalNamesTheFormatsReason) {
    // PGM holds grey values only, so a three-channel frame is refused, and the reason must say so.
    const WriteResult result = WriteImage(PathOf("colour.pgm"), NoisyFrame(48, 64));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.reason.find("gray"), std::string::npos) << result.reason;
    EXPECT_FALSE(fs::exists(PathOf("colour.pgm")));
}

TEST_F(WriteImageTest, MissingFolderFails) {
    WriteResult result{true, {}};
    EXPECT_NO_THROW(result = WriteImage(PathOf("missing/clip.jpg"), NoisyFrame(48, 64)));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_FALSE(fs::exists(PathOf("missing")));
}

// image_output.without_links runs the writing tests again with
// tests/fixtures/no_links.cpp loaded; they prove nothing unless it took.
TEST(WithoutLinks, TheFileSystemHasNoneWhenAsked) {
    if (!std::getenv("KIVARO_NO_LINKS"))
        GTEST_SKIP() << "runs in image_output.without_links";
    const TempDir dir;
    const std::string from = (dir / "from").string();
    const std::string to = (dir / "to").string();
    std::ofstream(from) << "x";

    // Cleared first, so that the value read after the call comes from it and not from an earlier
    // failure.
    errno = 0;
    // EINVAL is how renameat2 reports a file system that does not support RENAME_NOREPLACE, and
    // EPERM how link reports one without hard links.
    EXPECT_NE(renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE), 0);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_NE(link(from.c_str(), to.c_str()), 0);
    EXPECT_EQ(errno, EPERM);
    // The source exists and the new name is free, so neither call fails for want of a file or a
    // clash of names; neither may leave the new name behind.
    EXPECT_FALSE(fs::exists(to));
}

} // namespace
