#pragma once

#include "movie/movie_source.h"

#include <string>

class QWidget;

// Opens `path` in `source` on a thread of its own, so that indexing a long
// movie never freezes the window. Input waits meanwhile, as it would for any
// short task; a load that takes a while shows its progress in a window-modal
// dialog over `parent` whose cancel button calls the opening off (kCalledOff).
// `scans` spares the indexing of a movie opened lately.
OpenResult OpenMovieWithProgress(QWidget* parent, MovieSource& source, const std::string& path,
                                 ScanStore& scans);
