/*
 * Checks two helpers for packets made of units that each follow a big-endian length. NalLengthSize
 * reads from the stream header how many bytes such a length takes, and NalUnitsFit uses that size
 * to tell whether the units fill a packet exactly.
 */
#include "movie/nal_units.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct FitCase {
    const char* name;
    std::vector<std::uint8_t> packet;
    int lengthSize;
    bool fits;
};

class NalUnits : public testing::TestWithParam<FitCase> {};

TEST_P(NalUnits, FitThePacketExactlyOrItIsDamaged) {
    EXPECT_EQ(NalUnitsFit(GetParam().packet, GetParam().lengthSize), GetParam().fits);
}

// LengthRunsPastTheEnd claims 9 bytes where 2 remain; LeftoverBytes ends with 2 bytes, too few for
// another 4-byte length. An empty packet fits.
INSTANTIATE_TEST_SUITE_P(
    Packets, NalUnits,
    testing::Values(FitCase{"TwoUnits", {0, 0, 0, 2, 0x65, 1, 0, 0, 0, 1, 0x06}, 4, true},
                    FitCase{"ShortLengths", {0, 1, 0x41, 0, 2, 1, 2}, 2, true},
                    FitCase{"OneByteLengths", {2, 0x41, 9, 1, 0}, 1, true},
                    FitCase{"LengthRunsPastTheEnd", {0, 0, 0, 9, 0x65, 1}, 4, false},
                    FitCase{"HugeLength", {0x7f, 0xff, 0xff, 0x00, 0x65}, 4, false},
                    FitCase{"LeftoverBytes", {0, 0, 0, 1, 0x65, 0, 0}, 4, false},
                    FitCase{"Empty", {}, 4, true}),
    [](const testing::TestParamInfo<FitCase>& test) { return test.param.name; });

// The low two bits of byte 4 (H.264) or 21 (HEVC) hold the size less one: 0xff gives 3 + 1 = 4,
// 0xfd gives 1 + 1 = 2. A size of 0 means no such header.
TEST(NalLengthSize, ReadFromTheStreamHeader) {
    std::vector<std::uint8_t> avc = {1, 0x64, 0, 0x1f, 0xff, 0xe1};
    EXPECT_EQ(NalLengthSize(false, avc), 4);
    avc[4] = 0xfd;
    EXPECT_EQ(NalLengthSize(false, avc), 2);
    std::vector<std::uint8_t> hevc(23, 0);
    hevc[0] = 1;
    hevc[21] = 0x0f;
    EXPECT_EQ(NalLengthSize(true, hevc), 4);
    // Annex B: a start code where the header's version would be.
    EXPECT_EQ(NalLengthSize(false, std::vector<std::uint8_t>{0, 0, 0, 1, 0x67, 0x64}), 0);
    EXPECT_EQ(NalLengthSize(true, std::vector<std::uint8_t>{}), 0);
}

} // namespace
