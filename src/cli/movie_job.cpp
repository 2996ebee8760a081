/*
 * Takes one movie from its first check to its exported images, keeping in the job what each step
 * needs from the last. Plan has to come first: it fills m_plan, m_times and m_names, which
 * CheckDisk, PlanLine and Run then read. CheckDisk may move m_resumeAt forward, and from there on
 * the run covers just the names after that mark. Where Plan, MakeFolder or CheckDisk returns
 * false, m_result and m_message already hold the outcome. Run opens the movie again and goes
 * through RunOneFrame or RunSeries, while Stop reaches it from another thread through two atomic
 * flags.
 */
#include "cli/movie_job.h"

#include "export/continuous_export.h"
#include "export/image_naming.h"
#include "export/movie_border.h"
#include "export/movie_paths.h"
#include "export/single_export.h"
#include "outdir/ensure_out_dir.h"
#include "platform/absolute_path.h"
#include "platform/file_services.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace {

// Why EnsureOutDir could not give us `folder`; it only tells the user that it failed.
std::string FolderProblem(const std::string& folder) {
    if (folder.empty())
        return "no folder was named";
    if (PathExists(folder))
        return "it is there but is not a folder";
    std::filesystem::path parent = std::filesystem::path(folder).parent_path();
    // A bare name such as "clip_images" has an empty parent path, so the checks below look in the
    // current directory instead.
    if (parent.empty())
        parent = ".";
    if (!PathExists(parent.string()))
        return parent.string() + " does not exist, and only the last level is created";
    if (!IsFolder(parent.string()))
        return parent.string() + " is not a folder";
    return "it cannot be created in " + parent.string();
}

// Why the movie did not open, told after its path.
std::string OpenProblem(const OpenResult& opened) {
    switch (opened.kind) {
    case OpenKind::kOpened:
        break;
    case OpenKind::kNoSuchFile:
        return "no such file";
    case OpenKind::kFolder:
        return "it is a folder, not a movie";
    case OpenKind::kNotRegularFile:
        return "it is not a regular file (a pipe, device or socket)";
    case OpenKind::kNoPermission:
        return "it cannot be read: permission denied";
    case OpenKind::kNotAMovie:
        return "it cannot be opened as a movie";
    case OpenKind::kNoVideo:
        return "it has no video stream";
    case OpenKind::kNoFrames:
        return "no frame of its video stream can be decoded";
    case OpenKind::kCalledOff:
        return "opening it was called off";
    case OpenKind::kReadFailed:
        return "it cannot be read to its end: " + opened.reason;
    case OpenKind::kOther:
        return "it cannot be opened as a movie: " + opened.reason;
    }
    return {};
}

// What the decoder found wrong, to end the report line; empty when nothing.
std::string DamageNote(const DecodeDamage& damage) {
    const auto counted = [](int count, const std::string& what) {
        return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
    };
    // Each count opens with its own "; " so that the note can be added to a finished message. One
    // flagged picture and three errors give "; the decoder flagged 1 picture as damaged; the
    // decoder reported 3 errors".
    std::string note;
    if (damage.flaggedPictures > 0)
        note +=
            "; the decoder flagged " + counted(damage.flaggedPictures, "picture") + " as damaged";
    if (damage.errors > 0)
        note += "; the decoder reported " + counted(damage.errors, "error");
    if (damage.gaveUp)
        note += " and gave up after too many errors in a row";
    return note;
}

// The file that could not be written and, on a line of its own, why.
std::string WriteProblem(const std::string& path, const std::string& reason) {
    return reason.empty() ? path : path + "\n" + reason;
}

// Counts what the run writes; the core calls it on the job's own thread.
class CountingEvents : public ExportEvents {
public:
    CountingEvents(ProgressDisplay& display, MovieProgress& progress)
        : m_display(display), m_progress(progress) {}

    bool WantsFrame() override { return false; }
    void ShowFrame(int, const cv::Mat&) override {}
    void ProgressText(const std::string& text) override {
        // Sent before each image is written, and empty at the end.
        if (!text.empty())
            m_display.Counted(m_progress);
    }
    void WriteFailed(const std::string& path, const std::string& reason, int written) override {
        failure = WriteProblem(path, reason);
        writtenBeforeFailure = written;
    }
    void ReadFailed(int frame, int written) override {
        unreadFrame = frame;
        writtenBeforeFailure = written;
    }
    void Finished(int) override {}

