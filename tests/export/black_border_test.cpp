#include "export/black_border.h"

#include <climits>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <ostream>
#include <string>

namespace {

const cv::Scalar kBlack(0, 0, 0);
const cv::Scalar kBright(128, 128, 128);

// A BGR frame of `rows` bright rows whose listed rows are black.
cv::Mat FrameWithBlackRows(int rows, int cols, std::initializer_list<int> blackRows) {
    cv::Mat frame(rows, cols, CV_8UC3, kBright);
    for (const int row : blackRows)
        frame.row(row).setTo(kBlack);
    return frame;
}

TEST(CountBlackRows, CountsLeadingBlackRowsOnly) {
    // Row 7 is black too, but the count ends at the first bright row.
    EXPECT_EQ(CountBlackRows(FrameWithBlackRows(20, 32, {0, 1, 2, 3, 4, 7})), 5);
}

TEST(CountBlackRows, BlackRowsAtTheBottomDoNotCount) {
    EXPECT_EQ(CountBlackRows(FrameWithBlackRows(20, 32, {17, 18, 19})), 0);
}

TEST(CountBlackRows, AllBlackFrameGivesItsRowCount) {
    EXPECT_EQ(CountBlackRows(cv::Mat(1080, 1920, CV_8UC3, kBlack)), 1080);
    EXPECT_EQ(CountBlackRows(cv::Mat(1, 1, CV_8UC3, kBlack)), 1);
}

TEST(CountBlackRows, OneChannelFrameIsMeasuredAsGrey) {
    cv::Mat frame(20, 32, CV_8UC1, cv::Scalar(50));
    frame.rowRange(0, 3).setTo(cv::Scalar(0));
    EXPECT_EQ(CountBlackRows(frame), 3);
}

TEST(CountBlackRows, EmptyFrameGivesZero) {
    EXPECT_EQ(CountBlackRows(cv::Mat()), 0);
}

// Row 0 holds `pixels` pixels of colour `bgr` on black; the rows below are
// bright, so the count is 1 when row 0 counts as black and 0 otherwise.
struct RowCase {
    std::string name;
    int pixels;
    cv::Scalar bgr;
    int expectedCount;
};

void PrintTo(const RowCase& c, std::ostream* out) {
    *out << c.name;
}

class BlackRowByMeanGrey : public testing::TestWithParam<RowCase> {};

TEST_P(BlackRowByMeanGrey, RowIsBlackWhenItsMeanRoundsToZero) {
    const RowCase& c = GetParam();
    cv::Mat frame = FrameWithBlackRows(4, 1920, {0});
    frame(cv::Rect(0, 0, c.pixels, 1)).setTo(c.bgr);
    EXPECT_EQ(CountBlackRows(frame), c.expectedCount);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlackRowByMeanGrey,
    testing::Values(RowCase{"AllZero", 0, kBlack, 1},
                    RowCase{"Mean0_47", 900, cv::Scalar(1, 1, 1), 1},           // 900 / 1920
                    RowCase{"Mean0_6", 1152, cv::Scalar(1, 1, 1), 0},           // 1152 / 1920
                    RowCase{"OneBrightPixel", 1, cv::Scalar(255, 255, 255), 1}, // 255 / 1920
                    RowCase{"RedHalfRow", 960, cv::Scalar(0, 0, 255), 0}), // red weighs in grey
    [](const testing::TestParamInfo<RowCase>& tested) { return tested.param.name; });

TEST(TrimBorder, CutsColumnsAtBothSidesWithoutCopying) {
    cv::Mat original(1080, 1920, CV_8UC3, kBright);
    original.at<cv::Vec3b>(0, 5) = cv::Vec3b(1, 2, 3);
    original.at<cv::Vec3b>(1079, 1914) = cv::Vec3b(4, 5, 6);
    cv::Mat frame = original;

    TrimBorder(frame, 5);

    EXPECT_EQ(frame.cols, 1910);
    EXPECT_EQ(frame.rows, 1080);
    EXPECT_TRUE(frame.isSubmatrix());
    EXPECT_EQ(frame.data, original.ptr(0, 5));
    EXPECT_EQ(frame.at<cv::Vec3b>(0, 0), cv::Vec3b(1, 2, 3));
    EXPECT_EQ(frame.at<cv::Vec3b>(1079, 1909), cv::Vec3b(4, 5, 6));

    frame.at<cv::Vec3b>(10, 0) = cv::Vec3b(7, 8, 9);
    EXPECT_EQ(original.at<cv::Vec3b>(10, 5), cv::Vec3b(7, 8, 9));
}

TEST(TrimBorder, OneChannelFrame) {
    cv::Mat original(10, 100, CV_8UC1, cv::Scalar(50));
    cv::Mat frame = original;
    TrimBorder(frame, 10);
    EXPECT_EQ(frame.size(), cv::Size(80, 10));
    EXPECT_EQ(frame.data, original.ptr(0, 10));
}

// Counts that leave the frame as it is.
struct KeepCase {
    std::string name;
    int cols;
    int count;
};

void PrintTo(const KeepCase& c, std::ostream* out) {
    *out << c.name;
}

class TrimBorderKeepsFrame : public testing::TestWithParam<KeepCase> {};

TEST_P(TrimBorderKeepsFrame, SameMatrixAfterwards) {
    const KeepCase& c = GetParam();
    cv::Mat original(6, c.cols, CV_8UC3, kBright);
    cv::Mat frame = original;
    TrimBorder(frame, c.count);
    EXPECT_EQ(frame.size(), original.size());
    EXPECT_EQ(frame.data, original.data);
    EXPECT_FALSE(frame.isSubmatrix());
}

INSTANTIATE_TEST_SUITE_P(Cases, TrimBorderKeepsFrame,
                         testing::Values(KeepCase{"Zero", 1920, 0}, KeepCase{"Negative", 1920, -3},
                                         KeepCase{"HalfTheWidth", 1920, 960},
                                         KeepCase{"OddWidthWouldLeaveNothing", 11, 6},
                                         KeepCase{"MoreThanTheWidth", 1920, 5000},
                                         KeepCase{"LargestInt", 1920, INT_MAX}),
                         [](const testing::TestParamInfo<KeepCase>& tested) {
                             return tested.param.name;
                         });

TEST(TrimBorder, OneColumnLeftIsStillCut) {
    cv::Mat frame(6, 11, CV_8UC3, kBright);
    TrimBorder(frame, 5);
    EXPECT_EQ(frame.size(), cv::Size(1, 6));
}

TEST(TrimBorder, EmptyFrameStaysEmpty) {
    cv::Mat frame;
    TrimBorder(frame, 5);
    EXPECT_TRUE(frame.empty());
}

} // namespace
