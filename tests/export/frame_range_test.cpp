/*
 * Pins what FrameRange stores: SetRange takes its numbers as given, while the three rules bound a
 * proposed frame. Each table row runs one proposal through all three rules for the same frame
 * count, so their differences show side by side.
 */
#include "export/frame_range.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(FrameRangeTest, StartsEmpty) {
    const FrameRange range;
    EXPECT_EQ(range.m_nStart, 0);
    EXPECT_EQ(range.m_nEnd, 0);
    EXPECT_EQ(range.m_nFrameCount, 0);
    EXPECT_EQ(range.m_nPos, 0);
}

TEST(FrameRangeTest, SetRangePutsCurrentFrameOnStartAndClampsNothing) {
    FrameRange range;
    range.SetRange(5, 10, 20);
    EXPECT_EQ(range.m_nStart, 5);
    EXPECT_EQ(range.m_nEnd, 10);
    EXPECT_EQ(range.m_nFrameCount, 20);
    EXPECT_EQ(range.m_nPos, 5);

    // Start lies past the frame count and end is negative, yet both are stored, and the position
    // follows start to 30.
    range.SetRange(30, -4, 20);
    EXPECT_EQ(range.m_nStart, 30);
    EXPECT_EQ(range.m_nEnd, -4);
    EXPECT_EQ(range.m_nPos, 30);
}

struct RuleCase {
    int frameCount;
    std::int64_t proposed;
    int start;
    int end;
    int current;
};

class FrameRangeRules : public testing::TestWithParam<RuleCase> {};

TEST_P(FrameRangeRules, StoreTheBoundedValue) {
    const RuleCase& c = GetParam();
    FrameRange range;
    range.SetRange(0, c.frameCount, c.frameCount);
    // The start rule is static and knows no frame count, so 250 stays 250 in a movie of 100, while
    // -60 becomes 0.
    EXPECT_EQ(FrameRange::StartMarkerRule(c.proposed), c.start);
    // The end rule caps at the frame count but lets negatives through.
    EXPECT_EQ(range.EndMarkerRule(c.proposed), c.end);
    EXPECT_EQ(range.CurrentFrameRule(c.proposed), c.current);
}

// The low 32 bits of this value are zero, so a rule that narrowed before bounding would give 0
// instead of the limit.
constexpr std::int64_t kHuge = std::int64_t{1} << 40;
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

INSTANTIATE_TEST_SUITE_P(
    ProposedFrames, FrameRangeRules,
    testing::Values(
        // frame count, proposed, start rule, end rule, current-frame rule
        RuleCase{100, 50, 50, 50, 50}, RuleCase{100, 0, 0, 0, 0}, RuleCase{100, 99, 99, 99, 99},
        // the current frame is a frame of the movie: never one past the last
        RuleCase{100, 100, 100, 100, 99}, RuleCase{100, 250, 250, 100, 99},
        RuleCase{100, 120, 120, 100, 99}, RuleCase{100, -60, 0, -60, 0},
        RuleCase{100, -3, 0, -3, 0}, RuleCase{1, 1, 1, 1, 0}, RuleCase{0, 7, 7, 0, 0},
        RuleCase{0, -7, 0, -7, 0}, RuleCase{-5, 3, 3, -5, 0},
        // sums wider than 32 bits still store something in range
        RuleCase{100, kHuge, kIntMax, 100, 99}, RuleCase{100, -kHuge, 0, kIntMin, 0}));

} // namespace
