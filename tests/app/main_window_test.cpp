/*
 * Checks the main window without a movie: its starting state, the exchange between fields and
 * members, and its exit and about buttons. UpdateData(true) carries the fields into the members in
 * a fixed order, movie path, output folder, interval, skip box, and stops at an interval it
 * refuses; UpdateData(false) goes the other way. The cases that may ask a question hand the dialog
 * a ScriptedDesktop, which records it, so its list tells whether one was asked.
 */
#include "app/about_dlg.h"
#include "app/control_ids.h"
#include "app/kivaro_dlg.h"
#include "scripted_desktop.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

QLineEdit* Edit(CKivaroDlg& dlg, int id) {
    return static_cast<QLineEdit*>(dlg.GetDlgItem(id));
}

QCheckBox* SkipBox(CKivaroDlg& dlg) {
    return static_cast<QCheckBox*>(dlg.GetDlgItem(kIdSkipPlayback));
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startsWithDefaults();
    void exchangeTakesFieldsInOrder_data();
    void exchangeTakesFieldsInOrder();
    void exchangePushesMembers();
    void exitTakesFieldsAndStaysOnRefusal();
    void aboutButtonOpensAboutBox();
};

void MainWindowTest::startsWithDefaults() {
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    dlg.SetDesktop(desktop.Services());
    dlg.show();
    QCOMPARE(Edit(dlg, kIdMoviePath)->text(), QString());
    QCOMPARE(Edit(dlg, kIdOutDir)->text(), QString());
    QCOMPARE(Edit(dlg, kIdInterval)->text(), QString("60"));
    QVERIFY(SkipBox(dlg)->isChecked());
    // Without a movie nothing can be stepped, gone to, written or stopped.
    for (const int id : {kIdStart, kIdStop, kIdExportOne, kIdStepBackInterval, kIdStepBack,
                         kIdStepForward, kIdStepForwardInterval, kIdGoTo})
        QVERIFY2(!dlg.GetDlgItem(id)->isEnabled(), qPrintable(QString::number(id)));
    for (const int id : {kIdBrowseMovie, kIdBrowseOutDir, kIdOpenOutDir, kIdAbout, kIdExit})
        QVERIFY2(dlg.GetDlgItem(id)->isEnabled(), qPrintable(QString::number(id)));
    QVERIFY(!dlg.windowIcon().isNull());

    // Left untouched, the window's own fields are taken without a question.
    static_cast<QPushButton*>(dlg.GetDlgItem(kIdExit))->click();
    QVERIFY(!dlg.isVisible());
    QVERIFY(desktop.questions.empty());
    QCOMPARE(dlg.m_nInterval, 60);
    QCOMPARE(dlg.m_bSkipPlayback.load(), 1);
}

// Blanks around the number and a sign are fine, other text is not. 2147483647 is the largest int,
// so one more is refused. Every refused row expects 60, the starting value, since a refusal leaves
// the member as it was.
void MainWindowTest::exchangeTakesFieldsInOrder_data() {
    QTest::addColumn<QString>("interval");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("stored");
    QTest::newRow("plain") << "25" << true << 25;
    QTest::newRow("blanks and sign") << " -7 " << true << -7;
    QTest::newRow("plus sign") << "+12" << true << 12;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    QTest::newRow("too large") << "2147483648" << false << 60;
    QTest::newRow("text") << "sixty" << false << 60;
    QTest::newRow("trailing text") << "12x" << false << 60;
    QTest::newRow("decimal") << "1.5" << false << 60;
    QTest::newRow("empty") << "" << false << 60;
}

void MainWindowTest::exchangeTakesFieldsInOrder() {
    QFETCH(QString, interval);
    QFETCH(bool, accepted);
    QFETCH(int, stored);
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    dlg.SetDesktop(desktop.Services());
    Edit(dlg, kIdMoviePath)->setText("/m/clip.mp4");
    Edit(dlg, kIdOutDir)->setText("/m/out");
    Edit(dlg, kIdInterval)->setText(interval);
    // Unticked to show how far the exchange gets: the member starts at 1, so 0 means the box was
    // read and 1 that it was not.
    SkipBox(dlg)->setChecked(false);

    QCOMPARE(dlg.UpdateData(true), accepted);
    // The fields before the interval are taken whatever happens to it.
    QCOMPARE(dlg.m_strMoviePath, std::string("/m/clip.mp4"));
    QCOMPARE(dlg.m_strOutDir, std::string("/m/out"));
    QCOMPARE(dlg.m_nInterval, stored);
    // The check box comes after it: a refusal stops the exchange before it.
    QCOMPARE(dlg.m_bSkipPlayback.load(), accepted ? 0 : 1);
    if (accepted) {
        QVERIFY(desktop.questions.empty());
    } else {
        QCOMPARE(desktop.questions.size(), std::size_t{1});
        QCOMPARE(desktop.questions[0].first, std::string("整数を入力してください。"));
        QCOMPARE(desktop.questions[0].second, PromptButtons::Ok);
    }
}

// Pushing works on a dialog that was never shown. The Japanese names also check that the UTF-8 in
// the std::string members reaches the fields intact.
void MainWindowTest::exchangePushesMembers() {
    CKivaroDlg dlg;
    dlg.m_strMoviePath = "/m/映像.mp4";
    dlg.m_strOutDir = "/m/映像_images";
    dlg.m_nInterval = -3;
    dlg.m_bSkipPlayback = 0;
    QVERIFY(dlg.UpdateData(false));
    QCOMPARE(Edit(dlg, kIdMoviePath)->text(), QString("/m/映像.mp4"));
    QCOMPARE(Edit(dlg, kIdOutDir)->text(), QString("/m/映像_images"));
    QCOMPARE(Edit(dlg, kIdInterval)->text(), QString("-3"));
    QVERIFY(!SkipBox(dlg)->isChecked());
}

// The exit button runs the same exchange: abc keeps the window open, yet the folder, which comes
// before the interval in the order, has been taken. With 30 the window closes as accepted.
void MainWindowTest::exitTakesFieldsAndStaysOnRefusal() {
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    dlg.SetDesktop(desktop.Services());
    dlg.show();
    Edit(dlg, kIdOutDir)->setText("/typed/out");
    Edit(dlg, kIdInterval)->setText("abc");
    static_cast<QPushButton*>(dlg.GetDlgItem(kIdExit))->click();
    QVERIFY(dlg.isVisible());
    QCOMPARE(desktop.questions.size(), std::size_t{1});
    QCOMPARE(dlg.m_strOutDir, std::string("/typed/out"));

    Edit(dlg, kIdInterval)->setText("30");
    static_cast<QPushButton*>(dlg.GetDlgItem(kIdExit))->click();
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.m_nInterval, 30);
}

void MainWindowTest::aboutButtonOpensAboutBox() {
    CKivaroDlg dlg;
    dlg.show();
    QString seenTitle;
    // Queued before the click, because the click does not return while the modal box is open; the
    // timer fires in the box's own event loop, notes the title and accepts it, which lets the
    // click finish. If no about box is up by then, seenTitle stays empty and the check below
    // fails.
    QTimer::singleShot(0, [&seenTitle] {
        if (auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
            seenTitle = about->windowTitle();
            about->accept();
        }
    });
    static_cast<QPushButton*>(dlg.GetDlgItem(kIdAbout))->click();
    QCOMPARE(seenTitle, QString("Kivaroについて"));
}

// The class is declared in this .cpp, so moc's output for it has to be included here, after the
// declaration.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
