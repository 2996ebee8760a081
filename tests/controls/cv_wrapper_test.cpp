/*
 * Checks what the frame view really paints: the view is grabbed into an image, which is compared
 * with the frame pixel by pixel or probed at chosen points. Helpers build frames, size the view so
 * that the picture is not scaled and count dark pixels, while contentsRect turns frame coordinates
 * into widget ones. Other tests cover who owns the pixels, the hint that stands in for a frame,
 * and frames sent from a worker thread.
 */
#include "controls/cv_wrapper.h"

#include <QImage>
#include <QTest>
#include <opencv2/core.hpp>
#include <thread>

namespace {

// A frame whose every pixel differs from its neighbours, so that a row read
// from the wrong offset cannot go unnoticed.
cv::Mat PatternFrame(int cols, int rows, int channels) {
    cv::Mat frame(rows, cols, CV_8UC(channels));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            for (int c = 0; c < channels; ++c)
                frame.ptr<uchar>(y)[x * channels + c] =
                    static_cast<uchar>((x * 7 + y * 13 + c * 71) % 256);
    return frame;
}

// The view sized so that its picture area is exactly the frame's size.
void SizeToFrame(CvWrapper& view, const cv::Mat& frame) {
    // Unscaled, each frame pixel lands on one widget pixel and can be compared exactly. The
    // margins are added because resize counts the border in.
    const QMargins border = view.contentsMargins();
    view.resize(frame.cols + border.left() + border.right(),
                frame.rows + border.top() + border.bottom());
}

QRgb ExpectedPixel(const cv::Mat& frame, int x, int y) {
    if (frame.channels() == 1) {
        const uchar grey = frame.at<uchar>(y, x);
        return qRgb(grey, grey, grey);
    }
    const cv::Vec3b bgr = frame.at<cv::Vec3b>(y, x);
    return qRgb(bgr[2], bgr[1], bgr[0]);
}

int CountDarkPixels(const QImage& image, const QRect& area) {
    int dark = 0;
    // QRect::bottom and right are the last row and column inside, hence <=: QRect(100, 80, 200,
    // 20) covers y 80 to 99.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 96)
                ++dark;
    return dark;
}

} // namespace

class CvWrapperTest : public QObject {
    Q_OBJECT
private slots:
    void drawsAnyRowLengthUnskewed_data();
    void drawsAnyRowLengthUnskewed();
    void fillsStripsBlack();
    void keepsItsOwnCopy();
    void showsHintWithoutFrame();
    void emptyFrameBringsBackTheHint();
    void takesFramesFromAnotherThread();
};

void CvWrapperTest::drawsAnyRowLengthUnskewed_data() {
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("channels");
    // QImage takes rows as padded to 4 bytes unless told their length, while these matrices are
    // packed. 64 × 3 = 192 bytes needs no padding and would hide a mistake; 303, 99 and 66 bytes
    // would slant the picture.
    QTest::newRow("colour, row of 4n bytes") << 64 << 40 << 3;
    QTest::newRow("colour, odd width") << 101 << 37 << 3;
    QTest::newRow("grey, odd width") << 99 << 31 << 1;
    QTest::newRow("grey, width 2 mod 4") << 66 << 20 << 1;
}

void CvWrapperTest::drawsAnyRowLengthUnskewed() {
    QFETCH(int, cols);
    QFETCH(int, rows);
    QFETCH(int, channels);
    const cv::Mat frame = PatternFrame(cols, rows, channels);
    CvWrapper view;
    SizeToFrame(view, frame);
    view.ShowFrame(frame);

    const QImage painted = view.grab().toImage();
    const QPoint origin = view.contentsRect().topLeft();
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            QCOMPARE(painted.pixel(origin + QPoint(x, y)), ExpectedPixel(frame, x, y));
}

