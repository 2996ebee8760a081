/*
 * Frees FFmpeg objects when their unique_ptr handles let go; the calls that take a pointer's
 * address null only the deleter's own copy, not the handle.
 */
#include "movie/av_handles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

void FormatClose::operator()(AVFormatContext* format) const {
    avformat_close_input(&format);
}

void CodecFree::operator()(AVCodecContext* codec) const {
    avcodec_free_context(&codec);
}

void PacketFree::operator()(AVPacket* packet) const {
    av_packet_free(&packet);
}

void FrameFree::operator()(AVFrame* frame) const {
    av_frame_free(&frame);
}

void SwsFree::operator()(SwsContext* sws) const {
    sws_freeContext(sws);
}

void IoFree::operator()(AVIOContext* io) const {
    // The buffer goes first: avio_context_free frees the context alone and would leak it.
    av_freep(&io->buffer);
    avio_context_free(&io);
}
