#include "movie/movie_decoder.h"

#include "movie/decoder_streams.h"
#include "movie/scan_store.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <opencv2/core.hpp>
#include <optional>

namespace {

FrameTimes TimesOf(const FrameIndex& index, const DecoderStreams& streams) {
    constexpr std::int64_t kNoTime = PacketInfo::kNoTime;
    const int count = index.Count();
    const std::int64_t first = count > 0 ? index.PtsOf(0) : kNoTime;
    std::vector<std::int64_t> times;
    times.reserve(static_cast<std::size_t>(count));
    for (int frame = 0; frame < count; ++frame) {
        const std::int64_t pts = index.PtsOf(frame);
        times.push_back(pts == kNoTime     ? FrameTimes::kUnknown
                        : first == kNoTime ? streams.Microseconds(pts)
                                           : streams.Microseconds(pts - first));
    }
    // Summed in the stream's own ticks: times rounded each to the microsecond
    // would make a 30-frame movie at 30 fps a microsecond longer than a second.
    std::optional<std::int64_t> length;
    const std::int64_t last = count > 1 ? index.PtsOf(count - 1) : kNoTime;
    const std::int64_t before = count > 1 ? index.PtsOf(count - 2) : kNoTime;
    if (first != kNoTime && last != kNoTime && before != kNoTime && before < last &&
        first <= before)
        length = streams.Microseconds(last - first + (last - before));
    return FrameTimes(times, streams.FrameDuration(), length);
}

// The largest size with the frame's shape inside `box`; the frame's own size
// when it fits already or the box is empty.
cv::Size ShrunkToFit(cv::Size frame, cv::Size box) {
    if (box.empty() || frame.empty() || (frame.width <= box.width && frame.height <= box.height))
        return frame;
    const double scale = std::min(static_cast<double>(box.width) / frame.width,
                                  static_cast<double>(box.height) / frame.height);
    return {std::max(1, static_cast<int>(std::lround(frame.width * scale))),
            std::max(1, static_cast<int>(std::lround(frame.height * scale)))};
}

// The stored size with each pixel drawn `pixelAspect` times as wide as high.
cv::Size ShownUnturned(cv::Size stored, double pixelAspect) {
    return {std::max(1, static_cast<int>(std::lround(stored.width * pixelAspect))), stored.height};
}

// Decoding restarts after a seek cost about this many frames more than
// decoding on: the decoder's threads and reordering must fill again.
constexpr int kSeekCostInFrames = 8;
// Landings checked before giving up and decoding from the file's beginning.
constexpr int kSeekAttempts = 4;
// Steps back a first step back keeps frames for: each costs a conversion and
// perhaps a decode that the step alone would not, so few until a key is held.
constexpr int kFirstStepsKept = 16;

} // namespace

MovieDecoder::MovieDecoder() = default;
MovieDecoder::~MovieDecoder() = default;

OpenResult MovieDecoder::Open(const std::string& path, OpenProgress* progress, ScanStore* scans) {
    Close();
    // Called off before it began.
    if (progress && progress->cancelled.load())
        return {OpenKind::kCalledOff};
    auto streams = std::make_unique<DecoderStreams>();
    if (OpenResult opened = streams->Open(path); !opened)
        return opened;
    std::optional<MovieScan> cached = scans ? scans->Find(path) : std::nullopt;
    MovieScan fresh;
    if (!cached) {
        if (OpenResult read = ScanMovie(*streams, path, progress, fresh); !read)
            return read;
    }
    m_streams = std::move(streams);
    m_path = path;
    // A fresh scan stays whole for the store until the movie is known to open.
    m_index = cached ? FrameIndex(std::move(cached->packets), std::move(cached->shown))
                     : FrameIndex(fresh.packets, fresh.shown);
    m_streams->UseIndex(&m_index);
    m_orientation = m_streams->Orientation();
    if (!m_streams->DecodeNext()) {
        Close();
        return {OpenKind::kNoFrames};
    }
    // Leading pictures that refer to a group before the file's first are
    // never delivered, so they are no frames.
    const int first = m_index.FrameAt(m_streams->FramePlace());
    if (first < 0) {
        Close();
        return {OpenKind::kNoFrames};
    }
    if (!cached && scans)
        scans->Keep(path, std::move(fresh));
    m_index.DropBefore(first);
    m_times = TimesOf(m_index, *m_streams);
    m_held = 0;
    m_next = 1;
    m_target = 0;
    if (progress)
        progress->fraction = 1.0;
    return {};
}

