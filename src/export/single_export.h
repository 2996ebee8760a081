#pragma once

#include "export/black_border.h"
#include "movie/movie_source.h"

#include <string>

struct SingleExportResult {
    bool ok = false;
    std::string path;    // the image file, also when it could not be written
    std::string message; // for the user when not ok
};

// Writes frame `frame` of the open movie into `outDir` as one image, less
// `border` (the movie's, so that it has the size it has in a series). The
// folder must already exist.
SingleExportResult ExportFrame(MovieSource::Access& cap, int frame, const std::string& baseName,
                               const std::string& outDir, const std::string& imageExt,
                               const Border& border);
