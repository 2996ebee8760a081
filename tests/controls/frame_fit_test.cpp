/*
 * Checks how a frame is fitted into a rectangle with its proportions kept: a table of sizes goes
 * through FitFrame, and the picture and the strips on either side of it are compared exactly. In
 * each row of the table, picture and strips together fill the rectangle without gap or overlap.
 */
#include "controls/frame_fit.h"

#include <QTest>

class FrameFitTest : public QObject {
    Q_OBJECT
private slots:
    void fitsWithIntegerArithmetic_data();
    void fitsWithIntegerArithmetic();
};

void FrameFitTest::fitsWithIntegerArithmetic_data() {
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("rect");
    QTest::addColumn<QRect>("picture");
    QTest::addColumn<QRect>("before");
    QTest::addColumn<QRect>("after");

    // Equal proportions are laid out like a letterbox: the strips have the full width and a height
    // of 0.
    QTest::newRow("equal proportions")
        << QSize(1280, 720) << QSize(1280, 720) << QRect(0, 0, 1280, 720) << QRect(0, 0, 1280, 0)
        << QRect(0, 720, 1280, 0);
    QTest::newRow("wide frame, letterbox")
        << QSize(1920, 1080) << QSize(800, 600) << QRect(0, 75, 800, 450) << QRect(0, 0, 800, 75)
        << QRect(0, 525, 800, 75);
    QTest::newRow("height truncates")
        << QSize(1920, 1080) << QSize(1000, 563) << QRect(0, 0, 1000, 562) << QRect(0, 0, 1000, 0)
        << QRect(0, 562, 1000, 1);
    QTest::newRow("narrow frame, pillarbox")
        << QSize(640, 480) << QSize(800, 450) << QRect(100, 0, 600, 450) << QRect(0, 0, 100, 450)
        << QRect(700, 0, 100, 450);
    // 451 × 640 / 480 = 601.3 is cut to 601. Of the 199 columns left, 199 / 2 = 99 go before the
    // picture and the other 100 after it.
    QTest::newRow("width truncates, odd split")
        << QSize(640, 480) << QSize(800, 451) << QRect(99, 0, 601, 451) << QRect(0, 0, 99, 451)
        << QRect(700, 0, 100, 451);
    QTest::newRow("portrait") << QSize(480, 640) << QSize(800, 600) << QRect(175, 0, 450, 600)
                              << QRect(0, 0, 175, 600) << QRect(625, 0, 175, 600);
    // A rectangle without width still gets defined strips: the picture is empty and the 300 rows
    // are split into 150 and 150.
    QTest::newRow("zero width") << QSize(640, 480) << QSize(0, 300) << QRect(0, 150, 0, 0)
                                << QRect(0, 0, 0, 150) << QRect(0, 150, 0, 150);
    QTest::newRow("zero height") << QSize(640, 480) << QSize(300, 0) << QRect(150, 0, 0, 0)
                                 << QRect(0, 0, 150, 0) << QRect(150, 0, 150, 0);
}

void FrameFitTest::fitsWithIntegerArithmetic() {
    QFETCH(QSize, frame);
    QFETCH(QSize, rect);
    QFETCH(QRect, picture);
    QFETCH(QRect, before);
    QFETCH(QRect, after);

    const FrameFit fit = FitFrame(frame.width(), frame.height(), rect.width(), rect.height());
    QCOMPARE(fit.picture, picture);
    QCOMPARE(fit.stripBefore, before);
    QCOMPARE(fit.stripAfter, after);
}

QTEST_APPLESS_MAIN(FrameFitTest)
#include "frame_fit_test.moc"
