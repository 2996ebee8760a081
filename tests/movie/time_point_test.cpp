/*
 * Checks how typed text becomes a point or an interval in a movie, and how those lead to frame
 * numbers. Tables of named cases feed parameterised tests: texts go through ParseFramePoint or
 * ParseInterval, with one suite for accepted texts and another for refused ones, while ready-made
 * points and steps go through FrameAt and FramesEvery against short hand-written lists of frame
 * times. Times are whole microseconds in 64 bits, so results are compared exactly, with no
 * tolerance. The tests share no changing state and need no order among themselves.
 */
#include "movie/time_point.h"

#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

// Failures show the point, not its bytes.
void PrintTo(const FrameNumber& number, std::ostream* out) {
    *out << "frame " << number.frame;
}
// Like the overload above, this stays outside the unnamed namespace: gtest finds PrintTo by
// argument-dependent lookup, which searches the namespace of the printed type.
void PrintTo(const MovieTime& time, std::ostream* out) {
    *out << time.microseconds << " us";
}

namespace {

// As seconds this is 9223372036854.775807. The cases below sit on this limit and one microsecond
// past it.
constexpr std::int64_t kMaxTime = std::numeric_limits<std::int64_t>::max();

struct PointCase {
    // The lambda at the end of the instantiation makes this the test's name, so within one
    // instantiation it must be unique and hold only letters, digits and underscores.
    const char* name;
    std::string text;
    FramePoint point;
};

// gtest prints the parameter of a failing test. Without this overload it would dump the struct's
// bytes, pointers included, which can differ from run to run.
void PrintTo(const PointCase& tested, std::ostream* out) {
    *out << tested.name;
}

class AcceptedPoint : public testing::TestWithParam<PointCase> {};

TEST_P(AcceptedPoint, HasItsExactValue) {
    const ParsedFramePoint parsed = ParseFramePoint(GetParam().text);
    // An empty problem means the text was accepted. It is checked apart from the point, because a
    // refused text still returns a point, which could happen to equal the expected one.
    EXPECT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.point, GetParam().point);
}

