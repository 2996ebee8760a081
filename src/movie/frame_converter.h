#pragma once

#include "movie/av_handles.h"

#include <opencv2/core/mat.hpp>

// Decoded pictures to 8-bit BGR in the colours players show: with the
// stream's own YCbCr matrix and range, and for an untagged stream the matrix
// players assume for its size.
class FrameConverter {
public:
    // `frame` in BGR, scaled to `size` unless it is empty; empty when it
    // cannot be converted.
    cv::Mat ToBgr(const AVFrame& frame, cv::Size size);
    // Takes the memory for a picture of `size` now, pages and all, so that
    // the next conversion to that size does not wait for the system to hand
    // it out.
    void Ready(cv::Size size);
    void DropReady() { m_ready.release(); }

private:
    // What a scaling context was made for; another frame of the same kind reuses it.
    struct Setup {
        int width = 0;
        int height = 0;
        int format = -1;
        cv::Size out;
        int colorspace = -1;
        int range = -1;
        bool operator==(const Setup&) const = default;
    };
    struct Context {
        SwsHandle sws;
        Setup setup;
    };

    static SwsContext* Prepared(Context& context, const Setup& setup);

    Context m_whole;
    Context m_scaled; // kept apart: switching sizes would rebuild one
    cv::Mat m_ready;  // taken ahead, never written into yet
};
