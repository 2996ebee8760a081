#include "export/black_border.h"
#include "export/image_options.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct SizeCase {
    const char* name;
    cv::Size picture;
    ImageSize size;
    cv::Size expected;
};

void PrintTo(const SizeCase& param, std::ostream* out) {
    *out << param.name;
}

class SizeForTest : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeForTest, RoundsToTheNearestPixelAndKeepsTheAspect) {
    EXPECT_EQ(SizeFor(GetParam().picture, GetParam().size), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SizeForTest,
    testing::Values(SizeCase{"Whole", {641, 361}, WholeSize{}, {641, 361}},
                    // 320.5 and 180.5 both round up.
                    SizeCase{"HalfOfOddSides", {641, 361}, ScaledSize{0.5}, {321, 181}},
                    SizeCase{"Double", {641, 361}, ScaledSize{2.0}, {1282, 722}},
                    SizeCase{"TinyFactorStaysOnePixel", {641, 361}, ScaledSize{0.001}, {1, 1}},
                    SizeCase{"NarrowerWidth", {641, 361}, SizeToWidth{320}, {320, 180}},
                    SizeCase{"WiderWidth", {641, 361}, SizeToWidth{1000}, {1000, 563}},
                    SizeCase{"LowerHeight", {641, 361}, SizeToHeight{180}, {320, 180}},
                    SizeCase{"TallerHeight", {641, 361}, SizeToHeight{720}, {1278, 720}},
                    SizeCase{"OnePixelHighStripKeepsItsRow", {1000, 1}, SizeToWidth{10}, {10, 1}},
                    SizeCase{"OnePixelHeightOfALandscape", {641, 361}, SizeToHeight{1}, {2, 1}},
                    SizeCase{"OnePixelPictureGrows", {1, 1}, ScaledSize{3.0}, {3, 3}},
                    SizeCase{"OnePixelPictureToWidth", {1, 1}, SizeToWidth{4}, {4, 4}}),
    [](const testing::TestParamInfo<SizeCase>& test) { return std::string(test.param.name); });

// Two flat blocks side by side, the left one `kLeft`, the right one `kRight`.
const cv::Scalar kLeft(64, 40, 120);
const cv::Scalar kRight(192, 220, 30);

cv::Mat TwoBlocks(cv::Size size, int type) {
    cv::Mat image(size, type, kRight);
    image.colRange(0, size.width / 2).setTo(kLeft);
    return image;
}

// The blocks as a view into a wider frame whose bars are white, past every
// colour of the blocks, with its rows apart in memory as a trimmed border leaves them.
cv::Mat CroppedBlocks(cv::Size size, int type) {
    cv::Mat frame(size.height, size.width + 20, type, cv::Scalar::all(255));
    TwoBlocks(size, type).copyTo(frame.colRange(10, 10 + size.width));
    TrimBorder(frame, {0, 0, 10, 10});
    return frame;
}

struct ResampleCase {
    const char* name;
    cv::Mat image;
    ImageSize size;
    // Whether the edge between the blocks rings past their colours, as bicubic
    // resampling makes it; averaging areas never does. The shrinking sizes put
    // a bicubic sample's outer tap across the edge, so they would ring too.
    bool rings;
};

void PrintTo(const ResampleCase& param, std::ostream* out) {
    *out << param.name;
}

std::vector<ResampleCase> ResampleCases() {
    return {{"ColourShrinks", TwoBlocks({640, 360}, CV_8UC3), ScaledSize{0.5}, false},
            {"ColourGrows", TwoBlocks({51, 37}, CV_8UC3), SizeToWidth{80}, true},
            {"GreyShrinks", TwoBlocks({641, 361}, CV_8UC1), SizeToHeight{100}, false},
            {"GreyGrows", TwoBlocks({51, 37}, CV_8UC1), ScaledSize{1.7}, true},
            {"CroppedColourShrinks", CroppedBlocks({640, 360}, CV_8UC3), SizeToWidth{320}, false},
            {"CroppedGreyGrows", CroppedBlocks({641, 361}, CV_8UC1), ScaledSize{1.5}, true},
            {"OnePixelRowShrinks", TwoBlocks({300, 1}, CV_8UC3), ScaledSize{0.5}, false}};
}

// Whether any channel of `image` leaves the range between the blocks' colours.
bool LeavesTheBlocksColours(const cv::Mat& image) {
    std::vector<cv::Mat> channels;
    cv::split(image, channels);
    for (std::size_t c = 0; c < channels.size(); ++c) {
        double low = 0;
        double high = 0;
        cv::minMaxLoc(channels[c], &low, &high);
        if (low < std::min(kLeft[c], kRight[c]) || high > std::max(kLeft[c], kRight[c]))
            return true;
    }
    return false;
}

class SizedTest : public testing::TestWithParam<ResampleCase> {};

// Far from the edge between the blocks each keeps its colour to the last
// column, every row alike; a cropped view gives its own pixels only.
TEST_P(SizedTest, ResamplesTheImageToItsNewSize) {
    const ResampleCase& param = GetParam();

    const cv::Mat sized = Sized(param.image, param.size);

    ASSERT_EQ(sized.size(), SizeFor(param.image.size(), param.size));
    ASSERT_EQ(sized.type(), param.image.type());
    const auto column = [&sized](const cv::Scalar& colour) {
        return cv::Mat(sized.rows, 1, sized.type(), colour);
    };
    EXPECT_EQ(cv::norm(sized.col(0), column(kLeft), cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(sized.col(sized.cols - 1), column(kRight), cv::NORM_INF), 0.0);
    for (int row = 1; row < sized.rows; ++row)
        ASSERT_EQ(cv::norm(sized.row(row), sized.row(0), cv::NORM_INF), 0.0) << "row " << row;
    EXPECT_EQ(LeavesTheBlocksColours(sized), param.rings);
}

INSTANTIATE_TEST_SUITE_P(Cases, SizedTest, testing::ValuesIn(ResampleCases()),
                         [](const testing::TestParamInfo<ResampleCase>& test) {
                             return std::string(test.param.name);
                         });

// No copy when nothing changes: the encoder writes most frames at their own size.
TEST(Sized, AnUnchangedSizeGivesTheImageItself) {
    const cv::Mat view = CroppedBlocks({641, 361}, CV_8UC3);
    for (const ImageSize& size :
         {ImageSize{WholeSize{}}, ImageSize{ScaledSize{1.0}}, ImageSize{SizeToWidth{view.cols}},
          ImageSize{SizeToHeight{view.rows}}}) {
        const cv::Mat sized = Sized(view, size);
        EXPECT_EQ(sized.data, view.data);
        EXPECT_EQ(sized.size(), view.size());
        EXPECT_EQ(sized.step, view.step);
    }
}

TEST(Sized, OnePixelPictureGrowsIntoItsColour) {
    const cv::Mat pixel(1, 1, CV_8UC3, cv::Scalar(10, 200, 90));
    const cv::Mat sized = Sized(pixel, ScaledSize{3.0});
    ASSERT_EQ(sized.size(), cv::Size(3, 3));
    EXPECT_EQ(cv::norm(sized, cv::Mat(3, 3, CV_8UC3, cv::Scalar(10, 200, 90)), cv::NORM_INF), 0.0);
}

TEST(Sized, AnEmptyImageStaysEmpty) {
    EXPECT_TRUE(Sized(cv::Mat(), ScaledSize{0.5}).empty());
    EXPECT_TRUE(Sized(cv::Mat(), SizeToWidth{10}).empty());
}

} // namespace