// Digits alone are a frame; a dot, a colon or a unit makes a time, so "10" is frame 10 but "10."
// is ten seconds. The first clock field may pass 59: "90:00" is 90 * 60 s, or 5400000000 us. "0.1"
// must give exactly 100000, though binary floating point cannot hold 0.1. 2562047788 hours are
// 9223372036800000000 us, the last whole hour that fits under kMaxTime.
INSTANTIATE_TEST_SUITE_P(
    Forms, AcceptedPoint,
    testing::Values(
        PointCase{"FrameZero", "0", FrameNumber{0}}, PointCase{"Frame", "120", FrameNumber{120}},
        PointCase{"FrameWithLeadingZeros", "007", FrameNumber{7}},
        PointCase{"LargestFrame", "2147483647", FrameNumber{std::numeric_limits<int>::max()}},
        PointCase{"Seconds", "10.5", MovieTime{10'500'000}},
        PointCase{"TenthIsExact", "0.1", MovieTime{100'000}},
        PointCase{"TrailingDotMakesATime", "10.", MovieTime{10'000'000}},
        PointCase{"LeadingDot", ".5", MovieTime{500'000}},
        PointCase{"Microsecond", "1.000001", MovieTime{1'000'001}},
        PointCase{"ZerosPastTheMicrosecond", "1.50000000000000", MovieTime{1'500'000}},
        PointCase{"MinutesSeconds", "1:30", MovieTime{90'000'000}},
        PointCase{"MinutesSecondsFraction", "1:30.25", MovieTime{90'250'000}},
        PointCase{"MinutesPast59First", "90:00", MovieTime{5'400'000'000}},
        PointCase{"HoursMinutesSeconds", "00:00:10", MovieTime{10'000'000}},
        PointCase{"AllFields", "1:02:03.004567", MovieTime{3'723'004'567}},
        PointCase{"UnitSeconds", "90s", MovieTime{90'000'000}},
        PointCase{"UnitMinutes", "1.5m", MovieTime{90'000'000}},
        PointCase{"UnitHours", "2h", MovieTime{7'200'000'000}},
        PointCase{"TenthOfAnHour", "0.1h", MovieTime{360'000'000}},
        PointCase{"UnitMilliseconds", "500ms", MovieTime{500'000}},
        PointCase{"FractionOfAMillisecond", "1.5ms", MovieTime{1500}},
        // Seven decimals of a minute are still whole microseconds.
        PointCase{"SevenDecimalsOfAMinute", "0.0000001m", MovieTime{6}},
        PointCase{"LongestTimeInSeconds", "9223372036854.775807", MovieTime{kMaxTime}},
        PointCase{"MostHours", "2562047788h", MovieTime{2'562'047'788LL * 3'600'000'000LL}}),
    [](const testing::TestParamInfo<PointCase>& tested) { return std::string(tested.param.name); });

// Serves both refusal suites, for points and for intervals.
struct RefusedCase {
    const char* name;
    std::string text;
    std::string saying; // what the message must contain
};

void PrintTo(const RefusedCase& tested, std::ostream* out) {
    *out << tested.name;
}

class RefusedPoint : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedPoint, SaysWhatIsWrong) {
    const ParsedFramePoint parsed = ParseFramePoint(GetParam().text);
    // Only a part of the message is compared, so a case can pin the telling words and leave the
    // rest free. An accepted text fails here too, since an empty problem contains none of the
    // expected parts.
    EXPECT_NE(parsed.problem.find(GetParam().saying), std::string::npos) << parsed.problem;
}

// A std::string rather than a character array, so that a literal such as "'abc' " can be joined to
// it with +.
const std::string kNeither = "is neither a frame number nor a time";

// Refusals fall into groups: malformed text, unknown units, clock fields out of range, values too
// large and values too fine. The size cases sit just past the accepted ones: 153722867281 minutes
// are 9223372036860000000 us, above kMaxTime, while one minute less would fit. Fineness is judged
// after the unit is applied: "1.0005ms" is 1000.5 us and is refused, whereas "0.0000001m" above is
// exactly 6 us.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedPoint,
    testing::Values(
        RefusedCase{"Empty", "", "empty"}, RefusedCase{"NegativeFrame", "-5", "'-5' is negative"},
        RefusedCase{"NegativeTime", "-1.5s", "'-1.5s' is negative"},
        RefusedCase{"Word", "abc", "'abc' " + kNeither}, RefusedCase{"PlusSign", "+5", kNeither},
        RefusedCase{"Blank", " 10", kNeither}, RefusedCase{"TwoDots", "1.2.3", kNeither},
        RefusedCase{"OnlyADot", ".", kNeither}, RefusedCase{"OnlyAUnit", "s", kNeither},
        RefusedCase{"NothingAfterColon", "1:", kNeither},
        RefusedCase{"NothingBeforeColon", ":30", kNeither},
        RefusedCase{"EmptyMinutes", "1::30", kNeither},
        RefusedCase{"FractionBeforeTheLastField", "1.5:30", kNeither},
        RefusedCase{"UnitOnAClockTime", "1:30s", kNeither},
        RefusedCase{"UnknownUnit", "5x", "unknown unit 'x'"},
        RefusedCase{"CapitalUnit", "5S", "unknown unit 'S'"},
        RefusedCase{"BlankBeforeUnit", "10 s", "unknown unit ' s'"},
        RefusedCase{"SecondsPast59", "1:75", "'1:75' is not a time: seconds go up to 59.999999"},
        RefusedCase{"Seconds60", "0:60", "seconds go up to"},
        RefusedCase{"SecondsPast59WithHours", "1:00:60.5", "seconds go up to"},
        RefusedCase{"MinutesPast59", "1:60:00", "'1:60:00' is not a time: minutes go up to 59"},
        RefusedCase{"FourFields", "1:2:3:4", "more fields than HH:MM:SS"},
        RefusedCase{"FrameBeyondInt", "2147483648",
                    "too large for a frame number: at most "
                    "2147483647"},
        RefusedCase{"SecondsBeyondInt64", "9223372036854.775808", "too long for a time"},
        RefusedCase{"HoursBeyondInt64", "2562047789h", "too long for a time"},
        RefusedCase{"ClockHoursBeyondInt64", "2562047789:00:00", "too long for a time"},
        RefusedCase{"ClockMinutesBeyondInt64", "153722867281:00", "too long for a time"},
        RefusedCase{"DigitsBeyondInt64", "99999999999999999999999s", "too long for a time"},
        RefusedCase{"SevenDecimals", "0.0000001", "finer than a microsecond"},
        RefusedCase{"SevenDecimalsOnAClock", "0:59.9999999", "finer than a microsecond"},
        RefusedCase{"PartOfAMicrosecond", "1.0005ms", "finer than a microsecond"},
        RefusedCase{"ElevenDecimalsOfAnHour", "0.00000000001h", "finer than a microsecond"}),
    [](const testing::TestParamInfo<RefusedCase>& tested) {
        return std::string(tested.param.name);
    });

// Unlike a point, an interval is just a length, so the expected value is a bare count of
// microseconds.
struct IntervalCase {
    const char* name;
    std::string text;
    std::int64_t microseconds;
};

void PrintTo(const IntervalCase& tested, std::ostream* out) {
    *out << tested.name;
}

class AcceptedInterval : public testing::TestWithParam<IntervalCase> {};

TEST_P(AcceptedInterval, HasItsExactLength) {
    const ParsedInterval parsed = ParseInterval(GetParam().text);
    EXPECT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.microseconds, GetParam().microseconds);
}

// A plain number means seconds here: "2" is 2000000 us, where ParseFramePoint would read frame 2.
// One microsecond is the shortest length that can be accepted.
INSTANTIATE_TEST_SUITE_P(Forms, AcceptedInterval,
                         testing::Values(IntervalCase{"PlainNumberIsSeconds", "2", 2'000'000},
                                         IntervalCase{"Decimal", "0.5", 500'000},
                                         IntervalCase{"Clock", "1:00", 60'000'000},
                                         IntervalCase{"Unit", "2s", 2'000'000},
                                         IntervalCase{"Milliseconds", "500ms", 500'000},
                                         IntervalCase{"OneMicrosecond", "0.000001", 1}),
                         [](const testing::TestParamInfo<IntervalCase>& tested) {
                             return std::string(tested.param.name);
                         });

class RefusedInterval : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedInterval, SaysWhatIsWrong) {
    const ParsedInterval parsed = ParseInterval(GetParam().text);
    EXPECT_NE(parsed.problem.find(GetParam().saying), std::string::npos) << parsed.problem;
}

// Zero is a valid point but not a valid interval, in whichever form it is written. "0.0000001" is
// a tenth of a microsecond and must be refused as too fine, not rounded to zero and reported as
// such.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedInterval,
    testing::Values(RefusedCase{"Empty", "", "empty interval"},
                    RefusedCase{"Zero", "0", "'0' is not an interval: it must be longer than 0"},
                    RefusedCase{"ZeroSeconds", "0s", "longer than 0"},
                    RefusedCase{"ZeroClock", "0:00.000", "longer than 0"},
                    RefusedCase{"Negative", "-2s", "'-2s' is negative"},
                    RefusedCase{"Word", "two", "'two' is not an interval"},
                    RefusedCase{"UnknownUnit", "2 sec", "unknown unit ' sec'"},
                    RefusedCase{"SecondsPast59", "1:60", "seconds go up to"},
                    RefusedCase{"TooLong", "2562047789h", "too long for a time"},
                    RefusedCase{"FinerThanAMicrosecond", "0.0000001", "finer than a microsecond"}),
    [](const testing::TestParamInfo<RefusedCase>& tested) {
        return std::string(tested.param.name);
    });

// 25 frames a second, ten frames: 0, 40000, ..., 360000; the movie ends at 400000.
FrameTimes Constant25() {
    std::vector<std::int64_t> times;
    for (int frame = 0; frame < 10; ++frame)
        times.push_back(frame * 40'000);
    return FrameTimes(times, 40'000);
}

// Six frames at 30 a second, then four at 15; the movie ends at 466667.
FrameTimes ThirtyThenFifteen() {
    // Multiples of a thirtieth of a second, rounded to whole microseconds. From frame 6 on the
    // gaps double, so dividing by a fixed frame length goes wrong: 300000 / 33333 gives 9, but the
    // first frame at or after 300000 is 8.
    return FrameTimes(
        {0, 33'333, 66'667, 100'000, 133'333, 166'667, 200'000, 266'667, 333'333, 400'000}, 33'333);
}

// The file tells frames 1 and 2 at one time.
FrameTimes SharedTime() {
    return FrameTimes({0, 40'000, 40'000, 80'000}, 40'000);
}

struct FrameAtCase {
    const char* name;
    FramePoint point;
    int frame;
};

void PrintTo(const FrameAtCase& tested, std::ostream* out) {
    *out << tested.name;
}

class PointToFrame : public testing::TestWithParam<FrameAtCase> {};

TEST_P(PointToFrame, FindsTheFrame) {
    EXPECT_EQ(FrameAt(GetParam().point, ThirtyThenFifteen()), GetParam().frame);
}

// A time gives the first frame at or after it: 200000 is exactly frame 6, and 200001 already gives
// 7. Past the last frame's time the result is the frame count, 10, which suits an exclusive end
// but is not a readable frame. Frame numbers pass through without being clamped to the movie, as
// 500 shows.
INSTANTIATE_TEST_SUITE_P(
    Points, PointToFrame,
    testing::Values(FrameAtCase{"FrameStaysItself", FrameNumber{7}, 7},
                    FrameAtCase{"FramePastTheEndStaysItself", FrameNumber{500}, 500},
                    FrameAtCase{"StartIsFirstFrame", MovieTime{0}, 0},
                    FrameAtCase{"ExactlyAFramesTime", MovieTime{200'000}, 6},
                    FrameAtCase{"BetweenFramesGivesTheNext", MovieTime{200'001}, 7},
                    FrameAtCase{"InTheSlowPart", MovieTime{300'000}, 8},
                    FrameAtCase{"AfterTheLastFrameGivesCount", MovieTime{400'001}, 10}),
    [](const testing::TestParamInfo<FrameAtCase>& tested) {
        return std::string(tested.param.name);
    });

// The range runs from start up to but not including end, both frame numbers; every is the step in
// microseconds.
struct EveryCase {
    const char* name;
    FrameTimes times;
    int start;
    int end;
    std::int64_t every;
    std::vector<int> frames;
};

void PrintTo(const EveryCase& tested, std::ostream* out) {
    *out << tested.name;
}

class Every : public testing::TestWithParam<EveryCase> {};

TEST_P(Every, GivesTheFramesOnScreenAtEachStep) {
    const EveryCase& tested = GetParam();
    EXPECT_EQ(FramesEvery(tested.times, tested.start, tested.end, tested.every), tested.frames);
}

// Steps count from the start frame's own time, and each gives the frame on screen then, the latest
// one begun. From frame 1 in steps of 100000 they fall at 40000, 140000, 240000 and 340000, giving
// 1, 3, 6 and 8. A frame hit by several steps is listed once: in VariableRate, 200000 and 250000
// both show frame 6. With kMaxTime as the step, start time plus step exceeds 64 bits, yet the
// result must be just the start. A start that shares its time with the next frame is still given
// itself, not its twin.
INSTANTIATE_TEST_SUITE_P(
    Ranges, Every,
    testing::Values(
        EveryCase{"TwoFramesApart", Constant25(), 0, 10, 80'000, {0, 2, 4, 6, 8}},
        EveryCase{"StepsCountFromTheStart", Constant25(), 1, 10, 100'000, {1, 3, 6, 8}},
        EveryCase{"EndIsExclusive", Constant25(), 0, 5, 40'000, {0, 1, 2, 3, 4}},
        EveryCase{"RangeOfExactlyOneStep", Constant25(), 0, 5, 200'000, {0}},
        // The last frame lasts until the movie's end, past its own time.
        EveryCase{"EndOfMovieIsItsDuration", Constant25(), 0, 10, 120'000, {0, 3, 6, 9}},
        EveryCase{"ShorterThanAFrameGivesEachOnce", Constant25(), 2, 5, 10'000, {2, 3, 4}},
        EveryCase{
            "OneMicrosecondOverTheMovie", Constant25(), 0, 10, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        EveryCase{"LongerThanTheRange", Constant25(), 3, 10, 10'000'000, {3}},
        EveryCase{"LongestInterval", Constant25(), 3, 10, kMaxTime, {3}},
        EveryCase{"EmptyRange", Constant25(), 4, 4, 40'000, {}},
        EveryCase{"EndPastTheMovie", Constant25(), 8, 12, 40'000, {8, 9}},
        EveryCase{"VariableRate", ThirtyThenFifteen(), 0, 10, 50'000, {0, 1, 3, 4, 6, 7, 8, 9}},
        EveryCase{"VariableRateEveryFrameOnce",
                  ThirtyThenFifteen(),
                  0,
                  10,
                  1000,
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        EveryCase{"StartSharingItsTimeWithTheNext", SharedTime(), 1, 4, 40'000, {1, 3}}),
    [](const testing::TestParamInfo<EveryCase>& tested) { return std::string(tested.param.name); });

} // namespace
