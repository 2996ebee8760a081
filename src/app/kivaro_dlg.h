#pragma once

#include "controls/bar_ctrl.h"
#include "controls/cv_wrapper.h"
#include "platform/desktop.h"

#include <QDialog>
#include <QList>
#include <QUrl>
#include <atomic>
#include <map>
#include <string>

// The main window: owns every piece of state of the running program and
// routes each command to the code that does the work.
class CKivaroDlg : public QDialog {
    Q_OBJECT
public:
    explicit CKivaroDlg(QWidget* parent = nullptr);
    ~CKivaroDlg() override;

    // Replaces the message boxes, pickers and file manager (tests script them).
    void SetDesktop(Desktop desktop) { m_desktop = std::move(desktop); }

    QWidget* GetDlgItem(int id) const;

    // true: controls to members, in the order of the fields; stops at an
    // interval that is not an integer and says so. false: members to controls.
    bool UpdateData(bool saveAndValidate = true);

    bool LoadMovie();
    void OnBrowseMovie();
    void OnPathSetFocus();
    void OnPathKillFocus();
    void OnDropFiles(const QList<QUrl>& urls);

    std::atomic<bool> m_bStopped{false};
    std::string m_strPrevPath;
    std::string m_strMoviePath;
    std::string m_strOutDir;
    int m_nInterval = 60;
    BarCtrl m_bar;
    CvWrapper m_view;
    std::atomic<int> m_bSkipPlayback{1};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void OnInitDialog();
    void CreateControls();

    Desktop m_desktop;
    std::map<int, QWidget*> m_items;
};