    std::string failure;
    // Optional because frame 0 is a real frame: a plain number could not tell "frame 0 was not
    // read" from "no read failed".
    std::optional<int> unreadFrame;
    // Images announced after a failed write were dropped, not written.
    std::optional<int> writtenBeforeFailure;

private:
    ProgressDisplay& m_display;
    MovieProgress& m_progress;
};

// The core's own words, one indented line each, under our line.
std::string Indented(const std::string& text) {
    // The indent goes in at the start and again after each line feed, so "a\nb" becomes "  a\n
    // b".
    std::string indented = "  ";
    for (const char c : text)
        indented += c == '\n' ? std::string("\n  ") : std::string(1, c);
    return indented;
}

// Something at `path`, a dangling link included.
bool Occupied(const std::string& path) {
    struct stat info;
    // lstat looks at the link itself. stat would follow it, and a link to nothing would then pass
    // for a free name.
    return lstat(path.c_str(), &info) == 0;
}

// Compares the file with the size the manifest recorded for the same path, not with its contents.
// An image the manifest doesn't list is not whole, nor is one that is missing or of another size.
// A symbolic link is not whole either, even if its target has the right size, because lstat
// reports the link and S_ISREG then fails.
bool WholeOnDisk(const std::string& path, const ManifestRecord& earlier) {
    const auto recorded = earlier.images.find(path);
    struct stat info;
    return recorded != earlier.images.end() && lstat(path.c_str(), &info) == 0 &&
           S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) == recorded->second;
}

} // namespace

// A skipped movie gets the same word as one exported now, since its images are complete either
// way. Ready shares "not started" with NotStarted: a job that still has it when asked has not been
// run.
std::string OutcomeWord(JobResult result) {
    switch (result) {
    case JobResult::Done:
    case JobResult::Skipped:
        return "complete";
    case JobResult::Refused:
        return "refused";
    case JobResult::Failed:
        return "failed";
    case JobResult::Interrupted:
        return "interrupted";
    case JobResult::Ready:
    case JobResult::NotStarted:
        break;
    }
    return "not started";
}

// m_path is declared before m_outDir and so is initialised first, which lets ProposeOutDir read
// it; moviePath has been moved from by then. The options and the manifest are held by reference
// and must outlive the job.
MovieJob::MovieJob(std::string moviePath, const CliOptions& options, ManifestWriter& manifest,
                   ScanBudget& scans)
    : m_path(std::move(moviePath)), m_options(options), m_manifest(manifest), m_scan(scans),
      m_outDir(options.outDir ? *options.outDir : ProposeOutDir(m_path)) {
    m_progress.name = m_path;
}

// Opens the movie in a source of its own that is gone before the planning starts, so the frame
// count and the times are stored in the job. The scan is handed to Open here and again in Run,
// which is why a successful Plan leaves it in place and Refuse drops it.
bool MovieJob::Plan() {
    {
        MovieSource source;
        MovieSource::Access cap = source.Acquire();
        if (const OpenResult opened = cap.Open(m_path, nullptr, &m_scan); !opened) {
            Refuse(OpenProblem(opened));
            return false;
        }
        m_frameCount = cap.FrameCount();
        m_times = cap.Times();
    }
    const auto frameAt = [this](const std::optional<FramePoint>& point) {
        return point ? std::optional<int>(FrameAt(*point, m_times)) : std::nullopt;
    };
    if (m_options.oneFrame) {
        // frameAt gives a value whenever its point is set, and this branch has just tested
        // oneFrame, so the result can be dereferenced.
        m_plan = PlanOneFrame(*frameAt(m_options.oneFrame), m_frameCount);
    } else {
        m_plan = PlanRange(frameAt(m_options.start), frameAt(m_options.end), m_options.interval,
                           m_frameCount);
        // PlanRange runs first even with --every, because FramesEvery needs the start and end it
        // has settled. After a problem those bounds describe no range, so the frames are left
        // alone.
        if (m_plan.problem.empty() && m_options.every)
            PlanFrames(m_plan, FramesEvery(m_times, m_plan.start, m_plan.end, *m_options.every));
    }
    if (!m_plan.problem.empty()) {
        Refuse(m_plan.problem);
        return false;
    }
    if (!NameImages())
        return false;
    m_progress.total = m_plan.images;
    return true;
}

