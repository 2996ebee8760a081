#pragma once

#include "movie/frame_times.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Where a range starts or ends, as the user typed it.
struct FrameNumber {
    int frame = 0;
    friend bool operator==(const FrameNumber&, const FrameNumber&) = default;
};
struct MovieTime {
    std::int64_t microseconds = 0; // from the first frame
    friend bool operator==(const MovieTime&, const MovieTime&) = default;
};
using FramePoint = std::variant<FrameNumber, MovieTime>;

struct ParsedFramePoint {
    FramePoint point;
    std::string problem; // one line for the user; empty when the text held a point
};

// Plain digits are a frame number: "120". Anything else is a time:
//   seconds with a dot: "10.5", "10." (10 s, the dot is what makes it a time), ".5";
//   "MM:SS", "HH:MM:SS", each with an optional fraction: "1:30", "00:00:10.5";
//   a number and a unit, ms, s, m or h: "500ms", "90s", "1.5m", "2h".
// Decimals are exact; a time that does not come to whole microseconds
// ("0.0000001") is refused rather than rounded. Minutes and seconds after the
// first colon field stay below 60.
ParsedFramePoint ParseFramePoint(std::string_view text);

struct ParsedInterval {
    std::int64_t microseconds = 0;
    std::string problem; // one line for the user; empty when the text held an interval
};

// --every is always a time, so a plain number means seconds here: "2" is 2 s.
// Otherwise the time forms of ParseFramePoint; 0 is refused.
ParsedInterval ParseInterval(std::string_view text);

// A frame number stays itself; a time gives the first frame shown at or after it.
int FrameAt(const FramePoint& point, const FrameTimes& times);

// The frames on screen at start's time, then every `every` microseconds
// after, while the time is before end's; `end` at Count() stands for the
// movie's end. Each frame once, ascending, `start` first when start < end.
std::vector<int> FramesEvery(const FrameTimes& times, int start, int end, std::int64_t every);
