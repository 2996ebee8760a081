#include "export/movie_border.h"

#include <optional>

namespace {

// Enough to pass a title or a fade; few enough that a short run does not feel them.
constexpr int kSamples = 6;

} // namespace

Border MeasureMovieBorder(MovieSource::Access& cap, int start, int end, const cv::Mat& startFrame) {
    std::optional<Border> border = CountBlackRows(startFrame);
    int lastSample = start;
    for (int sample = 0; sample < kSamples && end > start; ++sample) {
        const long long target =
            start + (static_cast<long long>(end - start) * (2 * sample + 1)) / (2 * kSamples);
        const int key = cap.KeyFrameAtOrBefore(static_cast<int>(target));
        if (key <= lastSample)
            continue;
        lastSample = key;
        cap.Seek(key);
        const std::optional<Border> seen = CountBlackRows(cap.Read());
        if (seen)
            border = border ? Narrowest(*border, *seen) : *seen;
    }
    // Black throughout, as far as the samples tell: nothing to trim.
    return border.value_or(Border{});
}

Border MeasureMovieBorder(MovieSource::Access& cap) {
    cap.Seek(0);
    const cv::Mat first = cap.Read();
    return MeasureMovieBorder(cap, 0, cap.FrameCount(), first);
}
