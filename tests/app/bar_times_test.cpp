#include "app/control_ids.h"
#include "app/kivaro_dlg.h"
#include "controls/bar_labels.h"
#include "controls/bar_mouse.h"
#include "controls/bar_pixels.h"
#include "fixtures/temp_dir.h"
#include "fixtures/transcoded_movie.h"
#include "movie/clock_text.h"
#include "movie/movie_source.h"
#include "scripted_desktop.h"
#include "window_typing.h"

#include <QFontMetrics>
#include <QTest>

namespace {

namespace fs = std::filesystem;

// What the bar's right end reads: a name and a time.
QString Shown(const BarCtrl& bar) {
    const bar_labels::BarLabels labels = bar.Labels();
    return QString::fromStdString(labels.frame + "  " + labels.time);
}

} // namespace

class BarTimesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void stepsAndDragsReadEachFramesOwnTime();
    void failedLoadLeavesNoTimes();
    void labelsStandWholeAtTheMinimumSize();

private:
    void Show(CKivaroDlg& dlg);
    // `name` with frame `frame`'s time as the movie, opened apart, tells it.
    QString Expected(const QString& name, int frame) const;

    TempDir m_dir{"kivaro-bar-times"};
    fs::path m_movie; // 40 frames: 0 .. 19 at 30 fps, 20 .. 39 at 15 fps
    FrameTimes m_times;
    ScriptedDesktop m_desktop;
};

void BarTimesTest::initTestCase() {
    m_movie = WriteTranscodedMovieIn(m_dir.Path(), "vfr", TranscodedKind::Vfr, {.frameCount = 40});
    MovieSource apart;
    MovieSource::Access cap = apart.Acquire();
    QVERIFY(cap.Open(m_movie.string()));
    m_times = cap.Times();
    QCOMPARE(m_times.Count(), 40);
}

void BarTimesTest::Show(CKivaroDlg& dlg) {
    dlg.SetDesktop(m_desktop.Services());
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
}

QString BarTimesTest::Expected(const QString& name, int frame) const {
    const std::int64_t time = frame == m_times.Count() ? m_times.Duration() : m_times.TimeOf(frame);
    return name + "  " + QString::fromStdString(ClockText(time, false));
}

void BarTimesTest::stepsAndDragsReadEachFramesOwnTime() {
    CKivaroDlg dlg;
    Show(dlg);
    QCOMPARE(Shown(dlg.m_bar), QString("0  "));
    OpenByTyping(dlg, m_movie);
    QCOMPARE(QString::fromStdString(dlg.m_bar.Labels().movie),
             "40 フレーム  " + QString::fromStdString(ClockText(m_times.Duration(), false)));
    QCOMPARE(Shown(dlg.m_bar), Expected("0", 0));

    QTest::mouseClick(dlg.GetDlgItem(kIdStepForward), Qt::LeftButton);
    QCOMPARE(Shown(dlg.m_bar), Expected("1", 1));

    TypeInto(dlg, kIdInterval, "12");
    dlg.m_bar.setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(dlg.m_bar.hasFocus());
    QTest::keyClick(&dlg.m_bar, Qt::Key_PageDown);
    QCOMPARE(Shown(dlg.m_bar), Expected("13", 13));
    // Past the change of rate, a frame lasts twice as long.
    QTest::keyClick(&dlg.m_bar, Qt::Key_PageDown);
    QCOMPARE(Shown(dlg.m_bar), Expected("25", 25));
    QTest::keyClick(&dlg.m_bar, Qt::Key_Right);
    QCOMPARE(Shown(dlg.m_bar), Expected("26", 26));

    // The start marker, under the cursor at the left end, dragged into the
    // 15 fps half: the bar names it while it moves.
    BarMouse mouse(dlg.m_bar);
    mouse.Press(0);
    mouse.Drag(XForFrame(dlg.m_bar, 20));
    QCOMPARE(Shown(dlg.m_bar), Expected("始点 20", 20));
    mouse.Drag(XForFrame(dlg.m_bar, 33));
    QCOMPARE(Shown(dlg.m_bar), Expected("始点 33", 33));
    mouse.Release(XForFrame(dlg.m_bar, 33));
    QCOMPARE(dlg.m_bar.m_nStart.load(), 33);
    QCOMPARE(Shown(dlg.m_bar), Expected("26", 26));

    // End goes to the last frame: the end marker rests past it, on no frame.
    QTest::keyClick(&dlg.m_bar, Qt::Key_End);
    QCOMPARE(Shown(dlg.m_bar), Expected("39", 39));
}

void BarTimesTest::failedLoadLeavesNoTimes() {
    CKivaroDlg dlg;
    Show(dlg);
    OpenByTyping(dlg, m_movie);
    QTest::mouseClick(dlg.GetDlgItem(kIdStepForward), Qt::LeftButton);
    QCOMPARE(Shown(dlg.m_bar), Expected("1", 1));

    OpenByTyping(dlg, m_dir / "missing.mkv");
    QCOMPARE(QString::fromStdString(dlg.m_bar.Labels().movie), QString());
    QCOMPARE(Shown(dlg.m_bar), QString("1  "));
    QVERIFY(BoxOf(PaintClient(dlg.m_bar), IsBlackish).isEmpty());

    OpenByTyping(dlg, m_movie);
    QCOMPARE(Shown(dlg.m_bar), Expected("0", 0));
}

// Held at its minimum, the window's bar holds a run's status between the
// movie and the current frame, each whole.
void BarTimesTest::labelsStandWholeAtTheMinimumSize() {
    CKivaroDlg dlg;
    Show(dlg);
    dlg.resize(dlg.minimumSize());
    QTRY_COMPARE(dlg.m_bar.width(), dlg.minimumSize().width() - 175);
    OpenByTyping(dlg, m_movie);
    dlg.m_bar.m_nPos = 25;
    dlg.m_bar.SetText(QStringLiteral("99999 枚 (100%)"));
    const bar_labels::BarLabels labels = dlg.m_bar.Labels();

    const QFontMetrics metrics(dlg.m_bar.font());
    // The bottom line; the markers' line above it has texts of its own.
    const QImage whole = PaintClient(dlg.m_bar);
    const QImage image =
        whole.copy(0, whole.height() - metrics.height(), whole.width(), metrics.height());
    const QRect line(*dlg.m_bar.FrameToX(25) - 1, 0, 2, 1);
    const QRect movie = BoxOf(image, IsBlackish);
    const QRect status = BoxOf(image, IsNavyish);
    const QRect frame = BoxOf(image, IsReddish, line);
    QVERIFY(movie.width() >= metrics.horizontalAdvance(QString::fromStdString(labels.movie)) - 4);
    QVERIFY(frame.width() >=
            metrics.horizontalAdvance(QString::fromStdString(labels.frame + "  " + labels.time)) -
                4);
    QVERIFY(movie.right() < status.left());
    QVERIFY(status.right() < frame.left());
}

QTEST_MAIN(BarTimesTest)
#include "bar_times_test.moc"
