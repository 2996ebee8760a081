/*
 * Drives the bar with mouse events and steps and checks which frame of a fixture movie ends up in
 * the view. Input changes the bar's current frame, the bar reads that frame from the movie, and
 * the view receives it, possibly later, so most checks poll while events are processed. Dragging
 * the line also starts a timer that shows the frame once more. The last two tests hold the movie
 * elsewhere, to check that the bar reads it once it is free, or leaves it alone during a run.
 */
#include "bar_mouse.h"
#include "controls/bar_ctrl.h"
#include "controls/cv_wrapper.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/frame_index.h"
#include "fixtures/movie_holder.h"
#include "fixtures/temp_dir.h"
#include "movie/movie_source.h"

#include <QSignalSpy>
#include <QTest>
#include <limits>
#include <utility>

namespace {

// Lies outside the fixture's frames 0 to 29, so an empty view cannot be mistaken for one of them.
constexpr int kNoFrame = -100;
// Used both for writing the movie and for the bar's range; the x positions in the tests are worked
// out from it.
constexpr int kFrameCount = 30;
// Upper limit for a timer to fire. A wait returns as soon as the signal comes, so a large value
// slows down only failing tests.
constexpr int kWaitMs = 5000;

// Which fixture frame the view holds; kNoFrame while it shows its hint.
int Shown(const CvWrapper& view) {
    const cv::Mat frame = view.Frame();
    return frame.empty() ? kNoFrame : ReadFrameIndex(frame);
}

// A bar over the whole fixture movie, 200 pixels of client width (202 with the
// border): frame f lies at client x trunc(f / 30 * 200), and client x reads
// back as trunc(x / 202 * 30), so x 37, 70 and 138 are frames 5, 10 and 20.
struct Rig {
    // Members are destroyed in reverse order: the bar goes first, while the view and the source
    // whose addresses it was given still exist.
    MovieSource source;
    CvWrapper view;
    BarCtrl bar;

    bool Open(const std::filesystem::path& movie) {
        if (!source.Acquire().Open(movie.string()))
            return false;
        bar.resize(202, 27);
        bar.SetRange(0, kFrameCount, kFrameCount);
        bar.Attach(&view, &source);
        return true;
    }
};

} // namespace

class BarSeekTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void releaseShowsTheFrameAtPos_data();
    void releaseShowsTheFrameAtPos();
    void timerShowsOnceAfterTheLastMove();
    void releaseBeforeTheTimerShowsTwice();
    void stepStaysWithinTheMovie_data();
    void stepStaysWithinTheMovie();
    void stepShowsTheNewFrame();
    void movieHeldForAMomentIsReadOnceFree();
    void runMovieIsLeftAloneUntilItEnds();

private:
    TempDir m_dir{"kivaro-bar"};
    std::filesystem::path m_movie;
    FixtureMovieOptions m_options;
};

void BarSeekTest::initTestCase() {
    // Set before the file is written. The same options later build single frames for comparison,
    // so those match the movie.
    m_options.frameCount = kFrameCount;
    m_movie = WriteFixtureMovieIn(m_dir.Path(), "clip", m_options);
}

void BarSeekTest::releaseShowsTheFrameAtPos_data() {
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("pressX");
    QTest::addColumn<int>("releaseX");
    QTest::addColumn<int>("whileDragged");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("start");
    // Every frame of the fixture is a key frame: a dragged line shows its own
    // frame at once. Past the last frame the line stops on it.
    QTest::newRow("line dragged") << 0 << 0 << 70 << 10 << 10 << 0;
    // x 120 is more than 10 pixels from the line at 46 and from the markers at 0 and 200, so the
    // press grabs no mark and moves the line: trunc(120 / 202 * 30) = 17.
    QTest::newRow("click away from the marks seeks there") << 7 << 120 << 120 << 17 << 17 << 0;
    // The line is at 46, so a press at 0 grabs the start marker. The view keeps the earlier frame
    // 3 during the drag, and the release brings back the current frame 7 while the marker stays at
    // 10.
    QTest::newRow("start marker dragged") << 7 << 0 << 70 << 3 << 7 << 10;
    QTest::newRow("line beyond the last frame")
        << 0 << 0 << 500 << kFrameCount - 1 << kFrameCount - 1 << 0;
}

