/*
 * Turns the frame times and marks into the bar's texts, then decides by their drawn widths which
 * may stay. MakeLabels knows no pixels and FitLabels no texts, so the texts are measured between
 * the two calls; neither keeps any state.
 */
#include "controls/bar_labels.h"

#include "movie/clock_text.h"

#include <algorithm>

namespace bar_labels {

namespace {

std::string FrameName(const bar_geometry::BarMarks& marks, bar_geometry::BarPart dragged) {
    switch (dragged) {
    case bar_geometry::BarPart::kStartMarker:
        return "始点 " + std::to_string(marks.start);
    case bar_geometry::BarPart::kEndMarker:
        return "終点 " + std::to_string(marks.end);
    case bar_geometry::BarPart::kNothing:
    case bar_geometry::BarPart::kCurrentLine:
        break;
    }
    return std::to_string(marks.pos);
}

// Has to pick the same frame as FrameName, or the label would pair one frame's number with
// another's time.
int NamedFrame(const bar_geometry::BarMarks& marks, bar_geometry::BarPart dragged) {
    switch (dragged) {
    case bar_geometry::BarPart::kStartMarker:
        return marks.start;
    case bar_geometry::BarPart::kEndMarker:
        return marks.end;
    case bar_geometry::BarPart::kNothing:
    case bar_geometry::BarPart::kCurrentLine:
        break;
    }
    return marks.pos;
}

// With 300 frames, 299 gets its own time, 300 the whole duration, and -1 or 301 an empty text. The
// duration alone decides on hours, so times early and late in a movie share one form.
std::string TimeText(const FrameTimes& times, int frame) {
    const bool hours = NeedsHours(times.Duration());
    if (frame >= 0 && frame < times.Count())
        return ClockText(times.TimeOf(frame), hours);
    if (frame == times.Count())
        return ClockText(times.Duration(), hours);
    return {};
}

std::string MarkerText(const std::string& name, const FrameTimes& times, int frame) {
    const std::string time = TimeText(times, frame);
    return name + " " + std::to_string(frame) + (time.empty() ? "" : "  " + time);
}

} // namespace

BarLabels MakeLabels(const FrameTimes& times, const bar_geometry::BarMarks& marks,
                     bar_geometry::BarPart dragged) {
    if (times.Count() == 0)
        return {{}, std::to_string(marks.pos), {}, {}, {}};
    return {std::to_string(times.Count()) + " フレーム  " +
                ClockText(times.Duration(), NeedsHours(times.Duration())),
            FrameName(marks, dragged), TimeText(times, NamedFrame(marks, dragged)),
            MarkerText("始点", times, marks.start), MarkerText("終点", times, marks.end)};
}

LabelFit FitLabels(const LabelWidths& widths, int clientWidth) {
    // Where the centred status text begins and ends; an empty one is nowhere.
    const int centre = clientWidth / 2;
    const bool status = widths.status > 0;
    // Half the width is rounded up so that an odd one is covered: a status of 101 in a client of
    // 400 spans 149 to 251. Without a status the two limits fall on the far edges and hold nothing
    // back.
    const int statusLeft = status ? centre - (widths.status + 1) / 2 : clientWidth;
    const int statusRight = status ? centre + (widths.status + 1) / 2 : 0;

    LabelFit fit;
    const int timedLeft = clientWidth - widths.frameWithTime;
    fit.time = widths.frameWithTime > 0 && timedLeft >= statusRight + kLabelGap;
    const int frameLeft = clientWidth - (fit.time ? widths.frameWithTime : widths.frameAlone);
    // Settled after the time, because a frame label that lost its time is narrower and may leave
    // the movie label room.
    fit.movie = widths.movie > 0 && widths.movie + kLabelGap <= std::min(statusLeft, frameLeft);
    return fit;
}

} // namespace bar_labels
