/*
 * Keeps the newest frame and paints it fitted or at 1:1. A frame is stored under the mutex on
 * whatever thread brings it; OnFrameChanged then runs on the UI thread, asks for the paint and
 * lets the frame's size start or end 1:1. A toggle on a shrunken frame only notes its anchor and
 * asks for the whole frame, and StartActualSize follows when that comes. Painting and dragging
 * work on a shared copy of the frame, taken under the lock.
 */
#include "controls/cv_wrapper.h"

#include "controls/actual_size.h"
#include "controls/frame_fit.h"
#include "controls/frame_image.h"

#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <algorithm>

namespace {

const char* const kDropHint = "動画ファイルをドロップできます";

QSize SizeOf(const cv::Mat& frame) {
    return {frame.cols, frame.rows};
}

// Where `at` lies in `picture`, as a share of its width and height.
QPointF FractionAt(const QRect& picture, QPointF at) {
    // An empty picture would mean dividing by zero; its middle stands in.
    if (picture.isEmpty())
        return {0.5, 0.5};
    const QPointF inside = at - picture.topLeft();
    // A point on a black strip lies outside the picture and counts as the nearest edge.
    return {std::clamp(inside.x() / picture.width(), 0.0, 1.0),
            std::clamp(inside.y() / picture.height(), 0.0, 1.0)};
}

} // namespace

CvWrapper::CvWrapper(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CvWrapper::ShowFrame(const cv::Mat& frame) {
    // Copying a cv::Mat shares its pixels, so without the clone the caller's next write would
    // change the kept frame.
    ShowSharedFrame(frame.clone());
}

void CvWrapper::ShowSharedFrame(cv::Mat frame, bool whole) {
    {
        std::lock_guard lock(m_frameMutex);
        m_frame = std::move(frame);
        m_frameWhole = whole;
    }
    // Outside the lock: on the UI thread this goes straight to OnFrameChanged, which may lock the
    // same non-recursive mutex.
    RequestRepaint();
}

void CvWrapper::RequestRepaint() {
    if (QThread::currentThread() == thread()) {
        OnFrameChanged();
        return;
    }
    // While one call is queued, later frames rely on it, since it reads whatever frame is newest
    // when it runs.
    if (m_repaintQueued.exchange(true))
        return;
    // By name: the calling thread makes nothing that the UI thread then runs.
    QMetaObject::invokeMethod(this, "OnRepaintQueued", Qt::QueuedConnection);
}

void CvWrapper::OnRepaintQueued() {
    // Cleared before the frame is looked at, so that one stored from here on queues a call of its
    // own; cleared afterwards, its size could go unchecked.
    m_repaintQueued = false;
    OnFrameChanged();
}

void CvWrapper::OnFrameChanged() {
    update();
    if (!m_actualSize)
        return;
    cv::Size size;
    bool whole = false;
    {
        std::lock_guard lock(m_frameMutex);
        size = cv::Size(m_frame.cols, m_frame.rows);
        whole = m_frameWhole;
    }
    // Another movie, or none: its frames start fitted.
    if (size.empty() || (!m_actualOf.empty() && size != m_actualOf))
        LeaveActualSize();
    else if (m_actualOf.empty() && whole)
        StartActualSize(size);
}

// The returned matrix shares ownership of the pixels, so they outlive the lock even when another
// thread replaces the frame.
cv::Mat CvWrapper::Frame() const {
    std::lock_guard lock(m_frameMutex);
    return m_frame;
}

void CvWrapper::ToggleActualSize() {
    ToggleActualSizeAt(QRectF(QPointF(0, 0), contentsRect().size()).center());
}

void CvWrapper::ToggleActualSizeAt(QPointF at) {
    update();
    if (m_actualSize) {
        LeaveActualSize();
        return;
    }
    if (m_runPlaying)
        return;
    cv::Mat frame;
    bool whole = false;
    {
        std::lock_guard lock(m_frameMutex);
        frame = m_frame;
        whole = m_frameWhole;
    }
    if (frame.empty())
        return;
    const QSize client = contentsRect().size();
    // A 200 by 100 frame in a 400 by 400 client is drawn at (0, 100), 400 by 200, so the point
    // (100, 150) gives the fractions 0.25 and 0.25.
    m_anchorFraction =
        FractionAt(FitFrame(frame.cols, frame.rows, client.width(), client.height()).picture, at);
    m_anchorAt = at;
    // Set before the signal: OnFrameChanged ignores whole frames while this is false, so an answer
    // given at once would not start 1:1.
    m_actualSize = true;
    if (whole)
        StartActualSize(cv::Size(frame.cols, frame.rows));
    else
        emit WholeFrameWanted();
}

// The pan is worked out when the whole frame is there, from the view's size at that moment rather
// than at the toggle.
void CvWrapper::StartActualSize(cv::Size whole) {
    m_actualOf = whole;
    m_pan = PanKeeping(QSize(whole.width, whole.height), ViewPixels(), m_anchorFraction,
                       m_anchorAt * devicePixelRatioF());
}

void CvWrapper::LeaveActualSize() {
    m_actualSize = false;
    m_actualOf = cv::Size();
}

// The size is compared again because another thread may have stored a different frame that
// OnFrameChanged has not yet seen; such a frame is painted fitted.
bool CvWrapper::ShowsActualSize(const cv::Mat& frame) const {
    return m_actualSize && !m_actualOf.empty() && frame.cols == m_actualOf.width &&
           frame.rows == m_actualOf.height && IsDrawable(frame);
}

QSize CvWrapper::ViewPixels() const {
    return DevicePixels(contentsRect().size(), devicePixelRatioF());
}

QPoint CvWrapper::DevicePoint(QPointF at) const {
    return ((at - contentsRect().topLeft()) * devicePixelRatioF()).toPoint();
}

void CvWrapper::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    // Taken also while fitted: the grab then keeps the moves here should 1:1
    // start during the drag.
    m_dragFrom = DevicePoint(event->position());
    event->accept();
}

