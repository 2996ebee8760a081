/*
 * Places a frame in a view at one pixel to one, treating width and height separately through the
 * same two axis helpers, so one side can be centred while the other is panned.
 */
#include "controls/actual_size.h"

#include <algorithm>

namespace {

int ClampAxis(int frame, int view, int pan) {
    return frame <= view ? 0 : std::clamp(pan, 0, frame - view);
}

int OffsetAxis(int frame, int view, int pan) {
    // Frame 1000, view 400, pan 700: the pan clamps to 600 and the frame starts at -600.
    return frame <= view ? (view - frame) / 2 : -ClampAxis(frame, view, pan);
}

} // namespace

QPoint ClampPan(QSize frame, QSize view, QPoint pan) {
    return {ClampAxis(frame.width(), view.width(), pan.x()),
            ClampAxis(frame.height(), view.height(), pan.y())};
}

QRect ActualSizePicture(QSize frame, QSize view, QPoint pan) {
    const QPoint offset(OffsetAxis(frame.width(), view.width(), pan.x()),
                        OffsetAxis(frame.height(), view.height(), pan.y()));
    return {offset, frame};
}

QPoint PanKeeping(QSize frame, QSize view, QPointF fraction, QPointF at) {
    const QPointF point(fraction.x() * frame.width(), fraction.y() * frame.height());
    // Half of a 1000-pixel width under view point 100 gives pan 500 - 100 = 400.
    return ClampPan(frame, view, (point - at).toPoint());
}

QSize DevicePixels(QSize logical, qreal ratio) {
    return (QSizeF(logical) * ratio).toSize();
}
