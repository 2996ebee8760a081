/*
 * Sends keys, clicks and drops to a shown window and checks what comes of them: fields taken,
 * frames stepped to, markers set, messages said. The tests build a CKivaroDlg each; input goes in
 * after Show has made the window active, and a movie is mostly loaded through OpenByTyping, as a
 * user would type its path. Refused input is reported into m_desktop.questions, which init
 * empties, so an empty list means that nothing was refused. Positions are compared at once, while
 * pictures reach the view later and are waited for with the QTRY_ macros.
 */
#include "app/control_ids.h"
#include "app/kivaro_dlg.h"
#include "fixtures/fixture_movie.h"
#include "fixtures/frame_index.h"
#include "fixtures/temp_dir.h"
#include "scripted_desktop.h"
#include "window_typing.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QWindow>

namespace {

namespace fs = std::filesystem;

// A drop as Qt delivers one: to the window, which passes it to the widget
// under `at` that takes drops.
void DropAt(CKivaroDlg& dlg, const QPoint& at, const fs::path& file) {
    // The events keep a pointer to this data without owning it, so it has to outlive both
    // sendEvent calls.
    QMimeData mime;
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    mime.setUrls({url});
    // File managers offer the address as text too, which a text field would take.
    mime.setText(url.toString());
    // The window passes a drop on to the widget that took the drag when it entered, so the enter
    // event has to come first. `at` is in window coordinates, and windowHandle() is null until the
    // window has been created, so Show must have run.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg.windowHandle(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg.windowHandle(), &drop);
}

// The reasons of the focus losses a widget sees.
class FocusOutReasons : public QObject {
public:
    QList<Qt::FocusReason> seen;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusOut)
            seen.append(static_cast<QFocusEvent*>(event)->reason());
        // Returning false lets the event go on to the watched widget; true would swallow the focus
        // loss and hide it from the code under test.
        return false;
    }
};

// geometry() is in the parent's coordinates, which match the window coordinates DropAt needs as
// long as the control is a direct child of the dialog.
QPoint CentreOf(CKivaroDlg& dlg, int id) {
    return dlg.GetDlgItem(id)->geometry().center();
}

} // namespace

// Qt Test runs the private slots as tests. initTestCase runs once, init before each test and each
// data row, and a slot ending in _data supplies the rows for the one it is named after. Show is a
// plain method so that it is not run as a test.
class WindowInputTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void enterTakesTheFieldAndKeepsTheWindow();
    void escapeNeverClosesTheWindow();
    void badIntervalIsSaidOnceForOneEnter();
    void refusedIntervalStopsTheCommand_data();
    void refusedIntervalStopsTheCommand();
    void fileDroppedOnAFieldLoads();
    void contextMenuIsNoLeavingOfThePathField();
    void failedLoadClearsTheViewAndSaysWhy();
    void steppingControlsNameTheirKeys();
    void keysStepWhereverTheFocusIs_data();
    void keysStepWhereverTheFocusIs();
    void textFieldsKeepTheirKeys();
    void markerKeysSetTheMarkers();
    void tabFollowsTheRows();
    void goToTakesFramesAndTimes_data();
    void goToTakesFramesAndTimes();

private:
    void Show(CKivaroDlg& dlg);

    TempDir m_dir{"kivaro-input"};
    fs::path m_movie; // 90 frames
    fs::path m_other; // 30 frames
    // Replaced by init before each test; a dialog is a local of its test and so is gone by then.
    ScriptedDesktop m_desktop;
};

void WindowInputTest::initTestCase() {
    // One options object serves both movies. Their lengths differ so that the frame count alone
    // tells which one is loaded.
    FixtureMovieOptions options;
    options.frameCount = 90;
    m_movie = WriteFixtureMovieIn(m_dir.Path(), "movie", options);
    options.frameCount = 30;
    m_other = WriteFixtureMovieIn(m_dir.Path(), "other", options);
}

