#pragma once

#include "export/black_border.h"
#include "movie/movie_source.h"

#include <opencv2/core/mat.hpp>

// The black bars of frames `start` up to, not including, `end`: the narrowest
// at each side among `startFrame` (frame `start`, already read) and a few
// frames spread over the range, so that a run that opens on black, a fade or a
// title card is trimmed by the movie's bars, not by that darkness. Samples are
// key frames, which decode alone. Leaves the position of `cap` anywhere.
Border MeasureMovieBorder(MovieSource::Access& cap, int start, int end, const cv::Mat& startFrame);

// The same over the whole movie, reading its first frame too.
Border MeasureMovieBorder(MovieSource::Access& cap);
