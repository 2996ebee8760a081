/*
 * Checks the measuring and cutting of black bars around a frame. Synthetic frames with known bars
 * go through CountBlackRows, which measures all four sides despite its name, and the result goes
 * on to TrimBorder, which must narrow the matrix without copying pixels. Further cases pin down
 * when a line counts as black, which frames give no measurement, how two borders combine, and
 * which borders must leave a frame untouched.
 */
#include "export/black_border.h"

#include <climits>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <optional>
#include <ostream>
#include <string>

// Found by argument lookup, so beside Border rather than in our namespace.
void PrintTo(const Border& border, std::ostream* out) {
    *out << "{top " << border.top << ", bottom " << border.bottom << ", left " << border.left
         << ", right " << border.right << "}";
}

namespace {

const cv::Scalar kBlack(0, 0, 0);
// Sets all four values, so the fourth channel of a CV_8UC4 frame is 128 too and can be checked
// like the others.
const cv::Scalar kBright = cv::Scalar::all(128);

// A bright frame inside black bars of the given widths.
cv::Mat FrameInBars(cv::Size size, const Border& bars, int type = CV_8UC3) {
    cv::Mat frame(size, type, kBlack);
    frame(cv::Rect(bars.left, bars.top, size.width - bars.left - bars.right,
                   size.height - bars.top - bars.bottom))
        .setTo(kBright);
    return frame;
}

struct BarsCase {
    const char* name;
    cv::Size size;
    // In the order top, bottom, left, right: {3, 8, 1, 6} in a 101 × 77 frame leaves a picture of
    // 94 × 66.
    Border bars;
    int type;
};

void PrintTo(const BarsCase& c, std::ostream* out) {
    *out << c.name;
}

class MeasuredBars : public testing::TestWithParam<BarsCase> {};

// Each side is measured on its own and cut on its own, as a view into the frame.
TEST_P(MeasuredBars, AreFoundAtEachSideAndCutOff) {
    const BarsCase& c = GetParam();
    const cv::Mat original = FrameInBars(c.size, c.bars, c.type);

    const std::optional<Border> measured = CountBlackRows(original);
    ASSERT_TRUE(measured.has_value());
    EXPECT_EQ(*measured, c.bars);

    // Copies only the header: both share the pixels, and original keeps its full size and start to
    // compare with.
    cv::Mat frame = original;
    TrimBorder(frame, *measured);
    EXPECT_EQ(frame.size(), cv::Size(c.size.width - c.bars.left - c.bars.right,
                                     c.size.height - c.bars.top - c.bars.bottom));
    EXPECT_EQ(frame.data, original.ptr(c.bars.top, c.bars.left)); // no copy
    // countNonZero takes a single channel, so reshape lays the channels side by side as columns. A
    // bar line left in would hold zeros, which differ from 128.
    EXPECT_EQ(cv::countNonZero(frame.reshape(1) != 128), 0) << "a bar line stayed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeasuredBars,
    testing::Values(BarsCase{"Letterbox", {1920, 1080}, {138, 138, 0, 0}, CV_8UC3},
                    BarsCase{"Pillarbox", {1920, 1080}, {0, 0, 240, 240}, CV_8UC3},
                    BarsCase{"Windowbox", {640, 480}, {40, 40, 60, 60}, CV_8UC3},
                    BarsCase{"UnevenOddSides", {101, 77}, {3, 8, 1, 6}, CV_8UC3},
                    BarsCase{"NoBars", {64, 48}, {0, 0, 0, 0}, CV_8UC3},
                    BarsCase{"GreyFrame", {64, 48}, {5, 0, 0, 7}, CV_8UC1},
                    BarsCase{"FourChannels", {64, 48}, {2, 2, 3, 3}, CV_8UC4},
                    BarsCase{"OnePixelPicture", {9, 7}, {3, 3, 4, 4}, CV_8UC3},
                    BarsCase{"OnePixelFrame", {1, 1}, {0, 0, 0, 0}, CV_8UC3}),
    [](const testing::TestParamInfo<BarsCase>& tested) { return std::string(tested.param.name); });

// Row 0 holds `pixels` pixels of colour `bgr` on black; the rows below are
// bright, so the top bar is 1 when row 0 counts as black and 0 otherwise.
struct RowCase {
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores, hence Mean0_47.
    std::string name;
    int pixels;
    cv::Scalar bgr;
    int expectedTop;
};

void PrintTo(const RowCase& c, std::ostream* out) {
    *out << c.name;
}

class BlackRowByMeanGrey : public testing::TestWithParam<RowCase> {};

TEST_P(BlackRowByMeanGrey, RowIsBlackWhenItsMeanRoundsToZero) {
    const RowCase& c = GetParam();
    // Rows 1 to 3 stay bright, so there is a picture to measure even when row 0 is black.
    cv::Mat frame(4, 1920, CV_8UC3, kBright);
    frame.row(0).setTo(kBlack);
    frame(cv::Rect(0, 0, c.pixels, 1)).setTo(c.bgr);
    const std::optional<Border> measured = CountBlackRows(frame);
    ASSERT_TRUE(measured.has_value());
    EXPECT_EQ(measured->top, c.expectedTop);
}

// The means 0.47 and 0.6 lie on either side of the rounding point: cutting off decimals would make
// the second black too. Judging by the brightest pixel would fail OneBrightPixel, whose mean is
// only 0.13. Pure red is about 76 in grey, so half a row of it has a mean near 38.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlackRowByMeanGrey,
    testing::Values(RowCase{"AllZero", 0, kBlack, 1},
                    RowCase{"Mean0_47", 900, cv::Scalar(1, 1, 1), 1},           // 900 / 1920
                    RowCase{"Mean0_6", 1152, cv::Scalar(1, 1, 1), 0},           // 1152 / 1920
                    RowCase{"OneBrightPixel", 1, cv::Scalar(255, 255, 255), 1}, // 255 / 1920
                    RowCase{"RedHalfRow", 960, cv::Scalar(0, 0, 255), 0}), // red weighs in grey
    [](const testing::TestParamInfo<RowCase>& tested) { return tested.param.name; });

