/*
 * Estimates a movie's black bars from a few sampled frames, with one entry per frame size.
 * MeasureMovieBorders passes the start frame and up to six key frames to Measure, which keeps the
 * narrowest bars seen. For then looks up the entry of a frame's size, and adds one if the samples
 * had none.
 */
#include "export/movie_border.h"

#include <optional>

namespace {

// Enough to pass a title or a fade; few enough that a short run does not feel them.
constexpr int kSamples = 6;

} // namespace

void SizedBorders::Measure(const cv::Mat& frame) {
    const std::optional<Border> seen = CountBlackRows(frame);
    if (!seen)
        return;
    for (auto& [size, border] : m_borders) {
        if (size == frame.size()) {
            border = Narrowest(border, *seen);
            return;
        }
    }
    m_borders.emplace_back(frame.size(), *seen);
}

Border SizedBorders::For(const cv::Mat& frame) {
    for (const auto& [size, border] : m_borders)
        if (size == frame.size())
            return border;
    const std::optional<Border> seen = CountBlackRows(frame);
    // Nothing is stored here, so a later frame of this size can still set the bars.
    if (!seen)
        return Border{};
    m_borders.emplace_back(frame.size(), *seen);
    return *seen;
}

SizedBorders MeasureMovieBorders(MovieSource::Access& cap, int start, int end,
                                 const cv::Mat& startFrame) {
    SizedBorders borders;
    borders.Measure(startFrame);
    int lastSample = start;
    for (int sample = 0; sample < kSamples && end > start; ++sample) {
        // The middle of each of six equal parts: frames 0 to 1200 give 100, 300, and so on up to
        // 1100. The product is 64-bit because a long range times 11 can pass the int limit.
        const long long target =
            start + (static_cast<long long>(end - start) * (2 * sample + 1)) / (2 * kSamples);
        const int key = cap.KeyFrameAtOrBefore(static_cast<int>(target));
        // With sparse key frames several targets lead to the same one, or to one before the range;
        // each key frame is decoded once at most.
        if (key <= lastSample)
            continue;
        lastSample = key;
        cap.Seek(key);
        borders.Measure(cap.Read());
    }
    return borders;
}

Border MeasureMovieBorder(MovieSource::Access& cap, int start, int end, const cv::Mat& startFrame) {
    // Black throughout, as far as the samples tell: For gives nothing to trim.
    return MeasureMovieBorders(cap, start, end, startFrame).For(startFrame);
}

SizedBorders MeasureMovieBorders(MovieSource::Access& cap) {
    cap.Seek(0);
    const cv::Mat first = cap.Read();
    return MeasureMovieBorders(cap, 0, cap.FrameCount(), first);
}
