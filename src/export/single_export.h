#pragma once

#include "movie/movie_source.h"

#include <string>

struct SingleExportResult {
    bool ok = false;
    std::string path;    // the image file, also when it could not be written
    std::string message; // for the user when not ok
};

// Writes frame `frame` of the open movie into `outDir` as one image, its
// border measured on that very frame. The folder must already exist.
SingleExportResult ExportFrame(MovieSource::Access& cap, int frame, const std::string& baseName,
                               const std::string& outDir, const std::string& imageExt);
