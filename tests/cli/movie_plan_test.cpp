/*
 * Checks the arithmetic that turns the frame options into a plan of what a movie will yield.
 * PlanRange and PlanOneFrame return a MoviePlan with either an empty problem and the frames to
 * take, or a problem worded for the user. The range cases run through one parameterised test,
 * while the refusals and the wording of counts have tests of their own.
 */
#include "cli/movie_plan.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

struct RangeCase {
    const char* name;
    std::optional<int> start;
    std::optional<int> end;
    int interval;
    int frameCount;
    int planStart;
    int planEnd;
    // The length of the range over the interval, rounded up: 301 frames with interval 60 give
    // frames 0, 60 and so on to 300, so 6 images.
    int images;
};

void PrintTo(const RangeCase& range, std::ostream* out) {
    *out << range.name;
}

class Range : public testing::TestWithParam<RangeCase> {};

TEST_P(Range, CoversTheFramesTheWindowWould) {
    const RangeCase& range = GetParam();
    // An unset start means frame 0 and an unset end the frame count. The end is exclusive and is
    // cut to the frame count, so 500 in a movie of 300 becomes 300.
    const MoviePlan plan = PlanRange(range.start, range.end, range.interval, range.frameCount);
    EXPECT_EQ(plan.problem, "");
    EXPECT_EQ(plan.start, range.planStart);
    EXPECT_EQ(plan.end, range.planEnd);
    EXPECT_EQ(plan.images, range.images);
}

// As both interval and frame count, this makes a rounding up by start + interval or length +
// interval - 1 overflow int.
constexpr int kMaxInt = std::numeric_limits<int>::max();

INSTANTIATE_TEST_SUITE_P(
    Table, Range,
    testing::Values(RangeCase{"WholeMovie", {}, {}, 60, 300, 0, 300, 5},
                    RangeCase{"PartlyFilledLastStep", {}, {}, 60, 301, 0, 301, 6},
                    RangeCase{"Marked", 20, 80, 15, 120, 20, 80, 4},
                    RangeCase{"EndPastTheMovieStopsAtIt", 10, 500, 100, 300, 10, 300, 3},
                    RangeCase{"EveryFrame", {}, 5, 1, 30, 0, 5, 5},
                    RangeCase{"IntervalLongerThanTheRange", 3, {}, 1000, 30, 3, 30, 1},
                    RangeCase{
                        "HugeIntervalDoesNotOverflow", 0, {}, kMaxInt, kMaxInt, 0, kMaxInt, 1}),
    [](const testing::TestParamInfo<RangeCase>& test) { return std::string(test.param.name); });

TEST(Range, StartPastTheMovieIsAProblemThatNamesIt) {
    // Frames count from 0, so 300 is one past the last frame of a movie of 300.
    const MoviePlan plan = PlanRange(300, {}, 60, 300);
    EXPECT_EQ(plan.problem, "--start 300 is not inside the movie (300 frames)");
    EXPECT_EQ(plan.images, 0);
}

TEST(Range, MovieWithoutFramesIsAProblem) {
    EXPECT_EQ(PlanRange({}, {}, 60, 0).problem, "the movie reports no frames");
}

TEST(OneFrame, InsideTheMovieIsOneImage) {
    const MoviePlan plan = PlanOneFrame(29, 30);
    EXPECT_EQ(plan.problem, "");
    EXPECT_EQ(plan.start, 29);
    EXPECT_EQ(plan.images, 1);
}

TEST(OneFrame, PastTheMovieIsAProblemThatNamesIt) {
    EXPECT_EQ(PlanOneFrame(30, 30).problem, "--one 30 is not inside the movie (30 frames)");
    // A movie of one frame checks the singular in the message.
    EXPECT_EQ(PlanOneFrame(5, 1).problem, "--one 5 is not inside the movie (1 frame)");
}

} // namespace

namespace {

TEST(Images, AreCountedInEnglish) {
    EXPECT_EQ(Images(0), "0 images");
    EXPECT_EQ(Images(1), "1 image");
    EXPECT_EQ(Images(2), "2 images");
}

} // namespace