void MovieDecoder::Close() {
    m_streams.reset();
    m_path.clear();
    m_index = FrameIndex();
    m_times = FrameTimes();
    m_orientation = {};
    m_target = m_next = 0;
    m_held = -1;
    m_viewFrames.Clear();
    m_lastForView = -1;
}

bool MovieDecoder::IsOpen() const {
    return m_streams != nullptr;
}

int MovieDecoder::FrameCount() const {
    return m_index.Count();
}

DecodeDamage MovieDecoder::Damage() const {
    return m_streams ? m_streams->Damage() : DecodeDamage{};
}

void MovieDecoder::Seek(int frame) {
    m_target = frame;
}

cv::Mat MovieDecoder::Read(cv::Size fit) {
    if (!IsOpen() || !Reach(m_target))
        return {};
    ++m_target;
    return Convert(fit);
}

cv::Mat MovieDecoder::ReadForView(cv::Size fit, int stepBack,
                                  const std::function<bool()>& stillWanted) {
    if (!IsOpen())
        return {};
    cv::Mat image = m_viewFrames.Find(m_target, fit);
    if (image.empty()) {
        // A first step back costs little more than reaching its frame; each
        // time a walk back runs out of kept frames, it keeps twice as many.
        const bool walking = stepBack > 0 && m_lastForView == std::int64_t{m_target} + stepBack;
        m_stepsKept = walking ? std::min(m_stepsKept * 2, m_index.Count()) : kFirstStepsKept;
        const Passing keep{fit, stepBack, m_stepsKept};
        m_stillWanted = stillWanted ? &stillWanted : nullptr;
        m_gaveUp = false;
        const bool reached = Reach(m_target, stepBack > 0 ? &keep : nullptr);
        m_stillWanted = nullptr;
        if (!reached)
            return {};
        image = Convert(fit);
        m_viewFrames.Keep(m_target, fit, image);
    }
    m_lastForView = m_target++;
    return image;
}

void MovieDecoder::ClearViewFrames() {
    m_viewFrames.Clear();
    if (IsOpen())
        m_streams->DropReadyConversion();
}

void MovieDecoder::ReadyNextViewFrame(cv::Size fit) {
    if (!IsOpen())
        return;
    // A frame that will not be kept reuses the memory of the one it replaces.
    if (ConvertedBytes(fit) > m_viewFrames.Bound())
        return;
    m_streams->ReadyConversion(ConvertedSize(fit));
}

bool MovieDecoder::Grab() {
    if (!IsOpen() || !Reach(m_target))
        return false;
    ++m_target;
    return true;
}

bool MovieDecoder::Reach(int frame, const Passing* keep) {
    if (frame < 0 || frame >= m_index.Count())
        return false;
    if (frame == m_held)
        return true;
    if (frame < m_next || SeekPays(frame))
        return SeekTo(frame, keep);
    return DecodeUntil(frame, keep);
}

int MovieDecoder::KeyFrameAtOrBefore(int frame) const {
    FrameIndex::SeekPoint point;
    return m_index.SeekPointFor(frame, 0, point) ? point.frame : -1;
}

bool MovieDecoder::SeekPays(int frame) const {
    switch (m_policy) {
    case SeekPolicy::kAlways:
        return frame != m_next;
    case SeekPolicy::kNever:
        return false;
    case SeekPolicy::kCheaper:
        break;
    }
    FrameIndex::SeekPoint point;
    return m_index.SeekPointFor(frame, 0, point) && point.frame > m_next &&
           frame - point.frame + kSeekCostInFrames < frame - m_next;
}

