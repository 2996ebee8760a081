#include "movie/frame_cache.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace {

// A 10x10 BGR frame: 300 bytes, its pixels telling which frame it is.
cv::Mat Frame(int value) {
    return cv::Mat(10, 10, CV_8UC3, cv::Scalar::all(value));
}
constexpr std::size_t kFrameBytes = 300;
const cv::Size kBox(10, 10);

int ValueOf(const cv::Mat& image) {
    return image.empty() ? -1 : image.at<cv::Vec3b>(0, 0)[0];
}

TEST(FrameCache, CountsTheBytesOfWhatItKeepsAndFindsThemByFrameAndBox) {
    FrameCache cache(10 * kFrameBytes);
    cache.Keep(4, kBox, Frame(4));
    cache.Keep(5, kBox, Frame(5));
    cache.Keep(4, cv::Size(20, 20), Frame(40));
    EXPECT_EQ(cache.Bytes(), 3 * kFrameBytes);
    EXPECT_EQ(ValueOf(cache.Find(4, kBox)), 4);
    EXPECT_EQ(ValueOf(cache.Find(4, cv::Size(20, 20))), 40);
    EXPECT_TRUE(cache.Find(6, kBox).empty());
    EXPECT_FALSE(cache.Contains(5, cv::Size(20, 20)));

    // The same frame again replaces the one kept, and counts once.
    cache.Keep(5, kBox, Frame(50));
    EXPECT_EQ(cache.Bytes(), 3 * kFrameBytes);
    EXPECT_EQ(ValueOf(cache.Find(5, kBox)), 50);

    cache.Clear();
    EXPECT_EQ(cache.Bytes(), 0u);
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_FALSE(cache.Contains(4, kBox));
}

TEST(FrameCache, DropsTheLeastRecentlyUsedToStayWithinItsBound) {
    FrameCache cache(3 * kFrameBytes);
    for (int frame = 0; frame < 3; ++frame)
        cache.Keep(frame, kBox, Frame(frame));
    // Frame 0 used again: frame 1 is now the oldest.
    EXPECT_EQ(ValueOf(cache.Find(0, kBox)), 0);
    cache.Keep(3, kBox, Frame(3));
    EXPECT_EQ(cache.Bytes(), 3 * kFrameBytes);
    EXPECT_FALSE(cache.Contains(1, kBox));
    for (const int kept : {0, 2, 3})
        EXPECT_TRUE(cache.Contains(kept, kBox)) << kept;

    // A tighter bound drops the oldest until the rest fit.
    cache.SetBound(kFrameBytes + kFrameBytes / 2);
    EXPECT_EQ(cache.Bytes(), kFrameBytes);
    EXPECT_TRUE(cache.Contains(3, kBox));
}

TEST(FrameCache, KeepsNoImageLargerThanTheWholeBound) {
    FrameCache cache(kFrameBytes);
    cache.Keep(0, kBox, Frame(0));
    cache.Keep(1, kBox, cv::Mat(11, 10, CV_8UC3, cv::Scalar::all(1)));
    EXPECT_FALSE(cache.Contains(1, kBox));
    // Nothing was dropped for it either.
    EXPECT_TRUE(cache.Contains(0, kBox));

    FrameCache off(0);
    off.Keep(0, kBox, Frame(0));
    EXPECT_EQ(off.Count(), 0u);
}

} // namespace