void WindowInputTest::init() {
    m_desktop = ScriptedDesktop();
}

void WindowInputTest::Show(CKivaroDlg& dlg) {
    // Set before the window is shown, so that whatever it asks from then on goes to the script.
    dlg.SetDesktop(m_desktop.Services());
    dlg.show();
    dlg.activateWindow();
    // Keys and focus need an active window. A QVERIFY that fails here leaves only Show: the
    // calling test goes on, already marked as failed.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
}

void WindowInputTest::enterTakesTheFieldAndKeepsTheWindow() {
    CKivaroDlg dlg;
    Show(dlg);
    OpenByTyping(dlg, m_movie);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.m_bar.m_nFrameCount.load(), 90);

    TypeInto(dlg, kIdInterval, "30");
    // Key_Enter is the keypad's key and Key_Return the main one; both have to take a field, so
    // each is used once.
    QTest::keyClick(Edit(dlg, kIdInterval), Qt::Key_Enter);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.m_nInterval, 30);

    TypeInto(dlg, kIdOutDir, "/typed/out");
    QTest::keyClick(Edit(dlg, kIdOutDir), Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.m_strOutDir, std::string("/typed/out"));

    // Nor does Enter on the range bar or the mode box end it.
    QTest::mouseClick(&dlg.m_bar, Qt::LeftButton);
    QTest::keyClick(&dlg.m_bar, Qt::Key_Return);
    QVERIFY(dlg.isVisible());
    QVERIFY(m_desktop.questions.empty());
}

void WindowInputTest::escapeNeverClosesTheWindow() {
    CKivaroDlg dlg;
    Show(dlg);
    for (const int id : {kIdMoviePath, kIdInterval, kIdStart, kIdBar}) {
        dlg.GetDlgItem(id)->setFocus(Qt::TabFocusReason);
        // The key goes to whichever widget really has the focus, since a disabled control does not
        // take it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY2(dlg.isVisible(), qPrintable(QString::number(id)));
    }
}

void WindowInputTest::badIntervalIsSaidOnceForOneEnter() {
    CKivaroDlg dlg;
    Show(dlg);
    // "abc" stays pending in the interval field. OpenByTyping then clicks the path field, which
    // takes the focus away, and presses Enter: two moments at which the interval could be checked,
    // yet one message is expected.
    TypeInto(dlg, kIdInterval, "abc");
    OpenByTyping(dlg, m_movie);
    QCOMPARE(m_desktop.questions.size(), std::size_t{1});
    QCOMPARE(m_desktop.questions[0].first, std::string("整数を入力してください。"));
    QVERIFY(dlg.isVisible());
}

void WindowInputTest::refusedIntervalStopsTheCommand_data() {
    QTest::addColumn<int>("button");
    QTest::newRow("start") << int(kIdStart);
    QTest::newRow("export one") << int(kIdExportOne);
    QTest::newRow("step back by the interval") << int(kIdStepBackInterval);
    QTest::newRow("step forward by the interval") << int(kIdStepForwardInterval);
}

