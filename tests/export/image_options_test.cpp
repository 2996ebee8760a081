#include "export/black_border.h"
#include "export/image_options.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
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

cv::Mat NoisyImage(int rows, int cols, int type) {
    cv::Mat image(rows, cols, type);
    cv::RNG rng(777);
    rng.fill(image, cv::RNG::UNIFORM, 0, 256);
    return image;
}

// A view into a wider frame, its rows apart in memory, as a trimmed border leaves it.
cv::Mat CroppedView(int type) {
    cv::Mat view = NoisyImage(361, 661, type);
    TrimBorder(view, {0, 0, 10, 10});
    return view;
}

struct ResampleCase {
    const char* name;
    cv::Mat image;
    ImageSize size;
    int interpolation; // the one the change of size calls for
};

void PrintTo(const ResampleCase& param, std::ostream* out) {
    *out << param.name;
}

std::vector<ResampleCase> ResampleCases() {
    return {{"ColourShrinks", NoisyImage(361, 641, CV_8UC3), ScaledSize{0.5}, cv::INTER_AREA},
            {"ColourGrows", NoisyImage(37, 51, CV_8UC3), SizeToWidth{80}, cv::INTER_CUBIC},
            {"GreyShrinks", NoisyImage(361, 641, CV_8UC1), SizeToHeight{100}, cv::INTER_AREA},
            {"GreyGrows", NoisyImage(37, 51, CV_8UC1), ScaledSize{1.7}, cv::INTER_CUBIC},
            {"CroppedColourShrinks", CroppedView(CV_8UC3), SizeToWidth{320}, cv::INTER_AREA},
            {"CroppedGreyGrows", CroppedView(CV_8UC1), ScaledSize{1.5}, cv::INTER_CUBIC},
            {"OnePixelRowShrinks", NoisyImage(1, 300, CV_8UC3), ScaledSize{0.25}, cv::INTER_AREA}};
}

class SizedTest : public testing::TestWithParam<ResampleCase> {};

// Shrinking averages areas and growing is bicubic; a cropped view gives its own
// pixels only, as if it were a frame of its own.
TEST_P(SizedTest, ResamplesTheImageToItsNewSize) {
    const ResampleCase& param = GetParam();
    const cv::Size target = SizeFor(param.image.size(), param.size);
    const int otherInterpolation =
        param.interpolation == cv::INTER_AREA ? cv::INTER_CUBIC : cv::INTER_AREA;
    cv::Mat expected;
    cv::Mat other;
    cv::resize(param.image.clone(), expected, target, 0, 0, param.interpolation);
    cv::resize(param.image.clone(), other, target, 0, 0, otherInterpolation);
    ASSERT_GT(cv::norm(expected, other, cv::NORM_INF), 0.0) << "the fixture tells them apart";

    const cv::Mat sized = Sized(param.image, param.size);

    ASSERT_EQ(sized.size(), target);
    ASSERT_EQ(sized.type(), param.image.type());
    EXPECT_EQ(cv::norm(sized, expected, cv::NORM_INF), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SizedTest, testing::ValuesIn(ResampleCases()),
                         [](const testing::TestParamInfo<ResampleCase>& test) {
                             return std::string(test.param.name);
                         });

// No copy when nothing changes: the encoder writes most frames at their own size.
TEST(Sized, AnUnchangedSizeGivesTheImageItself) {
    const cv::Mat view = CroppedView(CV_8UC3);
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
