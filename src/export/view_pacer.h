#pragma once

#include <chrono>

// Lets through twenty frames a second, enough to follow a run. A run decodes
// far faster, and every frame shown must be converted and painted beside the
// export, so the frames passed by are never converted at all.
class ViewPacer {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr Clock::duration kShowEvery = std::chrono::milliseconds(50);

    bool Due(Clock::time_point now) const { return now - m_lastShown >= kShowEvery; }
    void Shown(Clock::time_point now) { m_lastShown = now; }

private:
    Clock::time_point m_lastShown{};
};