// Columns follow the same rule as rows.
TEST(CountBlackRows, ColumnIsBlackWhenItsMeanRoundsToZero) {
    // Columns 1 and 2 stay bright as the picture. Column 0 has 500 / 1080, which rounds to 0 and
    // counts as a bar; column 3 has 600 / 1080, which rounds to 1 and does not.
    cv::Mat frame(1080, 4, CV_8UC1, cv::Scalar(128));
    frame.col(0).setTo(cv::Scalar(0));
    frame.col(3).setTo(cv::Scalar(0));
    frame(cv::Rect(0, 0, 1, 500)).setTo(cv::Scalar(1)); // mean 0.46
    frame(cv::Rect(3, 0, 1, 600)).setTo(cv::Scalar(1)); // mean 0.56
    const std::optional<Border> measured = CountBlackRows(frame);
    ASSERT_TRUE(measured.has_value());
    EXPECT_EQ(measured->left, 1);
    EXPECT_EQ(measured->right, 0);
}

// A frame that tells nothing of the bars is no measurement at all.
TEST(CountBlackRows, TellsNothingOfBlackEmptyOrUnmeasurableFrames) {
    // No value is not the same as a border of four zeros, which states that the frame was measured
    // and has no bars.
    EXPECT_FALSE(CountBlackRows(cv::Mat(1080, 1920, CV_8UC3, kBlack)).has_value());
    EXPECT_FALSE(CountBlackRows(cv::Mat(1, 1, CV_8UC1, cv::Scalar(0))).has_value());
    EXPECT_FALSE(CountBlackRows(cv::Mat()).has_value());
    EXPECT_FALSE(CountBlackRows(cv::Mat(8, 8, CV_16UC3, cv::Scalar::all(0))).has_value());
    EXPECT_FALSE(CountBlackRows(cv::Mat(8, 8, CV_8UC2, cv::Scalar::all(0))).has_value());
}

TEST(Narrowest, TakesTheNarrowerBarAtEachSide) {
    // The result may mix both borders: top and left come from the second, bottom and right from
    // the first. The parentheses around Border keep the macro from splitting its arguments at the
    // commas.
    EXPECT_EQ(Narrowest({10, 2, 30, 4}, {1, 20, 3, 40}), (Border{1, 2, 3, 4}));
}

// Borders that would leave no picture, or reach past the frame, leave it whole.
struct KeepCase {
    std::string name;
    cv::Size size;
    Border border;
};

void PrintTo(const KeepCase& c, std::ostream* out) {
    *out << c.name;
}

class TrimBorderKeepsFrame : public testing::TestWithParam<KeepCase> {};

TEST_P(TrimBorderKeepsFrame, SameMatrixAfterwards) {
    const KeepCase& c = GetParam();
    cv::Mat original(c.size, CV_8UC3, kBright);
    cv::Mat frame = original;
    TrimBorder(frame, c.border);
    EXPECT_EQ(frame.size(), original.size());
    EXPECT_EQ(frame.data, original.data);
    // Even a cut of the full size would mark the matrix as part of a larger one.
    EXPECT_FALSE(frame.isSubmatrix());
}

// NoColumnLeft takes 6 + 5 = 11 of 11 columns, NoRowLeft 3 + 3 = 6 of 6 rows. In LargestInts the
// sum of two sides leaves the int range; wrapped round to -2, it would seem to leave 1922 columns.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimBorderKeepsFrame,
    testing::Values(KeepCase{"Zero", {1920, 1080}, {0, 0, 0, 0}},
                    KeepCase{"Negative", {1920, 1080}, {-3, 0, 0, 0}},
                    KeepCase{"NoColumnLeft", {11, 6}, {0, 0, 6, 5}},
                    KeepCase{"NoRowLeft", {11, 6}, {3, 3, 0, 0}},
                    KeepCase{"PastTheFrame", {1920, 1080}, {0, 0, 5000, 0}},
                    KeepCase{"LargestInts", {1920, 1080}, {INT_MAX, INT_MAX, INT_MAX, INT_MAX}}),
    [](const testing::TestParamInfo<KeepCase>& tested) { return tested.param.name; });

TEST(TrimBorder, EmptyFrameStaysEmpty) {
    cv::Mat frame;
    TrimBorder(frame, {1, 1, 1, 1});
    EXPECT_TRUE(frame.empty());
}

} // namespace
