// Stepping and dragging through the window: the view ends on exactly the frame
// the bar names, with the frames kept for the view and without them; a drag
// shows a frame that is cheap to reach at once, and never exports it.

#include "app/control_ids.h"
#include "app/kivaro_dlg.h"
#include "controls/bar_mouse.h"
#include "export/image_naming.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/frame_index.h"
#include "fixtures/temp_dir.h"
#include "fixtures/transcoded_movie.h"
#include "movie/movie_source.h"
#include "scripted_desktop.h"
#include "window_typing.h"

#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QTest>
#include <opencv2/imgcodecs.hpp>
#include <optional>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 60;

int ShownIndex(CKivaroDlg& dlg) {
    return ReadFrameIndex(dlg.m_view.Frame());
}

cv::Size ViewBox(CKivaroDlg& dlg) {
    const QSize size = dlg.m_view.contentsRect().size();
    return {size.width(), size.height()};
}

bool KeptForView(CKivaroDlg& dlg, int frame, cv::Size box) {
    return dlg.g_cap.Acquire().HasForView(frame, box);
}

struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

} // namespace

class ScrubTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void stepsShowTheFrameTheBarNames_data();
    void stepsShowTheFrameTheBarNames();
    void aStepBackKeepsTheFramesTheNextStepsLandOn();
    void dragShowsACheapFrameAndExportsOnlyTheTarget();
    void aGrownViewGetsItsFrameAgainAtItsSize();
    void aKeyReturnsBeforeItsFrameIsRead();
    void anAnswerToAReplacedRequestIsNeverShown();
    void aHeldKeyStopsWhereItWasReleased();

private:
    void Show(CKivaroDlg& dlg);
    // Shows the window, opens the movie, sets the interval to 5 and focuses
    // the bar, all as a user would.
    void OpenWithIntervalFive(CKivaroDlg& dlg);
    // The key frame at or before `frame`, from the movie opened apart.
    int KeyFrameOf(int frame) const;

    TempDir m_dir{"kivaro-scrub"};
    fs::path m_movie; // key frames every 12, open groups, B-frames
    ScriptedDesktop m_desktop;
};

void ScrubTest::initTestCase() {
    m_movie = WriteTranscodedMovieIn(m_dir.Path(), "groups", TranscodedKind::OpenGop,
                                     {.frameCount = kFrames, .width = 64, .height = 48});
    QCOMPARE(KeyFrameOf(40), 36);
}

void ScrubTest::Show(CKivaroDlg& dlg) {
    dlg.SetDesktop(m_desktop.Services());
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
}

void ScrubTest::OpenWithIntervalFive(CKivaroDlg& dlg) {
    Show(dlg);
    OpenByTyping(dlg, m_movie);
    TypeInto(dlg, kIdInterval, "5");
    dlg.m_bar.setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(dlg.m_bar.hasFocus());
}

int ScrubTest::KeyFrameOf(int frame) const {
    MovieSource apart;
    MovieSource::Access cap = apart.Acquire();
    return cap.Open(m_movie.string()) ? cap.KeyFrameAtOrBefore(frame) : -1;
}

void ScrubTest::stepsShowTheFrameTheBarNames_data() {
    QTest::addColumn<std::size_t>("bound");
    QTest::newRow("frames kept") << FrameCache::kDefaultBound;
    QTest::newRow("nothing kept") << std::size_t{0};
}

void ScrubTest::stepsShowTheFrameTheBarNames() {
    QFETCH(std::size_t, bound);
    CKivaroDlg dlg;
    dlg.g_cap.Acquire().SetViewCacheBound(bound);
    OpenWithIntervalFive(dlg);
    QVERIFY(dlg.m_bar.hasFocus());

    // From the last frame held back to before a key frame, on, by the interval
    // both ways, and to the start.
    std::vector<Press> presses(kFrames - 1 - 30, {Qt::Key_Left});
    presses.insert(presses.begin(), {Qt::Key_End});
    presses.insert(presses.begin() + 1, {Qt::Key_Left});
    for (const Press press : {Press{Qt::Key_Right},
                              {Qt::Key_Right},
                              {Qt::Key_PageUp},
                              {Qt::Key_PageUp},
                              {Qt::Key_Left, Qt::ShiftModifier},
                              {Qt::Key_PageDown},
                              {Qt::Key_Left},
                              {Qt::Key_Home},
                              {Qt::Key_Right},
                              {Qt::Key_Left}})
        presses.push_back(press);
    for (const Press& press : presses) {
        QTest::keyClick(&dlg.m_bar, press.key, press.modifiers);
        const int pos = dlg.m_bar.m_nPos;
        QTRY_COMPARE(ShownIndex(dlg), pos);
        QCOMPARE(dlg.m_bar.ShownFrame(), pos);
    }
    QCOMPARE(dlg.m_bar.m_nPos.load(), 0);
}

