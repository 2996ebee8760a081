#pragma once

#include <climits>
#include <cstdint>
#include <vector>

// What the demuxer says about one packet of the video stream. Packets are
// known by their place: how many video packets the file holds before them.
struct PacketInfo {
    static constexpr std::int64_t kNoTime = INT64_MIN;
    std::int64_t pts = kNoTime; // presentation time, kNoTime when the file does not tell it
    std::int64_t dts = kNoTime;
    std::int64_t pos = -1; // byte offset in the file, -1 when the demuxer does not tell it
    bool key = false;
    bool discard = false; // cut off by an edit list: decoded for its references, never shown
    // Known to be broken (lost transport packets, NAL units that overrun it):
    // whether the decoder shows a picture for it only decoding tells.
    bool damaged = false;
};

// Where every frame of a movie lies: which packet shows frame n, n counted in
// the order a decoder started at the file's beginning shows them.
class FrameIndex {
public:
    FrameIndex() = default;
    // `shown[place]` is the frame the packet at `place` shows, -1 for none;
    // the frames shown are 0, 1, ... with none left out.
    FrameIndex(std::vector<PacketInfo> packets, std::vector<int> shown);

    int Count() const { return static_cast<int>(m_placeOf.size()); }
    std::int64_t Packets() const { return static_cast<std::int64_t>(m_packets.size()); }
    const PacketInfo& Packet(std::int64_t place) const {
        return m_packets[static_cast<std::size_t>(place)];
    }
    // The frame the packet at `place` shows; -1 for none or a place outside the file.
    int FrameAt(std::int64_t place) const;
    // The presentation time the file tells for frame `frame`, PacketInfo::kNoTime when none.
    std::int64_t PtsOf(int frame) const;
    // The place of the packet that starts at byte `pos`, or -1.
    std::int64_t PlaceAt(std::int64_t pos) const;
    // Drops the frames before `frame`: a decoder started at the file's
    // beginning never shows leading pictures that refer to what was cut off.
    void DropBefore(int frame);

    struct SeekPoint {
        std::int64_t place = 0; // of the key packet decoding restarts at
        int frame = 0;          // the key frame's own number
    };
    // The latest key packet that lies no later in the file than `frame`'s
    // packet and shows a frame no later than `frame`, after skipping `backOff`
    // of them; false when there is none or the file cannot be sought in by
    // packet. Pictures shown before their key frame (open groups) need the
    // group before, so they start there.
    bool SeekPointFor(int frame, int backOff, SeekPoint& point) const;

private:
    std::vector<PacketInfo> m_packets;
    std::vector<int> m_shown;              // by place
    std::vector<std::int64_t> m_placeOf;   // by frame
    std::vector<std::int64_t> m_keyPlaces; // in file order
    // (pos, place), sorted; empty when positions do not tell packets apart.
    std::vector<std::pair<std::int64_t, std::int64_t>> m_byPos;
};
