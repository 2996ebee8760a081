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
    std::vector<std::string> texts;
    std::vector<int> positions;
    struct Failure {
        std::string message;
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
    int callsAfterFinished = 0;
    // Each PositionChanged found m_nPos already holding its frame.
    bool positionsMatchedRange = true;
    bool stoppedWhenFinished = false;
    // The worker showed more frames than any movie of these tests holds.
    bool runaway = false;
};

// Records the worker's calls from its own thread. The hooks run on that
// thread after the call is recorded, outside the lock, so that they may act
// on the run at an exact point.
class RecordingEvents : public ExportEvents {
public:
    RecordingEvents(const FrameRange& range, std::atomic<bool>& stopped);

    std::function<bool()> wants;                       // asked for each frame; unset wants them all
    std::function<void(int index)> onShow;             // index the frame carries
    std::function<void(std::size_t textCount)> onText; // texts received so far
    std::function<void()> onFinished;

    bool WantsFrame() override;
    void ShowFrame(const cv::Mat& frame) override;
    void ProgressText(const std::string& text) override;
    void PositionChanged(int frame) override;
    void WriteFailed(const std::string& message, int written) override;
    void ReadFailed(int frame, int written) override;
    void Finished() override;

    RunLog Log() const;

private:
    void NoteCall(); // the caller holds m_mutex

    const FrameRange& m_range;
    std::atomic<bool>& m_stopped;
    mutable std::mutex m_mutex;
    RunLog m_log;
};
