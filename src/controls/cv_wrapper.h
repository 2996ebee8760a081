#pragma once

#include <QFrame>
#include <QPoint>
#include <QPointF>
#include <atomic>
#include <mutex>
#include <opencv2/core/mat.hpp>

// The picture area: shows a copy of the last frame it was given, fitted into
// the control with black strips, or a hint when it holds no frame. At 1:1 it
// shows the frame's own pixels instead, one to each device pixel, panned by
// dragging.
class CvWrapper : public QFrame {
    Q_OBJECT
public:
    explicit CvWrapper(QWidget* parent = nullptr);

    // A frame replaces the kept copy (an empty one clears it). Safe from any
    // thread: the paint happens on the UI thread, and frames that arrive
    // faster than the screen repaints are dropped.
    void ShowFrame(const cv::Mat& frame);
    // The same for a frame whose pixels nobody writes into again: it is kept
    // as it is, which spares a run copying every frame it shows. `whole`: at
    // its own size, not shrunk to fit the view; only such a frame starts 1:1.
    void ShowSharedFrame(cv::Mat frame, bool whole = true);

    // Draws a frame into `rect` (origin 0, 0); nothing for a null or empty frame.
    static void DrawFrame(QPainter& dc, const QRect& rect, const cv::Mat* frame);

    // The kept copy, shared rather than copied.
    cv::Mat Frame() const;

    // Fitted to 1:1 with the frame's point at the view's centre staying
    // there, or back. 1:1 starts on a whole frame, which WholeFrameWanted
    // asks for when the frame on show is not; it lasts while frames of that
    // size come. Without a frame nothing changes.
    void ToggleActualSize();
    // 1:1 is shown or waits for its whole frame.
    bool IsActualSize() const { return m_actualSize; }
    // A run plays its frames shrunk to the view: 1:1 can be left meanwhile,
    // not started, so that a toggle never acts only once the run is over.
    void SetRunPlaying(bool playing) { m_runPlaying = playing; }

signals:
    void WholeFrameWanted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void OnPaint();

private slots:
    void OnRepaintQueued();

private:
    void RequestRepaint();
    // On the UI thread, after a frame came.
    void OnFrameChanged();
    // `at` in the client area's logical pixels.
    void ToggleActualSizeAt(QPointF at);
    void StartActualSize(cv::Size whole);
    void LeaveActualSize();
    bool ShowsActualSize(const cv::Mat& frame) const;
    void DrawActualSize(QPainter& dc, const cv::Mat& frame) const;
    QSize ViewPixels() const;
    // A point of the widget in device pixels of the client area.
    QPoint DevicePoint(QPointF at) const;

    mutable std::mutex m_frameMutex;
    cv::Mat m_frame;
    bool m_frameWhole = false;
    std::atomic<bool> m_repaintQueued{false};

    // The rest on the UI thread only.
    bool m_actualSize = false;
    bool m_runPlaying = false;
    cv::Size m_actualOf;      // the size 1:1 shows; empty while it waits for a whole frame
    QPointF m_anchorFraction; // the frame's point 1:1 was asked at, in its width and height
    QPointF m_anchorAt;       // and where it stays, in the client's logical pixels
    QPoint m_pan;             // the frame pixel at the top left, in 1:1
    QPoint m_dragFrom;        // device pixels
};