void BarSeekTest::releaseShowsTheFrameAtPos() {
    QFETCH(int, pos);
    QFETCH(int, pressX);
    QFETCH(int, releaseX);
    QFETCH(int, whileDragged);
    QFETCH(int, shown);
    QFETCH(int, start);
    Rig rig;
    QVERIFY(rig.Open(m_movie));
    rig.bar.m_nPos = pos;
    // Put in the view beforehand, so that a drag that shows nothing can be told from one that
    // shows the current frame.
    const cv::Mat earlier = MakeFixtureFrame(3, m_options);
    rig.view.ShowFrame(earlier);

    BarMouse mouse(rig.bar);
    mouse.Press(pressX);
    mouse.Drag(releaseX);
    QTRY_COMPARE(Shown(rig.view), whileDragged);
    mouse.Release(releaseX);

    QTRY_COMPARE(Shown(rig.view), shown);
    QCOMPARE(rig.bar.m_nStart.load(), start);
}

void BarSeekTest::timerShowsOnceAfterTheLastMove() {
    Rig rig;
    QVERIFY(rig.Open(m_movie));
    // Created before the first move, so that it counts a timeout after any of the three drags.
    QSignalSpy timeout(&rig.bar.SeekTimer(), &QTimer::timeout);
    BarMouse mouse(rig.bar);
    mouse.Press(0);
    for (const auto& [x, frame] : {std::pair{37, 5}, {70, 10}, {138, 20}}) {
        mouse.Drag(x);
        QTRY_COMPARE(Shown(rig.view), frame); // a key frame, shown before the delayed seek
        QVERIFY(rig.bar.SeekTimer().isActive());
    }
    QCOMPARE(rig.bar.m_nPos.load(), 20);

    QVERIFY(timeout.wait(kWaitMs));
    // Three moves lead to a single timeout, so each move must restart the timer and not queue
    // another one.
    QCOMPARE(timeout.count(), 1);
    QTRY_COMPARE(Shown(rig.view), 20);
    QVERIFY(!rig.bar.SeekTimer().isActive());
}

void BarSeekTest::releaseBeforeTheTimerShowsTwice() {
    Rig rig;
    QVERIFY(rig.Open(m_movie));
    QSignalSpy timeout(&rig.bar.SeekTimer(), &QTimer::timeout);
    BarMouse mouse(rig.bar);
    mouse.Press(0);
    mouse.Drag(70);
    mouse.Release(70);
    QTRY_COMPARE(Shown(rig.view), 10);
    QVERIFY(rig.bar.SeekTimer().isActive());

    // Emptying the view makes Shown return kNoFrame. Frame 10 can then only reappear through the
    // timer, not remain from the release.
    const cv::Mat none;
    rig.view.ShowFrame(none);
    QVERIFY(timeout.wait(kWaitMs));
    QTRY_COMPARE(Shown(rig.view), 10);
    QVERIFY(!rig.bar.SeekTimer().isActive());
}

void BarSeekTest::stepStaysWithinTheMovie_data() {
    constexpr int kIntMax = std::numeric_limits<int>::max();
    QTest::addColumn<int>("frameCount");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("expected");
    // The current frame is always a frame of the movie: never one past the last.
    QTest::newRow("onto the last frame") << 100 << 98 << 1 << 99;
    QTest::newRow("at the last frame stays") << 100 << 99 << 1 << 99;
    QTest::newRow("one past the end comes back") << 100 << 100 << 1 << 99;
    QTest::newRow("back past the start") << 100 << 3 << -60 << 0;
    QTest::newRow("negative interval steps back") << 100 << 50 << -7 << 43;
    // With no frames there is no last frame to clamp to: the result is 0, not the -1 that count -
    // 1 would give.
    QTest::newRow("no frames, forward") << 0 << 0 << 60 << 0;
    QTest::newRow("no frames, back") << 0 << 0 << -1 << 0;
    QTest::newRow("beyond the end, back") << 100 << 160 << -1 << 99;
    QTest::newRow("beyond the end, forward") << 100 << 160 << 1 << 99;
    // 99 plus the largest int overflows 32 bits, so the sum has to be formed in a wider type or
    // limited first.
    QTest::newRow("sum beyond 32 bits") << 100 << 99 << kIntMax << 99;
}

