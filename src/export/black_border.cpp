/*
 * Measures the black bars of a frame and cuts them off. The frame is reduced to grey, then to one
 * mean per row and per column, and the zeros at either end of those means are the bar widths.
 * Narrowest merges the counts of two frames, and TrimBorder applies a border to a frame.
 */
#include "export/black_border.h"

#include <algorithm>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Means of the lines along `dim` (1: rows, 0: columns). The 8-bit average
// rounds, so a line of faint noise still counts as black.
cv::Mat LineMeans(const cv::Mat& grey, int dim) {
    cv::Mat means;
    cv::reduce(grey, means, dim, cv::REDUCE_AVG, -1);
    // Row means come out as a column; one row for both directions lets the counters index either
    // alike.
    return means.reshape(1, 1);
}

int LeadingZeros(const cv::Mat& means) {
    const uchar* mean = means.ptr<uchar>(0);
    return static_cast<int>(std::find_if(mean, mean + means.cols, [](uchar m) { return m != 0; }) -
                            mean);
}

int TrailingZeros(const cv::Mat& means) {
    const uchar* mean = means.ptr<uchar>(0);
    int count = 0;
    while (count < means.cols && mean[means.cols - 1 - count] == 0)
        ++count;
    return count;
}

} // namespace

std::optional<Border> CountBlackRows(const cv::Mat& frame) {
    if (frame.empty() || frame.depth() != CV_8U)
        return std::nullopt;
    cv::Mat grey;
    if (frame.channels() == 1)
        grey = frame;
    else if (frame.channels() == 3 || frame.channels() == 4)
        cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    else
        return std::nullopt;

    const cv::Mat rowMeans = LineMeans(grey, 1);
    const int top = LeadingZeros(rowMeans);
    // Past this check some row mean is above 0, so top and bottom cannot overlap. Left and right
    // still can: one row of grey 100 in 1080 black ones gives column means of 0.09, rounded to 0,
    // so both equal the full width and TrimBorder refuses the border.
    if (top == grey.rows)
        return std::nullopt;
    const cv::Mat columnMeans = LineMeans(grey, 0);
    return Border{top, TrailingZeros(rowMeans), LeadingZeros(columnMeans),
                  TrailingZeros(columnMeans)};
}

Border Narrowest(const Border& a, const Border& b) {
    return {std::min(a.top, b.top), std::min(a.bottom, b.bottom), std::min(a.left, b.left),
            std::min(a.right, b.right)};
}

void TrimBorder(cv::Mat& frame, const Border& border) {
    // In 64 bits, so that no border can wrap the arithmetic.
    const long long width = static_cast<long long>(frame.cols) - border.left - border.right;
    const long long height = static_cast<long long>(frame.rows) - border.top - border.bottom;
    if (border.top < 0 || border.bottom < 0 || border.left < 0 || border.right < 0 || width <= 0 ||
        height <= 0)
        return;
    frame =
        frame(cv::Rect(border.left, border.top, static_cast<int>(width), static_cast<int>(height)));
}
