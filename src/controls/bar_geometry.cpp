#include "controls/bar_geometry.h"

#include <cmath>
#include <limits>

namespace bar_geometry {

namespace {

// Truncates toward zero; a frame far beyond the movie (a run may leave the
// current frame there) must not overflow the cast.
int TruncateToInt(double value) {
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    if (truncated <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (truncated >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(truncated);
}

} // namespace

std::optional<int> FrameToX(int frame, int frameCount, int clientWidth) {
    if (frameCount <= 0)
        return std::nullopt;
    const double share = static_cast<double>(frame) / static_cast<double>(frameCount);
    return TruncateToInt(share * static_cast<double>(clientWidth));
}

int XToFrame(int x, int frameCount, int windowWidth) {
    if (windowWidth <= 0 || frameCount == 0)
        return 0;
    const double share = static_cast<double>(x) / static_cast<double>(windowWidth);
    return TruncateToInt(share * static_cast<double>(frameCount));
}

BarPart HitTest(double x, const BarMarks& marks, int frameCount, int clientWidth) {
    // Whole pixels: a distance d truncated below 10 is the same as d < 10.
    const auto isNear = [&](int frame) {
        const std::optional<int> markX = FrameToX(frame, frameCount, clientWidth);
        return markX.has_value() && std::abs(static_cast<double>(*markX) - x) < kNearPixels;
    };
    if (isNear(marks.pos))
        return BarPart::kCurrentLine;
    if (isNear(marks.start))
        return BarPart::kStartMarker;
    if (isNear(marks.end))
        return BarPart::kEndMarker;
    return BarPart::kNothing;
}

} // namespace bar_geometry
