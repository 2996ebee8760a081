#include "export/black_border.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

int CountBlackRows(const cv::Mat& frame) {
    if (frame.empty() || frame.depth() != CV_8U)
        return 0;
    cv::Mat grey;
    if (frame.channels() == 1)
        grey = frame;
    else if (frame.channels() == 3 || frame.channels() == 4)
        cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    else
        return 0;

    // The 8-bit average rounds, so a row of faint noise still counts as black.
    cv::Mat rowMeans;
    cv::reduce(grey, rowMeans, 1, cv::REDUCE_AVG, -1);
    int count = 0;
    while (count < rowMeans.rows && rowMeans.at<uchar>(count, 0) == 0)
        ++count;
    return count;
}

void TrimBorder(cv::Mat& frame, int count) {
    if (count <= 0 || frame.cols - count <= count)
        return;
    frame = frame(cv::Rect(count, 0, frame.cols - 2 * count, frame.rows));
}
