#pragma once

#include <optional>

// Frame <-> pixel arithmetic of the range bar, kept apart from the widget so
// that it can be checked by table. Both mappings compute in double, divide
// first, multiply second and truncate toward zero: 29 / 100 * 100 gives 28,
// not 29, so a mark never lands right of its frame's place.
namespace bar_geometry {

// What lies under the pointer, and so what a left-button drag moves.
enum class BarPart { kNothing, kStartMarker, kEndMarker, kCurrentLine };

// A mark is near the pointer below this distance (0 to 9 whole pixels).
inline constexpr int kNearPixels = 10;

// The client x of `frame` across `clientWidth`. Nothing while `frameCount` is
// not positive: there is no movie to map, and no mark is drawn.
std::optional<int> FrameToX(int frame, int frameCount, int clientWidth);

// The frame at client x `x`. Mouse positions are scaled by the window width,
// border included, not by the client width that FrameToX uses, so the two are
// not exact inverses. 0 while there is no width or no frame count; results
// beyond the int range saturate.
int XToFrame(int x, int frameCount, int windowWidth);

struct BarMarks {
    int pos = 0;
    int start = 0;
    int end = 0;
};

// What lies near client x `x`: the current line before the start marker,
// the start marker before the end marker. kNothing while FrameToX has no
// answer, so that a bar without a movie shows no resize cursor and starts no drag.
BarPart HitTest(double x, const BarMarks& marks, int frameCount, int clientWidth);

} // namespace bar_geometry
