// Stepping and dragging through the window: the view ends on exactly the frame
// the bar names, with the frames kept for the view and without them; a drag
// shows a frame that is cheap to reach at once, and never exports it.

#include "app/control_ids.h"
#include "app/kivaro_dlg.h"
#include "controls/bar_mouse.h"
#include "export/image_naming.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/frame_index.h"
#include "fixtures/page_faults.h"
#include "fixtures/temp_dir.h"
#include "fixtures/transcoded_movie.h"
#include "movie/movie_source.h"
#include "scripted_desktop.h"
#include "window_typing.h"

#include <QTest>
#include <opencv2/imgcodecs.hpp>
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

bool KeptForView(int frame, cv::Size box) {
    return g_cap.Acquire().HasForView(frame, box);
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
    void cleanup();
    void stepsShowTheFrameTheBarNames_data();
    void stepsShowTheFrameTheBarNames();
    void aStepBackKeepsTheFramesTheNextStepsLandOn();
    void dragShowsACheapFrameAndExportsOnlyTheTarget();
    void aGrownViewGetsItsFrameAgainAtItsSize();
    void aStepReadsIntoMemoryTakenWhileTheWindowWaited();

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

void ScrubTest::cleanup() {
    g_cap.Acquire().SetViewCacheBound(FrameCache::kDefaultBound);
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
    g_cap.Acquire().SetViewCacheBound(bound);
    CKivaroDlg dlg;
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
        if (pos == kFrames)
            continue; // the end marker rests one past the last frame
        QCOMPARE(ShownIndex(dlg), pos);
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
    QVERIFY(KeptForView(10, box));
    // A step on keeps only what it shows.
    QVERIFY(!KeptForView(9, box));

    // Back by the interval: only the frames more such steps land on.
    QTest::keyClick(&dlg.m_bar, Qt::Key_End);
    QTest::keyClick(&dlg.m_bar, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(dlg.m_bar.m_nPos.load(), 55);
    QCOMPARE(KeyFrameOf(55), 48);
    QVERIFY(KeptForView(50, box));
    for (const int frame : {48, 49, 51, 54})
        QVERIFY2(!KeptForView(frame, box), qPrintable(QString::number(frame)));

    // Back by one: every frame of the group before it.
    QTest::keyClick(&dlg.m_bar, Qt::Key_Left);
    QCOMPARE(dlg.m_bar.m_nPos.load(), 54);
    for (int frame = 48; frame < 54; ++frame)
        QVERIFY2(KeptForView(frame, box), qPrintable(QString::number(frame)));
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
    QCOMPARE(ShownIndex(dlg), KeyFrameOf(target));
    QVERIFY(KeyFrameOf(target) != target);

    // Exported now, the image is the frame the bar names, not the one shown.
    QTest::mouseClick(dlg.GetDlgItem(kIdExportOne), Qt::LeftButton);
    const fs::path image = out / ImageFileName("groups", target, "jpg");
    QCOMPARE(ReadFrameIndexFromFile(image), target);

    // The delayed seek settles on the target.
    QTRY_VERIFY(!dlg.m_bar.SeekTimer().isActive());
    QCOMPARE(ShownIndex(dlg), target);

    // A kept frame is shown exactly at once; so is the key frame again.
    for (const int frame : {KeyFrameOf(target), target}) {
        mouse.Drag(XForFrame(dlg.m_bar, frame));
        QCOMPARE(dlg.m_bar.m_nPos.load(), frame);
        QCOMPARE(ShownIndex(dlg), frame);
    }
    // Back into the first group, past frames never read: its key frame.
    mouse.Drag(XForFrame(dlg.m_bar, 7));
    QCOMPARE(ShownIndex(dlg), KeyFrameOf(7));
    mouse.Release(XForFrame(dlg.m_bar, 7));
    QCOMPARE(dlg.m_bar.m_nPos.load(), 7);
    QCOMPARE(ShownIndex(dlg), 7);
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
    const int small = dlg.m_view.Frame().cols;
    QVERIFY(small < options.width);
    QVERIFY(small <= ViewBox(dlg).width);

    dlg.resize(dlg.minimumSize() + QSize(600, 450));
    QTRY_VERIFY(dlg.m_view.Frame().cols > small);
    QVERIFY(dlg.m_view.Frame().cols <= ViewBox(dlg).width);
    QCOMPARE(dlg.m_bar.ShownFrame(), 1);
}

void ScrubTest::aStepReadsIntoMemoryTakenWhileTheWindowWaited() {
    constexpr int kLargeFrames = 40;
    const fs::path large = WriteFixtureMovieIn(
        m_dir.Path(), "large-steps", {.frameCount = kLargeFrames, .width = 1600, .height = 1200});
    CKivaroDlg dlg;
    Show(dlg);
    OpenByTyping(dlg, large);
    dlg.m_bar.setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(dlg.m_bar.hasFocus());
    const cv::Size box = ViewBox(dlg);
    const long framePages = static_cast<long>(box.area()) * 3 / 4096;

    long whileWaiting = 0;
    long forKeys = 0;
    for (int frame = 1; frame < kLargeFrames; ++frame) {
        const long waited = PagesFaultedInByThisThread();
        // Long enough for the view to paint and the window to wait for input.
        QTest::qWait(50);
        const long pressed = PagesFaultedInByThisThread();
        QTest::keyClick(&dlg.m_bar, Qt::Key_Right);
        whileWaiting += pressed - waited;
        forKeys += PagesFaultedInByThisThread() - pressed;
        QCOMPARE(ShownIndex(dlg), frame);
    }
    QVERIFY(KeptForView(1, box));
    const QString faults = QString("%1 pages faulted in for the keys, %2 while waiting, %3 a frame")
                               .arg(forKeys)
                               .arg(whileWaiting)
                               .arg(framePages);
    // Only once memory freed before runs out does a frame kept need fresh pages.
    QVERIFY2(forKeys + whileWaiting > 3 * framePages, qPrintable(faults));
    QVERIFY2(forKeys < framePages, qPrintable(faults));
}

QTEST_MAIN(ScrubTest)
#include "scrub_test.moc"