void ScrubTest::aStepBackKeepsTheFramesTheNextStepsLandOn() {
    CKivaroDlg dlg;
    OpenWithIntervalFive(dlg);
    QVERIFY(dlg.m_bar.hasFocus());
    const cv::Size box = ViewBox(dlg);

    QTest::keyClick(&dlg.m_bar, Qt::Key_PageDown);
    QTest::keyClick(&dlg.m_bar, Qt::Key_PageDown);
    QCOMPARE(dlg.m_bar.m_nPos.load(), 10);
    QTRY_COMPARE(ShownIndex(dlg), 10);
    QVERIFY(KeptForView(dlg, 10, box));
    // A step on keeps only what it shows.
    QVERIFY(!KeptForView(dlg, 9, box));

    // Back by the interval: only the frames more such steps land on.
    QTest::keyClick(&dlg.m_bar, Qt::Key_End);
    QTRY_COMPARE(ShownIndex(dlg), kFrames - 1);
    QTest::keyClick(&dlg.m_bar, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(dlg.m_bar.m_nPos.load(), 54);
    QTRY_COMPARE(ShownIndex(dlg), 54);
    QCOMPARE(KeyFrameOf(54), 48);
    QVERIFY(KeptForView(dlg, 49, box));
    for (const int frame : {48, 50, 51, 53})
        QVERIFY2(!KeptForView(dlg, frame, box), qPrintable(QString::number(frame)));

    // Back by one: every frame of the group before it.
    QTest::keyClick(&dlg.m_bar, Qt::Key_Left);
    QCOMPARE(dlg.m_bar.m_nPos.load(), 53);
    QTRY_COMPARE(ShownIndex(dlg), 53);
    for (int frame = 48; frame < 53; ++frame)
        QVERIFY2(KeptForView(dlg, frame, box), qPrintable(QString::number(frame)));
}

void ScrubTest::dragShowsACheapFrameAndExportsOnlyTheTarget() {
    const fs::path out = m_dir / "drag-out";
    fs::create_directories(out);
    CKivaroDlg dlg;
    Show(dlg);
    OpenByTyping(dlg, m_movie);
    TypeInto(dlg, kIdOutDir, QString::fromStdString(out.string()));
    BarMouse mouse(dlg.m_bar);

    // Into a group not yet decoded: its key frame shows at once.
    mouse.Press(XForFrame(dlg.m_bar, 0));
    mouse.Drag(XForFrame(dlg.m_bar, 40));
    const int target = dlg.m_bar.m_nPos;
    QVERIFY(dlg.m_bar.SeekTimer().isActive());
    QTRY_COMPARE(ShownIndex(dlg), KeyFrameOf(target));
    QVERIFY(KeyFrameOf(target) != target);

    // Exported now, the image is the frame the bar names, not the one shown.
    QTest::mouseClick(dlg.GetDlgItem(kIdExportOne), Qt::LeftButton);
    const fs::path image = out / ImageFileName("groups", target, "jpg");
    QTRY_VERIFY(fs::exists(image));
    QCOMPARE(ReadFrameIndexFromFile(image), target);

    // The delayed seek settles on the target.
    QTRY_VERIFY(!dlg.m_bar.SeekTimer().isActive());
    QTRY_COMPARE(ShownIndex(dlg), target);

    // A kept frame is shown exactly before the delayed seek; so is the key frame again.
    for (const int frame : {KeyFrameOf(target), target}) {
        mouse.Drag(XForFrame(dlg.m_bar, frame));
        QCOMPARE(dlg.m_bar.m_nPos.load(), frame);
        QTRY_COMPARE(ShownIndex(dlg), frame);
    }
    // Back into the first group, past frames never read: its key frame.
    mouse.Drag(XForFrame(dlg.m_bar, 7));
    QTRY_COMPARE(ShownIndex(dlg), KeyFrameOf(7));
    mouse.Release(XForFrame(dlg.m_bar, 7));
    QCOMPARE(dlg.m_bar.m_nPos.load(), 7);
    QTRY_COMPARE(ShownIndex(dlg), 7);
}

void ScrubTest::aGrownViewGetsItsFrameAgainAtItsSize() {
    FixtureMovieOptions options;
    options.frameCount = 12;
    options.width = 1600;
    options.height = 1200;
    const fs::path large = WriteFixtureMovieIn(m_dir.Path(), "large", options);
    CKivaroDlg dlg;
    Show(dlg);
    dlg.resize(dlg.minimumSize());
    OpenByTyping(dlg, large);
    QTest::mouseClick(dlg.GetDlgItem(kIdStepForward), Qt::LeftButton);
    QTRY_COMPARE(dlg.m_bar.ShownFrame(), 1);
    const int small = dlg.m_view.Frame().cols;
    QVERIFY(small < options.width);
    QVERIFY(small <= ViewBox(dlg).width);

    dlg.resize(dlg.minimumSize() + QSize(600, 450));
    QTRY_VERIFY(dlg.m_view.Frame().cols > small);
    QVERIFY(dlg.m_view.Frame().cols <= ViewBox(dlg).width);
    QCOMPARE(dlg.m_bar.ShownFrame(), 1);
}

void ScrubTest::aKeyReturnsBeforeItsFrameIsRead() {
    CKivaroDlg dlg;
    OpenWithIntervalFive(dlg);
    QTRY_COMPARE(ShownIndex(dlg), 0);
    // From the end of a group back: the whole group is decoded for it, off the
    // window's thread, which meanwhile goes on with its events.
    QTest::keyClick(&dlg.m_bar, Qt::Key_End);
    QTest::keyClick(&dlg.m_bar, Qt::Key_Left);
    QCOMPARE(dlg.m_bar.m_nPos.load(), kFrames - 2);
    QVERIFY(ShownIndex(dlg) != kFrames - 2);
    QTRY_COMPARE(ShownIndex(dlg), kFrames - 2);
}

void ScrubTest::anAnswerToAReplacedRequestIsNeverShown() {
    CKivaroDlg dlg;
    OpenWithIntervalFive(dlg);
    QTRY_COMPARE(ShownIndex(dlg), 0);
    const cv::Size box = ViewBox(dlg);

    // Frame 5 is read and its answer waits for the window's event loop.
    QTest::keyClick(&dlg.m_bar, Qt::Key_PageDown);
    std::optional<MovieSource::Access> held;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        held = dlg.g_cap.TryAcquire();
        if (held && held->HasForView(5, box))
            break;
        held.reset();
        std::this_thread::yield();
    }
    QVERIFY(held.has_value());

    // A newer request, which the movie held here keeps from being read, makes that answer stale.
    QTest::keyClick(&dlg.m_bar, Qt::Key_PageDown);
    QCOMPARE(dlg.m_bar.m_nPos.load(), 10);
    QCoreApplication::processEvents();
    QCOMPARE(ShownIndex(dlg), 0);
    QCOMPARE(dlg.m_bar.ShownFrame(), 0);

    held.reset();
    QTRY_COMPARE(ShownIndex(dlg), 10);
}

