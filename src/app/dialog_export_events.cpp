#include "app/dialog_export_events.h"

#include "app/kivaro_dlg.h"
#include "export/export_messages.h"

RunReports::RunReports(CKivaroDlg& dlg)
    : frame([&dlg](RunFrame shown) { dlg.OnRunFrame(std::move(shown)); }),
      text([&dlg](RunText progress) { dlg.OnRunProgress(progress.runId, progress.text); }),
      failure([&dlg](std::string message) { dlg.OnRunFailed(message); }),
      end([&dlg](RunEnd ended) { dlg.OnRunFinished(ended.runId, ended.position); }) {}

DialogExportEvents::DialogExportEvents(CKivaroDlg& dlg, std::uint64_t runId)
    : m_reports(*dlg.m_runReports), m_runId(runId) {}

bool DialogExportEvents::WantsFrame() {
    return m_pacer.Due(ViewPacer::Clock::now());
}

void DialogExportEvents::ShowFrame(int frame, const cv::Mat& picture) {
    m_pacer.Shown(ViewPacer::Clock::now());
    m_reports.frame.Put({m_runId, frame, picture});
}

void DialogExportEvents::ProgressText(const std::string& text) {
    m_reports.text.Put({m_runId, text});
}

void DialogExportEvents::WriteFailed(const std::string& message, int written) {
    m_reports.failure.Put(message + "\n" + SeriesStoppedLine(written));
}

void DialogExportEvents::ReadFailed(int frame, int written) {
    m_reports.failure.Put(SeriesStoppedMessage(frame, written));
}

void DialogExportEvents::Finished(int position) {
    m_reports.end.Put({m_runId, position});
}
