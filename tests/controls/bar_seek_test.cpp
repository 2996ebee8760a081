#include "bar_mouse.h"
#include "controls/bar_ctrl.h"
#include "controls/cv_wrapper.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/frame_index.h"
#include "fixtures/temp_dir.h"
#include "movie/movie_source.h"

#include <QSignalSpy>
#include <QTest>
#include <future>
#include <limits>
#include <thread>
#include <utility>

namespace {

constexpr int kNoFrame = -100;
constexpr int kFrameCount = 30;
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

// Another thread holding the movie, as a run does, with the next read set to
// `nextFrame`.
class MovieHolder {
public:
    MovieHolder(MovieSource& source, int nextFrame) {
        std::promise<void> held;
        std::future<void> isHeld = held.get_future();
        m_thread = std::thread(
            [&source, nextFrame, held = std::move(held), go = m_go.get_future()]() mutable {
                MovieSource::Access access = source.Acquire();
                access.Seek(nextFrame);
                held.set_value();
                go.wait();
            });
        isHeld.wait();
    }
    ~MovieHolder() { Release(); }
    MovieHolder(const MovieHolder&) = delete;
    MovieHolder& operator=(const MovieHolder&) = delete;

    void Release() {
        if (!m_thread.joinable())
            return;
        m_go.set_value();
        m_thread.join();
    }

private:
    std::promise<void> m_go;
    std::thread m_thread;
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
    void busyMovieIsLeftAlone();

private:
    TempDir m_dir{"kivaro-bar"};
    std::filesystem::path m_movie;
    FixtureMovieOptions m_options;
};

void BarSeekTest::initTestCase() {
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
    // frame at once. Past the last frame there is none to show.
    QTest::newRow("line dragged") << 0 << 0 << 70 << 10 << 10 << 0;
    QTest::newRow("press near nothing") << 7 << 120 << 10 << 3 << 7 << 0;
    QTest::newRow("start marker dragged") << 7 << 0 << 70 << 3 << 7 << 10;
    QTest::newRow("line beyond the last frame") << 0 << 0 << 500 << 3 << kNoFrame << 0;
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
    const cv::Mat earlier = MakeFixtureFrame(3, m_options);
    rig.view.ShowFrame(&earlier);

    BarMouse mouse(rig.bar);
    mouse.Press(pressX);
    mouse.Drag(releaseX);
    QCOMPARE(Shown(rig.view), whileDragged);
    mouse.Release(releaseX);

    QCOMPARE(Shown(rig.view), shown);
    QCOMPARE(rig.bar.m_nStart.load(), start);
}

void BarSeekTest::timerShowsOnceAfterTheLastMove() {
    Rig rig;
    QVERIFY(rig.Open(m_movie));
    QSignalSpy timeout(&rig.bar.SeekTimer(), &QTimer::timeout);
    BarMouse mouse(rig.bar);
    mouse.Press(0);
    for (const auto& [x, frame] : {std::pair{37, 5}, {70, 10}, {138, 20}}) {
        mouse.Drag(x);
        QCOMPARE(Shown(rig.view), frame); // a key frame, shown at once
        QVERIFY(rig.bar.SeekTimer().isActive());
    }
    QCOMPARE(rig.bar.m_nPos.load(), 20);

    QVERIFY(timeout.wait(kWaitMs));
    QCOMPARE(timeout.count(), 1);
    QCOMPARE(Shown(rig.view), 20);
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
    QCOMPARE(Shown(rig.view), 10);
    QVERIFY(rig.bar.SeekTimer().isActive());

    const cv::Mat none;
    rig.view.ShowFrame(&none);
    QVERIFY(timeout.wait(kWaitMs));
    QCOMPARE(Shown(rig.view), 10);
    QVERIFY(!rig.bar.SeekTimer().isActive());
}

void BarSeekTest::stepStaysWithinTheMovie_data() {
    constexpr int kIntMax = std::numeric_limits<int>::max();
    QTest::addColumn<int>("frameCount");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("expected");
    QTest::newRow("onto the end") << 100 << 99 << 1 << 100;
    QTest::newRow("past the end stays") << 100 << 100 << 1 << 100;
    QTest::newRow("back past the start") << 100 << 3 << -60 << 0;
    QTest::newRow("negative interval steps back") << 100 << 50 << -7 << 43;
    QTest::newRow("no frames, forward") << 0 << 0 << 60 << 0;
    QTest::newRow("no frames, back") << 0 << 0 << -1 << 0;
    QTest::newRow("left beyond the end by a run, back") << 100 << 160 << -1 << 100;
    QTest::newRow("left beyond the end by a run, forward") << 100 << 160 << 1 << 100;
    QTest::newRow("sum beyond 32 bits") << 100 << 100 << kIntMax << 100;
}

void BarSeekTest::stepStaysWithinTheMovie() {
    QFETCH(int, frameCount);
    QFETCH(int, pos);
    QFETCH(int, delta);
    QFETCH(int, expected);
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
    QCOMPARE(Shown(rig.view), 4);
    QCOMPARE(rig.bar.Step(-60), 0);
    QCOMPARE(Shown(rig.view), 0);

    // At the end there is no frame to read: the view falls back to its hint,
    // also when the step leaves the position where it was.
    rig.bar.m_nPos = kFrameCount - 1;
    QCOMPARE(rig.bar.Step(1), kFrameCount);
    QCOMPARE(Shown(rig.view), kNoFrame);
    const cv::Mat earlier = MakeFixtureFrame(3, m_options);
    rig.view.ShowFrame(&earlier);
    QCOMPARE(rig.bar.Step(1), kFrameCount);
    QCOMPARE(Shown(rig.view), kNoFrame);
}

void BarSeekTest::busyMovieIsLeftAlone() {
    Rig rig;
    QVERIFY(rig.Open(m_movie));
    rig.bar.m_nPos = 7;
    rig.bar.SeekAndShow();
    QCOMPARE(Shown(rig.view), 7);
    const cv::Mat kept = rig.view.Frame();
    QSignalSpy timeout(&rig.bar.SeekTimer(), &QTimer::timeout);

    MovieHolder holder(rig.source, 12);
    BarMouse mouse(rig.bar);
    mouse.Press(46);
    mouse.Drag(138);
    mouse.Release(138);
    QCOMPARE(rig.bar.m_nPos.load(), 20);
    QCOMPARE(rig.bar.Step(1), 21);
    QVERIFY(timeout.wait(kWaitMs)); // the delayed seek finds the movie busy too
    QCOMPARE(rig.view.Frame().data, kept.data);

    holder.Release();
    QCOMPARE(ReadFrameIndex(rig.source.Acquire().Read()), 12);
}

QTEST_MAIN(BarSeekTest)
#include "bar_seek_test.moc"
