// The view at 1:1: one frame pixel to each device pixel, also where a screen
// has more than one device pixel to a logical one (run again with
// QT_SCALE_FACTOR=2), panned by dragging within the frame's edges.

#include "controls/actual_size.h"
#include "controls/cv_wrapper.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// The view's picture area, in logical pixels.
constexpr QSize kClient(160, 90);

// A frame whose every pixel names its place: blue and green the low bits of x
// and y, red their high bits and a checker bit, so that a pixel blended with a
// neighbour shows a colour the frame does not hold there.
cv::Mat PlaceFrame(int cols, int rows) {
    cv::Mat frame(rows, cols, CV_8UC3);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            frame.at<cv::Vec3b>(y, x) =
                cv::Vec3b(static_cast<uchar>(x & 255), static_cast<uchar>(y & 255),
                          static_cast<uchar>(((x + y) & 1) << 7 | (x >> 8) << 3 | (y >> 8)));
    return frame;
}

QRgb PixelOf(const cv::Mat& frame, int x, int y) {
    const cv::Vec3b bgr = frame.at<cv::Vec3b>(y, x);
    return qRgb(bgr[2], bgr[1], bgr[0]);
}

void SizeClient(CvWrapper& view, QSize client = kClient) {
    const QMargins border = view.contentsMargins();
    view.resize(client.width() + border.left() + border.right(),
                client.height() + border.top() + border.bottom());
}

qreal Ratio(const CvWrapper& view) {
    return view.devicePixelRatioF();
}

// The client area as painted, one pixel per device pixel.
QImage Client(CvWrapper& view) {
    const QImage whole = view.grab().toImage();
    const qreal ratio = whole.devicePixelRatio();
    const QRect client = view.contentsRect();
    return whole.copy(QRect((QPointF(client.topLeft()) * ratio).toPoint(),
                            (QSizeF(client.size()) * ratio).toSize()));
}

// Where the client area differs from `frame` drawn unscaled with its top left
// pixel at `origin` (device pixels) on black; empty when nowhere.
QString Unlike(const QImage& client, const cv::Mat& frame, QPoint origin) {
    for (int y = 0; y < client.height(); ++y)
        for (int x = 0; x < client.width(); ++x) {
            const QPoint inFrame = QPoint(x, y) - origin;
            const bool inside = inFrame.x() >= 0 && inFrame.y() >= 0 && inFrame.x() < frame.cols &&
                                inFrame.y() < frame.rows;
            const QRgb expected = inside ? PixelOf(frame, inFrame.x(), inFrame.y()) : qRgb(0, 0, 0);
            if (client.pixel(x, y) != expected)
                return QStringLiteral("device pixel %1,%2 is %3, not %4")
                    .arg(x)
                    .arg(y)
                    .arg(client.pixel(x, y), 8, 16)
                    .arg(expected, 8, 16);
        }
    return {};
}

// Where the frame's top left lies when its centre is at the client's centre.
QPoint CentredOrigin(const CvWrapper& view, const cv::Mat& frame) {
    const QSize device = (QSizeF(kClient) * Ratio(view)).toSize();
    return {(device.width() - frame.cols) / 2, (device.height() - frame.rows) / 2};
}

void SendMouse(CvWrapper& view, QEvent::Type type, QPoint client, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    const QPointF local = QPointF(client + view.contentsRect().topLeft());
    QMouseEvent event(type, local, view.mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

void DoubleClick(CvWrapper& view, QPoint client) {
    SendMouse(view, QEvent::MouseButtonPress, client, Qt::LeftButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, client, Qt::LeftButton, Qt::NoButton);
    SendMouse(view, QEvent::MouseButtonDblClick, client, Qt::LeftButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, client, Qt::LeftButton, Qt::NoButton);
}

} // namespace

class ActualSizeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void placesTheFrame_data();
    void placesTheFrame();
    void showsFramePixelsUnscaled_data();
    void showsFramePixelsUnscaled();
    void dragPansAndStopsAtTheEdges_data();
    void dragPansAndStopsAtTheEdges();
    void doubleClickKeepsThePointUnderTheCursor_data();
    void doubleClickKeepsThePointUnderTheCursor();
    void lastsWhileFramesOfItsSizeCome();
    void waitsForAWholeFrame();
};

void ActualSizeTest::initTestCase() {
    CvWrapper view;
    // The scaled run must be scaled, or it shows nothing the plain run does not.
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    QCOMPARE(Ratio(view), factor.isEmpty() ? 1.0 : factor.toDouble());
    QVERIFY(Ratio(view) == 1.0 || Ratio(view) == 2.0);
}

