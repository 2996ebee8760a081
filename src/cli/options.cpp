#include "cli/options.h"

#include "export/image_settings.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <limits>
#include <opencv2/imgcodecs.hpp>

namespace {

// Control bytes would vanish or garble the terminal.
std::string Printable(const std::string& text) {
    std::string shown;
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x20 || value == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", value);
            shown += escaped;
        } else {
            shown += byte;
        }
    }
    return shown;
}

// Decimal digits only: CLI11 would also read 0x10 as 16 and 0b11 as 3.
bool ParsedDecimal(const std::string& input, long long& value) {
    const char* end = input.data() + input.size();
    const auto [stopped, error] = std::from_chars(input.data(), end, value);
    return error == std::errc() && stopped == end;
}

CLI::Validator AtLeast(int minimum) {
    return CLI::Validator(
        [minimum](std::string& input) {
            long long value = 0;
            if (!ParsedDecimal(input, value) || value < minimum ||
                value > std::numeric_limits<int>::max())
                return "must be a whole number from " + std::to_string(minimum) + " to " +
                       std::to_string(std::numeric_limits<int>::max()) + ", not '" + input + "'";
            return std::string();
        },
        "");
}

// Empty when `ext` can name the images; otherwise why not, naming `source`.
std::string ImageExtProblem(const std::string& ext, const std::string& source) {
    const std::string shown = "'" + Printable(ext) + "'";
    if (!IsSafeImageExt(ext))
        return source + ": the image extension " + shown +
               " cannot be used; give a plain extension such as jpg or png";
    if (!cv::haveImageWriter("image." + ext))
        return source + ": no image encoder writes " + shown + " files; try jpg or png";
    return {};
}

} // namespace

ParseOutcome ParseOptions(const std::vector<std::string>& args,
                          const std::filesystem::path& settingsFile) {
    CliOptions options;
    std::string mode = "skip";
    std::string clear = "ask";
    std::string border = "auto";
    std::optional<std::string> ext;

    CLI::App app("Writes every N-th frame of each movie as an image, as Kivaro's window does.",
                 "kivaro-export");
    app.set_version_flag("--version", KIVARO_VERSION, "Show the version and exit");
    app.add_option("movies", options.movies, "Movie files")->required()->type_name("MOVIE");
    app.add_option("--out", options.outDir,
                   "Output folder for all movies (default: beside each movie, clip.mp4 -> "
                   "clip_images)")
        ->type_name("DIR");
    CLI::Option* interval = app.add_option("--interval", options.interval, "Write every N-th frame")
                                ->type_name("N")
                                ->check(AtLeast(1))
                                ->capture_default_str();
    CLI::Option* start = app.add_option("--start", options.start, "First frame (default: 0)")
                             ->type_name("F")
                             ->check(AtLeast(0));
    CLI::Option* end = app.add_option("--end", options.end,
                                      "Stop before this frame (default: the end of the movie)")
                           ->type_name("F")
                           ->check(AtLeast(1));
    CLI::Option* modeOption =
        app.add_option("--mode", mode, "skip: seek from image to image; playback: read every frame")
            ->check(CLI::IsMember({"skip", "playback"}))
            ->capture_default_str();
    app.add_option("--ext", ext,
                   "Image extension, which picks the format (default: the first line of "
                   "settings.ini in the current folder, else jpg)")
        ->type_name("EXT");
    CLI::Option* clearOption =
        app.add_option("--clear", clear,
                       "Images already in an output folder: yes deletes them, no keeps them, "
                       "ask asks on a terminal and otherwise skips that movie")
            ->check(CLI::IsMember({"yes", "no", "ask"}))
            ->capture_default_str();
    app.add_option("--one", options.oneFrame, "Write only frame F of each movie")
        ->type_name("F")
        ->check(AtLeast(0))
        ->excludes(interval)
        ->excludes(start)
        ->excludes(end)
        ->excludes(modeOption)
        ->excludes(clearOption);
    app.add_option("--border", border,
                   "auto: images lose the movie's black bars, the same for every image; "
                   "none: images are whole frames")
        ->check(CLI::IsMember({"auto", "none"}))
        ->capture_default_str();
    app.add_option("--jobs", options.jobs, "Movies exported at once")
        ->type_name("N")
        ->check(AtLeast(1))
        ->capture_default_str();
    app.add_flag("--quiet", options.quiet, "Show only errors");

    ParseOutcome outcome;
    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::Success& done) {
        std::ostringstream out;
        app.exit(done, out, out);
        outcome.output = out.str();
        return outcome;
    } catch (const CLI::ParseError& error) {
        outcome.exitCode = kExitBadOptions;
        outcome.error = error.what();
        return outcome;
    }

    if (options.start && options.end && *options.start >= *options.end) {
        outcome.exitCode = kExitBadOptions;
        outcome.error = "--start " + std::to_string(*options.start) + " is not before --end " +
                        std::to_string(*options.end);
        return outcome;
    }
    options.imageExt = ext ? *ext : ReadImageExt(settingsFile);
    std::string extProblem =
        ImageExtProblem(options.imageExt, ext ? std::string("--ext") : settingsFile.string());
    // settings.ini is read as the window reads it; only the option is spared a doubled dot.
    if (extProblem.empty() && ext && ext->front() == '.')
        extProblem = "--ext: give the extension without its dot, as in " + ext->substr(1);
    if (!extProblem.empty()) {
        outcome.exitCode = kExitBadOptions;
        outcome.error = extProblem;
        return outcome;
    }
    options.mode = mode == "playback" ? ExportMode::Playback : ExportMode::Skip;
    options.trimBorder = border == "auto";
    options.clear = clear == "yes"  ? ClearMode::Yes
                    : clear == "no" ? ClearMode::No
                                    : ClearMode::Ask;
    outcome.options = std::move(options);
    return outcome;
}
