#include "app/dialog_export_events.h"

#include "app/kivaro_dlg.h"
#include "export/export_messages.h"

DialogExportEvents::DialogExportEvents(CKivaroDlg& dlg, std::uint64_t runId)
    : m_dlg(dlg), m_runId(runId) {}

bool DialogExportEvents::WantsFrame() {
    return m_pacer.Due(ViewPacer::Clock::now());
}

void DialogExportEvents::ShowFrame(const cv::Mat& frame) {
    m_pacer.Shown(ViewPacer::Clock::now());
    m_dlg.m_view.ShowSharedFrame(frame);
}

void DialogExportEvents::ProgressText(const std::string& text) {
    QMetaObject::invokeMethod(
        &m_dlg, [dlg = &m_dlg, runId = m_runId, text] { dlg->OnRunProgress(runId, text); },
        Qt::QueuedConnection);
}

void DialogExportEvents::PositionChanged(int) {
    // The position itself is already in the shared range; the bar only redraws.
    QMetaObject::invokeMethod(
        &m_dlg.m_bar, [bar = &m_dlg.m_bar] { bar->update(); }, Qt::QueuedConnection);
}

void DialogExportEvents::WriteFailed(const std::string& message, int written) {
    Failed(message + "\n" + SeriesStoppedLine(written));
}

void DialogExportEvents::ReadFailed(int frame, int written) {
    Failed(SeriesStoppedMessage(frame, written));
}

void DialogExportEvents::Failed(const std::string& message) {
    QMetaObject::invokeMethod(
        &m_dlg, [dlg = &m_dlg, message] { dlg->OnRunFailed(message); }, Qt::QueuedConnection);
}

void DialogExportEvents::Finished() {
    QMetaObject::invokeMethod(
        &m_dlg, [dlg = &m_dlg, runId = m_runId] { dlg->OnRunFinished(runId); },
        Qt::QueuedConnection);
}
