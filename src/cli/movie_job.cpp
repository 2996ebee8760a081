#include "cli/movie_job.h"

#include "export/continuous_export.h"
#include "export/export_messages.h"
#include "export/image_naming.h"
#include "export/movie_border.h"
#include "export/movie_paths.h"
#include "export/single_export.h"
#include "outdir/ensure_out_dir.h"
#include "platform/file_services.h"

#include <exception>
#include <filesystem>

namespace {

// Why EnsureOutDir could not give us `folder`; it only tells the user that it failed.
std::string FolderProblem(const std::string& folder) {
    if (folder.empty())
        return "no folder was named";
    if (PathExists(folder))
        return "it is there but is not a folder";
    std::filesystem::path parent = std::filesystem::path(folder).parent_path();
    if (parent.empty())
        parent = ".";
    if (!PathExists(parent.string()))
        return parent.string() + " does not exist, and only the last level is created";
    if (!IsFolder(parent.string()))
        return parent.string() + " is not a folder";
    return "it cannot be created in " + parent.string();
}

// Counts what the run writes; the core calls it on the job's own thread.
class CountingEvents : public ExportEvents {
public:
    CountingEvents(ProgressDisplay& display, MovieProgress& progress)
        : m_display(display), m_progress(progress) {}

    bool WantsFrame() override { return false; }
    void ShowFrame(const cv::Mat&) override {}
    void ProgressText(const std::string& text) override {
        // Sent before each image is written, and empty at the end.
        if (!text.empty())
            m_display.Counted(m_progress);
    }
    void PositionChanged(int) override {}
    void WriteFailed(const std::string& message, int written) override {
        failure = message;
        writtenBeforeFailure = written;
    }
    void ReadFailed(int frame, int written) override {
        unreadFrame = frame;
        writtenBeforeFailure = written;
    }
    void Finished() override {}

    std::string failure;
    std::optional<int> unreadFrame;
    // Images announced after a failed write were dropped, not written.
    std::optional<int> writtenBeforeFailure;

private:
    ProgressDisplay& m_display;
    MovieProgress& m_progress;
};

// The core's own words, one indented line each, under our line.
std::string Indented(const std::string& text) {
    std::string indented = "  ";
    for (const char c : text)
        indented += c == '\n' ? std::string("\n  ") : std::string(1, c);
    return indented;
}

} // namespace

MovieJob::MovieJob(std::string moviePath, const CliOptions& options)
    : m_path(std::move(moviePath)), m_options(options),
      m_outDir(options.outDir ? *options.outDir : ProposeOutDir(m_path)) {
    m_progress.name = m_path;
}

bool MovieJob::Prepare() {
    if (!PathExists(m_path)) {
        Refuse("no such file");
        return false;
    }
    if (IsFolder(m_path)) {
        Refuse("it is a folder, not a movie");
        return false;
    }
    if (!IsRegularFile(m_path)) {
        Refuse("it is not a regular file (a pipe, device or socket)");
        return false;
    }
    if (!ReadPermitted(m_path)) {
        Refuse("it cannot be read: permission denied");
        return false;
    }
    {
        MovieSource source;
        MovieSource::Access cap = source.Acquire();
        if (!cap.Open(m_path)) {
            Refuse("it cannot be opened as a movie");
            return false;
        }
        m_frameCount = cap.FrameCount();
    }
    m_plan = m_options.oneFrame
                 ? PlanOneFrame(*m_options.oneFrame, m_frameCount)
                 : PlanRange(m_options.start, m_options.end, m_options.interval, m_frameCount);
    if (!m_plan.problem.empty()) {
        Refuse(m_plan.problem);
        return false;
    }
    if (!EnsureOutDir(m_outDir,
                      [](const std::string&, PromptButtons) { return PromptAnswer::Ok; })) {
        Refuse("cannot use the output folder " + m_outDir + ": " + FolderProblem(m_outDir));
        return false;
    }
    m_progress.total = m_plan.images;
    return true;
}

