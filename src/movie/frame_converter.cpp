#include "movie/frame_converter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <utility>

namespace {

// Players take high-definition pictures that tell no matrix for BT.709,
// smaller ones for BT.601.
int Coefficients(AVColorSpace colorspace, int width, int height) {
    switch (colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return SWS_CS_ITU601;
    case AVCOL_SPC_FCC:
        return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M:
        return SWS_CS_SMPTE240M;
    // Constant luminance has no matrix; its non-constant sibling is what players use.
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        return width >= 1280 || height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

// swscale's vector code writes whole blocks of pixels, so a width that is no
// multiple of the block has it write past the end of the last row: an image
// of `size` with room behind it for the largest block.
cv::Mat WithSlack(cv::Size size) {
    constexpr int kSlackBytes = 64 * 3;
    const int bytes = size.area() * 3;
    return cv::Mat(1, bytes + kSlackBytes, CV_8U).colRange(0, bytes).reshape(3, size.height);
}

cv::Size SizeOf(const cv::Mat& image) {
    return {image.cols, image.rows};
}

} // namespace

SwsContext* FrameConverter::Prepared(Context& context, const Setup& setup) {
    if (context.sws && context.setup == setup)
        return context.sws.get();
    context = {};
    SwsHandle sws(sws_getContext(
        setup.width, setup.height, static_cast<AVPixelFormat>(setup.format), setup.out.width,
        setup.out.height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!sws)
        return nullptr;
    // Only the source's matrix and range change: swscale's own choice stays
    // for the rest, including full range for the yuvj formats when untagged.
    int* sourceTable = nullptr;
    int* targetTable = nullptr;
    int sourceFull = 0;
    int targetFull = 0;
    int brightness = 0;
    int contrast = 0;
    int saturation = 0;
    sws_getColorspaceDetails(sws.get(), &sourceTable, &sourceFull, &targetTable, &targetFull,
                             &brightness, &contrast, &saturation);
    const auto range = static_cast<AVColorRange>(setup.range);
    if (range != AVCOL_RANGE_UNSPECIFIED)
        sourceFull = range == AVCOL_RANGE_JPEG ? 1 : 0;
    sws_setColorspaceDetails(
        sws.get(),
        sws_getCoefficients(
            Coefficients(static_cast<AVColorSpace>(setup.colorspace), setup.width, setup.height)),
        sourceFull, targetTable, targetFull, brightness, contrast, saturation);
    context = {std::move(sws), setup};
    return context.sws.get();
}

cv::Mat FrameConverter::ToBgr(const AVFrame& frame, cv::Size size) {
    const cv::Size stored(frame.width, frame.height);
    const bool scaled = !size.empty() && size != stored;
    const Setup setup{frame.width,      frame.height,     frame.format, scaled ? size : stored,
                      frame.colorspace, frame.color_range};
    SwsContext* sws = Prepared(scaled ? m_scaled : m_whole, setup);
    if (!sws)
        return {};
    const cv::Mat image =
        SizeOf(m_ready) == setup.out ? std::exchange(m_ready, cv::Mat()) : WithSlack(setup.out);
    std::uint8_t* planes[1] = {image.data};
    const int strides[1] = {static_cast<int>(image.step)};
    // Rows it did not write would hand out whatever the memory held.
    if (sws_scale(sws, frame.data, frame.linesize, 0, frame.height, planes, strides) !=
        setup.out.height)
        return {};
    return image;
}

void FrameConverter::Ready(cv::Size size) {
    if (SizeOf(m_ready) == size)
        return;
    m_ready = WithSlack(size);
    // Writing is what makes the system hand out the pages.
    m_ready.setTo(cv::Scalar::all(0));
}
