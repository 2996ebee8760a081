/*
 * Lends a matrix's pixels to Qt; WrapFrame takes any channel count but one as BGR, so callers ask
 * IsDrawable first.
 */
#include "controls/frame_image.h"

bool IsDrawable(const cv::Mat& frame) {
    return frame.depth() == CV_8U && (frame.channels() == 1 || frame.channels() == 3);
}

QImage WrapFrame(const cv::Mat& frame) {
    const QImage::Format format =
        frame.channels() == 1 ? QImage::Format_Grayscale8 : QImage::Format_BGR888;
    return QImage(frame.data, frame.cols, frame.rows, static_cast<qsizetype>(frame.step), format);
}
