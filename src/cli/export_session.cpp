#include "cli/export_session.h"

#include "cli/clear_prompt.h"
#include "cli/interrupt.h"
#include "cli/job_runner.h"
#include "cli/movie_job.h"
#include "cli/movie_plan.h"
#include "cli/name_clash.h"
#include "outdir/confirm_clear_out_dir.h"
#include "outdir/old_images.h"
#include "platform/absolute_path.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr auto kTickPeriod = std::chrono::milliseconds(200);

// Old images are settled once per folder before any run, so that a folder
// shared by several movies never loses what an earlier movie just wrote.
class FolderSettler {
public:
    FolderSettler(const CliOptions& options, Console& console, const ManifestWriter& manifest)
        : m_options(options), m_console(console), m_manifest(manifest) {}

    // Empty when the movie may write into `folder`; otherwise why not.
    std::string Settle(const std::string& folder) {
        const std::string key = FolderKey(folder);
        const auto known = m_refusals.find(key);
        if (known != m_refusals.end())
            return known->second;

        if (const std::string image = ManifestAmongOldImages(folder); !image.empty()) {
            const std::string refusal = "not run: " + image +
                                        " is the manifest; --clear would delete it with the "
                                        "images in " +
                                        folder;
            m_refusals.emplace(key, refusal);
            return refusal;
        }
        bool refusedUnasked = false;
        const bool go = ClearOutDir(folder, m_options.imageExt,
                                    ClearPrompt(m_options.clear, m_console.canAsk, m_console.in,
                                                m_console.questions, refusedUnasked));
        std::string refusal;
        if (!go && Interrupted())
            refusal = "not started";
        else if (refusedUnasked)
            refusal = "not run: " + folder +
                      " holds images from an earlier export; pass --clear yes to delete them "
                      "or --clear no to keep them";
        else if (!go)
            refusal = "not run, as answered";
        m_refusals.emplace(key, refusal);
        return refusal;
    }

private:
    // The manifest's path when it has an image's name in `folder`, where
    // clearing would delete it under the running writer; empty otherwise.
    std::string ManifestAmongOldImages(const std::string& folder) const {
        if (!m_manifest.IsOpen() || m_options.clear == ClearMode::No)
            return {};
        for (const std::string& image : FindOldImages(folder, m_options.imageExt).paths) {
            const std::string path = (std::filesystem::path(folder) / image).string();
            if (m_manifest.IsFile(path))
                return path;
        }
        return {};
    }

    const CliOptions& m_options;
    Console& m_console;
    const ManifestWriter& m_manifest;
    std::map<std::string, std::string> m_refusals;
};

void Report(ProgressDisplay& display, ManifestWriter& manifest, const MovieJob& job) {
    if (manifest.IsOpen() && job.Result() != JobResult::Skipped)
        manifest.Movie(job.Path(), OutcomeWord(job.Result()), job.ImagesWritten(), job.Message(),
                       job.Damage());
    switch (job.Result()) {
    case JobResult::Done:
    case JobResult::Skipped:
        display.Say(job.Message(), false);
        break;
    case JobResult::Refused:
    case JobResult::Failed:
        display.Say("kivaro-export: " + job.Message(), true);
        break;
    case JobResult::Interrupted:
    case JobResult::NotStarted:
        display.Say(job.Message(), true);
        break;
    case JobResult::Ready:
        display.Say(job.Path() + ": not started", true);
        break;
    }
}

// The plan of every movie, and nothing written.
int ShowPlan(const std::vector<std::unique_ptr<MovieJob>>& jobs, ProgressDisplay& display) {
    int planned = 0;
    int images = 0;
    bool refused = false;
    for (const auto& job : jobs) {
        if (job->Result() == JobResult::Ready) {
            display.Say(job->PlanLine(), true);
            ++planned;
            images += job->PlannedImages();
        } else {
            display.Say("kivaro-export: " + job->Message(), true);
            refused = true;
        }
    }
    display.Say("dry run: " + std::to_string(planned) + " of " + std::to_string(jobs.size()) +
                    " movies would give " + Images(images) + "; nothing was written",
                true);
    display.Close();
    return refused ? kExitMovieFailed : kExitOk;
}

// Before anything is written: the manifest is ours to write, and a resume
// makes images of the shape the manifest records.
bool ClaimManifest(const CliOptions& options, ProgressDisplay& display, ManifestWriter& manifest,
                   std::optional<ManifestRecord>& earlier, std::string& error) {
    std::vector<std::string> inputs = options.movies;
    if (options.list && *options.list != "-")
        inputs.push_back(*options.list);
    if (!manifest.Claim(*options.manifest, inputs, !options.dryRun, error))
        return false;
    if (options.dryRun)
        return true;
    const ImageShape shape = ShapeOf(options);
    std::optional<ImageShape> recorded;
    if (options.skipExisting) {
        earlier = ReadManifest(*options.manifest, error);
        if (!earlier)
            return false;
        for (const std::string& warning : earlier->warnings)
            display.Say("kivaro-export: warning: " + warning, true);
        recorded = earlier->shape;
        const std::string differs = recorded ? ShapeDifference(*recorded, shape) : "";
        if (!differs.empty() && !options.image.replace) {
            error = "--skip-existing: the images on record were made with other options (" +
                    differs + "); pass --overwrite to make them all again with this run's";
            return false;
        }
        // Every image again, so that no movie mixes the two.
        if (!differs.empty())
            earlier = ManifestRecord{};
    }
    return manifest.Start(options.skipExisting, shape, recorded, error);
}