void ActualSizeTest::placesTheFrame_data() {
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QPoint>("pan");
    QTest::addColumn<QPoint>("origin");
    QTest::newRow("pan inside") << QSize(400, 300) << QSize(100, 50) << QPoint(30, 70)
                                << QPoint(-30, -70);
    QTest::newRow("pan past the far edges")
        << QSize(400, 300) << QSize(100, 50) << QPoint(301, 9999) << QPoint(-300, -250);
    QTest::newRow("pan before the near edges")
        << QSize(400, 300) << QSize(100, 50) << QPoint(-5, -1) << QPoint(0, 0);
    QTest::newRow("smaller frame centred, pan ignored")
        << QSize(60, 20) << QSize(100, 50) << QPoint(15, 15) << QPoint(20, 15);
    QTest::newRow("odd room leaves the odd pixel after")
        << QSize(61, 21) << QSize(100, 50) << QPoint(0, 0) << QPoint(19, 14);
    QTest::newRow("as wide as the view, taller")
        << QSize(100, 300) << QSize(100, 50) << QPoint(7, 20) << QPoint(0, -20);
}

void ActualSizeTest::placesTheFrame() {
    QFETCH(QSize, frame);
    QFETCH(QSize, view);
    QFETCH(QPoint, pan);
    QFETCH(QPoint, origin);
    QCOMPARE(ActualSizePicture(frame, view, pan), QRect(origin, frame));
}

void ActualSizeTest::showsFramePixelsUnscaled_data() {
    QTest::addColumn<QSize>("frame");
    QTest::newRow("larger both ways") << QSize(640, 360);
    QTest::newRow("smaller both ways") << QSize(100, 50);
    QTest::newRow("wider, not as high") << QSize(400, 60);
}

void ActualSizeTest::showsFramePixelsUnscaled() {
    QFETCH(QSize, frame);
    const cv::Mat picture = PlaceFrame(frame.width(), frame.height());
    CvWrapper view;
    SizeClient(view);
    view.ShowFrame(picture);
    QSignalSpy wanted(&view, &CvWrapper::WholeFrameWanted);
    const QImage fitted = Client(view);
    QVERIFY(!Unlike(fitted, picture, CentredOrigin(view, picture)).isEmpty());

    view.ToggleActualSize();
    QVERIFY(view.IsActualSize());
    const QString unlike = Unlike(Client(view), picture, CentredOrigin(view, picture));
    QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
    // A frame given whole needs no other.
    QCOMPARE(wanted.count(), 0);

    view.ToggleActualSize();
    QVERIFY(!view.IsActualSize());
    QCOMPARE(Client(view), fitted);
}

void ActualSizeTest::dragPansAndStopsAtTheEdges_data() {
    // From the centre of a 640 x 360 frame, whose top left pixel is at
    // (-240, -135) at one device pixel to a logical one and at (-160, -90)
    // at two. Moves are in logical pixels, one after the other; the last in
    // a client of `lastIn`.
    QTest::addColumn<QList<QPoint>>("moves");
    QTest::addColumn<QSize>("lastIn");
    QTest::addColumn<QPoint>("originAt1");
    QTest::addColumn<QPoint>("originAt2");
    QTest::newRow("a short drag") << QList<QPoint>{{10, -5}} << kClient << QPoint(-230, -140)
                                  << QPoint(-140, -100);
    QTest::newRow("past the left and top edges")
        << QList<QPoint>{{300, 300}} << kClient << QPoint(0, 0) << QPoint(0, 0);
    QTest::newRow("past the right and bottom edges")
        << QList<QPoint>{{-300, -300}} << kClient << QPoint(-480, -270) << QPoint(-320, -180);
    QTest::newRow("back from an edge moves at once")
        << QList<QPoint>{{300, 300}, {-10, -10}} << kClient << QPoint(-10, -10) << QPoint(-20, -20);
    // The far edges come nearer: the frame's edge stays at the client's.
    QTest::newRow("back from an edge the grown view moved")
        << QList<QPoint>{{-300, -300}, {10, 10}} << QSize(240, 135) << QPoint(-390, -215)
        << QPoint(-140, -70);
}

