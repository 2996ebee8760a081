#include "app/dialog_export_events.h"

#include "app/kivaro_dlg.h"

namespace {

// About 25 frames a second, as much as the eye follows during a run.
constexpr auto kShowEvery = std::chrono::milliseconds(40);

} // namespace

DialogExportEvents::DialogExportEvents(CKivaroDlg& dlg, std::uint64_t runId)
    : m_dlg(dlg), m_runId(runId) {}

void DialogExportEvents::ShowFrame(const cv::Mat& frame) {
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastShown < kShowEvery) {
        // The worker never writes into these pixels again, so no copy is needed.
        m_passedBy = frame;
        return;
    }
    m_lastShown = now;
    m_passedBy.release();
    m_dlg.m_view.ShowFrame(&frame);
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

void DialogExportEvents::WriteFailed(const std::string& message) {
    QMetaObject::invokeMethod(
        &m_dlg, [dlg = &m_dlg, message] { dlg->OnRunWriteFailed(message); }, Qt::QueuedConnection);
}

void DialogExportEvents::Finished() {
    if (!m_passedBy.empty()) {
        m_dlg.m_view.ShowFrame(&m_passedBy);
        m_passedBy.release();
    }
    QMetaObject::invokeMethod(
        &m_dlg, [dlg = &m_dlg, runId = m_runId] { dlg->OnRunFinished(runId); },
        Qt::QueuedConnection);
}
