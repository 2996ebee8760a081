#include "bar_mouse.h"
#include "bar_pixels.h"
#include "controls/bar_ctrl.h"
#include "controls/bar_labels.h"
#include "controls/readable_colour.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTest>

namespace {

using bar_labels::kLabelGap;

const QRgb kGround = qRgb(120, 120, 120);
const QRgb kBand = qRgb(198, 223, 208);
const QRgb kRed = qRgb(255, 0, 0);

int CountExact(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                ++count;
    return count;
}

// Band from 25 to 75 and the line at 50 of 100 frames: at a quarter, three
// quarters and half of the client width.
void ExpectMarks(const QImage& image, int width) {
    const int bandLeft = width / 4;
    const int bandRight = width * 3 / 4; // first column after the band
    const int line = width / 2;
    const int bottom = image.height() - 1;
    for (int y : {0, bottom}) {
        QCOMPARE(image.pixel(0, y), kGround);
        QCOMPARE(image.pixel(bandLeft - 1, y), kGround);
        QCOMPARE(image.pixel(bandLeft, y), kBand);
        QCOMPARE(image.pixel(line - 2, y), kBand);
        QCOMPARE(image.pixel(line - 1, y), kRed);
        QCOMPARE(image.pixel(line, y), kRed);
        QCOMPARE(image.pixel(line + 1, y), kBand);
        QCOMPARE(image.pixel(bandRight - 1, y), kBand);
        QCOMPARE(image.pixel(bandRight, y), kGround);
    }
}

// The number stands on the bottom edge and ends at the right edge.
void ExpectNumberAtBottomRight(const QImage& image, const QFont& font, const QString& number,
                               const QRect& skip = QRect()) {
    const QFontMetrics metrics(font);
    const QRect box = BoxOf(image, IsReddish, skip);
    QVERIFY(!box.isEmpty());
    QVERIFY2(box.right() >= image.width() - 3, qPrintable(QString::number(box.right())));
    QVERIFY(box.left() >= image.width() - metrics.horizontalAdvance(number) - 1);
    QVERIFY(box.bottom() >= image.height() - metrics.descent() - 2);
    QVERIFY(box.top() >= image.height() - metrics.height());
}

// Six frames, four at 30 fps and two at 15 fps, 0.3 s in all, on a bar with
// the line on frame 5 and `status` in the middle.
void SetUpTimedBar(BarCtrl& bar, int clientWidth, const QString& status) {
    bar.resize(clientWidth + 2, 27);
    bar.SetRange(0, 6, 6);
    bar.m_nPos = 5;
    bar.SetTimes(FrameTimes({0, 33'333, 66'667, 100'000, 166'667, 233'334}, 33'333));
    bar.SetText(status);
}

// The columns the current line covers.
QRect LineColumns(const BarCtrl& bar) {
    return QRect(*bar.FrameToX(bar.m_nPos) - 1, 0, 2, 1);
}

} // namespace

class BarPaintTest : public QObject {
    Q_OBJECT
private slots:
    void paintsWhereTheMappingsPlaceMarks();
    void showsTheStatusTextCentred();
    void numberReadsThePositionBeyondTheEnd();
    void withoutFramesOnlyGroundAndZero();
    void invertedRangeHasNoBand();
    void labelsStandApartAroundTheStatus();
    void draggedMarkerReadsInBlack();
    void currentLineShowsOverTheLabels_data();
    void currentLineShowsOverTheLabels();
};

void BarPaintTest::paintsWhereTheMappingsPlaceMarks() {
    BarCtrl bar;
    bar.SetRange(25, 75, 100);
    bar.m_nPos = 50;
    const QString number = QStringLiteral("50");

    bar.resize(202, 27);
    QImage image = PaintClient(bar);
    QCOMPARE(image.size(), QSize(200, 25));
    ExpectMarks(image, 200);
    ExpectNumberAtBottomRight(image, bar.font(), number, QRect(99, 0, 2, 25));

    // A resize alone must not reuse the buffer of the old size.
    bar.resize(402, 27);
    image = PaintClient(bar);
    QCOMPARE(image.size(), QSize(400, 25));
    ExpectMarks(image, 400);
    ExpectNumberAtBottomRight(image, bar.font(), number, QRect(199, 0, 2, 25));

    // As the window does it: resize, then drop the buffer.
    bar.resize(122, 31);
    bar.ResetBuffer();
    image = PaintClient(bar);
    QCOMPARE(image.size(), QSize(120, 29));
    ExpectMarks(image, 120);
    ExpectNumberAtBottomRight(image, bar.font(), number, QRect(59, 0, 2, 29));
}

void BarPaintTest::showsTheStatusTextCentred() {
    BarCtrl bar;
    bar.resize(302, 27);
    bar.SetRange(25, 75, 100);
    bar.m_nPos = 5; // line and number well away from the middle
    bar.SetText(QStringLiteral("128 images (42%)"));
    const QImage image = PaintClient(bar);

    const QRect box = BoxOf(image, IsNavyish);
    QVERIFY(!box.isEmpty());
    const int centre = (box.left() + box.right() + 1) / 2;
    QVERIFY2(qAbs(centre - 150) <= 2, qPrintable(QString::number(centre)));
    const QFontMetrics metrics(bar.font());
    QVERIFY(box.bottom() >= image.height() - metrics.descent() - 2);
    QVERIFY(box.width() >= metrics.horizontalAdvance(bar.Text()) - 4);

    bar.SetText(QString());
    QVERIFY(BoxOf(PaintClient(bar), IsNavyish).isEmpty());
}

void BarPaintTest::numberReadsThePositionBeyondTheEnd() {
    BarCtrl bar;
    bar.resize(202, 27);
    bar.SetRange(0, 100, 100);
    bar.m_nPos = 130; // where a run left it: the line lies beyond the bar
    const QImage image = PaintClient(bar);
    QCOMPARE(image.pixel(0, 0), kBand);
    QCOMPARE(CountExact(image.copy(0, 0, 200, 1), kRed), 0);

    // The same text drawn alone, in the bar's font, right and bottom aligned,
    // on a plate of the window's colour two pixels wider on each side.
    QPixmap reference(200, 25);
    reference.fill(QColor(kBand));
    {
        QPainter dc(&reference);
        dc.setFont(bar.font());
        const QRect whole(0, 0, 200, 25);
        const int flags = Qt::AlignRight | Qt::AlignBottom;
        const QString number = QStringLiteral("130");
        const QColor plate = bar.palette().color(QPalette::Window);
        dc.fillRect(dc.boundingRect(whole, flags, number).adjusted(-2, 0, 2, 0), plate);
        dc.setPen(ReadableOn(QColor(kRed), plate));
        dc.drawText(whole, flags, number);
    }
    QCOMPARE(image, reference.toImage().convertToFormat(QImage::Format_RGB32));
}

void BarPaintTest::withoutFramesOnlyGroundAndZero() {
    BarCtrl bar;
    bar.resize(202, 27);
    bar.m_nEnd = 40; // a band would show if the mapping divided by the count
    const QImage image = PaintClient(bar);
    QCOMPARE(image.pixel(0, 0), kGround);
    QCOMPARE(image.pixel(1, 0), kGround);
    QCOMPARE(CountExact(image, kBand), 0);
    QCOMPARE(CountExact(image.copy(0, 0, 200, 1), kGround), 200);
    ExpectNumberAtBottomRight(image, bar.font(), QStringLiteral("0"));
}

void BarPaintTest::invertedRangeHasNoBand() {
    BarCtrl bar;
    bar.resize(202, 27);
    bar.SetRange(80, 20, 100);
    bar.m_nPos = 0;
    const QImage image = PaintClient(bar);
    QCOMPARE(CountExact(image, kBand), 0);
    QCOMPARE(image.pixel(100, 0), kGround);
}

void BarPaintTest::labelsStandApartAroundTheStatus() {
    BarCtrl bar;
    const QFontMetrics metrics(bar.font());
    const QString movie = QStringLiteral("6 フレーム  00:00.300");
    const QString timed = QStringLiteral("5  00:00.233");
    const QString status = QStringLiteral("12 枚 (50%)");
    const int roomy = metrics.horizontalAdvance(movie) + metrics.horizontalAdvance(status) / 2 +
                      metrics.horizontalAdvance(timed) + 4 * kLabelGap;
    SetUpTimedBar(bar, 2 * roomy, status);
    QImage image = PaintClient(bar);

    // Each whole, in its own colour, at its own end, none near another.
    const QRect left = BoxOf(image, IsBlackish);
    const QRect centre = BoxOf(image, IsNavyish);
    const QRect right = BoxOf(image, IsReddish, LineColumns(bar));
    QVERIFY(left.left() <= 2);
    QVERIFY2(left.width() >= metrics.horizontalAdvance(movie) - 4,
             qPrintable(QString::number(left.width())));
    QVERIFY(right.right() >= image.width() - 3);
    QVERIFY2(right.width() >= metrics.horizontalAdvance(timed) - 4,
             qPrintable(QString::number(right.width())));
    QVERIFY(left.right() + kLabelGap <= centre.left());
    QVERIFY(centre.right() + kLabelGap <= right.left());

    // Too narrow for all: the time and the movie give way, the number and
    // the status stay.
    const int narrow =
        metrics.horizontalAdvance(status) + 2 * metrics.horizontalAdvance("5") + 4 * kLabelGap;
    SetUpTimedBar(bar, narrow, status);
    image = PaintClient(bar);
    QVERIFY(BoxOf(image, IsBlackish).isEmpty());
    ExpectNumberAtBottomRight(image, bar.font(), QStringLiteral("5"), LineColumns(bar));
    QVERIFY(!BoxOf(image, IsNavyish).isEmpty());
}

// While a marker is dragged the right end names it, apart from the red of
// the current frame.
void BarPaintTest::draggedMarkerReadsInBlack() {
    BarCtrl bar;
    SetUpTimedBar(bar, 400, QString());
    bar.m_nStart = 1;
    const int startX = *bar.FrameToX(1);
    const int rightHalf = 200;
    BarMouse mouse(bar);
    mouse.Press(startX);
    mouse.Drag(startX + 2);
    const QImage dragging = PaintClient(bar).copy(rightHalf, 0, 200, 25);
    QVERIFY(!BoxOf(dragging, IsBlackish).isEmpty());
    QVERIFY(BoxOf(dragging, IsReddish, LineColumns(bar).translated(-rightHalf, 0)).isEmpty());

    mouse.Release(startX + 2);
    const QImage released = PaintClient(bar).copy(rightHalf, 0, 200, 25);
    QVERIFY(BoxOf(released, IsBlackish).isEmpty());
    QVERIFY(!BoxOf(released, IsReddish, LineColumns(bar).translated(-rightHalf, 0)).isEmpty());
}

void BarPaintTest::currentLineShowsOverTheLabels_data() {
    QTest::addColumn<int>("pos");
    // The labels of both lines stand at the ends, the status in the middle.
    QTest::newRow("first frame") << 0;
    QTest::newRow("middle, under the status") << 3;
    QTest::newRow("last frame") << 5;
}

// Wherever the current frame is, its line is whole from top to bottom.
void BarPaintTest::currentLineShowsOverTheLabels() {
    QFETCH(int, pos);
    BarCtrl bar;
    SetUpTimedBar(bar, 300, QStringLiteral("12 枚 (50%)"));
    bar.resize(302, 2 * QFontMetrics(bar.font()).height() + 6);
    bar.SetRange(0, 5, 6);
    bar.m_nPos = pos;
    const QImage image = PaintClient(bar);
    const int x = *bar.FrameToX(pos);
    for (int column = std::max(x - 1, 0); column <= std::min(x, image.width() - 1); ++column)
        for (int y = 0; y < image.height(); ++y)
            QVERIFY2(image.pixel(column, y) == kRed,
                     qPrintable(QString("%1,%2").arg(column).arg(y)));
}

QTEST_MAIN(BarPaintTest)
#include "bar_paint_test.moc"
