#pragma once

#include <QFrame>
#include <atomic>
#include <mutex>
#include <opencv2/core/mat.hpp>

// The picture area: shows a copy of the last frame it was given, fitted into
// the control with black strips, or a hint when it holds no frame.
class CvWrapper : public QFrame {
    Q_OBJECT
public:
    explicit CvWrapper(QWidget* parent = nullptr);

    // A frame replaces the kept copy (an empty one clears it); null only
    // redraws. Safe from any thread: the paint happens on the UI thread, and
    // frames that arrive faster than the screen repaints are dropped.
    void ShowFrame(const cv::Mat* frame);
    // The same for a frame whose pixels nobody writes into again: it is kept
    // as it is, which spares a run copying every frame it shows.
    void ShowSharedFrame(cv::Mat frame);

    // Draws a frame into `rect` (origin 0, 0); nothing for a null or empty frame.
    static void DrawFrame(QPainter& dc, const QRect& rect, const cv::Mat* frame);

    // The kept copy, shared rather than copied.
    cv::Mat Frame() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void OnPaint();

private slots:
    void OnRepaintQueued();

private:
    void RequestRepaint();

    mutable std::mutex m_frameMutex;
    cv::Mat m_frame;
    std::atomic<bool> m_repaintQueued{false};
};
