/*
 * Reads from a codec header how wide the NAL length prefixes are, and walks a packet by them to
 * its end.
 */
#include "movie/nal_units.h"

int NalLengthSize(bool hevc, std::span<const std::uint8_t> header) {
    // Both headers start with version 1; Annex B streams carry a start code there.
    const std::size_t sizeByte = hevc ? 21 : 4;
    if (header.size() <= sizeByte || header[0] != 1)
        return 0;
    // The low two bits hold the width less one: 3 means 4 bytes.
    return (header[sizeByte] & 3) + 1;
}

// `lengthSize` must be at least 1, since a prefix of 0 bytes would never move the walk on.
bool NalUnitsFit(std::span<const std::uint8_t> packet, int lengthSize) {
    const std::size_t prefix = static_cast<std::size_t>(lengthSize);
    std::size_t at = 0;
    while (packet.size() - at >= prefix) {
        std::uint64_t length = 0;
        for (std::size_t byte = 0; byte < prefix; ++byte)
            length = (length << 8) | packet[at + byte];
        at += prefix;
        if (length > packet.size() - at)
            return false;
        at += length;
    }
    return at == packet.size();
}
