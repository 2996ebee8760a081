#pragma once

#include "export/continuous_export.h"

#include <chrono>
#include <cstdint>
#include <opencv2/core/mat.hpp>

class CKivaroDlg;

// Hands what a run reports over to the window's UI thread. The worker never
// waits for the window; reports of a run the window no longer follows are
// dropped there.
class DialogExportEvents : public ExportEvents {
public:
    DialogExportEvents(CKivaroDlg& dlg, std::uint64_t runId);

    void ShowFrame(const cv::Mat& frame) override;
    void ProgressText(const std::string& text) override;
    void PositionChanged(int frame) override;
    void WriteFailed(const std::string& message) override;
    void Finished() override;

private:
    CKivaroDlg& m_dlg;
    std::uint64_t m_runId;
    // Worker-thread state: frames come faster than a screen shows them, and
    // each one handed over is copied, so most are passed by.
    std::chrono::steady_clock::time_point m_lastShown{};
    cv::Mat m_passedBy; // the newest frame not shown, so that the run ends on it
};
