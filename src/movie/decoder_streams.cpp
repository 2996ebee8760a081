#include "movie/decoder_streams.h"

#include "movie/nal_units.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <filesystem>

namespace {

// Pictures that refer to no other are shown in the order they are stored,
// so their decode time stands in for a missing presentation time.
std::int64_t PresentationTime(const AVPacket& packet, bool intraOnly) {
    if (packet.pts != AV_NOPTS_VALUE)
        return packet.pts;
    return intraOnly && packet.dts != AV_NOPTS_VALUE ? packet.dts : PacketInfo::kNoTime;
}

// Packets read after a seek before giving up on finding a key packet the index knows.
constexpr int kLandingPackets = 600;

// Errors without a picture between them before the decoder is taken to be
// stuck rather than passing over broken packets.
constexpr int kMaxErrorsInARow = 64;

bool IsIntraOnly(AVCodecID codec) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec);
    return descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY);
}

std::string ErrorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// What an FFmpeg error, or a system one in FFmpeg's form, says about the file.
OpenResult Failure(int error) {
    switch (error) {
    case AVERROR(ENOENT):
    case AVERROR(ENOTDIR):
        return {OpenKind::kNoSuchFile};
    case AVERROR(EISDIR):
        return {OpenKind::kFolder};
    case AVERROR(EACCES):
    case AVERROR(EPERM):
        return {OpenKind::kNoPermission};
    case AVERROR_INVALIDDATA:
        return {OpenKind::kNotAMovie};
    case AVERROR_STREAM_NOT_FOUND:
        return {OpenKind::kNoVideo};
    default:
        break;
    }
    return {OpenKind::kOther, ErrorText(error)};
}

// The system's error when reading stopped for it; 0 at the file's end and at
// data too broken to read on, where players stop too. A failed read may come
// back from the demuxer as the end, so the I/O context's word counts first.
int SystemFault(int stopped, const AVIOContext* io) {
    if (io && io->error < 0 && io->error != AVERROR_EOF)
        return io->error;
    return stopped == AVERROR(EIO) || stopped == AVERROR(ENOMEM) ? stopped : 0;
}

// Told before FFmpeg sees the file: reading a pipe or a device could wait for ever.
OpenResult CheckFile(const std::string& path) {
    std::error_code error;
    switch (std::filesystem::status(path, error).type()) {
    case std::filesystem::file_type::regular:
        return {};
    case std::filesystem::file_type::directory:
        return {OpenKind::kFolder};
    case std::filesystem::file_type::not_found:
        return {OpenKind::kNoSuchFile};
    case std::filesystem::file_type::none: // unknown, as behind a folder that may not be searched
        return Failure(AVERROR(error.value()));
    default:
        return {OpenKind::kNotRegularFile};
    }
}

} // namespace

void DecoderStreams::Close() {
    m_frame.reset();
    m_packet.reset();
    m_codec.reset();
    m_format.reset();
    m_input.Close();
    m_stream = -1;
    m_drained = false;
    m_nextPlace = 0;
    m_pending = false;
    m_fileSize = -1;
    m_readFault = 0;
    m_damage = {};
}

OpenResult DecoderStreams::FailOpen(int error) {
    // A header cut short by a failed read looks to the demuxer like a file
    // that is no movie, or one without video.
    const int read = m_input.ReadError();
    OpenResult failed = read ? OpenResult{OpenKind::kReadFailed, ErrorText(read)} : Failure(error);
    Close();
    return failed;
}

