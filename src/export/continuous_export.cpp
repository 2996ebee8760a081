#include "export/continuous_export.h"

#include "export/black_border.h"
#include "export/export_messages.h"
#include "export/image_naming.h"
#include "export/image_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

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

// The frame the next pass handles. Skip mode still moves on with an interval
// below 1, so that every run ends.
Frame NextFrame(Frame frame, Frame interval, bool skip) {
    if (!skip)
        return ClampToInt(frame + 1);
    const Frame next = frame + std::max<Frame>(interval, 1);
    return next < 0 ? 0 : ClampToInt(next);
}

void RunFrames(MovieSource::Access& cap, const ExportSettings& settings, ExportControls controls,
               ExportEvents& events) {
    FrameRange& range = controls.range;
    const Frame interval = settings.interval;
    Frame frame = range.m_nStart.load();
    Frame lastWritten = frame;
    const double endBound = range.m_nEnd.load();
    int imageCount = 0;

    cap.Seek(ClampToInt(frame));
    const cv::Mat first = cap.Read();
    // No frame at the start marker: nothing to measure, and nothing after it either.
    if (first.empty())
        return;
    const int border = CountBlackRows(first);
    cap.Seek(ClampToInt(frame));

    while (static_cast<double>(frame) < endBound) {
        cv::Mat image = cap.Read();
        if (image.empty() || controls.stopped.load())
            break;
        events.ShowFrame(image);

        const Frame start = range.m_nStart.load();
        if (frame == start || frame >= lastWritten + interval) {
            ++imageCount;
            const double percent = static_cast<double>(frame - start) /
                                   (endBound - static_cast<double>(start)) * 100.0;
            events.ProgressText(ProgressLine(imageCount, percent));
            const std::string path =
                ImagePath(settings.outDir,
                          ImageFileName(settings.baseName, ClampToInt(frame), settings.imageExt));
            TrimBorder(image, border);
            const WriteResult written = WriteImage(path, image);
            if (!written.ok) {
                // Later images would fail the same way; what is written stays.
                events.WriteFailed(WriteFailureMessage(path, written.reason));
                break;
            }
            lastWritten = frame;
        }

        const bool skip = controls.skipPlayback.load() != 0;
        frame = NextFrame(frame, interval, skip);
        if (skip)
            cap.Seek(ClampToInt(frame));
        range.m_nPos = ClampToInt(frame);
        events.PositionChanged(ClampToInt(frame));
    }
}

} // namespace

unsigned ExportThreadProc(MovieSource& source, const ExportSettings& settings,
                          ExportControls controls, ExportEvents& events) {
    bool opened = false;
    {
        MovieSource::Access cap = source.Acquire();
        opened = cap.IsOpened();
        if (opened)
            RunFrames(cap, settings, controls, events);
    }
    // Released first, so that whatever the window does on the end finds the source free.
    if (opened)
        events.ProgressText("");
    controls.stopped = true;
    events.Finished();
    return opened ? 1 : 0;
}
