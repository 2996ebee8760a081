#pragma once

#include "controls/bar_ctrl.h"

#include <QImage>
#include <QRect>

// The range bar's pixels as a paint leaves them, and the texts in them by colour.

// The client area as painted, without the border.
inline QImage PaintClient(BarCtrl& bar) {
    return bar.grab(bar.contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Text pixels, antialiased against ground or band.
inline bool IsReddish(QRgb pixel) {
    return qRed(pixel) > qGreen(pixel) + 60 && qRed(pixel) > qBlue(pixel) + 60;
}
inline bool IsNavyish(QRgb pixel) {
    return qBlue(pixel) > qRed(pixel) + 50 && qBlue(pixel) > qGreen(pixel) + 30;
}
// Darker than the grey ground in every channel: neither navy nor red.
inline bool IsBlackish(QRgb pixel) {
    return qRed(pixel) < 70 && qGreen(pixel) < 70 && qBlue(pixel) < 70;
}

// The box around every pixel that `match` accepts, columns `skip` left out.
template <typename Match>
QRect BoxOf(const QImage& image, Match match, const QRect& skip = QRect()) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!(x >= skip.left() && x <= skip.right()) && match(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}