OpenResult DecoderStreams::Open(const std::string& path) {
    Close();
    if (OpenResult file = CheckFile(path); !file)
        return file;
    if (const int opened = m_input.Open(path); opened < 0)
        return Failure(opened);
    // Files the container names are read as FFmpeg's file protocol lets its
    // own be read, never from the network.
    AVFormatContext* format = avformat_alloc_context();
    if (format)
        format->protocol_whitelist = av_strdup("file,crypto,data");
    if (!format || !format->protocol_whitelist) {
        avformat_free_context(format);
        return FailOpen(AVERROR(ENOMEM));
    }
    format->pb = m_input.Context();
    // It frees the context itself when it fails.
    if (const int opened = avformat_open_input(&format, path.c_str(), nullptr, nullptr); opened < 0)
        return FailOpen(opened);
    m_format.reset(format);
    // Asked once: for a file, every ask is a system call.
    m_fileSize = avio_size(m_format->pb);
    const AVCodec* decoder = nullptr;
    int found = avformat_find_stream_info(m_format.get(), nullptr);
    if (found >= 0)
        found = av_find_best_stream(m_format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (found < 0)
        return FailOpen(found);
    m_stream = found;
    m_codec.reset(avcodec_alloc_context3(decoder));
    m_packet.reset(av_packet_alloc());
    m_frame.reset(av_frame_alloc());
    if (!m_codec || !m_packet || !m_frame)
        return FailOpen(AVERROR(ENOMEM));
    int ready = avcodec_parameters_to_context(m_codec.get(), m_format->streams[m_stream]->codecpar);
    if (ready >= 0) {
        m_codec->thread_count = 0; // one per core
        m_skipUnreferenced = m_codec->codec_id != AV_CODEC_ID_MPEG4;
        ready = avcodec_open2(m_codec.get(), decoder, nullptr);
    }
    if (ready < 0)
        return FailOpen(ready);
    // Only the video stream is read; the rest is not even demuxed further.
    for (unsigned i = 0; i < m_format->nb_streams; ++i)
        if (static_cast<int>(i) != m_stream)
            m_format->streams[i]->discard = AVDISCARD_ALL;
    return {};
}

OpenResult DecoderStreams::ScanPackets(std::vector<PacketInfo>& packets, OpenProgress* progress) {
    const bool intraOnly = IsIntraOnly(m_codec->codec_id);
    const AVCodecParameters& parameters = *m_format->streams[m_stream]->codecpar;
    const bool nalCodec =
        parameters.codec_id == AV_CODEC_ID_H264 || parameters.codec_id == AV_CODEC_ID_HEVC;
    const int nalLengthSize =
        nalCodec ? NalLengthSize(parameters.codec_id == AV_CODEC_ID_HEVC,
                                 {parameters.extradata,
                                  static_cast<std::size_t>(std::max(0, parameters.extradata_size))})
                 : 0;
    int read = 0;
    while ((read = av_read_frame(m_format.get(), m_packet.get())) >= 0) {
        if (progress) {
            if (progress->cancelled.load()) {
                av_packet_unref(m_packet.get());
                return {OpenKind::kCalledOff};
            }
            progress->fraction = ReadFraction();
        }
        if (m_packet->stream_index == m_stream) {
            PacketInfo packet;
            packet.pts = PresentationTime(*m_packet, intraOnly);
            packet.dts = m_packet->dts == AV_NOPTS_VALUE ? PacketInfo::kNoTime : m_packet->dts;
            packet.pos = m_packet->pos;
            packet.key = (m_packet->flags & AV_PKT_FLAG_KEY) != 0;
            packet.discard = (m_packet->flags & AV_PKT_FLAG_DISCARD) != 0;
            packet.damaged =
                (m_packet->flags & AV_PKT_FLAG_CORRUPT) != 0 ||
                (nalLengthSize > 0 &&
                 !NalUnitsFit({m_packet->data, static_cast<std::size_t>(m_packet->size)},
                              nalLengthSize));
            packets.push_back(packet);
        }
        av_packet_unref(m_packet.get());
    }
    // A movie cut short by a failed read would be indexed, and kept, as shorter.
    m_readFault = SystemFault(read, m_format->pb);
    if (m_readFault)
        return ReadFault();
    return packets.empty() ? OpenResult{OpenKind::kNoFrames} : OpenResult{};
}

OpenResult DecoderStreams::ReadFault() const {
    if (!m_readFault)
        return {};
    return {OpenKind::kReadFailed, ErrorText(m_readFault)};
}

double DecoderStreams::ReadFraction() const {
    if (m_fileSize <= 0)
        return 0.0;
    return static_cast<double>(avio_tell(m_format->pb)) / static_cast<double>(m_fileSize);
}

namespace {

constexpr AVRational kMicrosecond{1, 1000000};

} // namespace

std::int64_t DecoderStreams::Microseconds(std::int64_t pts) const {
    return av_rescale_q(pts, m_format->streams[m_stream]->time_base, kMicrosecond);
}

std::int64_t DecoderStreams::FrameDuration() const {
    const AVStream* stream = m_format->streams[m_stream];
    for (const AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate})
        if (rate.num > 0 && rate.den > 0)
            return av_rescale_q(1, av_inv_q(rate), kMicrosecond);
    return 40000; // a rate nobody tells: PAL's
}

