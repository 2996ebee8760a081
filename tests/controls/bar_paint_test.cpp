#include "controls/bar_ctrl.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTest>

namespace {

const QRgb kGround = qRgb(120, 120, 120);
const QRgb kBand = qRgb(198, 223, 208);
const QRgb kRed = qRgb(255, 0, 0);

// The client area as painted, without the border.
QImage PaintClient(BarCtrl& bar) {
    return bar.grab(bar.contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Text pixels, antialiased against ground or band.
bool IsReddish(QRgb pixel) {
    return qRed(pixel) > qGreen(pixel) + 60 && qRed(pixel) > qBlue(pixel) + 60;
}
bool IsNavyish(QRgb pixel) {
    return qBlue(pixel) > qRed(pixel) + 50 && qBlue(pixel) > qGreen(pixel) + 30;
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

} // namespace

class BarPaintTest : public QObject {
    Q_OBJECT
private slots:
    void paintsWhereTheMappingsPlaceMarks();
    void showsTheStatusTextCentred();
    void numberReadsThePositionBeyondTheEnd();
    void withoutFramesOnlyGroundAndZero();
    void invertedRangeHasNoBand();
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

    // The same text drawn alone, in the bar's font, right and bottom aligned.
    QPixmap reference(200, 25);
    reference.fill(QColor(kBand));
    {
        QPainter dc(&reference);
        dc.setFont(bar.font());
        dc.setPen(QColor(kRed));
        dc.drawText(QRect(0, 0, 200, 25), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("130"));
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

QTEST_MAIN(BarPaintTest)
#include "bar_paint_test.moc"
