#pragma once

#include <QImage>
#include <opencv2/core/mat.hpp>

// Whether WrapFrame can show the frame: 8-bit grey or BGR.
bool IsDrawable(const cv::Mat& frame);

// Wraps the matrix memory without copying, so the image lives no longer than
// the matrix; the step is the row length, so rows of any length are read as
// they lie.
QImage WrapFrame(const cv::Mat& frame);
