#pragma once

#include "export/image_encoder.h"
#include "export/image_options.h"
#include "export/movie_border.h"
#include "movie/movie_source.h"

#include <string>

struct SingleExportResult {
    bool ok = false;
    std::string path;     // the image file, also when it could not be written
    std::string message;  // for the user when not ok
    WrittenImage written; // when ok
};

// Frame `frame` of the open movie as ExportFrame encodes it: less the bars
// `borders` has for its size (none: whole), sized by `size`. Empty when the
// frame cannot be read.
cv::Mat ExportImage(MovieSource::Access& cap, int frame, SizedBorders* borders,
                    const ImageSize& size = {});

// Writes frame `frame` of the open movie into `path` as one image, less the
// bars of its size (the movie's, so that it has the size it has in a series;
// none: whole), sized and encoded by `options`. The folder must already exist.
SingleExportResult ExportFrame(MovieSource::Access& cap, int frame, const std::string& path,
                               SizedBorders* borders, const ImageOptions& options = {});
