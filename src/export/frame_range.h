#pragma once

#include <atomic>
#include <cstdint>

// Frames may come from a 64-bit sum (a step by a huge interval); what is
// stored or named must still fit the 32-bit counters.
int ClampToInt(std::int64_t value);

// Which frames of the loaded movie the user works on. The export worker reads
// the start marker and moves the current frame while the user drags the
// markers, so each counter is read and written whole; nothing makes two of
// them change together.
struct FrameRange {
    std::atomic<int> m_nStart{0};      // first frame of a continuous export
    std::atomic<int> m_nEnd{0};        // a run stops before this frame
    std::atomic<int> m_nFrameCount{0}; // 0 while no movie is loaded
    std::atomic<int> m_nPos{0};        // the frame shown, exported and stepped from

    // Stores the three values as given and puts the current frame on the start.
    void SetRange(int start, int end, int count);

    // What the start marker stores for a proposed frame: never below 0.
    static int StartMarkerRule(std::int64_t frame);
    // What the end marker stores: never above the frame count.
    int EndMarkerRule(std::int64_t frame) const;
    // What the current frame stores: lowered to the last frame, then raised
    // to 0, so that it always names a frame of the movie, or 0 without one.
    int CurrentFrameRule(std::int64_t frame) const;
};
