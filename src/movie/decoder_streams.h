#pragma once

#include "movie/av_handles.h"
#include "movie/decode_damage.h"
#include "movie/display_orientation.h"
#include "movie/file_input.h"
#include "movie/frame_converter.h"
#include "movie/frame_index.h"
#include "movie/open_progress.h"
#include "movie/open_result.h"

#include <cstdint>
#include <opencv2/core/mat.hpp>
#include <string>
#include <vector>

// The FFmpeg objects that read one video stream: demuxer, decoder and the
// conversion to BGR. Each packet is known by its place in the file, which the
// picture it holds carries; the index maps places to frames.
class DecoderStreams {
public:
    // Opens `path` afresh, positioned at its beginning. Fails as a read
    // (kReadFailed) when the system failed one on the way, whatever FFmpeg
    // made of the data it did get.
    OpenResult Open(const std::string& path);
    // Reads every packet of the video stream to its end, without decoding.
    // Fails when there are none, when `progress` calls the reading off, and
    // when the file cannot be read to its end (ReadFault).
    OpenResult ScanPackets(std::vector<PacketInfo>& packets, OpenProgress* progress);
    // Why the packets ran out before the file's end, if a read failed: the
    // system's error (a bad sector, a share gone). Data too damaged to read
    // on ends the stream, as it ends it for players, and is no fault.
    OpenResult ReadFault() const;
    // Tells where a seek landed and which pictures are not worth decoding.
    // Without an index the file can only be read from its beginning.
    void UseIndex(const FrameIndex* index) { m_index = index; }
    // How much of the file has been read, 0 to 1; 0 when its size is unknown.
    double ReadFraction() const;
    // `pts`, in the stream's time base, in microseconds.
    std::int64_t Microseconds(std::int64_t pts) const;
    // How long one frame lasts by the stream's frame rate, in microseconds.
    std::int64_t FrameDuration() const;
    // How a player turns the picture upright.
    DisplayOrientation Orientation() const;
    // The next decoded frame; false at the end of the stream, or where a read
    // failed (ReadFault). Pictures shown before frame `wantedFrom` that
    // nothing refers to are not decoded at all.
    bool DecodeNext(int wantedFrom = 0);
    // What the decoder found wrong since the movie opened.
    const DecodeDamage& Damage() const { return m_damage; }
    // The place of the packet the frame at hand came from, -1 when unknown.
    std::int64_t FramePlace() const;
    cv::Size FrameSize() const;
    // How much wider than high a pixel of the frame at hand is shown; 1 when untold.
    double PixelAspect() const;
    // To the key packet at `place` or one before it, as the container finds
    // it; the decoder forgets what it held. The place of the key packet
    // decoding restarts at, or -1 when the landing cannot be told.
    std::int64_t SeekTo(std::int64_t place);
    // The frame at hand in BGR, scaled to `size` unless it is empty.
    cv::Mat FrameToBgr(cv::Size size);
    // The next FrameToBgr to `size` writes into memory taken now.
    void ReadyConversion(cv::Size size) { m_converter.Ready(size); }
    void DropReadyConversion() { m_converter.DropReady(); }

private:
    void Close();
    // Closes what opened; why, from FFmpeg's `error` unless a read failed.
    OpenResult FailOpen(int error);
    bool ReadVideoPacket();
    bool SendNextPacket(int wantedFrom);

    FileInput m_input; // declared first: the demuxer reading through it goes first
    FormatHandle m_format;
    CodecHandle m_codec;
    PacketHandle m_packet;
    FrameHandle m_frame;
    FrameConverter m_converter;
    int m_stream = -1;
    bool m_drained = false;
    // MPEG-4 Visual packs a B-frame into the packet before it, so skipping
    // unreferenced pictures there loses pictures that are wanted.
    bool m_skipUnreferenced = true;
    const FrameIndex* m_index = nullptr;
    std::int64_t m_nextPlace = 0; // of the next video packet read
    bool m_pending = false;       // m_packet holds a packet read but not sent
    std::int64_t m_fileSize = -1;
    int m_readFault = 0; // FFmpeg's error of the read that failed
    DecodeDamage m_damage;
};
