#pragma once

#include "cli/movie_list.h"
#include "cli/name_template.h"
#include "export/image_options.h"
#include "movie/time_point.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

enum class ExportMode { Skip, Playback };

// What to do with images an earlier export left in an output folder.
enum class ClearMode { Ask, Yes, No };

struct CliOptions {
    std::vector<std::string> movies;   // the shard's, when there is one
    std::optional<std::string> list;   // --from's file; "-" for standard input
    std::optional<std::string> outDir; // none: each movie's proposed folder
    int interval = 60;
    std::optional<std::int64_t> every; // microseconds of movie time between images
    std::optional<FramePoint> start;
    std::optional<FramePoint> end; // none: the whole movie
    ExportMode mode = ExportMode::Skip;
    std::string imageExt;
    ClearMode clear = ClearMode::Ask;
    std::optional<FramePoint> oneFrame;
    bool trimBorder = true; // --border auto
    NameTemplate name = NameTemplate::Default();
    ImageOptions image; // replace only with --overwrite
    std::optional<std::string> manifest;
    bool dryRun = false;
    bool skipExisting = false;
    int jobs = 1;
    bool quiet = false;
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitMovieFailed = 1;
inline constexpr int kExitBadOptions = 2;
inline constexpr int kExitInterrupted = 130; // the shell's code for a SIGINT death

struct ParseOutcome {
    std::optional<CliOptions> options; // none: exit with `exitCode`
    int exitCode = kExitOk;
    std::string output; // --help or --version, for standard output
    std::string error;  // the reason options were refused, for standard error
};

// Where options come from besides the arguments: --from - reads `input`, and
// a Slurm job array's task picks its shard from `getenv`.
struct OptionSources {
    std::istream& input;
    std::function<const char*(const char*)> getenv;
};

OptionSources ProcessSources();

// `args` without the program name. The image extension defaults to the first
// line of `settingsFile`, as the window reads it.
ParseOutcome ParseOptions(const std::vector<std::string>& args,
                          const std::filesystem::path& settingsFile,
                          const OptionSources& sources = ProcessSources());
