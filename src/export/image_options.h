#pragma once

#include <opencv2/core/mat.hpp>
#include <optional>
#include <variant>

// The picture as it comes.
struct WholeSize {};
// Both sides times `factor`, which is above 0.
struct ScaledSize {
    double factor = 1.0;
};
// `width` pixels wide; the height follows, keeping the aspect.
struct SizeToWidth {
    int width = 1;
};
// `height` pixels high; the width follows, keeping the aspect.
struct SizeToHeight {
    int height = 1;
};
using ImageSize = std::variant<WholeSize, ScaledSize, SizeToWidth, SizeToHeight>;

// How images are encoded and sized; the defaults give today's files.
struct ImageOptions {
    int quality = 100;                 // JPEG and WebP, 1..100
    std::optional<int> pngCompression; // 0..9; none: OpenCV's own default
    bool chroma444 = false;            // JPEG: colour at full resolution instead of 4:2:0
    ImageSize size;
    bool replace = true; // false: a file already at the path is never replaced
};

// Each side rounded to the nearest pixel, and never below 1. `picture` is not empty.
cv::Size SizeFor(cv::Size picture, const ImageSize& size);

// `image` itself, pixels shared, when its size stays; else resampled, by area
// when it shrinks (no aliasing) and bicubic when it grows. An empty image
// stays empty.
cv::Mat Sized(const cv::Mat& image, const ImageSize& size);
