// Times one continuous export of a whole movie through the worker the window
// runs, without a display. --view shows the run in the window's picture
// control, painted off screen, to weigh what showing costs; --seek forces one
// way of reaching frames, to weigh the choice against each way on its own.

#include "controls/cv_wrapper.h"
#include "controls/latest_for_ui.h"
#include "export/continuous_export.h"
#include "export/frame_range.h"
#include "export/view_pacer.h"
#include "movie/movie_source.h"

#include <CLI/CLI.hpp>
#include <QApplication>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

// Shows frames as the window does during a run, or takes none without --view.
class BenchEvents : public ExportEvents {
public:
    // The view may be null and is not owned. The frame callback keeps its pointer too, so the view
    // has to outlive this object; main declares it earlier for that.
    explicit BenchEvents(CvWrapper* view) : m_view(view) {
        if (m_view)
            m_frames = std::make_unique<LatestForUi<cv::Mat>>(
                [view](cv::Mat frame) { view->ShowSharedFrame(std::move(frame)); });
    }

    // Without a view the answer is false before the pacer is even asked.
    bool WantsFrame() override { return m_view && m_pacer.Due(ViewPacer::Clock::now()); }
    void ShowFrame(int, const cv::Mat& frame) override {
        // Counted ahead of the view check, so a frame handed over without a view still counts. The
        // return below also keeps m_frames, null in that case, from being used.
        ++shown;
        if (!m_view)
            return;
        m_pacer.Shown(ViewPacer::Clock::now());
        m_frames->Put(frame);
    }
    void ProgressText(const std::string&) override {}
    void WriteFailed(const std::string& path, const std::string& reason, int) override {
        std::fprintf(stderr, "%s could not be written: %s\n", path.c_str(), reason.c_str());
        failed = true;
    }
    void ReadFailed(int frame, int) override {
        std::fprintf(stderr, "frame %d could not be read\n", frame);
        failed = true;
    }
    void Finished(int) override {
        // Queued, the quit runs in the main thread's event loop. If the run ends before exec() is
        // entered, the call waits in the queue, whereas a direct quit at that point would be lost
        // and exec() would not return.
        if (m_view)
            QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
    }

    std::atomic<long> shown = 0;
    // Set by a failed read or write and not cleared again; it decides the exit code.
    std::atomic<bool> failed = false;

private:
    CvWrapper* m_view;
    std::unique_ptr<LatestForUi<cv::Mat>> m_frames;
    ViewPacer m_pacer;
};

} // namespace

int main(int argc, char** argv) {
    std::string movie;
    std::string outDir;
    int interval = 1;
    std::string mode;
    SeekPolicy policy = SeekPolicy::kCheaper;
    bool withView = false;

    CLI::App cli{"Times one continuous export of a whole movie."};
    cli.add_option("movie", movie)->required();
    cli.add_option("outdir", outDir)->required();
    cli.add_option("interval", interval)->required();
    cli.add_option("mode", mode)->required()->check(CLI::IsMember({"skip", "playback"}));
    const std::map<std::string, SeekPolicy> policies{{"cheaper", SeekPolicy::kCheaper},
                                                     {"always", SeekPolicy::kAlways},
                                                     {"never", SeekPolicy::kNever}};
    cli.add_option("--seek", policy, "how frames ahead are reached")
        ->transform(CLI::CheckedTransformer(policies));
    cli.add_flag("--view", withView, "show the run in an off-screen picture control");
    CLI11_PARSE(cli, argc, argv);

    // Qt is not even loaded without the view, so that it weighs nothing then.
    std::optional<QApplication> app;
    // Declared after the application so that it is destroyed first: a widget must not outlive its
    // QApplication.
    std::optional<CvWrapper> view;
    if (withView) {
        // Has to come before the QApplication is built, which picks its platform then. A platform
        // already named in the environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app.emplace(argc, argv);
        view.emplace();
        view->resize(720, 540); // about the window's own picture area
        view->show();
    }

    // The clock starts once Qt and the view are up, so their setup counts in neither time printed.
    const auto begin = std::chrono::steady_clock::now();
    MovieSource source;
    FrameRange range;
    {
        // The access lasts only for this block and is gone before the worker gets the source.
        MovieSource::Access cap = source.Acquire();
        if (!cap.Open(movie)) {
            std::fprintf(stderr, "cannot open %s\n", movie.c_str());
            return 1;
        }
        cap.SetSeekPolicy(policy);
        range.m_nFrameCount = cap.FrameCount();
        range.m_nEnd = cap.FrameCount();
    }
    const auto opened = std::chrono::steady_clock::now();

    ExportSettings settings;
    settings.baseName = "bench";
    settings.outDir = outDir;
    settings.imageExt = "jpg";
    settings.interval = interval;
    if (view)
        settings.viewSize = cv::Size(view->contentsRect().width(), view->contentsRect().height());
    const std::atomic<int> skipPlayback{mode == "skip" ? 1 : 0};
    // Nothing here sets it, so the run is not cut short from this side.
    std::atomic<bool> stopped{false};
    BenchEvents events(view ? &*view : nullptr);
    // The worker uses main's locals by reference, so it must be joined before they go.
    std::thread worker([&] {
        ExportThreadProc(source, settings, ExportControls{range, skipPlayback, stopped}, events);
    });
    // Blocks until Finished posts the quit; without a view the join alone waits for the run.
    if (app)
        app->exec();
    worker.join();
    const auto end = std::chrono::steady_clock::now();

    const auto seconds = [](auto from, auto to) {
        return std::chrono::duration<double>(to - from).count();
    };
    std::printf("frames %d shown %ld open %.2f s export %.2f s\n", range.m_nFrameCount.load(),
                events.shown.load(), seconds(begin, opened), seconds(opened, end));
    // The times are printed even after a failure; only the exit code and stderr tell of it.
    return events.failed ? 1 : 0;
}