void CvWrapper::mouseMoveEvent(QMouseEvent* event) {
    const cv::Mat frame = Frame();
    if (!event->buttons().testFlag(Qt::LeftButton) || !ShowsActualSize(frame)) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    // Moving the pointer 30 device pixels to the right lowers the pan by 30, so the picture
    // follows the pointer until an edge stops it.
    const QPoint at = DevicePoint(event->position());
    const QSize size = SizeOf(frame);
    const QSize view = ViewPixels();
    // From the pan as shown, so that a drag back from an edge moves at once.
    m_pan = ClampPan(size, view, ClampPan(size, view, m_pan) - (at - m_dragFrom));
    m_dragFrom = at;
    update();
    event->accept();
}

void CvWrapper::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mouseDoubleClickEvent(event);
        return;
    }
    ToggleActualSizeAt(event->position() - contentsRect().topLeft());
    event->accept();
}

void CvWrapper::DrawFrame(QPainter& dc, const QRect& rect, const cv::Mat* frame) {
    if (frame == nullptr || frame->empty() || !IsDrawable(*frame))
        return;
    // Comes after the check for an empty frame, because FitFrame divides by the rows.
    const FrameFit fit = FitFrame(frame->cols, frame->rows, rect.width(), rect.height());
    dc.fillRect(fit.stripBefore, Qt::black);
    dc.fillRect(fit.stripAfter, Qt::black);
    // A very flat frame can truncate to nothing: 1000 by 1 across a width of 500 gets height 0,
    // and the strips alone cover the rectangle.
    if (fit.picture.isEmpty())
        return;
    dc.setRenderHint(QPainter::SmoothPixmapTransform);
    dc.drawImage(fit.picture, WrapFrame(*frame));
}

void CvWrapper::DrawActualSize(QPainter& dc, const cv::Mat& frame) const {
    const qreal ratio = devicePixelRatioF();
    const QRect picture = ActualSizePicture(SizeOf(frame), ViewPixels(), m_pan);
    const QRect client(QPoint(0, 0), contentsRect().size());
    // The picture may reach past the client area, into the border.
    dc.setClipRect(client);
    dc.fillRect(client, Qt::black);
    // Every frame pixel has a device pixel of its own; smoothing could only
    // blend neighbours where rounding leaves the picture a fraction off.
    dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The picture is in device pixels but the painter counts logical ones: at a ratio of 2, 1000
    // pixels are drawn 500 wide.
    dc.drawImage(QRectF(QPointF(picture.topLeft()) / ratio, QSizeF(picture.size()) / ratio),
                 WrapFrame(frame));
}

void CvWrapper::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    OnPaint();
}

void CvWrapper::OnPaint() {
    // Taken once, so that the checks and the drawing see the same frame.
    const cv::Mat frame = Frame();
    QPainter dc(this);
    const QRect client = contentsRect();
    if (frame.empty()) {
        const QPoint centre((client.left() + client.right() + 1) / 2,
                            (client.top() + client.bottom() + 1) / 2);
        // Ends at the middle of the client area, so the bottom-aligned hint sits just above it.
        const QRect above(client.left(), client.top(), client.width(), centre.y() - client.top());
        dc.drawText(above, Qt::AlignHCenter | Qt::AlignBottom, QString::fromUtf8(kDropHint));
        return;
    }
    // Both drawing methods count from the client area's corner, not from the widget's.
    dc.translate(client.topLeft());
    if (ShowsActualSize(frame))
        DrawActualSize(dc, frame);
    else
        DrawFrame(dc, QRect(QPoint(0, 0), client.size()), &frame);
}
