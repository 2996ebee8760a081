#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

enum class ExportMode { Skip, Playback };

// What to do with images an earlier export left in an output folder.
enum class ClearMode { Ask, Yes, No };

struct CliOptions {
    std::vector<std::string> movies;
    std::optional<std::string> outDir; // none: each movie's proposed folder
    int interval = 60;
    std::optional<int> start;
    std::optional<int> end; // none: the whole movie
    ExportMode mode = ExportMode::Skip;
    std::string imageExt;
    ClearMode clear = ClearMode::Ask;
    std::optional<int> oneFrame;
    bool trimBorder = true; // --border auto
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

// `args` without the program name. The image extension defaults to the first
// line of `settingsFile`, as the window reads it.
ParseOutcome ParseOptions(const std::vector<std::string>& args,
                          const std::filesystem::path& settingsFile);
