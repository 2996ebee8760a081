#include "export/continuous_export.h"

#include "export/black_border.h"
#include "export/export_messages.h"
#include "export/image_encoder.h"
#include "export/image_naming.h"
#include "export/movie_border.h"
#include "export/whole_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

// Frame numbers are summed in 64 bits, so that no interval can wrap them.
using Frame = std::int64_t;

int ClampToInt(Frame frame) {
    return static_cast<int>(
        std::clamp<Frame>(frame, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::string ProgressLine(int imageCount, double percent) {
    // Room for the widest double "%.0lf" can print (309 digits and a sign).
    char text[512];
    std::snprintf(text, sizeof text, "%d 枚 (%.0lf%%)", imageCount, percent);
    return text;
}

double Percent(Frame frame, Frame start, double endBound) {
    return static_cast<double>(frame - start) / (endBound - static_cast<double>(start)) * 100.0;
}

// Which frames a run writes: every interval-th from the start marker, which
// the window may move during the run, or the frames listed.
class WriteSchedule {
public:
    WriteSchedule(const ExportSettings& settings, double endBound)
        : m_interval(settings.interval), m_frames(settings.frames), m_endBound(endBound) {}

    bool Due(Frame frame, Frame start, Frame lastWritten) const {
        if (!m_frames.empty())
            return std::binary_search(m_frames.begin(), m_frames.end(), frame);
        return frame == start || frame >= lastWritten + m_interval;
    }

    // The frame the next pass handles. Skip mode still moves on with an
    // interval below 1, so that every run ends.
    Frame Next(Frame frame, bool skip) const {
        if (!skip)
            return ClampToInt(frame + 1);
        if (!m_frames.empty()) {
            const auto after = std::upper_bound(m_frames.begin(), m_frames.end(), frame);
            return after == m_frames.end() ? ClampToInt(static_cast<Frame>(m_endBound)) : *after;
        }
        const Frame next = frame + std::max<Frame>(m_interval, 1);
        return next < 0 ? 0 : ClampToInt(next);
    }

private:
    const Frame m_interval;
    const std::vector<int>& m_frames;
    const double m_endBound;
};

// A write that failed on the encoder's thread, reported once. The run ends at
// that image, and the count goes back to what is on disk, as images queued
// after it were dropped.
bool ReportedLateFailure(const ImageEncoder& encoder, const FrameRange& range, double endBound,
                         ExportEvents& events) {
    const std::optional<ImageEncoder::Failure> failure = encoder.FirstFailure();
    if (!failure)
        return false;
    const Frame start = range.m_nStart.load();
    events.ProgressText(ProgressLine(failure->written, Percent(failure->frame, start, endBound)));
    events.WriteFailed(WriteFailureMessage(failure->path, failure->reason), failure->written);
    return true;
}

// A frame read whole to be written, converted once more for the view, at the
// shape a player shows and the view's size, as painting whole frames would
// cost the run far more than converting again what the decoder still holds.
cv::Mat ForView(MovieSource::Access& cap, Frame frame, const ExportSettings& settings,
                const cv::Mat& whole) {
    if (settings.viewSize.empty())
        return whole;
    cap.Seek(ClampToInt(frame));
    const cv::Mat shown = cap.Read(settings.viewSize);
    return shown.empty() ? whole : shown;
}

// Where the window's current frame ends: the last image on disk, or the start
// marker when none is.
int EndPosition(const ImageEncoder& encoder, const FrameRange& range) {
    const std::optional<std::int64_t> last = encoder.LastWritten();
    return last ? ClampToInt(*last) : range.m_nStart.load();
}

// Returns EndPosition once every image is on disk.
int RunFrames(MovieSource::Access& cap, const ExportSettings& settings, ExportControls controls,
              ExportEvents& events) {
    const FrameRange& range = controls.range;
    Frame frame = range.m_nStart.load();
    Frame lastWritten = frame;
    const double endBound = range.m_nEnd.load();
    const WriteSchedule schedule(settings, endBound);
    int imageCount = 0;

    // A frame the movie holds that does not come is no end of the range.
    const auto inMovie = [&cap](Frame at) { return at < cap.FrameCount(); };
    cap.Seek(ClampToInt(frame));
    const cv::Mat first = cap.Read();
    // No frame at the start marker: nothing to measure, and nothing after it either.
    if (first.empty()) {
        if (inMovie(frame))
            events.ReadFailed(ClampToInt(frame), 0);
        return range.m_nStart.load();
    }
    SizedBorders borders =
        settings.trimBorder ? MeasureMovieBorders(cap, ClampToInt(frame),
                                                  ClampToInt(static_cast<Frame>(endBound)), first)
                            : SizedBorders{};
    cap.Seek(ClampToInt(frame));
    ImageEncoder encoder(2, settings.image, settings.written);
    bool failed = false;
    std::optional<Frame> missing;

    while (static_cast<double>(frame) < endBound) {
        failed = ReportedLateFailure(encoder, range, endBound, events);
        if (failed)
            break;
        const bool mayWrite = schedule.Due(frame, range.m_nStart.load(), lastWritten);
        const bool show = events.WantsFrame();
        const bool whole = mayWrite;
        cv::Mat image;
        bool read = false;
        if (whole || show) {
            image = cap.Read(whole ? cv::Size() : settings.viewSize);
            read = !image.empty();
        } else {
            read = cap.Grab();
        }
        if (controls.stopped.load())
            break;
        if (!read) {
            if (inMovie(frame))
                missing = frame;
            break;
        }
        if (show)
            events.ShowFrame(ClampToInt(frame),
                             whole ? ForView(cap, frame, settings, image) : image);

        const Frame start = range.m_nStart.load();
        if (schedule.Due(frame, start, lastWritten)) {
            // The start marker moved onto a frame only shown or passed by: the
            // decoder still holds it.
            if (!whole) {
                cap.Seek(ClampToInt(frame));
                image = cap.Read();
                if (image.empty()) {
                    missing = frame;
                    break;
                }
            }
            ++imageCount;
            events.ProgressText(ProgressLine(imageCount, Percent(frame, start, endBound)));
            const std::string path =
                ImagePath(settings.outDir, settings.fileName
                                               ? settings.fileName(ClampToInt(frame))
                                               : ImageFileName(settings.baseName, ClampToInt(frame),
                                                               settings.imageExt));
            if (settings.trimBorder)
                TrimBorder(image, borders.For(image));
            encoder.Submit(path, std::move(image), frame);
            lastWritten = frame;
        }

        const bool skip = controls.skipPlayback.load() != 0;
        frame = schedule.Next(frame, skip);
        if (skip)
            cap.Seek(ClampToInt(frame));
    }
    // Every image counted is on disk, names and all, before the run reports its end.
    encoder.Drain();
    const WriteResult named = imageCount > 0 ? SyncFolder(settings.outDir) : WriteResult{true, {}};
    if (!failed)
        failed = ReportedLateFailure(encoder, range, endBound, events);
    if (!failed && !named.ok) {
        events.WriteFailed(WriteFailureMessage(settings.outDir, named.reason), imageCount);
        failed = true;
    }
    if (!failed && missing)
        events.ReadFailed(ClampToInt(*missing), imageCount);
    return EndPosition(encoder, range);
}

} // namespace

unsigned ExportThreadProc(MovieSource& source, const ExportSettings& settings,
                          ExportControls controls, ExportEvents& events) {
    bool opened = false;
    int position = controls.range.m_nStart.load();
    RemoveAbandonedTemporaries(settings.outDir);
    {
        MovieSource::Access cap = source.Acquire();
        opened = cap.IsOpened();
        // A run never looks at the frames kept for the view; their memory is
        // the encoder's while it runs.
        cap.ClearViewFrames();
        if (opened)
            position = RunFrames(cap, settings, controls, events);
    }
    // Released first, so that whatever the window does on the end finds the source free.
    if (opened)
        events.ProgressText("");
    events.Finished(position);
    return opened ? 1 : 0;
}
