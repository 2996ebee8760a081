#include "controls/bar_ctrl.h"

#include "controls/bar_geometry.h"
#include "controls/cv_wrapper.h"
#include "controls/readable_colour.h"
#include "movie/movie_source.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

constexpr int kSeekDelayMs = 200;
const QColor kGround(120, 120, 120);
const QColor kBand(198, 223, 208);
const QColor kCurrentColour(255, 0, 0);
const QColor kTextColour(0, 0, 128);
// Room beside a label's text on its plate.
constexpr int kPlateMargin = 2;

// Marks far outside the client area are simply not seen; clamping keeps the
// rectangles that would draw them from overflowing.
int ClampToStrip(int x, int width) {
    return std::clamp(x, -2, width + 2);
}

// On a plate of the window's own colour, so that it reads on the grey, the
// band and the line alike, in a light palette or a dark one.
void DrawLabel(QPainter& dc, const QRect& box, int flags, const QString& text, const QColor& ink,
               const QPalette& palette) {
    if (text.isEmpty())
        return;
    const QColor plate = palette.color(QPalette::Window);
    dc.fillRect(dc.boundingRect(box, flags, text).adjusted(-kPlateMargin, 0, kPlateMargin, 0),
                plate);
    dc.setPen(ReadableOn(ink, plate));
    dc.drawText(box, flags, text);
}

} // namespace

BarCtrl::BarCtrl(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    // Every paint covers the whole client area from the back buffer.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    SetRange(0, 0, 0);
    m_seekTimer.setSingleShot(true);
    m_seekTimer.setInterval(kSeekDelayMs);
    connect(&m_seekTimer, &QTimer::timeout, this, &BarCtrl::OnTimer);
    // A window dragged larger resizes the view many times; one read at the end.
    m_resizeTimer.setSingleShot(true);
    m_resizeTimer.setInterval(kSeekDelayMs);
    connect(&m_resizeTimer, &QTimer::timeout, this, &BarCtrl::OnViewResized);
}

void BarCtrl::Attach(CvWrapper* view, MovieSource* source) {
    if (m_view != nullptr) {
        m_view->removeEventFilter(this);
        disconnect(m_view, nullptr, this, nullptr);
    }
    m_reader.reset();
    m_request = 0;
    m_view = view;
    if (source != nullptr)
        m_reader = std::make_unique<ViewReader>(
            *source, [this](ViewResult result) { m_results.Put(std::move(result)); });
    if (m_view == nullptr)
        return;
    m_view->installEventFilter(this);
    // 1:1 starts once the frame on show comes at its own size.
    connect(m_view, &CvWrapper::WholeFrameWanted, this, [this] {
        if (m_nShown >= 0)
            SeekAndShow();
    });
}

std::optional<int> BarCtrl::FrameToX(int frame) const {
    return bar_geometry::FrameToX(frame, m_nFrameCount, contentsRect().width());
}

int BarCtrl::XToFrame(int x) const {
    return bar_geometry::XToFrame(x, m_nFrameCount, width());
}

bar_geometry::BarPart BarCtrl::HitTest(double x) const {
    const bar_geometry::BarMarks marks{m_nPos, m_nStart, m_nEnd};
    return bar_geometry::HitTest(x, marks, m_nFrameCount, contentsRect().width());
}

void BarCtrl::SeekAndShow(int stepBack) {
    if (m_view == nullptr || m_reader == nullptr || m_runActive)
        return;
    m_request = m_reader->Post({ViewRequest::Kind::kExact, m_nPos, ViewBox(), stepBack, m_nShown});
}

int BarCtrl::Step(int delta) {
    // In 64 bits: a huge interval must clamp, not wrap around.
    const int from = m_nPos;
    m_nPos = CurrentFrameRule(std::int64_t{from} + delta);
    update();
    if (m_nPos != from)
        SeekAndShow(std::max(from - m_nPos, 0));
    return m_nPos;
}

void BarCtrl::MarkStart() {
    m_nStart = StartMarkerRule(m_nPos);
    update();
}

void BarCtrl::MarkEnd() {
    m_nEnd = EndMarkerRule(m_nPos);
    update();
}

void BarCtrl::StartRun() {
    m_runActive = true;
    if (m_view != nullptr)
        m_view->SetRunPlaying(true);
    m_seekTimer.stop();
    StopReading();
}

void BarCtrl::ShowRunFrame(int frame, cv::Mat picture) {
    m_nPos = frame;
    // The run shrinks its frames to the view's picture area, also at 1:1.
    if (m_view != nullptr)
        Show(picture, frame, FittedBox());
    update();
}

