#include "movie/display_orientation.h"

extern "C" {
#include <libavutil/display.h>
}

#include <cmath>
#include <opencv2/core.hpp>

DisplayOrientation OrientationFromMatrix(const std::int32_t* matrix) {
    if (!matrix)
        return {};
    const double rotation = av_display_rotation_get(matrix);
    if (std::isnan(rotation))
        return {};
    // Whole degrees clockwise, 0 to 359, as ffmpeg rounds them.
    double turn = -std::round(rotation);
    turn -= 360.0 * std::floor(turn / 360.0 + 0.9 / 360.0);
    const auto near = [turn](double angle) { return std::abs(turn - angle) < 1.0; };
    // The matrix is (a b u, c d v, x y w): the signs of a, c and d tell a
    // mirror from a turn that looks the same.
    const std::int32_t a = matrix[0];
    const std::int32_t c = matrix[3];
    const std::int32_t d = matrix[4];
    if (near(90))
        return c > 0 ? DisplayOrientation{270, true} : DisplayOrientation{90, false};
    if (near(270))
        return c < 0 ? DisplayOrientation{90, true} : DisplayOrientation{270, false};
    if (near(180)) {
        if (a < 0 && d < 0)
            return {180, false};
        if (a < 0)
            return {0, true};
        if (d < 0)
            return {180, true};
        return {};
    }
    if (std::abs(turn) > 1.0) {
        const long quarter = std::lround(turn / 90.0);
        return {static_cast<int>(quarter % 4) * 90, false};
    }
    return d < 0 ? DisplayOrientation{180, true} : DisplayOrientation{};
}

void Orient(cv::Mat& image, DisplayOrientation orientation) {
    // Each case in one or two passes over the pixels, as cv::rotate takes.
    if (!orientation.mirrored) {
        switch (orientation.clockwise) {
        case 90:
            cv::rotate(image, image, cv::ROTATE_90_CLOCKWISE);
            break;
        case 180:
            cv::rotate(image, image, cv::ROTATE_180);
            break;
        case 270:
            cv::rotate(image, image, cv::ROTATE_90_COUNTERCLOCKWISE);
            break;
        default:
            break;
        }
        return;
    }
    switch (orientation.clockwise) {
    case 90: // across the other diagonal
        cv::transpose(image, image);
        cv::flip(image, image, -1);
        break;
    case 180: // upside down
        cv::flip(image, image, 0);
        break;
    case 270: // across the main diagonal
        cv::transpose(image, image);
        break;
    default:
        cv::flip(image, image, 1);
        break;
    }
}
