/*
 * Checks how the packets of a file get their frame numbers and where a seek to a frame has to
 * start. Hand-made packets go through NumberByTimes, which gives one number per packet, or nothing
 * when the times cannot be relied on. Packets and numbers together then make a FrameIndex. A place
 * counts packets in file order, a frame counts pictures in shown order, and -1 means there is
 * none.
 */
#include "movie/frame_index.h"
#include "movie/frame_numbering.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// Leaves the byte position to Packets, which knows the place in the file.
PacketInfo At(std::int64_t pts, bool key = false) {
    PacketInfo packet;
    packet.pts = pts;
    packet.dts = pts;
    packet.key = key;
    return packet;
}

// Packets in file order with their times, at byte offsets 100, 200, ...
std::vector<PacketInfo> Packets(std::vector<PacketInfo> packets) {
    for (std::size_t place = 0; place < packets.size(); ++place)
        packets[place].pos = 100 * static_cast<std::int64_t>(place + 1);
    return packets;
}

// Two open groups in file order, as MPEG-2 stores them: each key frame is
// followed by pictures shown before it, which need the group before.
// Shown order: 0 1 2 3 | 4 5 6 7 8 9 (times 0..9); key frames at times 0 and 6.
std::vector<PacketInfo> OpenGroups() {
    return Packets(
        {At(0, true), At(3), At(1), At(2), At(6, true), At(4), At(5), At(9), At(7), At(8)});
}

// ASSERT cannot be used in a function that returns a value, so a missing numbering is noted as a
// failure and an empty one is passed on.
FrameIndex IndexByTimes(const std::vector<PacketInfo>& packets) {
    std::optional<std::vector<int>> shown = NumberByTimes(packets);
    EXPECT_TRUE(shown.has_value());
    return FrameIndex(packets, shown.value_or(std::vector<int>{}));
}

TEST(FrameNumbering, NumbersFramesInShownOrderByTheirTimes) {
    const FrameIndex index = IndexByTimes(OpenGroups());
    ASSERT_EQ(index.Count(), 10);
    // The packet at place 4 has time 6, so it is frame 6, while the two after it are frames 4 and
    // 5.
    const std::vector<int> byPlace = {0, 3, 1, 2, 6, 4, 5, 9, 7, 8};
    for (std::size_t place = 0; place < byPlace.size(); ++place)
        EXPECT_EQ(index.FrameAt(static_cast<std::int64_t>(place)), byPlace[place]);
    EXPECT_EQ(index.FrameAt(10), -1);
    // Place 4 begins at byte 100 * (4 + 1) = 500. A position between two packets, such as 450,
    // finds neither of them.
    EXPECT_EQ(index.PlaceAt(500), 4);
    EXPECT_EQ(index.PlaceAt(450), -1);
}

TEST(FrameNumbering, PacketsCutOffByAnEditListShowNoFrame) {
    std::vector<PacketInfo> packets = Packets({At(-2, true), At(-1), At(0), At(1)});
    // Discarded packets keep their places but use up no number, so the third packet is frame 0.
    packets[0].discard = packets[1].discard = true;
    const std::vector<int> expected = {-1, -1, 0, 1};
    EXPECT_EQ(NumberByTimes(packets), expected);
}

struct UntrustedTimesCase {
    const char* name;
    std::vector<PacketInfo> packets;
};

class UntrustedTimes : public testing::TestWithParam<UntrustedTimesCase> {};

// Such files are numbered by decoding them once instead.
TEST_P(UntrustedTimes, TellNoOrder) {
    // One bad packet is enough to refuse the whole list; there is no partial numbering.
    EXPECT_EQ(NumberByTimes(GetParam().packets), std::nullopt);
}

// Both parts run from 1000 to 1000 + length - 1, so each time occurs twice.
std::vector<PacketInfo> Joined(int length) {
    std::vector<PacketInfo> packets;
    for (int part = 0; part < 2; ++part)
        for (int frame = 0; frame < length; ++frame)
            packets.push_back(At(1000 + frame, frame == 0));
    return Packets(packets);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UntrustedTimes,
    testing::Values(
        UntrustedTimesCase{"Repeated", Packets({At(0, true), At(2), At(1), At(2), At(3)})},
        UntrustedTimesCase{"Missing", Packets({At(0, true), At(PacketInfo::kNoTime), At(1)})},
        UntrustedTimesCase{
            "Damaged",
            [] {
                // The times 0, 1, 2 are in order and distinct, so only the flag can be the reason
                // for refusing.
                std::vector<PacketInfo> packets = Packets({At(0, true), At(1), At(2)});
                packets[1].damaged = true;
                return packets;
            }()},
        // Two recordings joined, both starting at the same time.
        UntrustedTimesCase{"JoinedAtTheSameStart", Joined(40)},
        // The second starts earlier than the first ended, but no time repeats.
        UntrustedTimesCase{"JumpingBack",
                           [] {
                               // The times go 0 to 490 and then 5 to 495. Sorting them would mix
                               // the two recordings frame by frame: 0, 5, 10, 15.
                               std::vector<PacketInfo> packets;
                               for (int frame = 0; frame < 50; ++frame)
                                   packets.push_back(At(10 * frame, frame % 10 == 0));
                               for (int frame = 0; frame < 50; ++frame)
                                   packets.push_back(At(5 + 10 * frame, frame % 10 == 0));
                               return Packets(packets);
                           }()}),
    [](const testing::TestParamInfo<UntrustedTimesCase>& test) { return test.param.name; });

