#pragma once

#include "controls/bar_labels.h"
#include "controls/latest_for_ui.h"
#include "export/frame_range.h"
#include "movie/frame_times.h"
#include "movie/movie_decoder.h"
#include "movie/view_reader.h"

#include <QFrame>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>

class CvWrapper;
class MovieSource;

// The strip under the view that stands for the whole movie: frame 0 at its
// left edge, one past the last frame at its right. It holds the frame range
// record and the status text in which a run reports progress, and lets the
// user drag the start marker, the end marker and the current line.
class BarCtrl : public QFrame, public FrameRange {
    Q_OBJECT
public:
    explicit BarCtrl(QWidget* parent = nullptr);

    // Where a seek shows its frame, and the movie it reads, on a reader of
    // its own. Until both are given a seek shows nothing.
    void Attach(CvWrapper* view, MovieSource* source);

    // The client x of a frame; nothing while the frame count is not positive.
    std::optional<int> FrameToX(int frame) const;
    // The frame at a client x, scaled by the width with the border.
    int XToFrame(int x) const;
    bar_geometry::BarPart HitTest(double x) const;

    // Asks the reader for the frame at m_nPos at the view's size, which the
    // view shows when it comes, unless a newer request came first; does
    // nothing during a run, whose frames the view shows. After a step back of
    // `stepBack` frames, the frames that more such steps land on are kept as
    // decoding passes them.
    void SeekAndShow(int stepBack = 0);
    // Moves the current frame by `delta` within the movie's frames, redraws,
    // asks for the frame and returns the new position.
    int Step(int delta);

    // Put the start or the end marker on the current frame, by the rules a
    // drag of that marker follows.
    void MarkStart();
    void MarkEnd();

    // A run holds the movie from now on: reads in hand give up, and the view
    // shows only the frames ShowRunFrame hands it.
    void StartRun();
    // A frame the run shows, which becomes the current frame.
    void ShowRunFrame(int frame, cv::Mat picture);
    // The run has let the movie go: `position` becomes the current frame, and
    // the view gets exactly that frame.
    void EndRun(int position);
    // Gives up every read, so that the movie is free for whoever takes it next.
    void StopReading();

    // Only ever called on the UI thread; the caller asks for the redraw.
    void SetText(QString text);
    const QString& Text() const { return m_strText; }

    // A copy of the loaded movie's frame times, so that the bar never reads
    // the movie a run holds; empty ones when nothing is open. Redraws.
    void SetTimes(FrameTimes times);
    const FrameTimes& Times() const { return m_times; }
    // The texts the next paint draws, before FitLabels leaves any out.
    bar_labels::BarLabels Labels() const;

    // Drops the back buffer; the next paint builds one at the client size.
    void ResetBuffer();

    // The delayed seek while the current line is dragged.
    const QTimer& SeekTimer() const { return m_seekTimer; }
    // The frame last handed to the view; -1 before any of this movie.
    int ShownFrame() const { return m_nShown; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    void OnPaint();
    void OnTimer();

private:
    // What the view's frames are read at: the whole frame at 1:1, else FittedBox.
    cv::Size ViewBox() const;
    // What the view holds room for; the whole frame before it has a size.
    cv::Size FittedBox() const;
    void Show(const cv::Mat& frame, int number, cv::Size box);
    // While the line is dragged: the target if it is kept, else its key frame,
    // decoded alone, unless the frame on show is nearer. Never exported: the
    // delayed seek settles on the target.
    void ShowCheapFrame();
    // What the reader read, on the UI thread; shown only when it answers the
    // newest request, or lies on the way to it.
    void OnViewResult(ViewResult result);
    // A view grown past the size its frame was read at gets it again, sharp.
    void OnViewResized();
    int ClientX(const QMouseEvent& event) const;
    void DrawBar(QPainter& dc, int width, int height) const;
    // `pos` is the current frame as DrawBar read it for the line.
    void DrawLabels(QPainter& dc, int width, int height, int pos) const;

    bar_geometry::BarPart m_nDrag = bar_geometry::BarPart::kNothing;
    QPixmap m_buffer;
    QString m_strText;
    FrameTimes m_times;
    QTimer m_seekTimer;
    QTimer m_resizeTimer;
    int m_nShown = -1;
    cv::Size m_shownBox;
    bool m_runActive = false;
    std::uint64_t m_request = 0; // the newest request not yet answered; 0: none
    CvWrapper* m_view = nullptr;
    LatestForUi<ViewResult> m_results{
        [this](ViewResult result) { OnViewResult(std::move(result)); }};
    // Last, so that it stops before what it delivers to goes.
    std::unique_ptr<ViewReader> m_reader;
};