// After 「整数を入力してください。」 the button does nothing, rather than act on
// the interval the field no longer shows.
void WindowInputTest::refusedIntervalStopsTheCommand() {
    QFETCH(int, button);
    CKivaroDlg dlg;
    Show(dlg);
    OpenByTyping(dlg, m_movie);
    // A folder of its own for each row, as m_dir lasts through all of them: one left by an earlier
    // row would spoil the check that nothing was made.
    const fs::path out = m_dir / ("refused-" + std::to_string(button));
    TypeInto(dlg, kIdOutDir, QString::fromStdString(out.string()));
    TypeInto(dlg, kIdInterval, "10");
    // A valid 10 is taken first, so there is an interval the button could fall back on. From frame
    // 40 a step by it would land on 30 or 50, which the position check below would show.
    QTest::keyClick(Edit(dlg, kIdInterval), Qt::Key_Return);
    QCOMPARE(dlg.m_nInterval, 10);
    dlg.m_bar.m_nPos = 40;

    TypeInto(dlg, kIdInterval, "abc");
    // No Enter comes between the typing and the click, so the refusal has to come from the click
    // itself.
    QTest::mouseClick(dlg.GetDlgItem(button), Qt::LeftButton);
    QCOMPARE(m_desktop.questions.size(), std::size_t{1});
    QCOMPARE(m_desktop.questions[0].first, std::string("整数を入力してください。"));
    QCOMPARE(dlg.m_bar.m_nPos.load(), 40);
    QVERIFY(dlg.GetDlgItem(kIdStart)->isEnabled());
    QVERIFY(!dlg.GetDlgItem(kIdStop)->isEnabled());
    // Nothing written, not even the folder a start or an export would make.
    QVERIFY(!fs::exists(out));
}

void WindowInputTest::fileDroppedOnAFieldLoads() {
    CKivaroDlg dlg;
    Show(dlg);
    OpenByTyping(dlg, m_other);
    QCOMPARE(dlg.m_bar.m_nFrameCount.load(), 30);

    for (const int id : {kIdMoviePath, kIdOutDir, kIdInterval}) {
        // The output folder field gets the 30-frame movie, the other two the 90-frame one. For the
        // path field the view first takes m_other (30) and the drop must bring 90; for the output
        // folder it goes from 90 to 30.
        const fs::path movie = id == kIdOutDir ? m_other : m_movie;
        const int frames = id == kIdOutDir ? 30 : 90;
        // Switch to the other movie first, so that every drop changes something.
        DropAt(dlg, CentreOf(dlg, kIdView), id == kIdOutDir ? m_movie : m_other);
        DropAt(dlg, CentreOf(dlg, id), movie);
        QCOMPARE(dlg.m_bar.m_nFrameCount.load(), frames);
        QCOMPARE(Edit(dlg, kIdMoviePath)->text().toStdString(), movie.string());
    }
    // The address offered as text begins with "file:", so finding that here would mean the field
    // had taken the drop for itself.
    QVERIFY(!Edit(dlg, kIdOutDir)->text().contains("file:"));
    QVERIFY(!Edit(dlg, kIdInterval)->text().contains("file:"));
}

void WindowInputTest::contextMenuIsNoLeavingOfThePathField() {
    CKivaroDlg dlg;
    Show(dlg);
    OpenByTyping(dlg, m_movie);
    QCOMPARE(dlg.m_bar.m_nFrameCount.load(), 90);

    // m_dir/mo is the start of a real path but no file itself. Taking it would fail the load and
    // leave a reason in the bar's text, which is checked at the end.
    TypeInto(dlg, kIdMoviePath, QString::fromStdString((m_dir / "mo").string()));
    FocusOutReasons reasons;
    Edit(dlg, kIdMoviePath)->installEventFilter(&reasons);
    // Declared after the dialog and so destroyed before it: the menu leaves its parent field while
    // the field still exists and is not deleted twice.
    QMenu menu(Edit(dlg, kIdMoviePath));
    menu.addAction("Copy");
    menu.popup(Edit(dlg, kIdMoviePath)->mapToGlobal(QPoint(5, 5)));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    menu.close();
    // Without this check the test would also pass if opening the menu took no focus at all.
    QVERIFY(reasons.seen.contains(Qt::PopupFocusReason));

    // The half-typed path was not taken: the movie stays loaded.
    QCOMPARE(dlg.m_bar.m_nFrameCount.load(), 90);
    QVERIFY(dlg.m_bar.Text().isEmpty());
}

