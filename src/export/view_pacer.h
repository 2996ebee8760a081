#pragma once

#include <chrono>

// Lets through about as many frames as the eye follows. A run decodes far
// faster than that, and every frame shown must first be converted and copied,
// so the frames passed by are never converted at all.
class ViewPacer {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr Clock::duration kShowEvery = std::chrono::milliseconds(40);

    bool Due(Clock::time_point now) const { return now - m_lastShown >= kShowEvery; }
    void Shown(Clock::time_point now) { m_lastShown = now; }

private:
    Clock::time_point m_lastShown{};
};