// Records each frame the view paints, and which came after the key was released.
class PaintLog : public QObject {
public:
    PaintLog(CKivaroDlg& dlg) : m_dlg(dlg) {
        dlg.m_view.installEventFilter(this);
        dlg.m_bar.installEventFilter(this);
    }
    std::vector<int> painted;
    std::optional<int> releasedAt; // the bar's frame when the release was handled
    std::size_t paintedBeforeRelease = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_dlg.m_view && event->type() == QEvent::Paint)
            painted.push_back(ShownIndex(m_dlg));
        if (watched == &m_dlg.m_bar && event->type() == QEvent::KeyRelease) {
            releasedAt = m_dlg.m_bar.m_nPos.load();
            paintedBeforeRelease = painted.size();
        }
        return false;
    }

private:
    CKivaroDlg& m_dlg;
};

void ScrubTest::aHeldKeyStopsWhereItWasReleased() {
    CKivaroDlg dlg;
    OpenWithIntervalFive(dlg);
    QTest::keyClick(&dlg.m_bar, Qt::Key_End);
    QTRY_COMPARE(ShownIndex(dlg), kFrames - 1);
    PaintLog log(dlg);

    // ← held: the presses the system repeats, then the release, all queued
    // while decoding lags behind (the movie held here, as a slow decode would).
    std::optional<MovieSource::Access> held = dlg.g_cap.Acquire();
    constexpr int kPresses = 25;
    for (int press = 0; press < kPresses; ++press)
        QCoreApplication::postEvent(
            &dlg.m_bar,
            new QKeyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), press > 0));
    QCoreApplication::postEvent(&dlg.m_bar,
                                new QKeyEvent(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier));
    QTRY_VERIFY(log.releasedAt.has_value());
    const int released = *log.releasedAt;
    QCOMPARE(released, kFrames - 1 - kPresses);
    held.reset();

    QTRY_COMPARE(ShownIndex(dlg), released);
    // Once the reader is done, the view rests there.
    dlg.g_cap.Acquire();
    QCoreApplication::processEvents();
    QCOMPARE(ShownIndex(dlg), released);
    QCOMPARE(dlg.m_bar.m_nPos.load(), released);
    // After the release only the released frame ever came; none of the presses before it.
    for (std::size_t paint = log.paintedBeforeRelease; paint < log.painted.size(); ++paint)
        QVERIFY2(log.painted[paint] == released || log.painted[paint] == kFrames - 1,
                 qPrintable(QString("painted %1 after the release at %2")
                                .arg(log.painted[paint])
                                .arg(released)));
}

QTEST_MAIN(ScrubTest)
#include "scrub_test.moc"