void WindowInputTest::failedLoadClearsTheViewAndSaysWhy() {
    CKivaroDlg dlg;
    Show(dlg);
    OpenByTyping(dlg, m_movie);
    QTRY_VERIFY(!dlg.m_view.Frame().empty());
    const auto commandsOn = [&dlg] {
        return dlg.GetDlgItem(kIdExportOne)->isEnabled() && dlg.GetDlgItem(kIdStart)->isEnabled() &&
               dlg.GetDlgItem(kIdStepForward)->isEnabled() && dlg.GetDlgItem(kIdGoTo)->isEnabled();
    };
    QVERIFY(commandsOn());

    const fs::path missing = m_dir / "missing.mp4";
    OpenByTyping(dlg, missing);
    // Checked without waiting: the old picture has to be gone by the time the Enter key has been
    // handled.
    QVERIFY(dlg.m_view.Frame().empty());
    // Nothing is open: the commands that need a movie are off.
    QVERIFY(!dlg.GetDlgItem(kIdExportOne)->isEnabled());
    QVERIFY(!dlg.GetDlgItem(kIdStart)->isEnabled());
    QCOMPARE(dlg.m_bar.Text(), QString("動画を開けません: missing.mp4（ファイルがありません）"));
    QVERIFY(m_desktop.questions.empty());

    // The next load that works takes the reason away.
    OpenByTyping(dlg, m_movie);
    QTRY_VERIFY(!dlg.m_view.Frame().empty());
    QVERIFY(dlg.m_bar.Text().isEmpty());
    QVERIFY(commandsOn());
}

// The controls that step say how, and name their keys.
void WindowInputTest::steppingControlsNameTheirKeys() {
    // Not shown here: the tips have to be in place once the dialog is constructed.
    CKivaroDlg dlg;
    const std::vector<std::pair<int, QString>> keys{{kIdStepBack, "←"},
                                                    {kIdStepForward, "→"},
                                                    {kIdStepBackInterval, "PageUp"},
                                                    {kIdStepForwardInterval, "PageDown"},
                                                    {kIdBar, "Home"},
                                                    {kIdSkipPlayback, "オン"}};
    for (const auto& [id, key] : keys)
        QVERIFY2(dlg.GetDlgItem(id)->toolTip().contains(key), qPrintable(key));
}

void WindowInputTest::keysStepWhereverTheFocusIs_data() {
    // Key and modifiers travel as int, and are cast back where the key is sent.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("position");
    // From frame 40, interval 15, markers at 10 and 70.
    QTest::newRow("right") << int(Qt::Key_Right) << int(Qt::NoModifier) << 41;
    QTest::newRow("left") << int(Qt::Key_Left) << int(Qt::NoModifier) << 39;
    // Shift steps by the interval, as PageDown and PageUp do: 40 + 15 = 55 and 40 - 15 = 25.
    QTest::newRow("shift right") << int(Qt::Key_Right) << int(Qt::ShiftModifier) << 55;
    QTest::newRow("shift left") << int(Qt::Key_Left) << int(Qt::ShiftModifier) << 25;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << int(Qt::NoModifier) << 55;
    QTest::newRow("page up") << int(Qt::Key_PageUp) << int(Qt::NoModifier) << 25;
    // Home and End go to the markers, not to the movie's own ends at 0 and 89.
    QTest::newRow("home") << int(Qt::Key_Home) << int(Qt::NoModifier) << 10;
    QTest::newRow("end") << int(Qt::Key_End) << int(Qt::NoModifier) << 70;
}

