// Times one continuous export of a whole movie through the worker the window
// runs, with no display: kivaro_bench MOVIE OUTDIR INTERVAL skip|playback

#include "export/continuous_export.h"
#include "export/frame_range.h"
#include "export/movie_source.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Counts what a window would be handed; showing costs nothing here.
class CountingEvents : public ExportEvents {
public:
    void ShowFrame(const cv::Mat&) override { ++shown; }
    void ProgressText(const std::string&) override {}
    void PositionChanged(int) override {}
    void WriteFailed(const std::string& message) override {
        std::fprintf(stderr, "%s\n", message.c_str());
        failed = true;
    }
    void Finished() override {}

    long shown = 0;
    bool failed = false;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s MOVIE OUTDIR INTERVAL skip|playback\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[4];
    const auto begin = std::chrono::steady_clock::now();

    MovieSource source;
    FrameRange range;
    {
        MovieSource::Access cap = source.Acquire();
        if (!cap.Open(argv[1])) {
            std::fprintf(stderr, "cannot open %s\n", argv[1]);
            return 1;
        }
        range.m_nFrameCount = cap.FrameCount();
        range.m_nEnd = cap.FrameCount();
    }
    const auto opened = std::chrono::steady_clock::now();

    ExportSettings settings;
    settings.baseName = "bench";
    settings.outDir = argv[2];
    settings.imageExt = "jpg";
    settings.interval = std::atoi(argv[3]);
    const std::atomic<int> skipPlayback{mode == "skip" ? 1 : 0};
    std::atomic<bool> stopped{false};
    CountingEvents events;
    ExportThreadProc(source, settings, ExportControls{range, skipPlayback, stopped}, events);
    const auto end = std::chrono::steady_clock::now();

    const auto seconds = [](auto from, auto to) {
        return std::chrono::duration<double>(to - from).count();
    };
    std::printf("frames %d shown %ld open %.2f s export %.2f s\n", range.m_nFrameCount.load(),
                events.shown, seconds(begin, opened), seconds(opened, end));
    return events.failed ? 1 : 0;
}