void BarCtrl::EndRun(int position) {
    m_runActive = false;
    if (m_view != nullptr)
        m_view->SetRunPlaying(false);
    m_nPos = CurrentFrameRule(position);
    update();
    SeekAndShow();
}

void BarCtrl::StopReading() {
    if (m_reader != nullptr)
        m_reader->Cancel();
    m_request = 0;
}

cv::Size BarCtrl::ViewBox() const {
    return m_view->IsActualSize() ? kWholeView : FittedBox();
}

cv::Size BarCtrl::FittedBox() const {
    const QSize size = m_view->contentsRect().size();
    return size.isEmpty() ? kWholeView : cv::Size(size.width(), size.height());
}

void BarCtrl::Show(const cv::Mat& frame, int number, cv::Size box) {
    m_nShown = frame.empty() ? -1 : number;
    m_shownBox = box;
    // Shared with the frames kept for the view; the view only paints it.
    m_view->ShowSharedFrame(frame, box == kWholeView);
}

void BarCtrl::ShowCheapFrame() {
    if (m_view == nullptr || m_reader == nullptr || m_runActive)
        return;
    m_request = m_reader->Post({ViewRequest::Kind::kPreview, m_nPos, ViewBox(), 0, m_nShown});
}

void BarCtrl::OnViewResult(ViewResult result) {
    // An answer to a request replaced since is never shown.
    if (result.id != m_request || m_view == nullptr)
        return;
    // A frame on the way holds the view while the answer comes.
    if (!result.onTheWay)
        m_request = 0;
    if (result.frame >= 0)
        Show(result.picture, result.frame, result.box);
}

void BarCtrl::OnViewResized() {
    const cv::Size box = ViewBox();
    if (m_nShown >= 0 && (box.width > m_shownBox.width || box.height > m_shownBox.height))
        SeekAndShow();
}

void BarCtrl::SetText(QString text) {
    m_strText = std::move(text);
}

void BarCtrl::SetTimes(FrameTimes times) {
    m_times = std::move(times);
    // Another movie: the bar has shown none of its frames yet.
    m_nShown = -1;
    update();
}

bar_labels::BarLabels BarCtrl::Labels() const {
    return bar_labels::MakeLabels(m_times, {m_nPos, m_nStart, m_nEnd}, m_nDrag);
}

void BarCtrl::ResetBuffer() {
    m_buffer = QPixmap();
}

bool BarCtrl::event(QEvent* event) {
    // Qt drops the press grab when a modal window blocks ours; the release
    // then goes to that window, so the drag ends here.
    if (event->type() == QEvent::WindowBlocked) {
        m_nDrag = bar_geometry::BarPart::kNothing;
        update();
    }
    return QFrame::event(event);
}

bool BarCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::Resize)
        m_resizeTimer.start();
    return QFrame::eventFilter(watched, event);
}

int BarCtrl::ClientX(const QMouseEvent& event) const {
    return event.position().toPoint().x() - contentsRect().left();
}

void BarCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    // Accepted even when nothing is near: Qt's implicit grab then keeps the
    // moves and the release coming here.
    const int x = ClientX(*event);
    m_nDrag = HitTest(x);
    // Away from every mark the bar seeks, as a player's does, and the line
    // follows the drag that may come.
    if (m_nDrag == bar_geometry::BarPart::kNothing && m_nFrameCount > 0) {
        m_nDrag = bar_geometry::BarPart::kCurrentLine;
        m_nPos = CurrentFrameRule(XToFrame(x));
        m_seekTimer.start();
        ShowCheapFrame();
        update();
    }
    event->accept();
}

void BarCtrl::mouseMoveEvent(QMouseEvent* event) {
    // A drag lives only while the left button is down; a move without it means
    // the release went elsewhere (another grab, a popup), so the drag is over.
    if (!event->buttons().testFlag(Qt::LeftButton))
        m_nDrag = bar_geometry::BarPart::kNothing;

    const int x = ClientX(*event);
    const int frame = XToFrame(x);
    switch (m_nDrag) {
    case bar_geometry::BarPart::kStartMarker:
        m_nStart = StartMarkerRule(frame);
        break;
    case bar_geometry::BarPart::kEndMarker:
        m_nEnd = EndMarkerRule(frame);
        break;
    case bar_geometry::BarPart::kCurrentLine:
        m_nPos = CurrentFrameRule(frame);
        m_seekTimer.start();
        ShowCheapFrame();
        break;
    case bar_geometry::BarPart::kNothing:
        break;
    }

    // The cursor test measures from the outer edge of the border, one pixel
    // more than the client x that a press uses: the cursor changes a pixel
    // before a press would take the mark.
    if (event->buttons() == Qt::NoButton) {
        const int outerX = x + contentsRect().left();
        const bool near = HitTest(outerX) != bar_geometry::BarPart::kNothing;
        setCursor(near ? Qt::SizeHorCursor : Qt::ArrowCursor);
    }
    update();
    event->accept();
}

void BarCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    // A pending seek timer keeps running and shows the same frame again.
    m_nDrag = bar_geometry::BarPart::kNothing;
    update();
    SeekAndShow();
    event->accept();
}

void BarCtrl::OnTimer() {
    m_seekTimer.stop();
    SeekAndShow();
}

void BarCtrl::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    OnPaint();
}

void BarCtrl::OnPaint() {
    const QRect client = contentsRect();
    if (client.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(client.size()) * ratio).toSize();
    // A buffer of another size would show stale pixels after a resize.
    if (m_buffer.isNull() || m_buffer.size() != pixels) {
        m_buffer = QPixmap(pixels);
        m_buffer.setDevicePixelRatio(ratio);
    }
    {
        QPainter dc(&m_buffer);
        dc.setFont(font());
        DrawBar(dc, client.width(), client.height());
        // Keys step the frame wherever the focus is; this says it is here.
        if (hasFocus()) {
            dc.setPen(QPen(palette().color(QPalette::Highlight), 2));
            dc.drawRect(QRect(1, 1, client.width() - 2, client.height() - 2));
        }
    }
    QPainter(this).drawPixmap(client.topLeft(), m_buffer);
}

void BarCtrl::DrawBar(QPainter& dc, int width, int height) const {
    // One reading of each counter, so that the line and the number agree while
    // the worker moves the current frame.
    const int count = m_nFrameCount;
    const int pos = m_nPos;
    const auto toX = [&](int frame) { return bar_geometry::FrameToX(frame, count, width); };

    dc.fillRect(QRect(0, 0, width, height), kGround);

    const std::optional<int> xStart = toX(m_nStart);
    const std::optional<int> xEnd = toX(m_nEnd);
    if (xStart && xEnd && *xEnd > *xStart) {
        const int left = ClampToStrip(*xStart, width);
        const int right = ClampToStrip(*xEnd, width);
        dc.fillRect(QRect(left, 0, right - left, height), kBand);
    }

    DrawLabels(dc, width, height, pos);

    // Over the labels: at either end of the movie they would hide it. A
    // 2-pixel line centred on x covers x - 1 and x.
    if (const std::optional<int> xPos = toX(pos))
        dc.fillRect(QRect(ClampToStrip(*xPos, width) - 1, 0, 2, height), kCurrentColour);
}

void BarCtrl::DrawLabels(QPainter& dc, int width, int height, int pos) const {
    const bar_labels::BarLabels labels =
        bar_labels::MakeLabels(m_times, {pos, m_nStart, m_nEnd}, m_nDrag);
    const QString movie = QString::fromStdString(labels.movie);
    const QString frame = QString::fromStdString(labels.frame);
    const QString timed = labels.time.empty()
                              ? QString()
                              : frame + QStringLiteral("  ") + QString::fromStdString(labels.time);
    const QFontMetrics metrics = dc.fontMetrics();
    // A long folder loses its middle rather than its ends.
    const QString status = metrics.elidedText(m_strText, Qt::ElideMiddle,
                                              std::max(width - 2 * bar_labels::kLabelGap, 0));
    const auto widthOf = [&](const QString& text) {
        return text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
    };
    const bar_labels::LabelFit fit = bar_labels::FitLabels(
        {widthOf(movie), widthOf(status), widthOf(frame), widthOf(timed)}, width);

    const QRect whole(0, 0, width, height);
    // The movie and a dragged marker, apart from the red of the current frame.
    const QColor plain = palette().color(QPalette::WindowText);
    const bool marker = m_nDrag == bar_geometry::BarPart::kStartMarker ||
                        m_nDrag == bar_geometry::BarPart::kEndMarker;
    DrawLabel(dc, whole, Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine,
              fit.time ? timed : frame, marker ? plain : kCurrentColour, palette());

    if (fit.movie)
        DrawLabel(dc, whole, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, movie, plain,
                  palette());

    // Only where two lines fit: the bottom one is what the bar always said.
    if (height >= 2 * metrics.height()) {
        DrawLabel(dc, whole, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                  QString::fromStdString(labels.start), plain, palette());
        DrawLabel(dc, whole, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                  QString::fromStdString(labels.end), plain, palette());
    }

    // Centred on width / 2 in integer division, however wide the text.
    const int centre = width / 2;
    DrawLabel(dc, QRect(centre - width, 0, 2 * width, height),
              Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, status, kTextColour,
              palette());
}
