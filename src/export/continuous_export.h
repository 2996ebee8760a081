#pragma once

#include "export/frame_range.h"
#include "export/image_encoder.h"
#include "export/image_options.h"
#include "movie/movie_source.h"

#include <atomic>
#include <functional>
#include <opencv2/core/mat.hpp>
#include <string>
#include <vector>

// What a run tells the window. Called on the worker thread; the window hands
// each call over to its UI thread and never makes the worker wait.
class ExportEvents {
public:
    virtual ~ExportEvents() = default;
    // Asked before each frame is read: whether it would be shown. A frame
    // nobody looks at and the run does not write is never converted.
    virtual bool WantsFrame() = 0;
    // Each frame wanted, with its number, before any crop, no larger than
    // ExportSettings::viewSize and at the shape a player shows unless that is
    // empty. The worker never writes into these pixels afterwards, so a
    // shallow copy may be kept.
    virtual void ShowFrame(int frame, const cv::Mat& picture) = 0;
    // "%d 枚 (%.0lf%%)" per image, before it is written, and once more after
    // a failed write with the images written; "" at the end.
    virtual void ProgressText(const std::string& text) = 0;
    // At most once: the run stops at the first image it cannot write; the
    // `written` images before it stay, and no image after it is on disk.
    // `path` is the image, or the folder when its names could not be made to
    // last; `reason` the system's or the encoder's words, when they said.
    virtual void WriteFailed(const std::string& path, const std::string& reason, int written) = 0;
    // At most once, instead: the run stops at the first frame the movie holds
    // but the decoder does not give; the `written` images before it stay.
    virtual void ReadFailed(int frame, int written) = 0;
    // The last call of every run, the source already free. `position` is the
    // frame of the last image on disk, or the start marker when there is none:
    // where the window's current frame ends.
    virtual void Finished(int position) = 0;
};

struct ExportSettings { // taken when the run starts
    std::string baseName;
    std::string outDir;
    std::string imageExt;
    int interval = 60;
    // The largest picture the view shows. Frames it gets are shrunk to fit,
    // which costs far less to convert and to paint; empty: every frame whole,
    // as images are.
    cv::Size viewSize{};
    // Whether images lose the movie's black bars, measured over the range
    // before the first image, the same for every image of the run.
    bool trimBorder = true;
    // The frames to write, ascending, instead of every interval-th from the
    // start marker; a run in skip mode goes from one to the next.
    std::vector<int> frames{};
    // The file name of frame n's image; none: ImageFileName(baseName, n, imageExt).
    std::function<std::string(int)> fileName{};
    ImageOptions image{};
    // Hears of each image on disk whole, on the encoder's thread.
    ImageEncoder::WrittenCallback written{};
};

struct ExportControls { // shared with the window while the run goes
    const FrameRange& range;
    const std::atomic<int>& skipPlayback;
    const std::atomic<bool>& stopped;
};

// The worker: holds `source` (Acquire) for the whole run and writes every
// interval-th frame from range.m_nStart up to, not including, range.m_nEnd,
// until `stopped` is raised. It reads the markers and never writes the range:
// the current frame follows what it reports. Returns 0 when no movie is open,
// 1 after a run.
unsigned ExportThreadProc(MovieSource& source, const ExportSettings& settings,
                          ExportControls controls, ExportEvents& events);
