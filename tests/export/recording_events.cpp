#include "recording_events.h"

#include "fixtures/frame_index.h"

namespace {

// A run that never ends would hang the test; well past the longest movie here,
// the recorder stops it instead.
constexpr std::size_t kRunawayFrames = 2000;

} // namespace

RecordingEvents::RecordingEvents(const FrameRange& range, std::atomic<bool>& stopped)
    : m_range(range), m_stopped(stopped) {}

void RecordingEvents::NoteCall() {
    if (m_log.finished > 0)
        ++m_log.callsAfterFinished;
}

bool RecordingEvents::WantsFrame() {
    return !wants || wants();
}

void RecordingEvents::ShowFrame(const cv::Mat& frame) {
    const int index = ReadFrameIndex(frame);
    {
        std::lock_guard lock(m_mutex);
        NoteCall();
        m_log.shown.push_back(index);
        m_log.shownSizes.push_back(frame.size());
        if (m_log.shown.size() > kRunawayFrames) {
            m_log.runaway = true;
            m_stopped = true;
        }
    }
    if (onShow)
        onShow(index);
}

void RecordingEvents::ProgressText(const std::string& text) {
    std::size_t count = 0;
    {
        std::lock_guard lock(m_mutex);
        NoteCall();
        m_log.texts.push_back(text);
        count = m_log.texts.size();
    }
    if (onText)
        onText(count);
}

void RecordingEvents::PositionChanged(int frame) {
    std::lock_guard lock(m_mutex);
    NoteCall();
    m_log.positions.push_back(frame);
    if (m_range.m_nPos.load() != frame)
        m_log.positionsMatchedRange = false;
}

void RecordingEvents::WriteFailed(const std::string& message, int written) {
    std::lock_guard lock(m_mutex);
    NoteCall();
    m_log.failures.push_back({message, written});
}

void RecordingEvents::ReadFailed(int frame, int written) {
    std::lock_guard lock(m_mutex);
    NoteCall();
    m_log.unread.push_back({frame, written});
}

void RecordingEvents::Finished() {
    {
        std::lock_guard lock(m_mutex);
        NoteCall();
        ++m_log.finished;
        m_log.stoppedWhenFinished = m_stopped.load();
    }
    if (onFinished)
        onFinished();
}

RunLog RecordingEvents::Log() const {
    std::lock_guard lock(m_mutex);
    return m_log;
}
