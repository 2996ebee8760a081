/*
 * Logs the calls an export run makes and lets a test act at those points through hooks. Entries
 * are written under m_mutex and the hooks run after it is released, so a hook can call Log, which
 * takes the same lock, without a deadlock.
 */
#include "recording_events.h"

#include "fixtures/frame_index.h"

namespace {

// A run that never ends would hang the test; well past the longest movie here,
// the recorder stops it instead.
constexpr std::size_t kRunawayFrames = 2000;

} // namespace

RecordingEvents::RecordingEvents(std::atomic<bool>& stopped) : m_stopped(stopped) {}

void RecordingEvents::NoteCall() {
    // Finished calls this before raising its own count, so the first Finished is not counted as
    // late but a second one is.
    if (m_log.finished > 0)
        ++m_log.callsAfterFinished;
}

bool RecordingEvents::WantsFrame() {
    return !wants || wants();
}

void RecordingEvents::ShowFrame(int frame, const cv::Mat& picture) {
    const int index = ReadFrameIndex(picture);
    {
        std::lock_guard lock(m_mutex);
        NoteCall();
        m_log.shown.push_back(index);
        m_log.shownSizes.push_back(picture.size());
        m_log.shownNumbers.push_back(frame);
        // An unreadable index, -1, is no mismatch.
        if (index >= 0 && index != frame)
            m_log.shownNumbersMatched = false;
        // The 2001st frame trips this and sets the caller's stop flag.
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
        // Taken under the lock, so the hook gets this text's own number.
        count = m_log.texts.size();
    }
    if (onText)
        onText(count);
}

void RecordingEvents::WriteFailed(const std::string& path, const std::string& reason, int written) {
    std::lock_guard lock(m_mutex);
    NoteCall();
    m_log.failures.push_back({path, reason, written});
}

void RecordingEvents::ReadFailed(int frame, int written) {
    std::lock_guard lock(m_mutex);
    NoteCall();
    m_log.unread.push_back({frame, written});
}

void RecordingEvents::Finished(int position) {
    {
        std::lock_guard lock(m_mutex);
        NoteCall();
        ++m_log.finished;
        m_log.position = position;
    }
    if (onFinished)
        onFinished();
}

RunLog RecordingEvents::Log() const {
    std::lock_guard lock(m_mutex);
    return m_log;
}
