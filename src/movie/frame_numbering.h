#pragma once

#include "movie/frame_index.h"

#include <optional>
#include <vector>

// The frame each packet shows, told by presentation times alone: the packet
// with the n-th smallest time shows frame n, packets an edit list cuts off
// show none. Nothing when the times cannot tell the order frames are shown
// in: a time missing or repeated, times that jump back, as where two
// recordings were joined, or a damaged packet.
std::optional<std::vector<int>> NumberByTimes(const std::vector<PacketInfo>& packets);
