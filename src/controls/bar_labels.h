#pragma once

#include "controls/bar_geometry.h"
#include "movie/frame_times.h"

#include <string>

// What the range bar reads beside its marks, kept apart from the widget so
// that it can be checked by table.
namespace bar_labels {

// Texts of the bar in UTF-8; an empty one is not drawn.
struct BarLabels {
    // At the left end: how many frames the movie has and how long it plays.
    std::string movie;
    // At the right end: the current frame, or a marker while it is dragged.
    std::string frame;
    // When that frame is shown.
    std::string time;
    // The markers with their times, on the line above: the range stays in
    // sight while the user steps and marks by key.
    std::string start;
    std::string end;
};

// `dragged` is what a drag moves. Without
// times (nothing open, a failed load) only the current frame's number is
// left, as the bar read before it knew times. A frame outside the movie has
// no time; the frame count, where the end marker rests, ends the movie.
// Without times the markers are not named either.
BarLabels MakeLabels(const FrameTimes& times, const bar_geometry::BarMarks& marks,
                     bar_geometry::BarPart dragged);

// Drawn widths of the texts in pixels; 0 for an empty one.
struct LabelWidths {
    int movie = 0;
    int status = 0;
    int frameAlone = 0;
    int frameWithTime = 0;
};

struct LabelFit {
    bool movie = false; // the movie label has room at the left end
    bool time = false;  // the frame label keeps its time
};

// Texts closer than this would read as one.
inline constexpr int kLabelGap = 8;

// The status text stays centred and the frame number at the right end, where
// the eye finds them at any width; the time and the movie label give way
// rather than come closer than kLabelGap to them or leave the bar.
LabelFit FitLabels(const LabelWidths& widths, int clientWidth);

} // namespace bar_labels
