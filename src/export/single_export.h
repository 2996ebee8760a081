#pragma once

#include "export/black_border.h"
#include "export/image_encoder.h"
#include "export/image_options.h"
#include "movie/movie_source.h"

#include <string>

struct SingleExportResult {
    bool ok = false;
    std::string path;     // the image file, also when it could not be written
    std::string message;  // for the user when not ok
    WrittenImage written; // when ok
};

// Frame `frame` of the open movie as ExportFrame encodes it: less `border`,
// sized by `size`. Empty when the frame cannot be read.
cv::Mat ExportImage(MovieSource::Access& cap, int frame, const Border& border,
                    const ImageSize& size = {});

// Writes frame `frame` of the open movie into `path` as one image, less
// `border` (the movie's, so that it has the size it has in a series), sized
// and encoded by `options`. The folder must already exist.
SingleExportResult ExportFrame(MovieSource::Access& cap, int frame, const std::string& path,
                               const Border& border, const ImageOptions& options = {});
