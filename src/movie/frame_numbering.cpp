#include "movie/frame_numbering.h"

#include <algorithm>

namespace {

// A decoder holds back at most this many pictures to reorder them (H.264
// allows 16); a time earlier than one this far back in the file is a jump.
constexpr std::size_t kReorderWindow = 32;

bool TimesJumpBack(const std::vector<PacketInfo>& packets) {
    std::int64_t settled = PacketInfo::kNoTime; // latest time of packets a window back
    for (std::size_t place = 0; place < packets.size(); ++place) {
        if (place >= kReorderWindow && !packets[place - kReorderWindow].discard)
            settled = std::max(settled, packets[place - kReorderWindow].pts);
        if (!packets[place].discard && packets[place].pts <= settled)
            return true;
    }
    return false;
}

} // namespace

std::optional<std::vector<int>> NumberByTimes(const std::vector<PacketInfo>& packets) {
    std::vector<std::size_t> shown;
    for (std::size_t place = 0; place < packets.size(); ++place) {
        if (packets[place].discard)
            continue;
        if (packets[place].pts == PacketInfo::kNoTime || packets[place].damaged)
            return std::nullopt;
        shown.push_back(place);
    }
    if (shown.empty() || TimesJumpBack(packets))
        return std::nullopt;
    std::sort(shown.begin(), shown.end(),
              [&packets](std::size_t a, std::size_t b) { return packets[a].pts < packets[b].pts; });
    const auto repeated =
        std::adjacent_find(shown.begin(), shown.end(), [&packets](std::size_t a, std::size_t b) {
            return packets[a].pts == packets[b].pts;
        });
    if (repeated != shown.end())
        return std::nullopt;
    std::vector<int> frames(packets.size(), -1);
    for (std::size_t frame = 0; frame < shown.size(); ++frame)
        frames[shown[frame]] = static_cast<int>(frame);
    return frames;
}
