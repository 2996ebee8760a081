#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// When each frame of a movie is shown, in microseconds from its first frame.
class FrameTimes {
public:
    static constexpr std::int64_t kUnknown = INT64_MIN;

    FrameTimes() = default;
    // `times[n]` is frame n's presentation time as the file tells it, in
    // microseconds, kUnknown where it does not; `frameDuration` fills the gaps
    // and lasts the last frame, unless the gap before it says otherwise or
    // `length` tells how long the movie plays, from its first frame.
    FrameTimes(const std::vector<std::int64_t>& times, std::int64_t frameDuration,
               std::optional<std::int64_t> length = std::nullopt);

    int Count() const { return static_cast<int>(m_times.size()); }
    // Frame `frame`'s time; never earlier than the frame before it.
    std::int64_t TimeOf(int frame) const;
    // How long the movie plays: the last frame's time plus its duration.
    std::int64_t Duration() const { return m_duration; }
    // The first frame shown at or after `time`; Count() when none is.
    int FirstAtOrAfter(std::int64_t time) const;
    // The frame on screen at `time`: the last shown at or before it, 0 before the first.
    int ShownAt(std::int64_t time) const;

private:
    std::vector<std::int64_t> m_times;
    std::int64_t m_duration = 0;
};
