/*
 * Turns typed text into a frame number, a movie time or an interval, and maps those onto a movie's
 * frames. Times are whole microseconds worked out in integers, so nothing is rounded: text that
 * does not come out exactly, or would overflow, is refused with a message. ParseTime hands text
 * with a colon to ClockTime and looks up a unit for the rest; both finish in Scaled. An empty
 * problem means success, and it must be checked before the value is used.
 */
#include "movie/time_point.h"

#include "movie/quoted_text.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <optional>

namespace {

constexpr std::int64_t kMaxMicroseconds = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kSecond = 1'000'000;
constexpr std::int64_t kMinute = 60 * kSecond;
constexpr std::int64_t kHour = 60 * kMinute;

struct Unit {
    std::string_view name;
    std::int64_t microseconds;
};
constexpr std::array<Unit, 4> kUnits = {
    {{"ms", 1000}, {"s", kSecond}, {"m", kMinute}, {"h", kHour}}};

struct Time {
    std::int64_t microseconds = 0;
    std::string problem;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// Digits as a number; none when it passes `limit`. No digits give 0.
std::optional<std::int64_t> WholeNumber(std::string_view digits, std::int64_t limit) {
    std::int64_t value = 0;
    for (const char digit : digits) {
        const int next = digit - '0';
        // Tested before multiplying, so `value` cannot overflow. With limit 60, a 6 followed by 0
        // passes, as (60 - 0) / 10 is 6; followed by 1 it fails, as 59 / 10 is 5. The limit must
        // be at least 9 for this to hold for a single digit; the smallest used here is 60.
        if (value > (limit - next) / 10)
            return std::nullopt;
        value = value * 10 + next;
    }
    return value;
}

struct Decimal {
    std::string_view whole;
    std::string_view fraction;
};

// Digits with at most one dot, a digit on at least one side of it.
std::optional<Decimal> SplitDecimal(std::string_view text) {
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    const auto digitsOrNothing = [](std::string_view part) {
        return part.empty() || IsDigits(part);
    };
    if (whole.empty() && fraction.empty())
        return std::nullopt;
    // A second dot lands in the fraction and fails here, so 1.2.3 is refused, while 5. and .5 both
    // pass.
    if (!digitsOrNothing(whole) || !digitsOrNothing(fraction))
        return std::nullopt;
    return Decimal{whole, fraction};
}

// The limit shown comes to 2562047788 hours, rounded down.
std::string TooLong(std::string_view text) {
    return Quoted(text) + " is too long for a time: times go up to " +
           std::to_string(kMaxMicroseconds / kHour) + " hours";
}

// `decimal` units of `unit` microseconds, exactly, or why not.
Time Scaled(std::string_view text, Decimal decimal, std::int64_t unit) {
    std::string_view fraction = decimal.fraction;
    // Trailing zeros add no precision, so they must not count towards the ten decimals allowed
    // below.
    while (!fraction.empty() && fraction.back() == '0')
        fraction.remove_suffix(1);
    // Past ten decimals (bar trailing zeros) nothing comes to whole
    // microseconds, not even in hours: 3600000000 holds ten 2s and eight 5s.
    const std::string finer = Quoted(text) + " is finer than a microsecond";
    if (fraction.size() > 10)
        return {0, finer};
    std::int64_t denominator = 1;
    for (std::size_t i = 0; i < fraction.size(); ++i)
        denominator *= 10;
    // Reducing by the common divisor tests exactness and keeps the product below one unit, where
    // numerator * unit could overflow. 0.25 ms: denominator 100, common 100, so 25 / 1 * 10 = 250
    // microseconds. 0.0005 ms: denominator 10000, common 1000, and 5 does not divide by 10, so it
    // is refused.
    const std::int64_t common = std::gcd(unit, denominator);
    // At most ten digits are left, so this number always exists; an empty fraction gives 0.
    const std::int64_t numerator = *WholeNumber(fraction, kMaxMicroseconds);
    if (numerator % (denominator / common) != 0)
        return {0, finer};
    const std::int64_t fractionPart = numerator / (denominator / common) * (unit / common);

    // The fraction is taken off the limit first, so that the sum below still fits.
    const auto count = WholeNumber(decimal.whole, (kMaxMicroseconds - fractionPart) / unit);
    if (!count)
        return {0, TooLong(text)};
    return {*count * unit + fractionPart, ""};
}

// Gives at least one field, and keeps empty ones: 1::2 becomes 1, nothing and 2, which ClockTime
// then refuses.
std::vector<std::string_view> SplitAtColons(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t colon = text.find(':'); colon != std::string_view::npos;
         colon = text.find(':', start)) {
        fields.push_back(text.substr(start, colon - start));
        start = colon + 1;
    }
    fields.push_back(text.substr(start));
    return fields;
}

// "MM:SS[.fff]" or "HH:MM:SS[.fff]".
Time ClockTime(std::string_view text, const std::string& shapeProblem) {
    const std::vector<std::string_view> fields = SplitAtColons(text);
    if (fields.size() > 3)
        return {0, Quoted(text) + " is not a time: it has more fields than HH:MM:SS"};
    const std::optional<Decimal> seconds = SplitDecimal(fields.back());
    const bool threeFields = fields.size() == 3;
    if (!IsDigits(fields[0]) || (threeFields && !IsDigits(fields[1])) || !seconds)
        return {0, shapeProblem};

    // Small enough for any int64 once found below 60.
    const std::int64_t secondsWhole = WholeNumber(seconds->whole, 60).value_or(60);
    // Both 60 itself and anything larger, which WholeNumber refuses, arrive here as 60.
    if (secondsWhole >= 60)
        return {0, Quoted(text) + " is not a time: seconds go up to 59.999999"};
    std::int64_t rest = 0;
    if (threeFields) {
        const std::int64_t minutes = WholeNumber(fields[1], 60).value_or(60);
        if (minutes >= 60)
            return {0, Quoted(text) + " is not a time: minutes go up to 59"};
        rest = minutes * kMinute;
    }
    const Time secondsPart = Scaled(text, *seconds, kSecond);
    if (!secondsPart.problem.empty())
        return secondsPart;
    rest += secondsPart.microseconds;

    // The first field is bounded by overflow alone, so 90:30 is valid: 90 * 60 + 30 = 5430
    // seconds.
    const std::int64_t firstUnit = threeFields ? kHour : kMinute;
    const auto first = WholeNumber(fields[0], (kMaxMicroseconds - rest) / firstUnit);
    if (!first)
        return {0, TooLong(text)};
    return {*first * firstUnit + rest, ""};
}

// Any time form; a number without a unit is seconds.
Time ParseTime(std::string_view text, const std::string& shapeProblem) {
    if (text.find(':') != std::string_view::npos)
        return ClockTime(text, shapeProblem);
    // The number ends at the first character that is neither digit nor dot: 1.5h splits into 1.5
    // and h. Text that starts with a letter leaves no number and gets the caller's message.
    const std::size_t unitStart =
        std::find_if(text.begin(), text.end(), [](char c) { return !IsDigit(c) && c != '.'; }) -
        text.begin();
    const std::optional<Decimal> number = SplitDecimal(text.substr(0, unitStart));
    if (!number)
        return {0, shapeProblem};
    const std::string_view unitName = text.substr(unitStart);
    if (unitName.empty())
        return Scaled(text, *number, kSecond);
    // Names must match whole and in lower case.
    const auto unit = std::find_if(kUnits.begin(), kUnits.end(),
                                   [&](const Unit& known) { return known.name == unitName; });
    if (unit == kUnits.end())
        return {0,
                Quoted(text) + " has an unknown unit " + Quoted(unitName) + ": use ms, s, m or h"};
    return Scaled(text, *number, unit->microseconds);
}

} // namespace