bool MovieJob::MakeFolder() {
    // The callback answers Ok to whatever EnsureOutDir asks, so no question waits for a user.
    if (!EnsureOutDir(m_outDir,
                      [](const std::string&, PromptButtons) { return PromptAnswer::Ok; })) {
        Refuse("cannot use the output folder " + m_outDir + ": " + FolderProblem(m_outDir));
        return false;
    }
    return true;
}

// Fills m_names in step with m_plan.frames: the name at place i belongs to the frame at place i,
// which RunSeries and CheckDisk rely on. It stops at the first bad or repeated name, leaving
// m_names partly filled, so the names count only when it returns true.
bool MovieJob::NameImages() {
    const std::string moviePath = AbsolutePath(m_path);
    // Refused as the window refuses it, in the window's words.
    for (const std::string& part : m_options.name.NamedParts(moviePath)) {
        if (HoldsControlCharacter(part)) {
            Refuse("its images' names would hold a control character:\n" +
                   Indented(ControlCharacterNameMessage(part)));
            return false;
        }
    }
    // Maps each file name to the frame that took it first. When frames 0 and 60 both render as
    // "clip.png", the second emplace inserts nothing and returns the entry of frame 0, so the
    // message can name both frames.
    std::map<std::string, int> taken;
    m_names.clear();
    m_names.reserve(m_plan.frames.size());
    for (std::size_t at = 0; at < m_plan.frames.size(); ++at) {
        const int frame = m_plan.frames[at];
        const RenderedName rendered = m_options.name.Render(
            {moviePath, frame, m_times.TimeOf(frame), static_cast<int>(at) + 1},
            m_options.imageExt);
        if (!rendered.problem.empty()) {
            Refuse("--name: " + rendered.problem);
            return false;
        }
        std::string fileName = rendered.name + "." + m_options.imageExt;
        const auto [earlier, fresh] = taken.emplace(fileName, frame);
        if (!fresh) {
            Refuse("--name gives frames " + std::to_string(earlier->second) + " and " +
                   std::to_string(frame) + " the same image name " + fileName +
                   "; add {frame} or {n} to it");
            return false;
        }
        m_names.push_back(std::move(fileName));
    }
    return true;
}

// The steps build on each other: the resume point is found first, and the checks for the manifest
// and for files in the way then start from it. Otherwise a resumed run would trip over its own
// finished images. False can mean Skipped, Refused or Done, so the caller has to look at Result().
bool MovieJob::CheckDisk(const ManifestRecord* earlier) {
    if (earlier) {
        if (earlier->complete.count(m_path)) {
            m_result = JobResult::Skipped;
            m_message = m_path + ": complete by the manifest; left alone";
            return false;
        }
        // Stops at the first image that is not whole, even if later ones are. With five names of
        // which the first two and the fourth are whole, m_resumeAt becomes 2 and three images are
        // written, the fourth among them again.
        while (m_resumeAt < m_names.size() &&
               WholeOnDisk(ImagePath(m_outDir, m_names[m_resumeAt]), *earlier))
            ++m_resumeAt;
    }
    // Not even --overwrite puts an image where the run keeps its record.
    for (std::size_t at = m_resumeAt; at < m_names.size(); ++at) {
        const std::string path = ImagePath(m_outDir, m_names[at]);
        if (m_manifest.IsFile(path)) {
            Refuse(path + " is the manifest; no image replaces it");
            return false;
        }
    }
    // A resumed run's later names are its own plan's, from the run it resumes.
    if (!m_options.image.replace && !earlier) {
        for (std::size_t at = m_resumeAt; at < m_names.size(); ++at) {
            const std::string path = ImagePath(m_outDir, m_names[at]);
            if (Occupied(path)) {
                Refuse(path + " is already there; pass --overwrite to replace it");
                return false;
            }
        }
    }
    // Plan set the total for the whole movie; now it drops to what is left, so progress is
    // measured against this run's images.
    m_progress.total = PlannedImages();
    if (m_resumeAt == m_names.size()) {
        m_result = JobResult::Done;
        m_message = m_path + ": every image was already on disk whole";
        return false;
    }
    return true;
}

