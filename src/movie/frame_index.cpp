#include "movie/frame_index.h"

#include <algorithm>

FrameIndex::FrameIndex(const std::vector<PacketInfo>& packets) {
    m_pts.reserve(packets.size());
    for (const PacketInfo& packet : packets) {
        m_pts.push_back(packet.pts);
        if (packet.key)
            m_keyPts.push_back(packet.pts);
    }
    std::sort(m_pts.begin(), m_pts.end());
    m_pts.erase(std::unique(m_pts.begin(), m_pts.end()), m_pts.end());
}

int FrameIndex::FrameOf(std::int64_t pts) const {
    const auto found = std::lower_bound(m_pts.begin(), m_pts.end(), pts);
    if (found == m_pts.end() || *found != pts)
        return -1;
    return static_cast<int>(found - m_pts.begin());
}

void FrameIndex::DropBefore(std::int64_t pts) {
    m_pts.erase(m_pts.begin(), std::lower_bound(m_pts.begin(), m_pts.end(), pts));
}

bool FrameIndex::SeekPointFor(int frame, int backOff, SeekPoint& point) const {
    if (frame < 0 || frame >= Count())
        return false;
    const std::int64_t target = Pts(frame);
    for (auto key = m_keyPts.rbegin(); key != m_keyPts.rend(); ++key) {
        if (*key > target)
            continue;
        if (backOff-- > 0)
            continue;
        const int keyFrame = FrameOf(*key);
        point.frame = keyFrame < 0 ? 0 : keyFrame;
        point.seekTime = *key;
        return true;
    }
    return false;
}
