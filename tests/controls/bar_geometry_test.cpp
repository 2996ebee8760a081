/*
 * Checks the two conversions between frame numbers and x positions on the bar, and the search for
 * the mark near the mouse. Each test takes its inputs and expected result from the table function
 * of the same name ending in _data, which Qt Test runs first; the test then runs once per row. The
 * tests share no state. The expected numbers pin down the order of the arithmetic and the
 * direction of truncation, so a rewrite that is equal on paper can still fail here.
 */
#include "controls/bar_geometry.h"

#include <QTest>
#include <limits>

using bar_geometry::BarPart;
// The hit test table stores BarPart in a column and fetches it back, for which Qt's meta-type
// system must know the type.
Q_DECLARE_METATYPE(BarPart)

namespace {

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

} // namespace

class BarGeometryTest : public QObject {
    Q_OBJECT
private slots:
    void frameToX_data();
    void frameToX();
    void frameToXNeedsFrames_data();
    void frameToXNeedsFrames();
    void xToFrame_data();
    void xToFrame();
    void hitTest_data();
    void hitTest();
};

void BarGeometryTest::frameToX_data() {
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("frameCount");
    QTest::addColumn<int>("clientWidth");
    QTest::addColumn<int>("x");
    QTest::newRow("frame 0 at the left edge") << 0 << 100 << 200 << 0;
    QTest::newRow("frame count at the right edge") << 100 << 100 << 200 << 200;
    // In doubles 29 / 100 * 100 is 28.999..., which truncates to 28; multiplying first would give
    // 2900 / 100 = 29.
    QTest::newRow("divides before it multiplies") << 29 << 100 << 100 << 28;
    QTest::newRow("truncates instead of rounding") << 2 << 3 << 100 << 66;
    // -1 / 100 * 150 is -1.5: truncation gives -1, where rounding down would give -2.
    QTest::newRow("truncates toward zero left of 0") << -1 << 100 << 150 << -1;
    QTest::newRow("beyond the frame count lies right of the bar") << 250 << 100 << 200 << 500;
    // The product is 1000 times the largest int. It has to be clamped before the conversion, since
    // converting an out-of-range double to int is undefined.
    QTest::newRow("far beyond saturates") << kIntMax << 1 << 1000 << kIntMax;
}

void BarGeometryTest::frameToX() {
    QFETCH(int, frame);
    QFETCH(int, frameCount);
    QFETCH(int, clientWidth);
    QFETCH(int, x);
    const std::optional<int> mapped = bar_geometry::FrameToX(frame, frameCount, clientWidth);
    // QVERIFY leaves the function on failure, so the dereference below runs only when there is a
    // value.
    QVERIFY(mapped.has_value());
    QCOMPARE(*mapped, x);
}

void BarGeometryTest::frameToXNeedsFrames_data() {
    QTest::addColumn<int>("frameCount");
    QTest::newRow("no movie") << 0;
    QTest::newRow("negative count") << -5;
}

// A floating-point division by 0 would give NaN for frame 0 and infinity for frame 7; both calls
// must report no position instead.
void BarGeometryTest::frameToXNeedsFrames() {
    QFETCH(int, frameCount);
    QVERIFY(!bar_geometry::FrameToX(0, frameCount, 200).has_value());
    QVERIFY(!bar_geometry::FrameToX(7, frameCount, 200).has_value());
}

void BarGeometryTest::xToFrame_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("frameCount");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("frame");
    QTest::newRow("divides before it multiplies") << 29 << 100 << 100 << 28;
    // A bar with a client width of 100 is 102 wide with its border: the x that
    // FrameToX gives for frame 50 reads back as 49.
    QTest::newRow("border widens the scale") << 50 << 100 << 102 << 49;
    QTest::newRow("outer right edge is the frame count") << 102 << 100 << 102 << 100;
    // -1 / 102 * 100 is about -0.98. Truncation makes frame 0 cover x from -1 to 1, while x -2
    // already reads as -1.
    QTest::newRow("just left of the bar truncates to 0") << -1 << 100 << 102 << 0;
    QTest::newRow("further left truncates toward zero") << -3 << 100 << 102 << -2;
    QTest::newRow("right of the bar passes the count") << 306 << 100 << 102 << 300;
    // Unlike FrameToX, this direction has no empty result: a zero count or a zero width reads as
    // frame 0.
    QTest::newRow("no frames gives 0") << 75 << 0 << 102 << 0;
    QTest::newRow("no width gives 0") << 5 << 100 << 0 << 0;
    QTest::newRow("far right saturates") << 2000 << kIntMax << 10 << kIntMax;
    QTest::newRow("far left saturates") << -2000 << kIntMax << 10 << kIntMin;
}