namespace {

// FFmpeg 6.1 (libavcodec 60.30.100) moved the stream's side data into its
// codec parameters; 8.0 dropped the old place.
const std::int32_t* DisplayMatrix(const AVStream& stream) {
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 30, 100)
    const AVPacketSideData* matrix =
        av_packet_side_data_get(stream.codecpar->coded_side_data,
                                stream.codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
    return matrix ? reinterpret_cast<const std::int32_t*>(matrix->data) : nullptr;
#else
    return reinterpret_cast<const std::int32_t*>(
        av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
#endif
}

} // namespace

DisplayOrientation DecoderStreams::Orientation() const {
    return OrientationFromMatrix(DisplayMatrix(*m_format->streams[m_stream]));
}

bool DecoderStreams::ReadVideoPacket() {
    int read = 0;
    while ((read = av_read_frame(m_format.get(), m_packet.get())) >= 0) {
        if (m_packet->stream_index == m_stream)
            return true;
        av_packet_unref(m_packet.get());
    }
    m_readFault = SystemFault(read, m_format->pb);
    return false;
}

bool DecoderStreams::SendNextPacket(int wantedFrom) {
    for (;;) {
        if (!m_pending && !ReadVideoPacket())
            return false;
        m_pending = false;
        // Counted from the last packet known; a position the index knows
        // settles it, should the demuxer have dropped or split one.
        const std::int64_t known =
            m_index && m_packet->pos >= 0 ? m_index->PlaceAt(m_packet->pos) : -1;
        const std::int64_t place = known >= 0 ? known : m_nextPlace;
        m_nextPlace = place + 1;
        // The decoder hands each picture the time of the packet it came in,
        // so the place tells which frame a picture is, whatever the file's times.
        m_packet->pts = place;
        m_packet->dts = AV_NOPTS_VALUE;
        const int frame = m_index ? m_index->FrameAt(place) : -1;
        m_codec->skip_frame = m_skipUnreferenced && frame >= 0 && frame < wantedFrom
                                  ? AVDISCARD_NONREF
                                  : AVDISCARD_DEFAULT;
        // A damaged packet is skipped, as players skip it.
        const bool sent = avcodec_send_packet(m_codec.get(), m_packet.get()) == 0;
        av_packet_unref(m_packet.get());
        if (sent)
            return true;
        ++m_damage.errors;
    }
}

bool DecoderStreams::DecodeNext(int wantedFrom) {
    // A packet the decoder rejects costs its own picture, not the ones it still
    // holds: with frame threads its error comes out here, in its turn.
    int errorsInARow = 0;
    for (;;) {
        const int received = avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (received == 0) {
            if (m_frame->decode_error_flags != 0 || (m_frame->flags & AV_FRAME_FLAG_CORRUPT))
                ++m_damage.flaggedPictures;
            return true;
        }
        if (received == AVERROR_EOF)
            return false;
        if (received != AVERROR(EAGAIN)) {
            ++m_damage.errors;
            if (++errorsInARow > kMaxErrorsInARow) {
                m_damage.gaveUp = true;
                return false;
            }
            continue;
        }
        if (m_drained)
            return false;
        if (!SendNextPacket(wantedFrom)) {
            // End of file: the decoder gives up the frames it still holds.
            avcodec_send_packet(m_codec.get(), nullptr);
            m_drained = true;
        }
    }
}

cv::Size DecoderStreams::FrameSize() const {
    return {m_frame->width, m_frame->height};
}

double DecoderStreams::PixelAspect() const {
    // The container's word first, as ffmpeg and players take it.
    const AVRational aspect =
        av_guess_sample_aspect_ratio(m_format.get(), m_format->streams[m_stream], m_frame.get());
    return aspect.num > 0 && aspect.den > 0 ? av_q2d(aspect) : 1.0;
}

std::int64_t DecoderStreams::FramePlace() const {
    return m_frame->pts == AV_NOPTS_VALUE ? -1 : m_frame->pts;
}

std::int64_t DecoderStreams::SeekTo(std::int64_t place) {
    if (!m_index || place < 0 || place >= m_index->Packets())
        return -1;
    const PacketInfo& key = m_index->Packet(place);
    // Where times restart or are missing they cannot find a packet, but its
    // byte offset can, in formats that are read straight through.
    const std::int64_t time = key.pts != PacketInfo::kNoTime ? key.pts : key.dts;
    const int formatFlags = m_format->iformat->flags;
    const bool byBytes = key.pos >= 0 && !(formatFlags & AVFMT_NO_BYTE_SEEK) &&
                         ((formatFlags & AVFMT_TS_DISCONT) || time == PacketInfo::kNoTime);
    int sought = -1;
    if (byBytes)
        sought = av_seek_frame(m_format.get(), -1, key.pos, AVSEEK_FLAG_BYTE);
    // Containers index key frames by presentation time; one decode time
    // earlier lands a whole group early in some.
    else if (time != PacketInfo::kNoTime)
        sought = av_seek_frame(m_format.get(), m_stream, time, AVSEEK_FLAG_BACKWARD);
    if (sought < 0)
        return -1;
    m_readFault = 0;
    avcodec_flush_buffers(m_codec.get());
    m_drained = false;
    // An earlier landing that was never decoded from still holds its packet.
    av_packet_unref(m_packet.get());
    m_pending = false;
    // Decoding restarts at the first key packet the index knows: pictures
    // from packets before it would be built on references the decoder lacks.
    for (int read = 0; read < kLandingPackets && ReadVideoPacket(); ++read) {
        const std::int64_t landed = m_packet->pos >= 0 ? m_index->PlaceAt(m_packet->pos) : -1;
        if (landed >= 0 && m_index->Packet(landed).key) {
            m_pending = true;
            m_nextPlace = landed;
            return landed;
        }
        av_packet_unref(m_packet.get());
    }
    return -1;
}

cv::Mat DecoderStreams::FrameToBgr(cv::Size size) {
    return m_converter.ToBgr(*m_frame, size);
}