void BarSeekTest::stepStaysWithinTheMovie() {
    QFETCH(int, frameCount);
    QFETCH(int, pos);
    QFETCH(int, delta);
    QFETCH(int, expected);
    // This bar has no view or movie attached: Step must work out and store the position without
    // them.
    BarCtrl bar;
    bar.SetRange(0, frameCount, frameCount);
    bar.m_nPos = pos;
    QCOMPARE(bar.Step(delta), expected);
    QCOMPARE(bar.m_nPos.load(), expected);
}

void BarSeekTest::stepShowsTheNewFrame() {
    Rig rig;
    QVERIFY(rig.Open(m_movie));
    rig.bar.m_nPos = 3;
    QCOMPARE(rig.bar.Step(1), 4);
    QTRY_COMPARE(Shown(rig.view), 4);
    QCOMPARE(rig.bar.Step(-60), 0);
    QTRY_COMPARE(Shown(rig.view), 0);
    QCOMPARE(rig.bar.Step(kFrameCount + 5), kFrameCount - 1);
    QTRY_COMPARE(Shown(rig.view), kFrameCount - 1);
    QCOMPARE(rig.bar.ShownFrame(), kFrameCount - 1);
}

void BarSeekTest::movieHeldForAMomentIsReadOnceFree() {
    Rig rig;
    QVERIFY(rig.Open(m_movie));
    MovieHolder holder(rig.source, 12);
    rig.bar.m_nPos = 7;
    rig.bar.SeekAndShow();
    // Compared at once, without polling: SeekAndShow has to return while the movie is held. The
    // holder lets go only further down on this same thread, so a call that waited for it would
    // never come back.
    QCOMPARE(Shown(rig.view), kNoFrame);
    holder.Release();
    QTRY_COMPARE(Shown(rig.view), 7);
}

void BarSeekTest::runMovieIsLeftAloneUntilItEnds() {
    Rig rig;
    QVERIFY(rig.Open(m_movie));
    rig.bar.m_nPos = 7;
    rig.bar.SeekAndShow();
    QTRY_COMPARE(Shown(rig.view), 7);
    // Shares the pixel buffer with the view and keeps it allocated. A new frame therefore cannot
    // get the same address, and the pointer comparison below shows whether the view was touched.
    const cv::Mat kept = rig.view.Frame();
    QSignalSpy timeout(&rig.bar.SeekTimer(), &QTimer::timeout);

    rig.bar.StartRun();
    MovieHolder holder(rig.source, 12);
    BarMouse mouse(rig.bar);
    // Frame 7 lies at trunc(7 / 30 * 200) = 46, so this press grabs the line. The drag to 138
    // moves it to frame 20, which the bar records even during a run.
    mouse.Press(46);
    mouse.Drag(138);
    mouse.Release(138);
    QCOMPARE(rig.bar.m_nPos.load(), 20);
    QCOMPARE(rig.bar.Step(1), 21);
    QVERIFY(timeout.wait(kWaitMs)); // the delayed seek leaves the run alone too
    // Has to come before the Acquire below, which needs the movie to be free.
    holder.Release();
    // Nothing was asked of the movie during the run: its position is the run's.
    QCOMPARE(ReadFrameIndex(rig.source.Acquire().Read()), 12);
    QCOMPARE(rig.view.Frame().data, kept.data);

    // The run's frames and its end move the current frame; the view follows.
    rig.bar.ShowRunFrame(15, MakeFixtureFrame(15, m_options));
    // Both checks are immediate: the run hands over the picture itself, so nothing has to be read
    // from the movie.
    QCOMPARE(rig.bar.m_nPos.load(), 15);
    QCOMPARE(Shown(rig.view), 15);
    // EndRun passes only a number. The position changes at once, but the picture has to be read
    // from the movie, hence the polling for the view.
    rig.bar.EndRun(9);
    QCOMPARE(rig.bar.m_nPos.load(), 9);
    QTRY_COMPARE(Shown(rig.view), 9);
    QCOMPARE(rig.bar.ShownFrame(), 9);
}

QTEST_MAIN(BarSeekTest)
#include "bar_seek_test.moc"
