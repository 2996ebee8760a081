#pragma once

#include "export/continuous_export.h"
#include "export/view_pacer.h"

#include <cstdint>

class CKivaroDlg;

// Hands what a run reports over to the window's UI thread. The worker never
// waits for the window; reports of a run the window no longer follows are
// dropped there.
class DialogExportEvents : public ExportEvents {
public:
    DialogExportEvents(CKivaroDlg& dlg, std::uint64_t runId);

    bool WantsFrame() override;
    void ShowFrame(const cv::Mat& frame) override;
    void ProgressText(const std::string& text) override;
    void PositionChanged(int frame) override;
    void WriteFailed(const std::string& message, int written) override;
    void ReadFailed(int frame, int written) override;
    void Finished() override;

private:
    void Failed(const std::string& message);

    CKivaroDlg& m_dlg;
    std::uint64_t m_runId;
    ViewPacer m_pacer; // worker-thread state
};
