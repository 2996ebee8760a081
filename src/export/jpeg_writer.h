#pragma once

#include "export/image_writer.h"

#include <opencv2/core/mat.hpp>
#include <string>
#include <vector>

// JPEG straight from the rows of an 8-bit BGR or grey image, with OpenCV's
// settings, so that at 4:2:0 the files are OpenCV's byte for byte. OpenCV's
// own encoder first copies every row to swap blue and red, which costs a run
// that writes every frame about an eighth of its time.
bool IsDirectJpeg(const std::string& path, const cv::Mat& image);
// Takes the quality and colour sampling of `options`; never resizes.
WriteResult EncodeJpeg(const cv::Mat& image, const ImageOptions& options,
                       std::vector<unsigned char>& bytes);
