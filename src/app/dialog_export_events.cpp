/*
 * Turns an export run's calls into messages that end in the dialog's handlers. Each kind goes
 * through its own slot in the window's shared reports, and frames, texts and ends carry the run's
 * id. A failure is remembered until the end message, which also brings the image count and folder.
 */
#include "app/dialog_export_events.h"

#include "app/kivaro_dlg.h"
#include "export/export_messages.h"

RunReports::RunReports(CKivaroDlg& dlg)
    : frame([&dlg](RunFrame shown) { dlg.OnRunFrame(std::move(shown)); }),
      text([&dlg](RunText progress) { dlg.OnRunProgress(progress.runId, progress.text); }),
      failure([&dlg](std::string message) { dlg.OnRunFailed(message); }),
      end([&dlg](RunEnd ended) { dlg.OnRunFinished(std::move(ended)); }) {}

DialogExportEvents::DialogExportEvents(CKivaroDlg& dlg, std::uint64_t runId, std::string folder)
    : m_reports(*dlg.m_runReports), m_runId(runId), m_folder(std::move(folder)) {}

bool DialogExportEvents::WantsFrame() {
    return m_pacer.Due(ViewPacer::Clock::now());
}

void DialogExportEvents::ShowFrame(int frame, const cv::Mat& picture) {
    // Tells the pacer, whose next answer in WantsFrame depends on it.
    m_pacer.Shown(ViewPacer::Clock::now());
    // Copying a cv::Mat shares its pixels, so the message holds no clone of the picture.
    m_reports.frame.Put({m_runId, frame, picture});
}

void DialogExportEvents::ProgressText(const std::string& text) {
    m_reports.text.Put({m_runId, text});
}

void DialogExportEvents::WriteFailed(const std::string& path, const std::string& reason,
                                     int written) {
    m_failed = true;
    m_reports.failure.Put(WriteFailureMessage(path, reason) + "\n" + SeriesStoppedLine(written));
}

void DialogExportEvents::ReadFailed(int frame, int written) {
    m_failed = true;
    m_reports.failure.Put(SeriesStoppedMessage(frame, written));
}

void DialogExportEvents::Finished(int position) {
    // The encoder has finished: every image it wrote is counted.
    m_reports.end.Put({m_runId, position, m_written, m_failed, m_folder});
}