void ActualSizeTest::dragPansAndStopsAtTheEdges() {
    QFETCH(QList<QPoint>, moves);
    QFETCH(QSize, lastIn);
    QFETCH(QPoint, originAt1);
    QFETCH(QPoint, originAt2);
    const cv::Mat picture = PlaceFrame(640, 360);
    CvWrapper view;
    SizeClient(view);
    view.ShowFrame(picture);
    view.ToggleActualSize();

    QPoint at(kClient.width() / 2, kClient.height() / 2);
    SendMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    for (qsizetype move = 0; move < moves.size(); ++move) {
        if (move == moves.size() - 1)
            SizeClient(view, lastIn);
        at += moves[move];
        SendMouse(view, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    }
    SendMouse(view, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);

    const QString unlike =
        Unlike(Client(view), picture, Ratio(view) == 1.0 ? originAt1 : originAt2);
    QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
    // A move without the button pans nothing.
    SendMouse(view, QEvent::MouseMove, at + QPoint(20, 20), Qt::NoButton, Qt::NoButton);
    QVERIFY(Unlike(Client(view), picture, Ratio(view) == 1.0 ? originAt1 : originAt2).isEmpty());
}

void ActualSizeTest::doubleClickKeepsThePointUnderTheCursor_data() {
    // A 640 x 360 frame fills the 160 x 90 client fitted, four frame pixels
    // to a logical one.
    QTest::addColumn<QPoint>("click");
    QTest::addColumn<QPoint>("framePoint");
    QTest::newRow("inside") << QPoint(40, 30) << QPoint(160, 120);
    QTest::newRow("top left corner") << QPoint(0, 0) << QPoint(0, 0);
    QTest::newRow("bottom right corner") << QPoint(159, 89) << QPoint(636, 356);
}

void ActualSizeTest::doubleClickKeepsThePointUnderTheCursor() {
    QFETCH(QPoint, click);
    QFETCH(QPoint, framePoint);
    const cv::Mat picture = PlaceFrame(640, 360);
    CvWrapper view;
    SizeClient(view);
    view.ShowFrame(picture);
    const QImage fitted = Client(view);

    DoubleClick(view, click);
    QVERIFY(view.IsActualSize());
    const QPoint device = (QPointF(click) * Ratio(view)).toPoint();
    const QString unlike = Unlike(Client(view), picture, device - framePoint);
    QVERIFY2(unlike.isEmpty(), qPrintable(unlike));

    DoubleClick(view, click);
    QVERIFY(!view.IsActualSize());
    QCOMPARE(Client(view), fitted);
}

// Stepping through a movie at 1:1 keeps it and the place looked at; another
// movie's frames, of another size, come fitted.
void ActualSizeTest::lastsWhileFramesOfItsSizeCome() {
    const cv::Mat first = PlaceFrame(640, 360);
    CvWrapper view;
    SizeClient(view);
    view.ShowFrame(first);
    view.ToggleActualSize();
    SendMouse(view, QEvent::MouseButtonPress, {80, 45}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseMove, {100, 50}, Qt::NoButton, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, {100, 50}, Qt::LeftButton, Qt::NoButton);
    const QPoint origin = CentredOrigin(view, first) + (QPointF(20, 5) * Ratio(view)).toPoint();

    cv::Mat next;
    cv::bitwise_not(first, next);
    view.ShowFrame(next);
    QVERIFY(view.IsActualSize());
    const QString unlike = Unlike(Client(view), next, origin);
    QVERIFY2(unlike.isEmpty(), qPrintable(unlike));

    const cv::Mat other = PlaceFrame(320, 180);
    view.ShowFrame(other);
    QVERIFY(!view.IsActualSize());
    CvWrapper fitted;
    SizeClient(fitted);
    fitted.ShowFrame(other);
    QCOMPARE(Client(view), Client(fitted));
}

// A frame shrunk to fit the view is shown fitted until the whole one comes,
// which then keeps the point double-clicked under the cursor.
void ActualSizeTest::waitsForAWholeFrame() {
    const cv::Mat whole = PlaceFrame(640, 360);
    cv::Mat shrunk;
    cv::resize(whole, shrunk, cv::Size(160, 90), 0, 0, cv::INTER_AREA);
    CvWrapper view;
    SizeClient(view);
    view.ShowSharedFrame(shrunk, false);
    const QImage fitted = Client(view);
    QSignalSpy wanted(&view, &CvWrapper::WholeFrameWanted);

    DoubleClick(view, {40, 30});
    QVERIFY(view.IsActualSize());
    QCOMPARE(wanted.count(), 1);
    QCOMPARE(Client(view), fitted);
    view.ShowSharedFrame(shrunk.clone(), false);
    QVERIFY(view.IsActualSize());
    QCOMPARE(Client(view), fitted);

    view.ShowSharedFrame(whole, true);
    const QPoint device = (QPointF(40, 30) * Ratio(view)).toPoint();
    const QString unlike = Unlike(Client(view), whole, device - QPoint(160, 120));
    QVERIFY2(unlike.isEmpty(), qPrintable(unlike));
    QCOMPARE(wanted.count(), 1);
}

QTEST_MAIN(ActualSizeTest)
#include "actual_size_test.moc"
