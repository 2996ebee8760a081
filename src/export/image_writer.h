#pragma once

#include <opencv2/core/mat.hpp>
#include <string>
#include <vector>

inline constexpr int kJpegQuality = 100;

// JPEG quality 100. Passed with every write; encoders of other formats ignore
// it.
const std::vector<int>& EncoderParams();

struct WriteResult {
    bool ok = false;
    std::string reason; // why the write failed, for the user; empty when ok
};

// Encodes `image` into `path` in the format its extension selects. Never
// throws: an empty image, an extension no encoder knows and a file that cannot
// be written all come back as failures. The image is encoded whole before
// `path` is touched, and `path` then holds either the whole image or what it
// held before.
WriteResult WriteImage(const std::string& path, const cv::Mat& image);
