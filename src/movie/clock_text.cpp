/*
 * Formats microseconds as clock text in integer arithmetic and tells from a duration whether hours
 * are called for.
 */
#include "movie/clock_text.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::int64_t kHour = 3'600'000'000;

} // namespace

std::string ClockText(std::int64_t microseconds, bool hours, char separator) {
    const std::int64_t ms = std::max<std::int64_t>(microseconds, 0) / 1000;
    const long long minutes = ms / 60'000;
    const long long seconds = ms / 1000 % 60;
    const long long millis = ms % 1000;
    char text[64];
    // Without hours the minutes run past 59: 3725042000 gives 62:05.042, with them 01:02:05.042.
    if (hours)
        std::snprintf(text, sizeof text, "%02lld%c%02lld%c%02lld.%03lld", minutes / 60, separator,
                      minutes % 60, separator, seconds, millis);
    else
        std::snprintf(text, sizeof text, "%02lld%c%02lld.%03lld", minutes, separator, seconds,
                      millis);
    return text;
}

bool NeedsHours(std::int64_t duration) {
    // Exactly one hour counts, since its minutes would read 60.
    return duration >= kHour;
}
