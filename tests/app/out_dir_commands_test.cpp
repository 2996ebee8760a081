/*
 * Drives the window's commands for choosing and opening the output folder, with a scripted desktop
 * answering in place of the pickers, the file manager and the message boxes. A window test
 * installs the desktop's services, runs a command, then compares what the desktop recorded with
 * the window's stored folder and fields. The stored folder is what counts, not text typed into the
 * field. The last test leaves the window out and calls the Qt desktop itself, changing
 * process-wide state that it puts back before checking results. All tests share one temporary
 * folder, filled once at the start.
 */
#include "app/control_ids.h"
#include "app/kivaro_dlg.h"
#include "fixtures/temp_dir.h"
#include "scripted_desktop.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>

namespace {

// The cast is unchecked, so the id has to name a line edit.
QLineEdit* Edit(CKivaroDlg& dlg, int id) {
    return static_cast<QLineEdit*>(dlg.GetDlgItem(id));
}

// Stands in for a file manager that takes every folder it is given.
class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    // Qt calls this by its name through the meta-object, so it has to stay a slot that takes one
    // QUrl.
    void Take(const QUrl& url) { urls.append(url); }

public:
    QList<QUrl> urls;
};

} // namespace

class OutDirCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pickerStoresChosenFolderAndRefreshesFields();
    void cancelledPickerChangesNothing();
    void openUsesStoredFolderNotTypedText();
    void openMakesARelativeFolderAbsolute();
    void openSaysWhatStandsInTheWay_data();
    void openSaysWhatStandsInTheWay();
    void desktopTellsWhenNothingOpensTheFolder();

private:
    TempDir m_dir{"kivaro-outdir"};
};

// Leaves one real folder and one plain file for the tests; the path named missing has to stay
// absent.
void OutDirCommandsTest::initTestCase() {
    std::filesystem::create_directory(m_dir / "stored");
    std::ofstream(m_dir / "file.txt") << "not a folder\n";
}

void OutDirCommandsTest::pickerStoresChosenFolderAndRefreshesFields() {
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    dlg.SetDesktop(desktop.Services());
    dlg.m_strOutDir = "/stored/out";
    // Stored, typed and chosen folders all differ, so the checks tell which one the picker started
    // from and which one was kept.
    Edit(dlg, kIdOutDir)->setText("/typed/not/taken");
    Edit(dlg, kIdInterval)->setText("25");
    desktop.pickedFolder = "/chosen/folder";

    dlg.OnBrowseOutDir();
    QCOMPARE(desktop.folderPickerStarts, std::vector<std::string>{"/stored/out"});
    QCOMPARE(dlg.m_strOutDir, std::string("/chosen/folder"));
    QCOMPARE(Edit(dlg, kIdOutDir)->text(), QString("/chosen/folder"));
    // The typed 25 was never taken over, so refreshing the fields from the stored values puts 60
    // back.
    QCOMPARE(Edit(dlg, kIdInterval)->text(), QString("60"));
}

void OutDirCommandsTest::cancelledPickerChangesNothing() {
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    dlg.SetDesktop(desktop.Services());
    dlg.m_strOutDir = "/stored/out";
    Edit(dlg, kIdInterval)->setText("25");
    // No folder is scripted, so the picker returns none; a field refresh would have overwritten
    // the 25.
    dlg.OnBrowseOutDir();
    QCOMPARE(dlg.m_strOutDir, std::string("/stored/out"));
    QCOMPARE(Edit(dlg, kIdInterval)->text(), QString("25"));
}

void OutDirCommandsTest::openUsesStoredFolderNotTypedText() {
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    dlg.SetDesktop(desktop.Services());
    const std::string stored = (m_dir / "stored").string();
    dlg.m_strOutDir = stored;
    Edit(dlg, kIdOutDir)->setText(QString::fromStdString((m_dir / "typed").string()));
    dlg.OnOpenOutDir();
    QCOMPARE(desktop.openedFolders, std::vector<std::string>{stored});
    QVERIFY(desktop.questions.empty());
}

void OutDirCommandsTest::openMakesARelativeFolderAbsolute() {
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    dlg.SetDesktop(desktop.Services());
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.Path());
    dlg.m_strOutDir = "stored";
    dlg.OnOpenOutDir();
    // The working directory belongs to the whole process, so it is put back before a failing
    // comparison can return.
    std::filesystem::current_path(before);
    // A file manager reads a relative file: address against its own folder.
    QCOMPARE(desktop.openedFolders, std::vector<std::string>{(m_dir / "stored").string()});
}

void OutDirCommandsTest::openSaysWhatStandsInTheWay_data() {
    QTest::addColumn<QString>("outDir");
    QTest::addColumn<bool>("folderOpens");
    QTest::addColumn<bool>("handedOver"); // to the file manager
    QTest::addColumn<QString>("said");
    const QString stored = QString::fromStdString((m_dir / "stored").string());
    const QString missing = QString::fromStdString((m_dir / "missing").string());
    const QString file = QString::fromStdString((m_dir / "file.txt").string());
    // The one row whose folder exists: it is handed over and the desktop refuses it. The others
    // are expected to stop with a message before that.
    QTest::newRow("no file manager")
        << stored << false << true << "フォルダを開くアプリケーションが見つかりません:\n" + stored;
    QTest::newRow("not made yet") << missing << true << false
                                  << "出力先フォルダはまだありません:\n" + missing;
    QTest::newRow("a file") << file << true << false
                            << "出力先フォルダが開けません:\n" + file +
                                   "\n同じ名前のファイルがあります。";
    QTest::newRow("none named") << QString() << true << false
                                << "出力先フォルダが開けません:\nフォルダが指定されていません。";
}

void OutDirCommandsTest::openSaysWhatStandsInTheWay() {
    QFETCH(QString, outDir);
    QFETCH(bool, folderOpens);
    QFETCH(bool, handedOver);
    QFETCH(QString, said);
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    desktop.folderOpens = folderOpens;
    dlg.SetDesktop(desktop.Services());
    dlg.m_strOutDir = outDir.toStdString();

    dlg.OnOpenOutDir();

    QCOMPARE(desktop.questions.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(desktop.questions[0].first), said);
    QCOMPARE(desktop.questions[0].second, PromptButtons::Ok);
    QCOMPARE(desktop.openedFolders.size(), std::size_t{handedOver ? 1u : 0u});
}

// Without anything that opens folders, as on a desktop with no file manager,
// the desktop says so rather than passing over it; with a handler it opens.
void OutDirCommandsTest::desktopTellsWhenNothingOpensTheFolder() {
    const Desktop desktop = QtDesktop(nullptr);
    const std::string stored = (m_dir / "stored").string();
    // Offscreen Qt opens nothing; on a real desktop a search path without
    // xdg-open on it leaves nothing to start either.
    const QByteArray path = qgetenv("PATH");
    // This folder holds no xdg-open, so a search of it finds nothing to start.
    qputenv("PATH", QByteArray::fromStdString(m_dir.Path().string()));
    const bool openedWithout = desktop.openFolder(stored);
    qputenv("PATH", path);
    QVERIFY(!openedWithout);

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Take");
    const bool openedWith = desktop.openFolder(stored);
    // Removed before the check can return and before catcher goes out of scope, as the handler is
    // registered for the whole process.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(openedWith);
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(stored))});
}

QTEST_MAIN(OutDirCommandsTest)
#include "out_dir_commands_test.moc"
