#pragma once

#include "export/black_border.h"
#include "movie/movie_source.h"

#include <opencv2/core/mat.hpp>
#include <utility>
#include <vector>

// The bars of each frame size a movie shows: one joined from recordings of two
// sizes, or a stream that changes resolution, has bars of another width in
// each, and the narrowest over both would keep the bars of one.
class SizedBorders {
public:
    // Narrows the bars of the frame's size by what `frame` shows.
    void Measure(const cv::Mat& frame);
    // The bars of frames of `frame`'s size. A size no sample had is measured
    // on its first frame, and that measure kept, so that the size's images
    // all come out alike.
    Border For(const cv::Mat& frame);

private:
    std::vector<std::pair<cv::Size, Border>> m_borders;
};

// The bars of frames `start` up to, not including, `end`, by frame size, as
// MeasureMovieBorder measures them.
SizedBorders MeasureMovieBorders(MovieSource::Access& cap, int start, int end,
                                 const cv::Mat& startFrame);

// The black bars of frames `start` up to, not including, `end`: the narrowest
// at each side among `startFrame` (frame `start`, already read) and a few
// frames spread over the range, so that a run that opens on black, a fade or a
// title card is trimmed by the movie's bars, not by that darkness. Samples are
// key frames, which decode alone. Leaves the position of `cap` anywhere. The
// bars are those of frames of `startFrame`'s size.
Border MeasureMovieBorder(MovieSource::Access& cap, int start, int end, const cv::Mat& startFrame);

// The bars of each frame size over the whole movie, reading its first frame
// too, for frames exported alone: each then has the size it has in a series.
SizedBorders MeasureMovieBorders(MovieSource::Access& cap);
