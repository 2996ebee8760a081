#pragma once

#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct SwsContext;

// Owners of FFmpeg's objects: each deleter is the call FFmpeg gives for
// freeing its kind.

struct FormatClose {
    void operator()(AVFormatContext* format) const;
};
struct CodecFree {
    void operator()(AVCodecContext* codec) const;
};
struct PacketFree {
    void operator()(AVPacket* packet) const;
};
struct FrameFree {
    void operator()(AVFrame* frame) const;
};
struct SwsFree {
    void operator()(SwsContext* sws) const;
};
// With the buffer the context holds at the end, which FFmpeg may have
// replaced by one of its own.
struct IoFree {
    void operator()(AVIOContext* io) const;
};

using FormatHandle = std::unique_ptr<AVFormatContext, FormatClose>;
using CodecHandle = std::unique_ptr<AVCodecContext, CodecFree>;
using PacketHandle = std::unique_ptr<AVPacket, PacketFree>;
using FrameHandle = std::unique_ptr<AVFrame, FrameFree>;
using SwsHandle = std::unique_ptr<SwsContext, SwsFree>;
using IoHandle = std::unique_ptr<AVIOContext, IoFree>;
