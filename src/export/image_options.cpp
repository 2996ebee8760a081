/*
 * Turns a size request into pixel dimensions and resamples a picture to them. SizeFor lets
 * std::visit pick the SizeRule overload for the request's type, and Sized calls cv::resize only
 * when the resulting size differs from the picture's own.
 */
#include "export/image_options.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {

int Pixels(double length) {
    // The floor of 1 matters for thin pictures: a height of 1 at factor 0.25 rounds to 0, and
    // cv::resize refuses an empty target.
    return std::max(1, static_cast<int>(std::lround(length)));
}

struct SizeRule {
    cv::Size picture;

    cv::Size operator()(WholeSize) const { return picture; }
    cv::Size operator()(ScaledSize scaled) const {
        return {Pixels(picture.width * scaled.factor), Pixels(picture.height * scaled.factor)};
    }
    cv::Size operator()(SizeToWidth wide) const {
        // For 1920x1080 and a width of 640 the factor is 1/3, so the height becomes 360.
        const double factor = static_cast<double>(wide.width) / picture.width;
        return {Pixels(wide.width), Pixels(picture.height * factor)};
    }
    cv::Size operator()(SizeToHeight high) const {
        const double factor = static_cast<double>(high.height) / picture.height;
        return {Pixels(picture.width * factor), Pixels(high.height)};
    }
};

} // namespace

cv::Size SizeFor(cv::Size picture, const ImageSize& size) {
    return std::visit(SizeRule{picture}, size);
}

cv::Mat Sized(const cv::Mat& image, const ImageSize& size) {
    if (image.empty())
        return image;
    const cv::Size target = SizeFor(image.size(), size);
    if (target == image.size())
        return image;
    // The rules keep the aspect, so both sides shrink or both grow.
    const bool shrinks = target.width <= image.cols && target.height <= image.rows;
    cv::Mat sized;
    cv::resize(image, sized, target, 0, 0, shrinks ? cv::INTER_AREA : cv::INTER_CUBIC);
    return sized;
}
