#pragma once

#include "cli/manifest.h"
#include "cli/movie_plan.h"
#include "cli/options.h"
#include "cli/planned_scan.h"
#include "cli/progress_display.h"
#include "movie/frame_times.h"
#include "movie/movie_source.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

enum class JobResult {
    Ready,       // prepared, waiting for its run
    Refused,     // not run: the movie or its folder cannot be used
    Done,        // every planned image written
    Failed,      // the run stopped at a write or read it could not do
    Interrupted, // stopped by the user during its run
    NotStarted,  // stopped by the user before its run
    Skipped,     // complete by the manifest of an earlier run
};

// The manifest's word for a result.
std::string OutcomeWord(JobResult result);

// One movie through the window's steps: checked and given its folder on the
// main thread, then exported on a runner thread.
class MovieJob {
public:
    // `manifest` may be closed: then nothing is recorded. The movie's scan
    // waits for its run in `scans` while they have room.
    MovieJob(std::string moviePath, const CliOptions& options, ManifestWriter& manifest,
             ScanBudget& scans);

    // Opens the movie to check it and plans its frames and names. False,
    // with Message() saying why, when it cannot be exported.
    bool Plan();
    // Once every movie's names are known not to clash: makes sure the output
    // folder exists. False, with Message() saying why, when it cannot.
    bool MakeFolder();
    // Once old images are settled: leaves a movie `earlier` says is complete,
    // resumes at the first image not on disk whole, and refuses to replace a
    // file that is there without --overwrite. False when it will not run.
    bool CheckDisk(const ManifestRecord* earlier);
    // "clip.mp4: 300 frames, 5 images (frames 0 to 240) into clip_images".
    std::string PlanLine() const;
    void Refuse(std::string message);
    // On a runner thread; Message() tells the outcome afterwards.
    void Run(ProgressDisplay& display);
    // From any thread: the run ends after the image in hand.
    void Stop();

    const std::string& Path() const { return m_path; }
    const std::string& OutDir() const { return m_outDir; }
    // The planned images' file names, once Plan() has run.
    const std::vector<std::string>& FileNames() const { return m_names; }
    int PlannedImages() const { return static_cast<int>(m_plan.frames.size() - m_resumeAt); }
    JobResult Result() const { return m_result; }
    // The line that reports the outcome.
    const std::string& Message() const { return m_message; }
    int ImagesWritten() const { return m_written; }
    // What the decoder found wrong while the movie was read for its images.
    const DecodeDamage& Damage() const { return m_damage; }

private:
    void RunSeries(MovieSource& source, ProgressDisplay& display);
    void RunOneFrame(MovieSource::Access& cap, ProgressDisplay& display);
    void ReportSeries(int written, const std::string& failure, std::optional<int> unreadFrame);
    bool NameImages();
    void Record(const WrittenImage& image);

    std::string m_path;
    const CliOptions& m_options;
    ManifestWriter& m_manifest;
    PlannedScan m_scan;
    std::string m_outDir;
    int m_frameCount = 0;
    FrameTimes m_times;
    MoviePlan m_plan;
    std::vector<std::string> m_names; // file names, by place in m_plan.frames
    std::size_t m_resumeAt = 0;       // images before it are on disk from an earlier run
    MovieProgress m_progress;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_stopAsked{false};
    JobResult m_result = JobResult::Ready;
    std::string m_message;
    int m_written = 0;
    DecodeDamage m_damage;
};
