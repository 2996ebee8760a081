#pragma once

#include "app/dialog_layout.h"
#include "controls/bar_ctrl.h"
#include "controls/cv_wrapper.h"
#include "controls/queue_for_ui.h"
#include "export/black_border.h"
#include "export/single_export_thread.h"
#include "movie/movie_source.h"
#include "movie/recent_scans.h"
#include "platform/desktop.h"

#include <QDialog>
#include <QList>
#include <QUrl>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class DialogExportEvents;
class QAction;
class QKeyEvent;
struct RunEnd;
struct RunFrame;
struct RunReports;

// The main window: owns every piece of state of the running program and
// routes each command to the code that does the work.
class CKivaroDlg : public QDialog {
    Q_OBJECT
public:
    // The movies a user goes back and forth between.
    static constexpr std::size_t kRecentScans = 4;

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

    // Takes g_strImageExt from settings.ini in the current folder.
    void LoadSettings();
    // Hands the current frame to the export thread; OnExportOneDone reports.
    void OnExportOne();
    void OnExportOneDone(SingleExportDone done);
    // The current frame to the clipboard, as OnExportOne would write it.
    void OnCopyFrame();
    void OnBrowseOutDir();
    void OnOpenOutDir();

    void OnStart();
    void OnStop();
    // Enables what can act now: the run's buttons by its state, and every
    // command that needs a movie by whether one is open.
    void UpdateRunButtons();

    // Reports of run `runId`, delivered on the UI thread.
    void OnRunFrame(RunFrame shown);
    void OnRunProgress(std::uint64_t runId, const std::string& text);
    void OnRunFailed(const std::string& message);
    // Says on the bar how many images went into which folder, and where a
    // run that stopped early got to.
    void OnRunFinished(RunEnd ended);

    void OnAbout();
    // Makes the frame or time typed in the go-to field the current frame;
    // says what it cannot read or what lies outside the movie.
    void OnGoTo();
    void OnStepBackInterval();
    void OnStepBack();
    void OnStepForward();
    void OnStepForwardInterval();
    // Moves the controls that follow the window's size.
    void OnSize();
    const CommandRow& CommandWidths() const { return m_commandRow; }
    const RowEnd& IntervalRowEnd() const { return m_rowEnd; }

    // "終了" takes the fields first and stays open when the interval is refused.
    void accept() override;
    void done(int result) override;

    // Scans of the movies opened last: opening one again, or a single-frame
    // export reading it beside a run, does not read it whole once more.
    RecentScans m_scans{kRecentScans};
    // The movie of the whole program; first made and last gone of what reads it.
    MovieSource g_cap;
    // The extension of every image file written, without its dot; it also
    // picks the encoder. From settings.ini once the window is made.
    std::string g_strImageExt = "jpg";
    // A stop was asked; the worker reads it between frames.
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
    // Enter takes the field it is typed in and Escape does nothing: a main
    // window never ends on a stray key.
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class DialogExportEvents;

    // The stepping and marking keys, wherever the focus is but in a text field.
    void CreateShortcuts();
    void OnInitDialog();
    void CreateControls();
    void SetTabOrder();
    void ConnectCommands();
    // Z and Ctrl+C, which a focused text field keeps for itself.
    void CreateViewKeys();
    // What the layout needs of the controls as created: widths and places.
    void MeasureLayout();
    void MoveControl(int id, const QRect& rect, bool repaint);
    // The window's place, the picker's folder and the recent movies of the
    // last session; the recent ones behind a menu at the path field's end.
    void RestoreRemembered();
    void SaveGeometry();
    // The folder of the movie `chosen` in the picker, where it starts next.
    void RememberPickerFolder(const std::string& chosen);
    // A movie that opened goes first in the recent list.
    void RememberMovie(const std::string& path);
    void OnRecentMovies();
    // Alt+↓ or ↓ in the path field, as in a drop-down list, when there are any.
    bool OpensRecentMovies(const QKeyEvent& key) const;
    // Opens `path` as choosing it in the picker would.
    void OpenRecentMovie(const std::string& path);
    // Says why, when the extension or the movie's name cannot go into image names.
    bool RefuseUnsafeImageNames();
    // Raises the stop flag and waits for the worker, which never waits for us;
    // what it still has to report is dropped.
    void StopWorker();

    Desktop m_desktop;
    std::map<int, QWidget*> m_items;
    CommandRow m_commandRow{};
    RowEnd m_rowEnd;
    // The movie g_cap holds, asked of the window rather than of g_cap, which
    // the view's reader, a run or a single-frame export may hold.
    std::string m_strLoadedPath;
    // Taking the path field may ask about the interval, and the focus change
    // that brings must not take it a second time.
    bool m_bLeavingPath = false;
    // Where the movie picker was last left; used when the movie's folder is not.
    std::string m_strPickerFolder;
    // Most recent first.
    std::vector<std::string> m_recentMovies;
    QAction* m_recentAction = nullptr;
    // Its black bars per frame size, measured by its first single-frame
    // export and added to by later ones.
    std::optional<SizedBorders> m_movieBorders;
    std::thread m_worker;
    std::unique_ptr<RunReports> m_runReports;
    std::unique_ptr<DialogExportEvents> m_runEvents;
    std::uint64_t m_runId = 0;
    // A run started and not yet heard to end: apart from a stop being asked.
    bool m_bRunning = false;
    QueueForUi<SingleExportDone> m_exportOneDone{
        [this](SingleExportDone done) { OnExportOneDone(std::move(done)); }};
    // Last, so that it writes what it was asked before what it reports to goes.
    SingleExportThread m_exportOne{
        g_cap, [this](SingleExportDone done) { m_exportOneDone.Put(std::move(done)); }, &m_scans};
};