void CvWrapperTest::fillsStripsBlack() {
    const cv::Mat white(1080, 1920, CV_8UC3, cv::Scalar::all(255));
    CvWrapper view;
    view.resize(802, 602); // a picture area of 800 × 600 inside the border
    view.ShowFrame(white);

    const QImage painted = view.grab().toImage();
    const QPoint origin = view.contentsRect().topLeft();
    // The picture is 800 × 1080 / 1920 = 450 high, which leaves two strips of 75: rows 0 to 74 and
    // 525 to 599 are black, 75 to 524 white. Both sides of each edge are probed.
    QCOMPARE(painted.pixel(origin + QPoint(400, 0)), qRgb(0, 0, 0));
    QCOMPARE(painted.pixel(origin + QPoint(400, 74)), qRgb(0, 0, 0));
    QCOMPARE(painted.pixel(origin + QPoint(400, 75)), qRgb(255, 255, 255));
    QCOMPARE(painted.pixel(origin + QPoint(400, 524)), qRgb(255, 255, 255));
    QCOMPARE(painted.pixel(origin + QPoint(400, 525)), qRgb(0, 0, 0));
    QCOMPARE(painted.pixel(origin + QPoint(799, 599)), qRgb(0, 0, 0));
}

void CvWrapperTest::keepsItsOwnCopy() {
    cv::Mat frame = PatternFrame(16, 8, 3);
    // A plain cv::Mat copy would share the pixels and be blackened with the frame below.
    const cv::Mat original = frame.clone();
    CvWrapper view;
    view.ShowFrame(frame);
    frame.setTo(cv::Scalar::all(0));
    QCOMPARE(cv::norm(view.Frame(), original, cv::NORM_INF), 0.0);

    // A run's frames are never written into again, so they are kept uncopied.
    view.ShowSharedFrame(frame);
    QCOMPARE(view.Frame().data, frame.data);
}

void CvWrapperTest::showsHintWithoutFrame() {
    CvWrapper view;
    view.resize(400, 200);
    const QImage painted = view.grab().toImage();
    // The hint stands centred, just above the middle line.
    QVERIFY(CountDarkPixels(painted, QRect(100, 80, 200, 20)) > 20);
    // Nothing dark here also shows that the bare background is lighter than the threshold.
    QCOMPARE(CountDarkPixels(painted, QRect(20, 110, 360, 80)), 0);
}

void CvWrapperTest::emptyFrameBringsBackTheHint() {
    const cv::Mat white(100, 200, CV_8UC3, cv::Scalar::all(255));
    CvWrapper view;
    view.resize(400, 200);
    view.ShowFrame(white);
    // The 200 × 100 frame has nearly the view's proportions, so black strips can only lie at the
    // outer edges, away from the area counted for the hint.
    QCOMPARE(CountDarkPixels(view.grab().toImage(), QRect(100, 80, 200, 20)), 0);

    const cv::Mat empty;
    view.ShowFrame(empty);
    QVERIFY(view.Frame().empty());
    QVERIFY(CountDarkPixels(view.grab().toImage(), QRect(100, 80, 200, 20)) > 20);
}

void CvWrapperTest::takesFramesFromAnotherThread() {
    CvWrapper view;
    view.resize(66, 42);
    std::thread worker([&view] {
        for (int i = 0; i < 200; ++i) {
            const cv::Mat frame(40, 64, CV_8UC3, cv::Scalar::all(i));
            if (i % 2 == 0)
                view.ShowFrame(frame);
            else
                view.ShowSharedFrame(frame);
        }
    });
    // Joined first, so that all 200 frames are handed over before this thread runs its events and
    // looks. The last has i = 199, which is odd, so it came through ShowSharedFrame.
    worker.join();
    QCoreApplication::processEvents();
    QCOMPARE(view.Frame().at<cv::Vec3b>(0, 0), cv::Vec3b(199, 199, 199));
    const QImage painted = view.grab().toImage();
    QCOMPARE(painted.pixel(view.contentsRect().topLeft() + QPoint(10, 10)), qRgb(199, 199, 199));
}

QTEST_MAIN(CvWrapperTest)
#include "cv_wrapper_test.moc"
