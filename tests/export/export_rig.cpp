/*
 * Runs an export on a real worker thread and reads back what landed on disk. A case builds the
 * rig, may narrow the range or change the shared flags, then calls Run, or Start and later Join.
 * EntriesIn and ImagesOf both map file names to frame indexes, so a folder can be compared with
 * the frames expected in it.
 */
#include "export_rig.h"

#include "fixtures/fixture_movie.h"
#include "fixtures/frame_index.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const TempDir& MovieFolder() {
    static const TempDir folder("kivaro-export-movies");
    return folder;
}

FixtureMovieOptions SmallestOptions(int frameCount) {
    FixtureMovieOptions options;
    options.frameCount = frameCount;
    options.width = kMovieSide;
    options.height = kMovieSide;
    return options;
}

} // namespace

const fs::path& IndexedMovie() {
    static const fs::path movie =
        WriteFixtureMovieIn(MovieFolder().Path(), "indexed", SmallestOptions(kIndexedFrames));
    return movie;
}

const char* ModeName(Mode mode) {
    return mode == Mode::Playback ? "Playback" : "Skip";
}

int SkipFlag(Mode mode) {
    return mode == Mode::Skip ? 1 : 0;
}

ExportRig::ExportRig(const fs::path& movie) {
    settings.baseName = "clip";
    settings.outDir = out.Path().string();
    settings.imageExt = "jpg";
    if (movie.empty())
        return;
    MovieSource::Access cap = source.Acquire();
    if (!cap.Open(movie.string()))
        throw std::runtime_error("cannot open " + movie.string());
    range.SetRange(0, cap.FrameCount(), cap.FrameCount());
}

ExportRig::~ExportRig() {
    // Destroying a std::thread that is still joinable ends the process, so a case that returns
    // before Join is waited for here. The stop flag is left as it is.
    if (m_worker.joinable())
        m_worker.join();
}

void ExportRig::SetRange(int start, int end) {
    range.SetRange(start, end, range.m_nFrameCount.load());
}

void ExportRig::Start() {
    m_worker = std::thread([this] {
        m_result = ExportThreadProc(source, settings, {range, skipPlayback, stopped}, events);
    });
}

unsigned ExportRig::Join() {
    // Needs a Start before it, since joining an idle thread throws. The join also makes the
    // worker's write to m_result visible here.
    m_worker.join();
    return m_result;
}

unsigned ExportRig::Run() {
    Start();
    return Join();
}

std::map<std::string, int> EntriesIn(const fs::path& folder) {
    std::map<std::string, int> entries;
    std::error_code error;
    // With an error code, a folder that cannot be opened gives an iterator already at its end
    // instead of an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        entries[entry.path().filename().string()] =
            entry.is_regular_file() ? ReadFrameIndexFromFile(entry.path()) : -1;
    return entries;
}

std::string ImageName(int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "clip_%06d.jpg", frame);
    return name;
}

std::map<std::string, int> ImagesOf(const std::vector<int>& frames) {
    std::map<std::string, int> images;
    for (int frame : frames)
        images[ImageName(frame)] = frame;
    return images;
}

std::vector<int> FramesFrom(int first, int last) {
    // An inverted range gives no frames: 5 to 3 would otherwise turn -2 into a huge size.
    std::vector<int> frames(static_cast<std::size_t>(std::max(last - first, 0)));
    std::iota(frames.begin(), frames.end(), first);
    return frames;
}