void WindowInputTest::keysStepWhereverTheFocusIs() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, position);
    CKivaroDlg dlg;
    Show(dlg);
    OpenByTyping(dlg, m_movie);
    // No Enter follows, so 15 is taken when the click on the bar below moves the focus away.
    TypeInto(dlg, kIdInterval, "15");
    dlg.m_bar.m_nStart = 10;
    dlg.m_bar.m_nEnd = 70;

    // A click gives the bar the focus; Tab and a click reach the others.
    QTest::mouseClick(&dlg.m_bar, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QVERIFY(dlg.m_bar.hasFocus());
    for (const int id : {kIdBar, kIdExportOne, kIdSkipPlayback, kIdStepForward}) {
        QWidget* control = dlg.GetDlgItem(id);
        control->setFocus(Qt::TabFocusReason);
        QVERIFY(control->hasFocus());
        // Set afresh for each control, because the key sent to the one before has moved it.
        dlg.m_bar.m_nPos = 40;
        QTest::keyClick(control, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QVERIFY2(dlg.m_bar.m_nPos == position, qPrintable(control->metaObject()->className()));
        // The view shows the frame the bar names, as after a step button.
        QTRY_COMPARE(ReadFrameIndex(dlg.m_view.Frame()), position);
    }
}

void WindowInputTest::textFieldsKeepTheirKeys() {
    CKivaroDlg dlg;
    Show(dlg);
    OpenByTyping(dlg, m_movie);
    dlg.m_bar.m_nStart = 10;
    dlg.m_bar.m_nEnd = 70;
    dlg.m_bar.m_nPos = 40;
    for (const int id : {kIdMoviePath, kIdOutDir, kIdInterval}) {
        QLineEdit* field = Edit(dlg, id);
        QTest::mouseClick(field, Qt::LeftButton);
        // setText leaves the cursor at the end. Left, Right, Home and End then take it to 1, 2, 0
        // and 2, the page keys change nothing, and "i" and "o" land after "ab". With End lost to
        // the window, the letters would go in at the front.
        field->setText("ab");
        for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End,
                                  Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_I, Qt::Key_O})
            QTest::keyClick(field, key);
        // The keys edited the field: the cursor moved and the letters went in.
        QCOMPARE(field->text(), QString("abio"));
        QCOMPARE(dlg.m_bar.m_nPos.load(), 40);
        QCOMPARE(dlg.m_bar.m_nStart.load(), 10);
        QCOMPARE(dlg.m_bar.m_nEnd.load(), 70);
    }
}

// I and O put a marker on the current frame, by the rules of its drag: the
// start may pass the end, and the bar names both with their times.
void WindowInputTest::markerKeysSetTheMarkers() {
    CKivaroDlg dlg;
    Show(dlg);
    OpenByTyping(dlg, m_movie);
    QWidget* button = dlg.GetDlgItem(kIdStepForward);
    button->setFocus(Qt::TabFocusReason);

    // Step is relative to the current frame: 0 + 30 = 30, then 30 + 20 = 50, then 50 - 40 = 10.
    dlg.m_bar.Step(30);
    QTest::keyClick(button, Qt::Key_I);
    QCOMPARE(dlg.m_bar.m_nStart.load(), 30);
    dlg.m_bar.Step(20);
    QTest::keyClick(button, Qt::Key_O);
    QCOMPARE(dlg.m_bar.m_nEnd.load(), 50);
    QCOMPARE(QString::fromStdString(dlg.m_bar.Labels().start), QString("始点 30  00:01.000"));
    // Frame 50 at 30 fps lies at 1.6666... s, and the label cuts to milliseconds instead of
    // rounding up to .667.
    QCOMPARE(QString::fromStdString(dlg.m_bar.Labels().end), QString("終点 50  00:01.666"));

    dlg.m_bar.Step(-40);
    QTest::keyClick(button, Qt::Key_O);
    // The end now lies before the start, 10 against 30, and the two are neither swapped nor pushed
    // along.
    QCOMPARE(dlg.m_bar.m_nEnd.load(), 10);
    QCOMPARE(dlg.m_bar.m_nStart.load(), 30);
}