// Needs a plan with at least one frame, because front() and back() are undefined on an empty
// vector. It tells of the whole plan, even when CheckDisk has moved the resume point.
std::string MovieJob::PlanLine() const {
    const std::string frames = m_plan.frames.size() == 1
                                   ? "frame " + std::to_string(m_plan.frames.front())
                                   : "frames " + std::to_string(m_plan.frames.front()) + " to " +
                                         std::to_string(m_plan.frames.back());
    return m_path + ": " + std::to_string(m_frameCount) + " frames, " + Images(m_plan.images) +
           " (" + frames + ") into " + m_outDir;
}

void MovieJob::Record(const WrittenImage& image) {
    if (m_manifest.IsOpen())
        m_manifest.Image(m_path, image,
                         static_cast<double>(m_times.TimeOf(static_cast<int>(image.frame))) / 1e6);
}

// Drops the scan as well, since a refused job has no run that would use it. The path is put in
// front here, so callers pass the bare reason.
void MovieJob::Refuse(std::string message) {
    m_scan.Forget();
    m_result = JobResult::Refused;
    m_message = m_path + ": " + message;
}

// A stop that came before the start leaves without touching the display, so Started and Ended stay
// paired.
void MovieJob::Run(ProgressDisplay& display) {
    if (m_stopAsked) {
        m_scan.Forget();
        m_result = JobResult::NotStarted;
        m_message = m_path + ": not started";
        return;
    }
    display.Started(m_progress);
    try {
        MovieSource source;
        {
            MovieSource::Access cap = source.Acquire();
            const OpenResult opened = cap.Open(m_path, nullptr, &m_scan);
            // A scan made afresh here has no later use.
            m_scan.Forget();
            if (!opened) {
                m_result = JobResult::Failed;
                m_message = m_path + ": it can no longer be opened (" + OpenProblem(opened) + ")";
            } else {
                // The window reads the first frame when it loads a movie, so
                // the export starts from the same decoder state.
                cap.Read();
                if (m_options.oneFrame)
                    RunOneFrame(cap, display);
            }
        }
        // Still Ready means that the movie opened and no single frame was asked for; a failed open
        // and RunOneFrame have both set another result. By now cap is out of scope, and the export
        // works from the source itself.
        if (m_result == JobResult::Ready)
            RunSeries(source, display);
        // The source was opened for this run alone.
        m_damage = source.Acquire().Damage();
        m_message += DamageNote(m_damage);
    } catch (const std::exception& error) {
        // An exception that left a thread's function would end the whole program. Caught here, it
        // becomes this movie's failure, and display.Ended below is still reached.
        m_result = JobResult::Failed;
        m_message = m_path + ": stopped: " + error.what();
    }
    display.Ended(m_progress, m_written);
}

// m_stopAsked is set first, so once the export sees m_stopped and ends, ReportSeries finds the
// request and can report an interruption.
void MovieJob::Stop() {
    m_stopAsked = true;
    m_stopped = true;
}

void MovieJob::RunOneFrame(MovieSource::Access& cap, ProgressDisplay& display) {
    display.Counted(m_progress);
    const int frame = m_plan.frames.front();
    std::optional<SizedBorders> borders;
    // Without trimming, borders stays empty and ExportFrame gets a null pointer.
    if (m_options.trimBorder)
        borders = MeasureMovieBorders(cap);
    const SingleExportResult result = ExportFrame(cap, frame, ImagePath(m_outDir, m_names.front()),
                                                  borders ? &*borders : nullptr, m_options.image);
    switch (result.outcome) {
    case SingleExportResult::Outcome::kWritten:
        Record(result.written);
        m_written = 1;
        m_result = JobResult::Done;
        m_message = m_path + ": frame " + std::to_string(frame) + " written to " + result.path;
        break;
    case SingleExportResult::Outcome::kFrameUnread:
        m_result = JobResult::Failed;
        m_message = m_path + ": frame " + std::to_string(frame) + " could not be read";
        break;
    case SingleExportResult::Outcome::kNotWritten:
        m_result = JobResult::Failed;
        m_message = m_path + ": the image could not be written:\n" +
                    Indented(WriteProblem(result.path, result.reason));
        break;
    }
}

