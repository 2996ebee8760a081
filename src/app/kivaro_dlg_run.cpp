// The continuous export: starting, stopping and following the worker.
#include "app/control_ids.h"
#include "app/dialog_export_events.h"
#include "app/kivaro_dlg.h"
#include "export/export_messages.h"
#include "export/image_naming.h"
#include "export/image_settings.h"
#include "movie/movie_source.h"
#include "outdir/confirm_clear_out_dir.h"
#include "outdir/ensure_out_dir.h"
#include "platform/absolute_path.h"

void CKivaroDlg::OnStart() {
    // Never a run at the interval the refused field no longer shows.
    if (!UpdateData(true))
        return;
    // A stopped run may still be finishing its frame; it never waits for us.
    StopWorker();
    // Asked of the window, not the movie, which the view's reader may hold for a frame.
    if (m_strLoadedPath.empty())
        return;
    if (RefuseUnsafeImageNames())
        return;
    if (!EnsureOutDir(m_strOutDir, m_desktop.prompt))
        return;
    if (!ConfirmClearOutDir(m_strOutDir, g_strImageExt, m_desktop.prompt))
        return;

    m_bStopped = false;
    m_bRunning = true;
    m_exportOne.SetRunActive(true);
    UpdateRunButtons();
    // Reads for the view give up, so that the run has the movie at once.
    m_bar.StartRun();

    const QSize viewSize = m_view.contentsRect().size();
    ExportSettings settings{BaseName(m_strMoviePath), m_strOutDir, g_strImageExt, m_nInterval,
                            cv::Size(viewSize.width(), viewSize.height())};
    m_runEvents = std::make_unique<DialogExportEvents>(*this, ++m_runId, AbsolutePath(m_strOutDir));
    settings.written = [events = m_runEvents.get()](const WrittenImage&) {
        events->ImageWritten();
    };
    m_worker = std::thread([this, settings, events = m_runEvents.get()] {
        ExportThreadProc(g_cap, settings, ExportControls{m_bar, m_bSkipPlayback, m_bStopped},
                         *events);
    });
}

void CKivaroDlg::OnStop() {
    m_bStopped = true;
    UpdateRunButtons();
}

void CKivaroDlg::UpdateRunButtons() {
    // A control that could do nothing is off, so that nothing is clicked in vain.
    const bool loaded = !m_strLoadedPath.empty();
    GetDlgItem(kIdStart)->setEnabled(loaded && (!m_bRunning || m_bStopped));
    GetDlgItem(kIdStop)->setEnabled(m_bRunning && !m_bStopped);
    for (const int id : {kIdExportOne, kIdStepBackInterval, kIdStepBack, kIdStepForward,
                         kIdStepForwardInterval, kIdGoTo})
        GetDlgItem(id)->setEnabled(loaded);
}

void CKivaroDlg::StopWorker() {
    m_bStopped = true;
    if (m_worker.joinable())
        m_worker.join();
    if (m_bRunning) {
        // Its reports still queued belong to no run the window follows.
        ++m_runId;
        m_bRunning = false;
        m_exportOne.SetRunActive(false);
        m_bar.EndRun(m_bar.m_nPos);
        UpdateRunButtons();
    }
}

void CKivaroDlg::OnRunFrame(RunFrame shown) {
    if (shown.runId != m_runId || !m_bRunning)
        return;
    m_bar.ShowRunFrame(shown.frame, std::move(shown.picture));
}

void CKivaroDlg::OnRunProgress(std::uint64_t runId, const std::string& text) {
    if (runId != m_runId)
        return;
    m_bar.SetText(QString::fromStdString(text));
    m_bar.update();
}

void CKivaroDlg::OnRunFailed(const std::string& message) {
    m_desktop.prompt(message, PromptButtons::Ok);
}

void CKivaroDlg::OnRunFinished(RunEnd ended) {
    if (ended.runId != m_runId || !m_bRunning)
        return;
    m_bRunning = false;
    m_exportOne.SetRunActive(false);
    const bool early = ended.failed || m_bStopped;
    m_bar.SetText(QString::fromStdString(SeriesEndText(
        ended.written, ended.folder, early ? std::optional<int>(ended.position) : std::nullopt)));
    m_bar.EndRun(ended.position);
    UpdateRunButtons();
}