void WindowInputTest::goToTakesFramesAndTimes_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("position"); // -1: refused, nothing moves
    QTest::addColumn<QString>("said");
    // 90 frames at 30 fps, from frame 20.
    QTest::newRow("frame") << "45" << 45 << "";
    // Frames count from 0, so 89 is the last of 90 and 90 itself is already outside.
    QTest::newRow("last frame") << "89" << 89 << "";
    // Times are turned into frames at 30 fps: 1.5 s gives 45, 2 s gives 60 and half a second 15.
    QTest::newRow("seconds") << "1.5s" << 45 << "";
    QTest::newRow("minutes and seconds") << "0:02" << 60 << "";
    QTest::newRow("hours") << " 00:00:00.5 " << 15 << "";
    // 1.01 s lies between frame 30 at 1.000 s and frame 31 at about 1.033 s; the later one is
    // taken.
    QTest::newRow("between frames: the next one shown") << "1.01s" << 31 << "";
    QTest::newRow("the frame count") << "90" << -1 << "移動先が動画の外です: 90";
    QTest::newRow("past the end") << "10:00" << -1 << "移動先が動画の外です: 10:00";
    QTest::newRow("words") << "abc" << -1 << "移動先が読めません: abc";
    QTest::newRow("negative") << "-3" << -1 << "移動先が読めません: -3";
    QTest::newRow("empty") << "" << -1 << "移動先が読めません: ";
}

// Ctrl+G from wherever the focus is, then the field and Enter.
void WindowInputTest::goToTakesFramesAndTimes() {
    QFETCH(QString, typed);
    QFETCH(int, position);
    QFETCH(QString, said);
    CKivaroDlg dlg;
    Show(dlg);
    OpenByTyping(dlg, m_movie);
    dlg.m_bar.Step(20);
    QTRY_COMPARE(ReadFrameIndex(dlg.m_view.Frame()), 20);

    // A button and a text field, since Ctrl+G has to work from inside a field too.
    for (const int from : {kIdStepForward, kIdInterval}) {
        dlg.m_bar.m_nPos = 20;
        m_desktop.questions.clear();
        dlg.GetDlgItem(from)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dlg.GetDlgItem(from), Qt::Key_G, Qt::ControlModifier);
        QLineEdit* field = Edit(dlg, kIdGoTo);
        QVERIFY(field->hasFocus());
        // Typed without selecting first. On the second pass, text left from the first would turn
        // 45 into 4545, so Ctrl+G has to bring up a field whose old text gives way.
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);

        if (position >= 0) {
            QVERIFY(m_desktop.questions.empty());
            QCOMPARE(dlg.m_bar.m_nPos.load(), position);
            QTRY_COMPARE(ReadFrameIndex(dlg.m_view.Frame()), position);
        } else {
            QCOMPARE(m_desktop.questions.size(), std::size_t{1});
            QVERIFY2(QString::fromStdString(m_desktop.questions[0].first).startsWith(said),
                     m_desktop.questions[0].first.c_str());
            QCOMPARE(dlg.m_bar.m_nPos.load(), 20);
            // After a refusal the focus stays in the field, where the text can be mended at once.
            QVERIFY(field->hasFocus());
        }
    }
}

void WindowInputTest::tabFollowsTheRows() {
    CKivaroDlg dlg;
    Show(dlg);
    OpenByTyping(dlg, m_movie);
    const std::vector<int> rows{kIdMoviePath,    kIdBrowseMovie, kIdOutDir,
                                kIdBrowseOutDir, kIdInterval,    kIdSkipPlayback,
                                kIdAbout,        kIdGoTo,        kIdStepBackInterval,
                                kIdStepBack,     kIdStepForward, kIdStepForwardInterval,
                                kIdBar,          kIdExportOne,   kIdStart,
                                kIdOpenOutDir,   kIdExit}; // 中止 is off between runs
    // The click puts the focus on rows[0], so the loop starts at 1 and expects one Tab per entry.
    // Tab passes over disabled controls, which is why a movie is loaded first.
    QTest::mouseClick(Edit(dlg, kIdMoviePath), Qt::LeftButton);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() == dlg.GetDlgItem(rows[i]),
                 qPrintable(QString::number(rows[i])));
    }
}

QTEST_MAIN(WindowInputTest)
#include "window_input_test.moc"