ParsedFramePoint ParseFramePoint(std::string_view text) {
    if (text.empty())
        return {FrameNumber{}, "an empty value is neither a frame number nor a time"};
    if (text.front() == '-')
        return {FrameNumber{}, Quoted(text) + " is negative: frames and times count from the "
                                              "movie's first frame"};
    // Digits alone mean a frame, so 120 is frame 120, while 120.0 and 120s are both the time two
    // minutes in.
    if (IsDigits(text)) {
        const auto frame = WholeNumber(text, std::numeric_limits<int>::max());
        if (!frame)
            return {FrameNumber{}, Quoted(text) + " is too large for a frame number: at most " +
                                       std::to_string(std::numeric_limits<int>::max())};
        return {FrameNumber{static_cast<int>(*frame)}, ""};
    }
    const Time time = ParseTime(text, Quoted(text) + " is neither a frame number nor a time "
                                                     "(such as 120, 10.5, 1:30 or 90s)");
    return {MovieTime{time.microseconds}, time.problem};
}

ParsedInterval ParseInterval(std::string_view text) {
    if (text.empty())
        return {0, "an empty interval: give a time such as 2, 0.5, 1:00 or 500ms"};
    if (text.front() == '-')
        return {0, Quoted(text) + " is negative: an interval must be longer than 0"};
    // Unlike in ParseFramePoint, bare digits are seconds here: 2 gives 2000000 microseconds.
    const Time time = ParseTime(text, Quoted(text) + " is not an interval: give a time such as "
                                                     "2, 0.5, 1:00 or 500ms");
    // Zero counts as a fault of its own only after a clean parse; a failed one also carries 0 and
    // keeps its own message.
    if (time.problem.empty() && time.microseconds == 0)
        return {0, Quoted(text) + " is not an interval: it must be longer than 0"};
    return {time.microseconds, time.problem};
}

int FrameAt(const FramePoint& point, const FrameTimes& times) {
    // A frame number is passed on as given, without a look at the movie's length.
    if (const auto* number = std::get_if<FrameNumber>(&point))
        return number->frame;
    return times.FirstAtOrAfter(std::get<MovieTime>(point).microseconds);
}

// `every` must be above 0, as it divides below; ParseInterval refuses 0. Steps are counted from
// the time of `start`, not from the frame found last, so the spacing does not drift.
std::vector<int> FramesEvery(const FrameTimes& times, int start, int end, std::int64_t every) {
    if (start >= end)
        return {};
    const std::int64_t startTime = times.TimeOf(start);
    const std::int64_t span =
        (end >= times.Count() ? times.Duration() : times.TimeOf(end)) - startTime;
    const int stop = std::min(end, times.Count());
    std::vector<int> frames{start};
    // Each pass jumps to the first step that reaches the next frame, so an
    // interval far shorter than a frame costs one pass per frame, not per step.
    for (int frame = start; frame + 1 < stop;) {
        // With frames 40 ms apart, `every` 100 ms and start 0, frame 1 is due at 40, so the step
        // rounds up to 1 and time 100 shows frame 2. Frame 3 at 120 then gives step 2, time 200
        // and frame 5.
        const std::int64_t toNext = times.TimeOf(frame + 1) - startTime;
        // Step 0 was `start`, even when the next frame shares its time.
        const std::int64_t step = std::max<std::int64_t>(toNext / every + (toNext % every != 0), 1);
        // A step must fall before the end's time: a span of 200 with `every` 100 allows step 1, as
        // 199 / 100 is 1, and leaves out step 2, which falls on the end itself.
        if (span <= 0 || step > (span - 1) / every)
            break;
        frame = times.ShownAt(startTime + step * every);
        frames.push_back(frame);
    }
    return frames;
}