TEST(FrameIndex, DropsLeadingFramesTheDecoderNeverDelivers) {
    FrameIndex index = IndexByTimes(Packets({At(20, true), At(10), At(30)}));
    // By time the places hold frames 1, 0 and 2. Dropping frame 0 leaves its packet at place 1
    // without a frame and moves the others down to 0 and 1.
    index.DropBefore(1);
    EXPECT_EQ(index.Count(), 2);
    EXPECT_EQ(index.FrameAt(0), 0);
    EXPECT_EQ(index.FrameAt(1), -1);
    EXPECT_EQ(index.FrameAt(2), 1);
}

TEST(FrameIndex, NumbersFromDecodingWherePacketsShowNothingOrMore) {
    // A packed pair: the second picture comes out with the placeholder after it.
    const FrameIndex index(Packets({At(0, true), At(1), At(2), At(3)}), {0, 2, 1, -1});
    // Counts frames, not packets: four packets, one of them showing nothing, make three.
    EXPECT_EQ(index.Count(), 3);
    FrameIndex::SeekPoint point;
    ASSERT_TRUE(index.SeekPointFor(2, 0, point));
    EXPECT_EQ(point.place, 0);
}

TEST(FrameIndex, OffersNoSeekWherePositionsDoNotTellPacketsApart) {
    std::vector<PacketInfo> packets = OpenGroups();
    for (PacketInfo& packet : packets)
        packet.pos = -1;
    // Numbering needs only the times, so it still succeeds without positions.
    const FrameIndex index = IndexByTimes(packets);
    FrameIndex::SeekPoint point;
    EXPECT_FALSE(index.SeekPointFor(9, 0, point));
    // Though each packet has position -1, asking for it must not find one of them.
    EXPECT_EQ(index.PlaceAt(-1), -1);
}

// `place` and `keyFrame` are compared only where `found` is true; elsewhere they are fillers.
struct SeekCase {
    int frame;
    // How many key frames to go back beyond the one that would normally be used.
    int backOff;
    bool found;
    std::int64_t place;
    int keyFrame;
};

class FrameIndexSeek : public testing::TestWithParam<SeekCase> {};

// Being stored earlier is not enough for a key frame, it must not be shown later either. Frame 4
// lies at place 5, just behind the key frame at place 4, but that one is frame 6, so the seek
// starts at place 0.
TEST_P(FrameIndexSeek, StartsFromTheLastKeyFrameBeforeTheFramesPacket) {
    const SeekCase& param = GetParam();
    const FrameIndex index = IndexByTimes(OpenGroups());
    FrameIndex::SeekPoint point;
    ASSERT_EQ(index.SeekPointFor(param.frame, param.backOff, point), param.found);
    if (param.found) {
        EXPECT_EQ(point.place, param.place);
        EXPECT_EQ(point.frame, param.keyFrame);
    }
}

// The last rows ask for too much: two steps back from the second of two key frames, and frames
// just outside 0 to 9.
INSTANTIATE_TEST_SUITE_P(Cases, FrameIndexSeek,
                         testing::Values(SeekCase{0, 0, true, 0, 0}, SeekCase{3, 0, true, 0, 0},
                                         // Shown before the second key frame: the first group.
                                         SeekCase{4, 0, true, 0, 0}, SeekCase{5, 0, true, 0, 0},
                                         SeekCase{6, 0, true, 4, 6}, SeekCase{9, 0, true, 4, 6},
                                         // A landing that missed backs off one group.
                                         SeekCase{9, 1, true, 0, 0}, SeekCase{9, 2, false, 0, 0},
                                         SeekCase{-1, 0, false, 0, 0},
                                         SeekCase{10, 0, false, 0, 0}));

} // namespace
