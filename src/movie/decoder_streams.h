#pragma once

#include "movie/frame_index.h"
#include "movie/open_progress.h"

#include <cstdint>
#include <opencv2/core/mat.hpp>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwsContext;

// The FFmpeg objects that read one video stream: demuxer, decoder and the
// conversion to BGR. Knows nothing of frame numbers.
class DecoderStreams {
public:
    DecoderStreams() = default;
    ~DecoderStreams();
    DecoderStreams(const DecoderStreams&) = delete;
    DecoderStreams& operator=(const DecoderStreams&) = delete;

    // Opens `path` afresh, positioned at its beginning.
    bool Open(const std::string& path);
    // Reads every packet of the video stream to its end, without decoding;
    // false when there are none or `progress` calls the reading off. A packet
    // whose presentation time the file does not tell gets kNoTime.
    bool ScanPackets(std::vector<PacketInfo>& packets, OpenProgress* progress);
    // From the next Open on, the n-th packet of the video stream is given
    // stamps[n] as its presentation time, and the frame it holds reports it.
    void StampPackets(std::vector<std::int64_t> stamps);
    // How much of the file has been read, 0 to 1; 0 when its size is unknown.
    double ReadFraction() const;
    // How far a player turns the picture clockwise: 0, 90, 180 or 270.
    int RotationDegrees() const;
    // The next decoded frame; false at the end of the stream. Pictures shown
    // before `wantedFrom` that nothing refers to are not decoded at all.
    bool DecodeNext(std::int64_t wantedFrom);
    std::int64_t FramePts() const;
    cv::Size FrameSize() const;
    // To a key frame at or before the presentation time `pts`, as the
    // container's index finds it; the decoder forgets what it held.
    bool SeekTo(std::int64_t pts);
    // The frame at hand in BGR, scaled to `size` unless it is empty.
    cv::Mat FrameToBgr(cv::Size size);

private:
    void Close();
    bool SendNextPacket(std::int64_t wantedFrom);

    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    SwsContext* m_sws = nullptr;
    SwsContext* m_swsScaled = nullptr; // kept apart: switching sizes would rebuild one
    int m_stream = -1;
    bool m_drained = false;
    std::vector<std::int64_t> m_stamps;
    std::size_t m_sent = 0; // video packets read since Open
    std::int64_t m_fileSize = -1;
};
