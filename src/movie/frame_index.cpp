/*
 * Builds lookups between packet places, frame numbers and byte offsets. m_shown maps place to
 * frame and DropBefore derives m_placeOf from it, so the two must change together. SeekPointFor
 * combines them with the key places to choose where decoding restarts.
 */
#include "movie/frame_index.h"

#include <algorithm>

FrameIndex::FrameIndex(std::vector<PacketInfo> packets, std::vector<int> shown)
    : m_packets(std::move(packets)), m_shown(std::move(shown)) {
    m_shown.resize(m_packets.size(), -1);
    // Drops nothing here, but fills m_placeOf.
    DropBefore(0);
    for (std::size_t place = 0; place < m_packets.size(); ++place) {
        const PacketInfo& packet = m_packets[place];
        if (packet.key)
            m_keyPlaces.push_back(static_cast<std::int64_t>(place));
        m_byPos.emplace_back(packet.pos, static_cast<std::int64_t>(place));
    }
    std::sort(m_byPos.begin(), m_byPos.end());
    const bool told = std::none_of(m_byPos.begin(), m_byPos.end(),
                                   [](const auto& entry) { return entry.first < 0; });
    const bool apart =
        std::adjacent_find(m_byPos.begin(), m_byPos.end(), [](const auto& a, const auto& b) {
            return a.first == b.first;
        }) == m_byPos.end();
    // One unknown or shared offset empties the whole table; PlaceAt then gives -1 and SeekPointFor
    // false.
    if (!told || !apart)
        m_byPos.clear();
}

int FrameIndex::FrameAt(std::int64_t place) const {
    if (place < 0 || place >= Packets())
        return -1;
    return m_shown[static_cast<std::size_t>(place)];
}

std::int64_t FrameIndex::PtsOf(int frame) const {
    if (frame < 0 || frame >= Count())
        return PacketInfo::kNoTime;
    return Packet(m_placeOf[static_cast<std::size_t>(frame)]).pts;
}

std::int64_t FrameIndex::PlaceAt(std::int64_t pos) const {
    // INT64_MIN sorts ahead of the places, so the search lands on the entry with this offset.
    const auto found = std::lower_bound(m_byPos.begin(), m_byPos.end(),
                                        std::pair<std::int64_t, std::int64_t>(pos, INT64_MIN));
    if (found == m_byPos.end() || found->first != pos)
        return -1;
    return found->second;
}

void FrameIndex::DropBefore(int frame) {
    int count = 0;
    for (int& shown : m_shown) {
        // For m_shown {2, 0, 1, 3} and frame 2 this gives {0, -1, -1, 1}, and m_placeOf becomes
        // {0, 3}.
        shown = shown >= frame ? shown - frame : -1;
        count = std::max(count, shown + 1);
    }
    m_placeOf.assign(static_cast<std::size_t>(count), -1);
    for (std::size_t place = 0; place < m_shown.size(); ++place)
        if (m_shown[place] >= 0)
            m_placeOf[static_cast<std::size_t>(m_shown[place])] = static_cast<std::int64_t>(place);
}

bool FrameIndex::SeekPointFor(int frame, int backOff, SeekPoint& point) const {
    if (frame < 0 || frame >= Count() || m_byPos.empty())
        return false;
    const std::int64_t target = m_placeOf[static_cast<std::size_t>(frame)];
    const auto after = std::upper_bound(m_keyPlaces.begin(), m_keyPlaces.end(), target);
    for (auto key = std::make_reverse_iterator(after); key != m_keyPlaces.rend(); ++key) {
        const int keyFrame = FrameAt(*key);
        // If the key at place 3 shows frame 5 and place 4 shows frame 3, asking for frame 3 goes
        // on to the key before. Keys passed over here do not use up backOff.
        if (keyFrame < 0 || keyFrame > frame)
            continue;
        if (backOff-- > 0)
            continue;
        point.place = *key;
        point.frame = keyFrame;
        return true;
    }
    return false;
}
