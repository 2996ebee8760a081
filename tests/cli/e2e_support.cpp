/*
 * Runs the window's own export code inside the test process and reads export folders back, so that
 * tests can hold a kivaro-export run against it. Both window exports load the movie through
 * LoadAsTheWindow and answer questions with kAnswerYes; the continuous one then works on a thread
 * of its own, which is joined before it returns. IndicesIn reads a folder into the same kind of
 * map that ImagesOf builds from a list of frames, so found and expected images compare directly.
 * SharedMovie keeps one table of written movies for the whole process, behind a mutex.
 */
#include "e2e_support.h"

#include "export/continuous_export.h"
#include "export/image_naming.h"
#include "export/movie_border.h"
#include "export/single_export.h"
#include "fixtures/frame_index.h"
#include "fixtures/temp_dir.h"
#include "outdir/confirm_clear_out_dir.h"
#include "outdir/ensure_out_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Turns a failed read or write in the window's export into a failure of the running test, and asks
// for no frames to show.
class SilentEvents : public ExportEvents {
public:
    bool WantsFrame() override { return false; }
    void ShowFrame(int, const cv::Mat&) override {}
    void ProgressText(const std::string&) override {}
    void WriteFailed(const std::string& path, const std::string& reason, int) override {
        ADD_FAILURE() << path << ": " << reason;
    }
    void ReadFailed(int frame, int) override { ADD_FAILURE() << "frame " << frame << " unread"; }
    void Finished(int) override {}
};

const Prompt kAnswerYes = [](const std::string&, PromptButtons) { return PromptAnswer::Yes; };

// Opens the movie as the window's loading does; the range is the whole movie.
int LoadAsTheWindow(MovieSource::Access& cap, const fs::path& movie) {
    // Throws instead of asserting, since a gtest assertion that ends the function needs a void
    // return type.
    if (!cap.Open(movie.string()))
        throw std::runtime_error("cannot open " + movie.string());
    const int frameCount = cap.FrameCount();
    cap.Read();
    return frameCount;
}

} // namespace

// Movies are looked up by stem alone: a second call with the same stem gets the first movie back
// whatever its options, so one stem must go with one set of options. The lock is held while
// writing, so no caller sees a half-written movie.
fs::path SharedMovie(const std::string& stem, const FixtureMovieOptions& options) {
    static const TempDir folder("kivaro-cli-movies");
    static std::mutex mutex;
    static std::map<std::string, fs::path> written;
    std::lock_guard lock(mutex);
    const auto known = written.find(stem);
    if (known != written.end())
        return known->second;
    // The right side is evaluated first, so a write that throws leaves no empty path in the table.
    return written[stem] = WriteFixtureMovieIn(folder.Path(), stem, options);
}

FixtureMovieOptions SmallMovie(int frames, FixtureCodec codec, int blackTopRows) {
    FixtureMovieOptions options;
    options.frameCount = frames;
    options.width = 48;
    options.height = 48;
    options.codec = codec;
    options.blackTopRows = blackTopRows;
    return options;
}

// A failed ASSERT here returns from this function only; the calling test goes on.
void ExportAsTheWindow(const fs::path& movie, const fs::path& out, const std::string& ext,
                       int start, int end, int interval, bool skip) {
    MovieSource source;
    FrameRange range;
    {
        // The access ends with this block, before the worker is handed the source.
        MovieSource::Access cap = source.Acquire();
        const int frameCount = LoadAsTheWindow(cap, movie);
        range.SetRange(0, frameCount, frameCount);
    }
    range.m_nStart = start;
    range.m_nEnd = end;

    // The folder has to be there before its old images can be looked for and cleared.
    ASSERT_TRUE(EnsureOutDir(out.string(), kAnswerYes));
    ASSERT_TRUE(ConfirmClearOutDir(out.string(), ext, kAnswerYes));
    const ExportSettings settings{BaseName(movie.string()), out.string(), ext, interval};
    const std::atomic<int> skipPlayback{skip ? 1 : 0};
    std::atomic<bool> stopped{false};
    SilentEvents events;
    std::thread worker([&] {
        ExportThreadProc(source, settings, ExportControls{range, skipPlayback, stopped}, events);
    });
    // The worker uses the locals above by reference, so it must end before they do; the files are
    // then complete too.
    worker.join();
}

void ExportOneAsTheWindow(const fs::path& movie, const fs::path& out, const std::string& ext,
                          int frame) {
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    LoadAsTheWindow(cap, movie);
    ASSERT_TRUE(EnsureOutDir(out.string(), kAnswerYes));
    SizedBorders borders = MeasureMovieBorders(cap);
    const SingleExportResult result = ExportFrame(
        cap, frame, (out / ImageFileName(BaseName(movie.string()), frame, ext)).string(), &borders);
    ASSERT_TRUE(result.ok()) << result.reason;
}

// The error code makes a missing folder an empty map instead of an exception. Subfolders are not
// entered.
std::map<std::string, std::string> FilesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[entry.path().filename().string()] = bytes.str();
    }
    return files;
}

// Steps with the non-throwing increment, because the program may be changing the folder during the
// count.
std::size_t EntriesIn(const std::filesystem::path& folder) {
    std::error_code error;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        ++count;
    return count;
}

bool PauseOnceThereAre(CliProcess& cli, const fs::path& folder, std::size_t entries) {
    // Woken as the folder is made and as anything is made in it; the timeout
    // only lets a run that ended meanwhile be noticed.
    const int watch = inotify_init1(IN_CLOEXEC);
    // The folder itself may not exist yet, so its parent is watched for its creation.
    inotify_add_watch(watch, folder.parent_path().c_str(), IN_CREATE);
    bool watching = false;
    bool paused = false;
    alignas(inotify_event) char events[4096];
    while (!paused && cli.Running()) {
        // Tried again on each turn until the folder exists. The count comes after the watch, so an
        // entry made in between is either counted now or wakes the poll.
        watching =
            watching || inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) >= 0;
        if (EntriesIn(folder) >= entries) {
            cli.Pause();
            // The run may have ended between the count and the stop, so it is asked again.
            paused = cli.Running();
            break;
        }
        pollfd ready{watch, POLLIN, 0};
        // Reading takes the events off the queue; left there, they would make the next poll return
        // at once.
        if (poll(&ready, 1, 100) > 0 && read(watch, events, sizeof events) < 0)
            break;
    }
    close(watch);
    return paused;
}

// Folders are listed too, with -1, so a comparison with ImagesOf also fails on anything unexpected
// in the folder.
std::map<std::string, int> IndicesIn(const fs::path& folder) {
    std::map<std::string, int> indices;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        indices[entry.path().filename().string()] =
            entry.is_regular_file() ? ReadFrameIndexFromFile(entry.path()) : -1;
    return indices;
}

std::map<std::string, int> ImagesOf(const std::string& stem, const std::vector<int>& frames,
                                    const std::string& ext) {
    std::map<std::string, int> images;
    for (const int frame : frames)
        images[ImageFileName(stem, frame, ext)] = frame;
    return images;
}

// `end` itself is left out: Frames(5, 37, 8) is 5, 13, 21, 29. The step must be positive, or the
// loop does not end.
std::vector<int> Frames(int first, int end, int step) {
    std::vector<int> frames;
    for (int frame = first; frame < end; frame += step)
        frames.push_back(frame);
    return frames;
}
