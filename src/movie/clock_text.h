#pragma once

#include <cstdint>
#include <string>

// A movie time as people read it: "MM:SS.mmm", or "HH:MM:SS.mmm" with
// `hours`, the fields parted by `separator`. Microseconds are cut, not
// rounded, to the millisecond, so that a time typed back as shown finds the
// same frame; a negative time shows as 0.
std::string ClockText(std::int64_t microseconds, bool hours, char separator = ':');

// Whether times in a movie of `duration` microseconds need their hours.
bool NeedsHours(std::int64_t duration);