void MovieJob::Refuse(std::string message) {
    m_result = JobResult::Refused;
    m_message = m_path + ": " + message;
}

void MovieJob::Run(ProgressDisplay& display) {
    if (m_stopAsked) {
        m_result = JobResult::NotStarted;
        m_message = m_path + ": not started";
        return;
    }
    display.Started(m_progress);
    try {
        MovieSource source;
        {
            MovieSource::Access cap = source.Acquire();
            if (!cap.Open(m_path)) {
                m_result = JobResult::Failed;
                m_message = m_path + ": it can no longer be opened as a movie";
            } else {
                // The window reads the first frame when it loads a movie, so
                // the export starts from the same decoder state.
                cap.Read();
                if (m_options.oneFrame)
                    RunOneFrame(cap, display);
            }
        }
        if (m_result == JobResult::Ready)
            RunSeries(source, display);
    } catch (const std::exception& error) {
        m_result = JobResult::Failed;
        m_message = m_path + ": stopped: " + error.what();
    }
    display.Ended(m_progress, m_written);
}

void MovieJob::Stop() {
    m_stopAsked = true;
    m_stopped = true;
}

void MovieJob::RunOneFrame(MovieSource::Access& cap, ProgressDisplay& display) {
    display.Counted(m_progress);
    const int frame = *m_options.oneFrame;
    const Border border = m_options.trimBorder ? MeasureMovieBorder(cap) : Border{};
    const SingleExportResult result =
        ExportFrame(cap, frame, BaseName(m_path), m_outDir, m_options.imageExt, border);
    if (result.ok) {
        m_written = 1;
        m_result = JobResult::Done;
        m_message = m_path + ": frame " + std::to_string(frame) + " written to " + result.path;
    } else if (result.message == NoFrameMessage(frame)) {
        m_result = JobResult::Failed;
        m_message = m_path + ": frame " + std::to_string(frame) + " could not be read";
    } else {
        m_result = JobResult::Failed;
        m_message = m_path + ": the image could not be written:\n" + Indented(result.message);
    }
}

void MovieJob::RunSeries(MovieSource& source, ProgressDisplay& display) {
    FrameRange range;
    range.SetRange(m_plan.start, m_plan.end, m_frameCount);
    const std::atomic<int> skipPlayback{m_options.mode == ExportMode::Skip ? 1 : 0};
    ExportSettings settings{BaseName(m_path), m_outDir, m_options.imageExt, m_options.interval};
    settings.trimBorder = m_options.trimBorder;
    CountingEvents events(display, m_progress);
    ExportThreadProc(source, settings, ExportControls{range, skipPlayback, m_stopped}, events);

    ReportSeries(events.writtenBeforeFailure.value_or(m_progress.images.load()), events.failure,
                 events.unreadFrame);
}

void MovieJob::ReportSeries(int written, const std::string& failure,
                            std::optional<int> unreadFrame) {
    m_written = written;
    const std::string count = std::to_string(written) + " of " + std::to_string(m_plan.images);
    const std::string lastFrame =
        std::to_string(m_plan.start + static_cast<long long>(written - 1) * m_options.interval);
    const std::string onDisk = written == 0 ? ""
                                            : "; frames " + std::to_string(m_plan.start) + " to " +
                                                  lastFrame + " are in " + m_outDir;
    if (!failure.empty()) {
        m_result = JobResult::Failed;
        m_message = m_path + ": stopped after " + count + " images" + onDisk +
                    "; an image could not be written:\n" + Indented(failure);
    } else if (unreadFrame) {
        m_result = JobResult::Failed;
        m_message = m_path + ": stopped after " + count + " images" + onDisk + "; frame " +
                    std::to_string(*unreadFrame) + " could not be read";
    } else if (m_stopAsked && written < m_plan.images) {
        m_result = JobResult::Interrupted;
        m_message = m_path + ": interrupted after " + count + " images" + onDisk;
    } else {
        m_result = JobResult::Done;
        m_message = m_path + ": " + Images(written) + " written to " + m_outDir;
    }
}
