/*
 * Moves a text colour toward black or white until it contrasts enough with its ground. Linear
 * undoes the sRGB curve per channel, Luminance weighs the three results into one brightness, and
 * ContrastRatio compares two of those. ReadableOn repeats that comparison for each candidate
 * shade.
 */
#include "controls/readable_colour.h"

#include <algorithm>
#include <cmath>

namespace {

double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.red()) + 0.7152 * Linear(rgb.green()) + 0.0722 * Linear(rgb.blue());
}

int Towards(int from, int to, int step, int steps) {
    // From 200 to 0 at step 51 of 255 the change is -40, giving 160.
    return from + static_cast<int>(std::lround(static_cast<double>(to - from) * step / steps));
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& ink, const QColor& ground) {
    if (ContrastRatio(ink, ground) >= kReadableContrast)
        return ink;
    // Every ground stands at least 4.58 from black or from white.
    const QColor end = ContrastRatio(Qt::black, ground) >= ContrastRatio(Qt::white, ground)
                           ? QColor(Qt::black)
                           : QColor(Qt::white);
    const QColor from = ink.toRgb();
    constexpr int kSteps = 255;
    for (int step = 1; step < kSteps; ++step) {
        const QColor shade(Towards(from.red(), end.red(), step, kSteps),
                           Towards(from.green(), end.green(), step, kSteps),
                           Towards(from.blue(), end.blue(), step, kSteps));
        if (ContrastRatio(shade, ground) >= kReadableContrast)
            return shade;
    }
    // Step 255 would be exactly this colour, so the loop ends at 254 and this needs no test.
    return end;
}
