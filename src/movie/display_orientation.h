#pragma once

#include <cstdint>
#include <opencv2/core/mat.hpp>

// How a player turns a stored picture upright: mirrored left to right first
// when `mirrored`, then turned clockwise by `clockwise` degrees (0, 90, 180 or 270).
struct DisplayOrientation {
    int clockwise = 0;
    bool mirrored = false;

    bool SwapsSides() const { return clockwise == 90 || clockwise == 270; }
    bool operator==(const DisplayOrientation&) const = default;
};

// What ffmpeg's autorotation makes of a display matrix (nine 16.16 and 2.30
// fixed-point values, row by row); upright for none. Angles off the quarter
// turns, which it turns freely, go to the nearest quarter unmirrored.
DisplayOrientation OrientationFromMatrix(const std::int32_t* matrix);

// Turns `image`, stored as decoded, the way `orientation` says.
void Orient(cv::Mat& image, DisplayOrientation orientation);
