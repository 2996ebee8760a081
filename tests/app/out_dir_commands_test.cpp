#include "app/control_ids.h"
#include "app/kivaro_dlg.h"
#include "scripted_desktop.h"

#include <QLineEdit>
#include <QTest>
#include <filesystem>

namespace {

QLineEdit* Edit(CKivaroDlg& dlg, int id) {
    return static_cast<QLineEdit*>(dlg.GetDlgItem(id));
}

} // namespace

class OutDirCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void pickerStoresChosenFolderAndRefreshesFields();
    void cancelledPickerChangesNothing();
    void openUsesStoredFolderNotTypedText();
    void openMakesARelativeFolderAbsolute();
};

void OutDirCommandsTest::pickerStoresChosenFolderAndRefreshesFields() {
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    dlg.SetDesktop(desktop.Services());
    dlg.m_strOutDir = "/stored/out";
    Edit(dlg, kIdOutDir)->setText("/typed/not/taken");
    Edit(dlg, kIdInterval)->setText("25");
    desktop.pickedFolder = "/chosen/folder";

    dlg.OnBrowseOutDir();
    QCOMPARE(desktop.folderPickerStarts, std::vector<std::string>{"/stored/out"});
    QCOMPARE(dlg.m_strOutDir, std::string("/chosen/folder"));
    QCOMPARE(Edit(dlg, kIdOutDir)->text(), QString("/chosen/folder"));
    QCOMPARE(Edit(dlg, kIdInterval)->text(), QString("60"));
}

void OutDirCommandsTest::cancelledPickerChangesNothing() {
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    dlg.SetDesktop(desktop.Services());
    dlg.m_strOutDir = "/stored/out";
    Edit(dlg, kIdInterval)->setText("25");
    dlg.OnBrowseOutDir();
    QCOMPARE(dlg.m_strOutDir, std::string("/stored/out"));
    QCOMPARE(Edit(dlg, kIdInterval)->text(), QString("25"));
}

void OutDirCommandsTest::openUsesStoredFolderNotTypedText() {
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    dlg.SetDesktop(desktop.Services());
    dlg.m_strOutDir = "/stored/out";
    Edit(dlg, kIdOutDir)->setText("/typed");
    dlg.OnOpenOutDir();
    QCOMPARE(desktop.openedFolders, std::vector<std::string>{"/stored/out"});
}

void OutDirCommandsTest::openMakesARelativeFolderAbsolute() {
    CKivaroDlg dlg;
    ScriptedDesktop desktop;
    dlg.SetDesktop(desktop.Services());
    dlg.m_strOutDir = "stills/out";
    dlg.OnOpenOutDir();
    // A file manager reads a relative file: address against its own folder.
    QCOMPARE(desktop.openedFolders,
             std::vector<std::string>{(std::filesystem::current_path() / "stills/out").string()});
}

QTEST_MAIN(OutDirCommandsTest)
#include "out_dir_commands_test.moc"
