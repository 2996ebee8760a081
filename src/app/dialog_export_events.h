#pragma once

#include "controls/latest_for_ui.h"
#include "export/continuous_export.h"
#include "export/view_pacer.h"

#include <atomic>
#include <cstdint>
#include <opencv2/core/mat.hpp>
#include <string>

class CKivaroDlg;

struct RunFrame {
    std::uint64_t runId;
    int frame;
    cv::Mat picture;
};

struct RunText {
    std::uint64_t runId;
    std::string text;
};

struct RunEnd {
    std::uint64_t runId;
    int position;
    int written; // images on disk whole
    bool failed; // a frame could not be read or an image not written
    std::string folder;
};

// What runs hand to the window's UI thread, each kind the newest only: a UI
// thread that falls behind skips frames and counts instead of queueing them.
// Owned by the window, which joins every run before it goes.
struct RunReports {
    explicit RunReports(CKivaroDlg& dlg);

    LatestForUi<RunFrame> frame;
    LatestForUi<RunText> text;
    LatestForUi<std::string> failure;
    LatestForUi<RunEnd> end;
};

// Hands what run `runId` reports over to the window's UI thread. The worker
// never waits for the window and never touches a widget; reports of a run the
// window no longer follows are dropped there.
class DialogExportEvents : public ExportEvents {
public:
    // `folder` is where the run writes, as its end reports it.
    DialogExportEvents(CKivaroDlg& dlg, std::uint64_t runId, std::string folder);

    // Hears of each image on disk, on the encoder's thread.
    void ImageWritten() { ++m_written; }

    bool WantsFrame() override;
    void ShowFrame(int frame, const cv::Mat& picture) override;
    void ProgressText(const std::string& text) override;
    void WriteFailed(const std::string& path, const std::string& reason, int written) override;
    void ReadFailed(int frame, int written) override;
    void Finished(int position) override;

private:
    RunReports& m_reports;
    const std::uint64_t m_runId;
    const std::string m_folder;
    std::atomic<int> m_written{0};
    bool m_failed = false; // worker-thread state
    ViewPacer m_pacer;     // worker-thread state
};
