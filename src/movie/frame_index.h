#pragma once

#include <climits>
#include <cstdint>
#include <vector>

// What the demuxer says about one packet of the video stream, in file order.
struct PacketInfo {
    static constexpr std::int64_t kNoTime = INT64_MIN;
    std::int64_t pts = 0; // kNoTime when the file does not tell it
    bool key = false;
};

// Where every frame of a movie lies, built from its packets without decoding:
// frame n is the frame with the n-th smallest presentation time.
class FrameIndex {
public:
    FrameIndex() = default;
    explicit FrameIndex(const std::vector<PacketInfo>& packets);

    int Count() const { return static_cast<int>(m_pts.size()); }
    std::int64_t Pts(int frame) const { return m_pts[static_cast<std::size_t>(frame)]; }
    // The frame that carries `pts`, or -1.
    int FrameOf(std::int64_t pts) const;
    // Drops the frames before `pts`: a decoder started at the file's beginning
    // never delivers leading frames that refer to pictures before it.
    void DropBefore(std::int64_t pts);

    struct SeekPoint {
        int frame = 0; // the key frame's own number
        // Its presentation time: containers index key frames by it, and one
        // decode time earlier lands a whole group early in some.
        std::int64_t seekTime = 0;
    };
    // The latest key frame shown no later than `frame`, after skipping
    // `backOff` of them; false when there is none. Pictures shown before their
    // key frame (open groups) need the group before, so they start there.
    bool SeekPointFor(int frame, int backOff, SeekPoint& point) const;

private:
    std::vector<std::int64_t> m_pts;
    std::vector<std::int64_t> m_keyPts; // in file order
};
