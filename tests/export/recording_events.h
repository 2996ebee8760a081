#pragma once

#include "export/continuous_export.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <opencv2/core/types.hpp>
#include <string>
#include <vector>

// Everything one run reported, in the order it came.
struct RunLog {
    std::vector<int> shown; // index each shown frame carries, -1 when unreadable
    std::vector<cv::Size> shownSizes;
    std::vector<int> shownNumbers; // as the run gave them
    // Each shown frame's number matched the index it carries, where it carries
    // one: a picture shrunk for the view is too small for the pattern.
    bool shownNumbersMatched = true;
    std::vector<std::string> texts;
    struct Failure {
        std::string path;
        std::string reason;
        int written;
    };
    std::vector<Failure> failures;
    struct Unread {
        int frame;
        int written;
        bool operator==(const Unread&) const = default;
    };
    std::vector<Unread> unread;
    int finished = 0;
    int position = -1; // what Finished gave
    int callsAfterFinished = 0;
    // The worker showed more frames than any movie of these tests holds.
    bool runaway = false;
};

// Records the worker's calls from its own thread. The hooks run on that
// thread after the call is recorded, outside the lock, so that they may act
// on the run at an exact point.
class RecordingEvents : public ExportEvents {
public:
    explicit RecordingEvents(std::atomic<bool>& stopped);

    std::function<bool()> wants;                       // asked for each frame; unset wants them all
    std::function<void(int index)> onShow;             // index the frame carries
    std::function<void(std::size_t textCount)> onText; // texts received so far
    std::function<void()> onFinished;

    bool WantsFrame() override;
    void ShowFrame(int frame, const cv::Mat& picture) override;
    void ProgressText(const std::string& text) override;
    void WriteFailed(const std::string& path, const std::string& reason, int written) override;
    void ReadFailed(int frame, int written) override;
    void Finished(int position) override;

    RunLog Log() const;

private:
    void NoteCall(); // the caller holds m_mutex

    std::atomic<bool>& m_stopped;
    mutable std::mutex m_mutex;
    RunLog m_log;
};
