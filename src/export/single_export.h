#pragma once

#include "export/image_encoder.h"
#include "export/image_options.h"
#include "export/movie_border.h"
#include "movie/movie_source.h"

#include <string>

struct SingleExportResult {
    enum class Outcome {
        kWritten,
        kFrameUnread, // the movie did not give the frame
        kNotWritten,  // the image file could not be written
    };
    Outcome outcome = Outcome::kFrameUnread;
    std::string path;     // the image file, also when it could not be written
    std::string reason;   // kNotWritten: the system's or the encoder's words, when they said
    WrittenImage written; // kWritten

    bool ok() const { return outcome == Outcome::kWritten; }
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
