#pragma once

#include <opencv2/core/mat.hpp>
#include <optional>

// The black bars around a picture: how many lines at each side have a mean
// grey level that rounds to 0, each side measured on its own.
struct Border {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    bool operator==(const Border&) const = default;
};

// The bars of one 8-bit frame, BGR or grey. Nothing when the frame tells
// nothing of them: empty, of a depth it cannot measure, or black throughout.
std::optional<Border> CountBlackRows(const cv::Mat& frame);

// Each side the narrower of the two, so that no picture line either shows is
// cut.
Border Narrowest(const Border& a, const Border& b);

// Cuts `border` off all four sides by narrowing the view; no pixel is copied,
// so earlier copies of the frame keep it whole. A border that would leave no
// picture, or reaches past the frame, leaves the frame whole.
void TrimBorder(cv::Mat& frame, const Border& border);