// Plans every movie in the order given; `names` gets the images each planned
// movie will write.
std::vector<std::unique_ptr<MovieJob>> PlanJobs(const CliOptions& options, ManifestWriter& manifest,
                                                ScanBudget& scans,
                                                std::vector<PlannedImages>& names) {
    std::vector<std::unique_ptr<MovieJob>> jobs;
    for (const std::string& movie : options.movies) {
        MovieJob& job =
            *jobs.emplace_back(std::make_unique<MovieJob>(movie, options, manifest, scans));
        if (!Interrupted() && job.Plan())
            names.push_back({job.Path(), job.OutDir(), job.FileNames()});
    }
    return jobs;
}

// Why the whole run is refused before any folder is touched, if it is.
std::optional<std::string> StartRefusal(const CliOptions& options,
                                        const std::vector<PlannedImages>& names,
                                        ProgressDisplay& display, ManifestWriter& manifest,
                                        std::optional<ManifestRecord>& earlier) {
    // The second movie would overwrite the first.
    if (std::optional<std::string> clash = FindNameClash(names))
        return clash;
    std::string error;
    if (options.manifest && !ClaimManifest(options, display, manifest, earlier, error))
        return error;
    return std::nullopt;
}

// The movies that pass every check before the run, and the images they plan.
struct ReadyJobs {
    std::vector<MovieJob*> jobs;
    int images = 0;
};

// Makes each planned movie's folder, settles its old images and checks what
// is on disk; each movie that does not pass is reported at once.
ReadyJobs PrepareJobs(const std::vector<std::unique_ptr<MovieJob>>& jobs, const CliOptions& options,
                      Console& console, ManifestWriter& manifest,
                      const std::optional<ManifestRecord>& earlier, ProgressDisplay& display) {
    ReadyJobs ready;
    FolderSettler settler(options, console, manifest);
    for (const auto& owned : jobs) {
        MovieJob& job = *owned;
        const bool planned = job.Result() == JobResult::Ready;
        // Reported at the end as not started.
        if (planned && Interrupted())
            continue;
        const bool prepared = planned && job.MakeFolder();
        if (prepared && !options.oneFrame) {
            const std::string refusal = settler.Settle(job.OutDir());
            if (!refusal.empty())
                job.Refuse(refusal);
        }
        if (job.Result() == JobResult::Ready)
            job.CheckDisk(earlier ? &*earlier : nullptr);
        if (job.Result() == JobResult::Ready) {
            ready.jobs.push_back(&job);
            ready.images += job.PlannedImages();
        } else {
            Report(display, manifest, job);
        }
    }
    return ready;
}

// Runs the ready movies --jobs at a time, each reported as it ends. Returns
// whether an interrupt halted them.
bool RunReady(const ReadyJobs& ready, int threads, ProgressDisplay& display,
              ManifestWriter& manifest) {
    std::atomic<bool> halt{Interrupted()};
    display.SetTotals(static_cast<int>(ready.jobs.size()), ready.images);
    RunInParallel(
        ready.jobs.size(), threads,
        [&](std::size_t index) {
            ready.jobs[index]->Run(display);
            Report(display, manifest, *ready.jobs[index]);
        },
        [&] {
            if (Interrupted() && !halt.exchange(true)) {
                for (MovieJob* job : ready.jobs)
                    job->Stop();
            }
            display.Tick();
        },
        kTickPeriod, halt);
    display.Close();
    return halt;
}

// Reports the movies a halt left unstarted, then the whole run. Returns the
// exit code.
int Summarize(const std::vector<std::unique_ptr<MovieJob>>& jobs, bool halted,
              const CliOptions& options, ProgressDisplay& display, ManifestWriter& manifest) {
    int exported = 0;
    int written = 0;
    bool failed = false;
    for (const auto& job : jobs) {
        if (job->Result() == JobResult::Ready && halted)
            Report(display, manifest, *job);
        exported += job->Result() == JobResult::Done || job->Result() == JobResult::Skipped ? 1 : 0;
        written += job->ImagesWritten();
        failed =
            failed || job->Result() == JobResult::Refused || job->Result() == JobResult::Failed;
    }
    std::string summary = std::to_string(exported) + " of " + std::to_string(jobs.size()) +
                          " movies exported, " + Images(written) + " written";
    const bool recorded = manifest.Ok();
    if (!recorded)
        summary += "; but the manifest " + *options.manifest + " could not be written (" +
                   manifest.Failure() + ") and records nothing after its last whole line";
    display.Say(summary, !recorded);
    if (Interrupted())
        return kExitInterrupted;
    return failed || !recorded ? kExitMovieFailed : kExitOk;
}

} // namespace

int RunExport(const CliOptions& options, Console& console) {
    ProgressDisplay display(console.out, console.style, console.width);
    std::optional<ManifestRecord> earlier;
    ManifestWriter manifest;
    // Before the jobs, which give their scans' memory back as they go.
    ScanBudget scans(kPlannedScanBytes);
    std::vector<PlannedImages> names;
    const std::vector<std::unique_ptr<MovieJob>> jobs = PlanJobs(options, manifest, scans, names);
    if (const std::optional<std::string> refusal =
            StartRefusal(options, names, display, manifest, earlier)) {
        display.Say("kivaro-export: " + *refusal, true);
        display.Close();
        return kExitBadOptions;
    }
    // Nothing is written: no folder is made, and old images stay unasked.
    if (options.dryRun)
        return ShowPlan(jobs, display);
    const ReadyJobs ready = PrepareJobs(jobs, options, console, manifest, earlier, display);
    const bool halted = RunReady(ready, options.jobs, display, manifest);
    return Summarize(jobs, halted, options, display, manifest);
}
