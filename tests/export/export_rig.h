#pragma once

#include "export/continuous_export.h"
#include "fixtures/temp_dir.h"
#include "recording_events.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

// The movies the cases read, written once per process. Each frame carries its
// index; the sides are the smallest the index pattern fits.
inline constexpr int kMovieSide = 48;
inline constexpr int kIndexedFrames = 310;
const std::filesystem::path& IndexedMovie();

// How the run moves on: through every frame, or from image to image.
enum class Mode { Playback, Skip };
const char* ModeName(Mode mode);
int SkipFlag(Mode mode);

// The worker as the window runs it: on a thread of its own, sharing the range,
// the mode and the stop flag. Images go to `out` as "clip_<frame>.jpg".
class ExportRig {
public:
    // Opens `movie` unless it is empty; the range starts as the whole movie.
    explicit ExportRig(const std::filesystem::path& movie);
    ~ExportRig();
    ExportRig(const ExportRig&) = delete;
    ExportRig& operator=(const ExportRig&) = delete;

    void SetRange(int start, int end);
    void Start();
    unsigned Join();
    unsigned Run();

    MovieSource source;
    FrameRange range;
    std::atomic<int> skipPlayback{1};
    std::atomic<bool> stopped{false};
    TempDir out;
    ExportSettings settings;
    RecordingEvents events{stopped};

private:
    std::thread m_worker;
    unsigned m_result = 0;
};

// Every entry of `folder` by name, with the index the image in it carries: -1
// for anything that is not a readable image. Empty when there is no folder.
std::map<std::string, int> EntriesIn(const std::filesystem::path& folder);

// What EntriesIn gives for exactly these frames written by an ExportRig.
std::map<std::string, int> ImagesOf(const std::vector<int>& frames);
std::string ImageName(int frame);

// The frames first, first + 1, ..., last - 1.
std::vector<int> FramesFrom(int first, int last);
