#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

// A frame shown one frame pixel per device pixel in a view `view` device
// pixels large. The pan is the frame pixel at the view's top left corner;
// along a side where the frame is no larger than the view, the frame is
// centred instead and the pan counts for nothing.

// The pan within the frame's edges, so that the view is never left partly
// empty while the frame could fill it.
QPoint ClampPan(QSize frame, QSize view, QPoint pan);

// Where the frame lies, in the view's device pixels.
QRect ActualSizePicture(QSize frame, QSize view, QPoint pan);

// The pan that leaves the frame's point at `fraction` of its width and height
// under the view's device point `at`, clamped.
QPoint PanKeeping(QSize frame, QSize view, QPointF fraction, QPointF at);

// A length of `logical` pixels at `ratio` device pixels to each.
QSize DevicePixels(QSize logical, qreal ratio);
