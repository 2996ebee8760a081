#include "controls/cv_wrapper.h"

#include "controls/frame_fit.h"

#include <QImage>
#include <QPainter>
#include <QThread>

namespace {

const char* const kDropHint = "動画ファイルをドロップできます";

// Wraps the matrix memory without copying; the step is the row length, so
// rows of any length are read as they lie.
QImage WrapFrame(const cv::Mat& frame) {
    const QImage::Format format =
        frame.channels() == 1 ? QImage::Format_Grayscale8 : QImage::Format_BGR888;
    return QImage(frame.data, frame.cols, frame.rows, static_cast<qsizetype>(frame.step), format);
}

bool IsDrawable(const cv::Mat& frame) {
    return frame.depth() == CV_8U && (frame.channels() == 1 || frame.channels() == 3);
}

} // namespace

CvWrapper::CvWrapper(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CvWrapper::ShowFrame(const cv::Mat* frame) {
    if (frame == nullptr) {
        RequestRepaint();
        return;
    }
    ShowSharedFrame(frame->clone());
}

void CvWrapper::ShowSharedFrame(cv::Mat frame) {
    {
        std::lock_guard lock(m_frameMutex);
        m_frame = std::move(frame);
    }
    RequestRepaint();
}

void CvWrapper::RequestRepaint() {
    if (QThread::currentThread() == thread()) {
        update();
        return;
    }
    if (m_repaintQueued.exchange(true))
        return;
    // By name: the calling thread makes nothing that the UI thread then runs.
    QMetaObject::invokeMethod(this, "OnRepaintQueued", Qt::QueuedConnection);
}

void CvWrapper::OnRepaintQueued() {
    m_repaintQueued = false;
    update();
}

cv::Mat CvWrapper::Frame() const {
    std::lock_guard lock(m_frameMutex);
    return m_frame;
}

void CvWrapper::DrawFrame(QPainter& dc, const QRect& rect, const cv::Mat* frame) {
    if (frame == nullptr || frame->empty() || !IsDrawable(*frame))
        return;
    const FrameFit fit = FitFrame(frame->cols, frame->rows, rect.width(), rect.height());
    dc.fillRect(fit.stripBefore, Qt::black);
    dc.fillRect(fit.stripAfter, Qt::black);
    if (fit.picture.isEmpty())
        return;
    dc.setRenderHint(QPainter::SmoothPixmapTransform);
    dc.drawImage(fit.picture, WrapFrame(*frame));
}

void CvWrapper::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    OnPaint();
}

void CvWrapper::OnPaint() {
    const cv::Mat frame = Frame();
    QPainter dc(this);
    const QRect client = contentsRect();
    if (frame.empty()) {
        const QPoint centre((client.left() + client.right() + 1) / 2,
                            (client.top() + client.bottom() + 1) / 2);
        const QRect above(client.left(), client.top(), client.width(), centre.y() - client.top());
        dc.drawText(above, Qt::AlignHCenter | Qt::AlignBottom, QString::fromUtf8(kDropHint));
        return;
    }
    dc.translate(client.topLeft());
    DrawFrame(dc, QRect(QPoint(0, 0), client.size()), &frame);
}
