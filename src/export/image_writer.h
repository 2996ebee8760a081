#pragma once

#include "export/image_options.h"

#include <cstdint>
#include <opencv2/core/mat.hpp>
#include <string>

struct WriteResult {
    bool ok = false;
    std::string reason;       // why the write failed, for the user; empty when ok
    std::uintmax_t bytes = 0; // the size of the file written
};

// Encodes `image` into `path` in the format its extension selects, with the
// quality, compression and colour sampling of `options`; the image is written
// at its own size. Never throws: an empty image, an extension no encoder
// knows and a file that cannot be written all come back as failures. The
// image is encoded whole before `path` is touched, and `path` then holds
// either the whole image or what it held before.
WriteResult WriteImage(const std::string& path, const cv::Mat& image,
                       const ImageOptions& options = {});
