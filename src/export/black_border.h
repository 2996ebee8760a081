#pragma once

#include <opencv2/core/mat.hpp>

// The black border is measured in rows from the top and cut as that many
// columns at the left and at the right. Images keep the dimensions the
// program has always written, so the axes stay as they are.

// How many rows from the top have a mean grey level that rounds to 0. Takes
// 8-bit frames, BGR or grey; never more than the frame's rows, 0 for an empty
// frame or one it cannot measure.
int CountBlackRows(const cv::Mat& frame);

// Cuts `count` columns at the left and at the right by narrowing the view;
// no pixel is copied, so earlier copies of the frame keep it whole. A count of
// 0 or less, or one that would leave no columns, leaves the frame whole.
void TrimBorder(cv::Mat& frame, int count);
