#include "export/black_border.h"
#include "export/image_writer.h"
#include "fixtures/temp_dir.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A frame with detail everywhere, so encoder settings show in the output.
cv::Mat NoisyFrame(int rows, int cols) {
    cv::Mat frame(rows, cols, CV_8UC3);
    cv::RNG rng(12345);
    rng.fill(frame, cv::RNG::UNIFORM, 0, 256);
    return frame;
}

class WriteImageTest : public testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (m_dir.Path() / name).string(); }

    TempDir m_dir;
};

TEST_F(WriteImageTest, WritesJpegThatDecodesToTheFrameSize) {
    const WriteResult result = WriteImage(PathOf("clip_000060.jpg"), NoisyFrame(48, 64));
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_TRUE(result.reason.empty());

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

class WriteJpegTest : public WriteImageTest, public testing::WithParamInterface<JpegCase> {};

// The files are OpenCV's at quality 100 byte for byte, however they are written.
TEST_P(WriteJpegTest, IsOpenCvsEncodingAtQuality100) {
    const JpegCase& param = GetParam();
    ASSERT_TRUE(WriteImage(PathOf(param.file), param.image).ok);

    std::vector<unsigned char> atQuality100;
    std::vector<unsigned char> atDefaultQuality;
    ASSERT_TRUE(cv::imencode(".jpg", param.image, atQuality100, {cv::IMWRITE_JPEG_QUALITY, 100}));
    ASSERT_TRUE(cv::imencode(".jpg", param.image, atDefaultQuality));
    ASSERT_NE(atQuality100, atDefaultQuality);
    EXPECT_EQ(ReadBytes(PathOf(param.file)), atQuality100);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteJpegTest, testing::ValuesIn(JpegCases()),
                         [](const testing::TestParamInfo<JpegCase>& test) {
                             return std::string(test.param.name);
                         });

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

TEST_F(WriteImageTest, UnknownExtensionFailsWithoutThrowing) {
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
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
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
        fs::create_directories(fs::path(path) / "keep");
    } else {
        ASSERT_TRUE(WriteImage(path, NoisyFrame(8, 8)).ok);
        before = ReadBytes(path);
    }

    WriteResult result{true, {}};
    {
        const FileSizeLimit limit(param.blockedByFolder ? RLIM_INFINITY : 4096);
        result = WriteImage(path, NoisyFrame(480, 640));
    }

    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 1);
    if (param.blockedByFolder)
        EXPECT_TRUE(fs::exists(fs::path(path) / "keep"));
    else
        EXPECT_EQ(ReadBytes(path), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteImageFails,
                         testing::Values(FailedWrite{"JpegDiskFull", "full.jpg", false},
                                         FailedWrite{"BmpDiskFull", "full.bmp", false},
                                         FailedWrite{"TiffDiskFull", "full.tiff", false},
                                         FailedWrite{"PngDiskFull", "full.png", false},
                                         FailedWrite{"JpegBlockedByFolder", "in_the_way.jpg", true},
                                         FailedWrite{"PngBlockedByFolder", "in_the_way.png", true}),
                         [](const testing::TestParamInfo<FailedWrite>& test) {
                             return std::string(test.param.name);
                         });

// An image the format cannot hold says so, not that the file could not be written.
TEST_F(WriteImageTest, EncoderRefusalNamesTheFormatsReason) {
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

} // namespace