bool MovieDecoder::DecodeUntil(int frame, const Passing* keep) {
    m_held = -1;
    // Pictures nothing refers to are skipped, but for those kept for the view.
    const int reach = keep ? KeptReach(*keep) : 0;
    const int wantedFrom = frame - reach;
    while (m_streams->DecodeNext(std::max(wantedFrom, m_next))) {
        const int got = m_index.FrameAt(m_streams->FramePlace());
        // Pictures passed already come again only from a damaged stream, and
        // pictures shown before the key frame decoding restarted at refer to
        // what it never saw.
        if (got < m_next)
            continue;
        m_held = got;
        m_next = got + 1;
        if (got >= frame)
            return got == frame;
        if (keep)
            KeepPassed(got, frame, *keep, reach);
        if (m_stillWanted && !(*m_stillWanted)()) {
            m_gaveUp = true;
            return false;
        }
    }
    m_held = -1;
    m_next = m_index.Count();
    return false;
}

bool MovieDecoder::SeekTo(int frame, const Passing* keep) {
    // A landing after the key frame asked for means the container missed it;
    // an earlier key frame is tried then.
    for (int backOff = 0; backOff < kSeekAttempts; ++backOff) {
        FrameIndex::SeekPoint point;
        if (!m_index.SeekPointFor(frame, backOff, point))
            break;
        const std::int64_t landed = m_streams->SeekTo(point.place);
        const int from = m_index.FrameAt(landed);
        if (landed < 0 || landed > point.place || from < 0 || from > frame)
            continue;
        m_next = from;
        if (DecodeUntil(frame, keep))
            return true;
        if (m_gaveUp)
            return false;
    }
    return Reopen() && DecodeUntil(frame, keep);
}

bool MovieDecoder::Reopen() {
    m_next = 0;
    m_held = -1;
    if (m_streams->Open(m_path))
        return true;
    Close();
    return false;
}

void MovieDecoder::KeepPassed(int got, int frame, const Passing& keep, int reach) {
    const int back = frame - got;
    if (back % keep.every != 0 || back > reach || m_viewFrames.Contains(got, keep.fit))
        return;
    m_viewFrames.Keep(got, keep.fit, Convert(keep.fit));
}

int MovieDecoder::KeptReach(const Passing& keep) const {
    // Frames further back than the bound holds would only push out nearer
    // ones. Before the first picture the size is unknown, and all are kept.
    const auto frames = static_cast<std::int64_t>(m_index.Count());
    const auto bytes = static_cast<std::int64_t>(ConvertedBytes(keep.fit));
    const std::int64_t held = std::min(
        bytes == 0 ? frames : static_cast<std::int64_t>(m_viewFrames.Bound()) / bytes, frames);
    const std::int64_t steps =
        std::min(std::max(held - 1, std::int64_t{0}), std::int64_t{keep.steps});
    return static_cast<int>(std::min(steps * keep.every, frames));
}

cv::Size MovieDecoder::ConvertedSize(cv::Size fit) const {
    const cv::Size size = m_streams->FrameSize();
    if (fit.empty())
        return size;
    // The picture is stored unturned, so a quarter turn swaps the box's sides.
    const cv::Size storedFit = m_orientation.SwapsSides() ? cv::Size(fit.height, fit.width) : fit;
    return ShrunkToFit(ShownUnturned(size, m_streams->PixelAspect()), storedFit);
}

std::size_t MovieDecoder::ConvertedBytes(cv::Size fit) const {
    return static_cast<std::size_t>(ConvertedSize(fit).area()) * 3;
}

cv::Mat MovieDecoder::Convert(cv::Size fit) {
    cv::Mat image = m_streams->FrameToBgr(ConvertedSize(fit));
    Orient(image, m_orientation);
    return image;
}
