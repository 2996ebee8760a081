#pragma once

#include <cstdint>
#include <span>

// How many bytes give each NAL unit's length in H.264 and HEVC as MP4 and
// Matroska store them ('avcC' and 'hvcC' headers); 0 for streams that mark
// units with start codes instead, or for other codecs.
int NalLengthSize(bool hevc, std::span<const std::uint8_t> header);

// Whether the length-prefixed NAL units fill `packet` exactly; a length that
// runs past its end is a damaged packet a decoder cannot show.
bool NalUnitsFit(std::span<const std::uint8_t> packet, int lengthSize);
