/*
 * Keeps frame numbers inside the movie and inside an int; the marker rules only compute a value,
 * and storing it is left to the caller.
 */
#include "export/frame_range.h"

#include <algorithm>
#include <limits>

int ClampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

void FrameRange::SetRange(int start, int end, int count) {
    m_nStart = start;
    m_nEnd = end;
    m_nFrameCount = count;
    m_nPos = start;
}

int FrameRange::StartMarkerRule(std::int64_t frame) {
    return ClampToInt(std::max<std::int64_t>(frame, 0));
}

int FrameRange::EndMarkerRule(std::int64_t frame) const {
    return ClampToInt(std::min<std::int64_t>(frame, m_nFrameCount.load()));
}

int FrameRange::CurrentFrameRule(std::int64_t frame) const {
    // The order matters: with no movie the count is 0, this gives -1, and the later raise makes it
    // 0.
    const std::int64_t lowered = std::min<std::int64_t>(frame, m_nFrameCount.load() - 1);
    return ClampToInt(std::max<std::int64_t>(lowered, 0));
}