void MovieJob::RunSeries(MovieSource& source, ProgressDisplay& display) {
    // Only the frames still to be written: with frames 0, 60, 120, 180, 240 and a resume point of
    // 2, these are 120, 180 and 240.
    const std::vector<int> frames(m_plan.frames.begin() + static_cast<long>(m_resumeAt),
                                  m_plan.frames.end());
    FrameRange range;
    // The whole planned range, resumed or not: the border measured over it
    // gives every image of the movie one size.
    range.SetRange(m_plan.start, m_plan.end, m_frameCount);
    const std::atomic<int> skipPlayback{m_options.mode == ExportMode::Skip ? 1 : 0};
    ExportSettings settings;
    settings.baseName = BaseName(m_path);
    settings.outDir = m_outDir;
    settings.imageExt = m_options.imageExt;
    settings.interval = m_options.interval;
    settings.trimBorder = m_options.trimBorder;
    settings.frames = frames;
    // Searches the full plan, not the shortened list, because m_names is indexed by place in the
    // full plan: frame 120 in the example is at place 2. The binary search needs ascending frames,
    // and each frame asked for must be in the plan.
    settings.fileName = [this](int frame) {
        const auto at = std::lower_bound(m_plan.frames.begin(), m_plan.frames.end(), frame);
        return m_names[static_cast<std::size_t>(at - m_plan.frames.begin())];
    };
    settings.image = m_options.image;
    // A resumed run may have to write over the damaged image it stopped at, so --overwrite isn't
    // the only option that permits replacing.
    settings.image.replace = m_options.image.replace || m_options.skipExisting;
    settings.written = [this](const WrittenImage& image) { Record(image); };
    CountingEvents events(display, m_progress);
    ExportThreadProc(source, settings, ExportControls{range, skipPlayback, m_stopped}, events);

    // Progress counts an image when it is announced, before it is written, so a failure's own
    // count takes precedence.
    ReportSeries(events.writtenBeforeFailure.value_or(m_progress.images.load()), events.failure,
                 events.unreadFrame);
}

// The order of the tests decides the outcome: a failed write or read is reported as such even if a
// stop was also asked for.
void MovieJob::ReportSeries(int written, const std::string& failure,
                            std::optional<int> unreadFrame) {
    m_written = written;
    const std::string count = std::to_string(written) + " of " + std::to_string(PlannedImages());
    // Counts from the first image of this run. With a resume point of 2 and two images written,
    // frameOf(0) and frameOf(1) give frames 120 and 180 of the example above.
    const auto frameOf = [this](int image) {
        return std::to_string(m_plan.frames[m_resumeAt + static_cast<std::size_t>(image)]);
    };
    const std::string onDisk = written == 0 ? ""
                                            : "; frames " + frameOf(0) + " to " +
                                                  frameOf(written - 1) + " are in " + m_outDir;
    if (!failure.empty()) {
        m_result = JobResult::Failed;
        m_message = m_path + ": stopped after " + count + " images" + onDisk +
                    "; an image could not be written:\n" + Indented(failure);
    } else if (unreadFrame) {
        m_result = JobResult::Failed;
        m_message = m_path + ": stopped after " + count + " images" + onDisk + "; frame " +
                    std::to_string(*unreadFrame) + " could not be read";
    } else if (m_stopAsked && written < PlannedImages()) {
        // Reached only if images are missing; a stop that comes after the last one still counts as
        // Done.
        m_result = JobResult::Interrupted;
        m_message = m_path + ": interrupted after " + count + " images" + onDisk;
    } else {
        m_result = JobResult::Done;
        m_message = m_path + ": " + Images(written) + " written to " + m_outDir;
    }
}
