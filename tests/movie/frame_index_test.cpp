#include "movie/frame_index.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Two open groups in file order, as MPEG-2 stores them: each key frame is
// followed by pictures shown before it, which need the group before.
// Shown order: 0 1 2 3 | 4 5 6 7 8 9 (times 0..9); key frames at times 0 and 6.
std::vector<PacketInfo> OpenGroups() {
    return {{0, true},  {3, false}, {1, false}, {2, false}, {6, true},
            {4, false}, {5, false}, {9, false}, {7, false}, {8, false}};
}

TEST(FrameIndex, NumbersFramesInShownOrder) {
    const FrameIndex index(OpenGroups());
    ASSERT_EQ(index.Count(), 10);
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_EQ(index.Pts(frame), frame);
    EXPECT_EQ(index.FrameOf(7), 7);
    EXPECT_EQ(index.FrameOf(42), -1);
}

TEST(FrameIndex, DropsLeadingFramesTheDecoderNeverDelivers) {
    FrameIndex index({{20, true}, {10, false}, {30, false}});
    index.DropBefore(20);
    EXPECT_EQ(index.Count(), 2);
    EXPECT_EQ(index.FrameOf(20), 0);
    EXPECT_EQ(index.FrameOf(10), -1);
}

struct SeekCase {
    int frame;
    int backOff;
    bool found;
    int keyFrame;
    long long seekTime;
};

class FrameIndexSeek : public testing::TestWithParam<SeekCase> {};

TEST_P(FrameIndexSeek, StartsFromTheLastKeyFrameShownNoLater) {
    const SeekCase& param = GetParam();
    const FrameIndex index(OpenGroups());
    FrameIndex::SeekPoint point;
    ASSERT_EQ(index.SeekPointFor(param.frame, param.backOff, point), param.found);
    if (param.found) {
        EXPECT_EQ(point.frame, param.keyFrame);
        EXPECT_EQ(point.seekTime, param.seekTime);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameIndexSeek,
                         testing::Values(SeekCase{0, 0, true, 0, 0}, SeekCase{3, 0, true, 0, 0},
                                         // Shown before the second key frame: the first group.
                                         SeekCase{4, 0, true, 0, 0}, SeekCase{5, 0, true, 0, 0},
                                         SeekCase{6, 0, true, 6, 6}, SeekCase{9, 0, true, 6, 6},
                                         // A landing that missed backs off one group.
                                         SeekCase{9, 1, true, 0, 0}, SeekCase{9, 2, false, 0, 0},
                                         SeekCase{-1, 0, false, 0, 0},
                                         SeekCase{10, 0, false, 0, 0}));

} // namespace
