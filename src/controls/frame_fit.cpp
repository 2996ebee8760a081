/*
 * Compares the proportions of frame and rectangle to find the side that the picture fills, then
 * splits what is left between two strips.
 */
#include "controls/frame_fit.h"

FrameFit FitFrame(int cols, int rows, int width, int height) {
    const double frameAspect = static_cast<double>(cols) / rows;
    const double rectAspect = static_cast<double>(width) / height;
    FrameFit fit;
    if (frameAspect >= rectAspect) {
        const int h = static_cast<int>(width / frameAspect);
        const int top = (height - h) / 2;
        // The second strip takes an odd pixel: 200 by 100 in 300 by 201 gives strips of 25 and 26.
        const int bottom = top + h;
        fit.stripBefore = QRect(0, 0, width, top);
        fit.stripAfter = QRect(0, bottom, width, height - bottom);
        fit.picture = QRect(0, top, width, h);
    } else {
        const int w = static_cast<int>(height * frameAspect);
        const int left = (width - w) / 2;
        const int right = left + w;
        fit.stripBefore = QRect(0, 0, left, height);
        fit.stripAfter = QRect(right, 0, width - right, height);
        fit.picture = QRect(left, 0, w, height);
    }
    return fit;
}
