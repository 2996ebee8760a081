/*
 * Checks the text made from a count of microseconds, with and without an hours field, and the
 * length from which hours are needed.
 */
#include "movie/clock_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ClockText, ShowsMillisecondsCutNotRounded) {
    struct {
        std::int64_t microseconds;
        bool hours;
        // Stands between hours, minutes and seconds only; the milliseconds keep their dot, as in
        // 01-02-05.004.
        char separator;
        const char* shown;
    } const cases[] = {
        {0, false, ':', "00:00.000"},
        {21'800'000, true, ':', "00:00:21.800"},
        {33'366, false, ':', "00:00.033"},
        {999'999, false, ':', "00:00.999"},
        {59'999'999, false, ':', "00:59.999"},
        {60'000'000, false, ':', "01:00.000"},
        // Without hours the minutes go on counting, so nothing is lost.
        {3'725'004'000, false, ':', "62:05.004"},
        {3'725'004'000, true, '-', "01-02-05.004"},
        {-5, false, ':', "00:00.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClockText(c.microseconds, c.hours, c.separator), c.shown) << c.microseconds;
}

TEST(ClockText, HoursFromAnHourOn) {
    // The limit is inclusive: one microsecond short of 3600 seconds still does without hours.
    EXPECT_FALSE(NeedsHours(3'599'999'999));
    EXPECT_TRUE(NeedsHours(3'600'000'000));
}

} // namespace