void BarGeometryTest::xToFrame() {
    QFETCH(int, x);
    QFETCH(int, frameCount);
    QFETCH(int, windowWidth);
    QFETCH(int, frame);
    QCOMPARE(bar_geometry::XToFrame(x, frameCount, windowWidth), frame);
}

void BarGeometryTest::hitTest_data() {
    using enum BarPart;
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("frameCount");
    QTest::addColumn<BarPart>("expected");
    // 100 frames over 200 pixels: frame f lies at x 2f.
    QTest::newRow("line 9 px to the right is near")
        << 109.0 << 50 << 0 << 100 << 100 << kCurrentLine;
    QTest::newRow("line 9 px to the left is near") << 91.0 << 50 << 0 << 100 << 100 << kCurrentLine;
    QTest::newRow("line 10 px to the right is not") << 110.0 << 50 << 0 << 100 << 100 << kNothing;
    QTest::newRow("line 10 px to the left is not") << 90.0 << 50 << 0 << 100 << 100 << kNothing;
    // The line is at 100, so 109.5 is 9.5 away and still near; the limit is a distance of 10,
    // which itself is out.
    QTest::newRow("9.5 px counts as 9 whole pixels")
        << 109.5 << 50 << 0 << 100 << 100 << kCurrentLine;
    QTest::newRow("start marker 9 px away") << 69.0 << 0 << 30 << 100 << 100 << kStartMarker;
    QTest::newRow("start marker 10 px away") << 70.0 << 0 << 30 << 100 << 100 << kNothing;
    QTest::newRow("end marker 9 px away") << 151.0 << 0 << 20 << 80 << 100 << kEndMarker;
    QTest::newRow("end marker 10 px away") << 150.0 << 0 << 20 << 80 << 100 << kNothing;
    QTest::newRow("line over a marker at the same place")
        << 60.0 << 30 << 30 << 100 << 100 << kCurrentLine;
    // The line is at 60 and the start marker at 64. From 66 the marker is closer, 2 against 6, yet
    // the line wins: priority goes line, start, end, whatever the distances within reach.
    QTest::newRow("line over a closer start marker")
        << 66.0 << 30 << 32 << 100 << 100 << kCurrentLine;
    QTest::newRow("start over end at the same place")
        << 80.0 << 0 << 40 << 40 << 100 << kStartMarker;
    QTest::newRow("start over a closer end marker") << 85.0 << 0 << 40 << 42 << 100 << kStartMarker;
    QTest::newRow("marker beyond the right end") << 295.0 << 0 << 150 << 100 << 100 << kStartMarker;
    // All marks and the mouse are at 0, so this would be a hit if an empty movie gave its marks a
    // position.
    QTest::newRow("no frames: nothing is near") << 0.0 << 0 << 0 << 0 << 0 << kNothing;
    QTest::newRow("negative count: nothing is near") << 0.0 << 0 << 0 << 0 << -10 << kNothing;
}

void BarGeometryTest::hitTest() {
    QFETCH(double, x);
    QFETCH(int, pos);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, frameCount);
    QFETCH(BarPart, expected);
    const bar_geometry::BarMarks marks{pos, start, end};
    QCOMPARE(bar_geometry::HitTest(x, marks, frameCount, 200), expected);
}

QTEST_APPLESS_MAIN(BarGeometryTest)
#include "bar_geometry_test.moc"
