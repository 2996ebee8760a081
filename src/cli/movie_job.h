#pragma once

#include "cli/movie_plan.h"
#include "cli/options.h"
#include "cli/progress_display.h"
#include "movie/movie_source.h"

#include <atomic>
#include <optional>
#include <string>

enum class JobResult {
    Ready,       // prepared, waiting for its run
    Refused,     // not run: the movie or its folder cannot be used
    Done,        // every planned image written
    Failed,      // the run stopped at a write or read it could not do
    Interrupted, // stopped by the user during its run
    NotStarted,  // stopped by the user before its run
};

// One movie through the window's steps: checked and given its folder on the
// main thread, then exported on a runner thread.
class MovieJob {
public:
    MovieJob(std::string moviePath, const CliOptions& options);

    // Opens the movie to check it, plans its frames and makes sure the output
    // folder exists. False, with Message() saying why, when it cannot be
    // exported.
    bool Prepare();
    void Refuse(std::string message);
    // On a runner thread; Message() tells the outcome afterwards.
    void Run(ProgressDisplay& display);
    // From any thread: the run ends after the image in hand.
    void Stop();

    const std::string& Path() const { return m_path; }
    const std::string& OutDir() const { return m_outDir; }
    int PlannedImages() const { return m_plan.images; }
    JobResult Result() const { return m_result; }
    // The line that reports the outcome.
    const std::string& Message() const { return m_message; }
    int ImagesWritten() const { return m_written; }

private:
    void RunSeries(MovieSource& source, ProgressDisplay& display);
    void RunOneFrame(MovieSource::Access& cap, ProgressDisplay& display);
    void ReportSeries(int written, const std::string& failure, std::optional<int> unreadFrame);

    std::string m_path;
    const CliOptions& m_options;
    std::string m_outDir;
    int m_frameCount = 0;
    MoviePlan m_plan;
    MovieProgress m_progress;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_stopAsked{false};
    JobResult m_result = JobResult::Ready;
    std::string m_message;
    int m_written = 0;
};
