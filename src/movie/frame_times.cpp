/*
 * Turns presentation times into a list that starts at 0 and never decreases, with gaps filled from
 * the frame duration. The constructor does this work once; the lookups then rely on that order for
 * binary search. Times may repeat, and the two searches treat repeats differently.
 */
#include "movie/frame_times.h"

#include <algorithm>

FrameTimes::FrameTimes(const std::vector<std::int64_t>& times, std::int64_t frameDuration,
                       std::optional<std::int64_t> length) {
    frameDuration = std::max<std::int64_t>(frameDuration, 1);
    // With times {unknown, unknown, 100} and a duration of 40 the origin is 100 - 2 * 40 = 20,
    // giving 0, 40, 80.
    const auto known = std::find_if(times.begin(), times.end(),
                                    [](std::int64_t time) { return time != kUnknown; });
    // The first frame told is as far from the start as the frames before it last.
    const std::int64_t origin =
        known == times.end() ? 0 : *known - (known - times.begin()) * frameDuration;
    m_times.reserve(times.size());
    for (std::size_t frame = 0; frame < times.size(); ++frame) {
        const std::int64_t previous = m_times.empty() ? kUnknown : m_times.back();
        std::int64_t time = times[frame] == kUnknown
                                ? (previous == kUnknown ? 0 : previous + frameDuration)
                                : times[frame] - origin;
        // A file that tells a frame earlier than the one before cannot move it back.
        if (previous != kUnknown)
            time = std::max(time, previous);
        m_times.push_back(time);
    }
    if (m_times.empty())
        return;
    const std::int64_t last = m_times.back();
    const std::int64_t lastDuration = m_times.size() > 1 && last > m_times[m_times.size() - 2]
                                          ? last - m_times[m_times.size() - 2]
                                          : frameDuration;
    // A length no later than the last frame's start is ignored: for 0, 40, 80 a length of 100
    // stands, but one of 80 gives 120.
    m_duration = length && *length > last ? *length : last + lastDuration;
}

std::int64_t FrameTimes::TimeOf(int frame) const {
    if (m_times.empty())
        return 0;
    return m_times[static_cast<std::size_t>(std::clamp(frame, 0, Count() - 1))];
}

int FrameTimes::FirstAtOrAfter(std::int64_t time) const {
    return static_cast<int>(std::lower_bound(m_times.begin(), m_times.end(), time) -
                            m_times.begin());
}

int FrameTimes::ShownAt(std::int64_t time) const {
    // For times 0, 40, 40, 80, time 40 shows frame 2, the last of the equals, while FirstAtOrAfter
    // gives 1.
    const auto after = std::upper_bound(m_times.begin(), m_times.end(), time);
    return after == m_times.begin() ? 0 : static_cast<int>(after - m_times.begin()) - 1;
}
