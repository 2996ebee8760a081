#include "export/continuous_export.h"

#include "export/black_border.h"
#include "export/image_encoder.h"
#include "export/image_naming.h"
#include "export/movie_border.h"
#include "export/whole_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

namespace {

// Frame numbers are summed in 64 bits, so that no interval can wrap them.
using Frame = std::int64_t;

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
    events.WriteFailed(failure->path, failure->reason, failure->written);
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

std::string ImagePathFor(const ExportSettings& settings, Frame frame) {
    const int number = ClampToInt(frame);
    return ImagePath(settings.outDir, settings.fileName ? settings.fileName(number)
                                                        : ImageFileName(settings.baseName, number,
                                                                        settings.imageExt));
}

// Why a walk over the range stopped at its current frame.
enum class WalkEnd {
    Done,         // the range or the movie ended, or the window stopped the run
    WriteFailed,  // already reported
    FrameMissing, // a frame the movie holds did not come
};

// The frames of one run from the start marker on, each read, shown and
// written as the schedule and the window ask.
class FrameWalk {
public:
    FrameWalk(MovieSource::Access& cap, const ExportSettings& settings, ExportControls controls,
              ExportEvents& events, Frame start, double endBound, SizedBorders borders)
        : m_cap(cap), m_settings(settings), m_controls(controls), m_events(events),
          m_endBound(endBound), m_schedule(settings, endBound), m_borders(std::move(borders)),
          m_encoder(kEncoderQueueDepth, settings.image, settings.written), m_frame(start),
          m_lastWritten(start) {}

    // Returns EndPosition once every image is on disk.
    int Run() {
        std::optional<WalkEnd> end;
        while (static_cast<double>(m_frame) < m_endBound) {
            end = TakeFrame();
            if (end)
                break;
            const bool skip = m_controls.skipPlayback.load() != 0;
            m_frame = m_schedule.Next(m_frame, skip);
            if (skip)
                m_cap.Seek(ClampToInt(m_frame));
        }
        return Finish(end.value_or(WalkEnd::Done));
    }

private:
    // None: on to the next frame.
    std::optional<WalkEnd> TakeFrame() {
        if (ReportedLateFailure(m_encoder, m_controls.range, m_endBound, m_events))
            return WalkEnd::WriteFailed;
        Frame start = m_controls.range.m_nStart.load();
        // A frame is read whole only to be written: the view's size costs far
        // less to convert.
        const bool readWhole = m_schedule.Due(m_frame, start, m_lastWritten);
        bool due = readWhole;
        const bool shown = m_events.WantsFrame();
        cv::Mat image;
        bool came = false;
        if (readWhole || shown) {
            image = m_cap.Read(readWhole ? cv::Size() : m_settings.viewSize);
            came = !image.empty();
        } else {
            came = m_cap.Grab();
        }
        if (m_controls.stopped.load())
            return WalkEnd::Done;
        // A frame the movie holds that does not come is no end of the range.
        if (!came)
            return m_frame < m_cap.FrameCount() ? WalkEnd::FrameMissing : WalkEnd::Done;
        if (shown)
            m_events.ShowFrame(ClampToInt(m_frame),
                               readWhole ? ForView(m_cap, m_frame, m_settings, image) : image);

        // The window may have moved the start marker meanwhile; where it stands now decides.
        if (const Frame now = m_controls.range.m_nStart.load(); now != start) {
            start = now;
            due = m_schedule.Due(m_frame, start, m_lastWritten);
        }
        if (!due)
            return std::nullopt;
        // The start marker moved onto a frame only shown or passed by: the
        // decoder still holds it.
        if (!readWhole) {
            m_cap.Seek(ClampToInt(m_frame));
            image = m_cap.Read();
            if (image.empty())
                return WalkEnd::FrameMissing;
        }
        Write(std::move(image), start);
        return std::nullopt;
    }

    void Write(cv::Mat image, Frame start) {
        ++m_imageCount;
        m_events.ProgressText(ProgressLine(m_imageCount, Percent(m_frame, start, m_endBound)));
        const std::string path = ImagePathFor(m_settings, m_frame);
        if (m_settings.trimBorder)
            TrimBorder(image, m_borders.For(image));
        m_encoder.Submit(path, std::move(image), m_frame);
        m_lastWritten = m_frame;
    }

    // Every image counted is on disk, names and all, before the run reports its end.
    int Finish(WalkEnd end) {
        m_encoder.Drain();
        const WriteResult named =
            m_imageCount > 0 ? SyncFolder(m_settings.outDir) : WriteResult{true, {}};
        const bool writeFailed =
            end == WalkEnd::WriteFailed ||
            ReportedLateFailure(m_encoder, m_controls.range, m_endBound, m_events);
        if (!writeFailed && !named.ok)
            m_events.WriteFailed(m_settings.outDir, named.reason, m_imageCount);
        else if (!writeFailed && end == WalkEnd::FrameMissing)
            m_events.ReadFailed(ClampToInt(m_frame), m_imageCount);
        return EndPosition(m_encoder, m_controls.range);
    }

    MovieSource::Access& m_cap;
    const ExportSettings& m_settings;
    const ExportControls m_controls;
    ExportEvents& m_events;
    const double m_endBound;
    const WriteSchedule m_schedule;
    SizedBorders m_borders;
    ImageEncoder m_encoder;
    Frame m_frame;
    Frame m_lastWritten;
    int m_imageCount = 0;
};

// Returns EndPosition once every image is on disk.
int RunFrames(MovieSource::Access& cap, const ExportSettings& settings, ExportControls controls,
              ExportEvents& events) {
    const FrameRange& range = controls.range;
    const Frame start = range.m_nStart.load();
    const double endBound = range.m_nEnd.load();
    cap.Seek(ClampToInt(start));
    const cv::Mat first = cap.Read();
    // No frame at the start marker: nothing to measure, and nothing after it either.
    if (first.empty()) {
        if (start < cap.FrameCount())
            events.ReadFailed(ClampToInt(start), 0);
        return range.m_nStart.load();
    }
    SizedBorders borders =
        settings.trimBorder ? MeasureMovieBorders(cap, ClampToInt(start),
                                                  ClampToInt(static_cast<Frame>(endBound)), first)
                            : SizedBorders{};
    cap.Seek(ClampToInt(start));
    return FrameWalk(cap, settings, controls, events, start, endBound, std::move(borders)).Run();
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
