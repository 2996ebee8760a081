#include "cli/options.h"

#include "cli/image_ext_check.h"
#include "export/image_settings.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <opencv2/imgcodecs.hpp>

namespace {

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

// A frame number or a time, checked when the option is read.
CLI::Validator FramePointCheck() {
    return CLI::Validator([](std::string& input) { return ParseFramePoint(input).problem; }, "");
}

CLI::Validator IntervalCheck() {
    return CLI::Validator([](std::string& input) { return ParseInterval(input).problem; }, "");
}

CLI::Validator Between(int minimum, int maximum) {
    return CLI::Validator(
        [minimum, maximum](std::string& input) {
            long long value = 0;
            if (!ParsedDecimal(input, value) || value < minimum || value > maximum)
                return "must be a whole number from " + std::to_string(minimum) + " to " +
                       std::to_string(maximum) + ", not '" + input + "'";
            return std::string();
        },
        "");
}

// Start and end given alike can be compared before any movie is opened. The
// texts are the user's own, for the message.
std::string RangeProblem(const std::optional<FramePoint>& start,
                         const std::optional<FramePoint>& end, const std::string& startText,
                         const std::string& endText) {
    if (!end)
        return {};
    const auto value = [](const FramePoint& point) {
        return std::holds_alternative<FrameNumber>(point)
                   ? static_cast<std::int64_t>(std::get<FrameNumber>(point).frame)
                   : std::get<MovieTime>(point).microseconds;
    };
    if (value(*end) == 0)
        return "--end " + endText + " leaves nothing to export";
    if (!start || start->index() != end->index() || value(*start) < value(*end))
        return {};
    return "--start " + startText + " is not before --end " + endText;
}

} // namespace

OptionSources ProcessSources() {
    return {std::cin, [](const char* name) { return static_cast<const char*>(std::getenv(name)); }};
}

ParseOutcome ParseOptions(const std::vector<std::string>& args,
                          const std::filesystem::path& settingsFile, const OptionSources& sources) {
    CliOptions options;
    std::string mode = "skip";
    std::string clear = "ask";
    std::string border = "auto";
    std::string chroma = "420";
    std::optional<std::string> ext;
    std::optional<std::string> start;
    std::optional<std::string> end;
    std::optional<std::string> one;
    std::optional<std::string> every;
    std::optional<std::string> from;
    std::optional<std::string> shard;
    std::optional<double> scale;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> pngCompression;
    bool overwrite = false;

    CLI::App app("Writes every N-th frame of each movie as an image, as Kivaro's window does.",
                 "kivaro-export");
    app.set_version_flag("--version", KIVARO_VERSION, "Show the version and exit");
    app.add_option("movies", options.movies, "Movie files")->type_name("MOVIE");
    app.add_option("--from", from,
                   "Also the movies listed in FILE, one path a line (- reads them "
                   "from standard input)")
        ->type_name("FILE");
    app.add_option("-o,--out", options.outDir,
                   "Output folder for all movies (default: beside each movie, clip.mp4 -> "
                   "clip_images)")
        ->type_name("DIR");
    CLI::Option* interval =
        app.add_option("-i,--interval", options.interval, "Write every N-th frame")
            ->type_name("N")
            ->check(AtLeast(1))
            ->capture_default_str();
    CLI::Option* everyOption =
        app.add_option("--every", every,
                       "Write the frame shown every T of movie time instead (2s, 0.5, 1:00)")
            ->type_name("T")
            ->check(IntervalCheck())
            ->excludes(interval);
    const char* pointHelp = "a frame number, or a time (90s, 1.5m, 1:30, 00:01:30.5) giving "
                            "the first frame shown at or after it";
    CLI::Option* startOption =
        app.add_option("--start", start, std::string("First frame: ") + pointHelp + " (default: 0)")
            ->type_name("F|T")
            ->check(FramePointCheck());
    CLI::Option* endOption = app.add_option("--end", end,
                                            std::string("Stop before this frame: ") + pointHelp +
                                                " (default: the end of the movie)")
                                 ->type_name("F|T")
                                 ->check(FramePointCheck());
    CLI::Option* modeOption =
        app.add_option("--mode", mode, "skip: seek from image to image; playback: read every frame")
            ->check(CLI::IsMember({"skip", "playback"}))
            ->capture_default_str();
    app.add_option("--ext", ext,
                   "Image extension, which picks the format (default: the first line of "
                   "settings.ini in the current folder, else jpg)")
        ->type_name("EXT");
    std::string name = "{movie}_{frame}";
    app.add_option("--name", name,
                   "Image names, without the extension, from {movie}, {dir} (the movie's "
                   "folder), {frame} ({frame:8} for 8 digits), {time} (HH-MM-SS.mmm), {ms} and "
                   "{n} (the image's number in the run)")
        ->type_name("TEMPLATE")
        ->capture_default_str();
    app.add_option("--quality", options.image.quality, "JPEG and WebP quality")
        ->type_name("1..100")
        ->check(Between(1, 100))
        ->capture_default_str();
    app.add_option("--png-compression", pngCompression, "PNG compression level (default: OpenCV's)")
        ->type_name("0..9")
        ->check(Between(0, 9));
    app.add_option("--chroma", chroma, "JPEG colour: 420 halves it, 444 keeps every pixel's")
        ->check(CLI::IsMember({"420", "444"}))
        ->capture_default_str();
    CLI::Option* scaleOption =
        app.add_option("--scale", scale, "Resize images by this factor, after the border trim")
            ->type_name("S")
            ->check(CLI::Range(0.001, 16.0));
    CLI::Option* widthOption =
        app.add_option("--width", width, "Resize images to this width, keeping their shape")
            ->type_name("W")
            ->check(Between(1, 65535))
            ->excludes(scaleOption);
    app.add_option("--height", height, "Resize images to this height, keeping their shape")
        ->type_name("H")
        ->check(Between(1, 65535))
        ->excludes(scaleOption)
        ->excludes(widthOption);
    CLI::Option* clearOption =
        app.add_option("--clear", clear,
                       "Images already in an output folder: yes deletes them, no keeps them, "
                       "ask asks on a terminal and otherwise skips that movie")
            ->check(CLI::IsMember({"yes", "no", "ask"}))
            ->capture_default_str();
    app.add_flag("--overwrite", overwrite,
                 "Replace files of the images' names that are already there (otherwise such a "
                 "movie stops before it writes)");
    app.add_option("--one", one, std::string("Write only this frame of each movie: ") + pointHelp)
        ->type_name("F|T")
        ->check(FramePointCheck())
        ->excludes(interval)
        ->excludes(everyOption)
        ->excludes(startOption)
        ->excludes(endOption)
        ->excludes(modeOption);
    app.add_option("--border", border,
                   "auto: images lose the movie's black bars, the same for every image; "
                   "none: images are whole frames")
        ->check(CLI::IsMember({"auto", "none"}))
        ->capture_default_str();
    CLI::Option* manifestOption =
        app.add_option("--manifest", options.manifest,
                       "Record each image written and each movie's outcome in FILE, as JSON "
                       "Lines; FILE must be new, empty or a manifest, and is locked for the run")
            ->type_name("FILE");
    CLI::Option* dryRunOption =
        app.add_flag("--dry-run", options.dryRun, "Show what would be written; write nothing");
    app.add_flag("--skip-existing", options.skipExisting,
                 "Leave movies the manifest says are complete, and resume the others at their "
                 "first image not on disk whole; with other image options than the manifest's, "
                 "only together with --overwrite, which makes every image again")
        ->needs(manifestOption)
        ->excludes(dryRunOption);
    app.add_option("--shard", shard,
                   "Export only every N-th movie of the sorted list, from the K-th (default in "
                   "a Slurm job array: the array task's share)")
        ->type_name("K/N");
    app.add_option("-j,--jobs", options.jobs, "Movies exported at once")
        ->type_name("N")
        ->check(AtLeast(1))
        ->capture_default_str();
    app.add_flag("-q,--quiet", options.quiet, "Show only errors");

    ParseOutcome outcome;
    const auto refuse = [&outcome](std::string error) {
        outcome.exitCode = kExitBadOptions;
        outcome.error = std::move(error);
        return outcome;
    };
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
        return refuse(error.what());
    }

    if (from) {
        std::ifstream file;
        if (*from != "-") {
            // A folder opens, and reads as an empty list.
            std::error_code error;
            if (std::filesystem::is_directory(*from, error))
                return refuse("--from: " + *from + " is a folder, not a list of movies");
            file.open(*from, std::ios::binary);
            if (!file)
                return refuse("--from: " + *from + " cannot be read");
        }
        std::string listError;
        const std::optional<std::vector<std::string>> listed =
            ReadMovieList(*from == "-" ? sources.input : file, listError);
        if (!listed)
            return refuse("--from: " + (*from == "-" ? std::string("standard input") : *from) +
                          ": " + listError);
        options.movies.insert(options.movies.end(), listed->begin(), listed->end());
        options.list = from;
    }
    std::string shardError;
    const std::optional<Shard> taken =
        shard ? ParseShard(*shard, shardError) : ShardFromSlurm(sources.getenv, shardError);
    if (!shardError.empty())
        return refuse((shard ? "--shard: " : "") + shardError);
    if (options.movies.empty() && !taken)
        return refuse("no movie given: name movies, or list them with --from");
    if (taken)
        options.movies = TakeShard(std::move(options.movies), *taken);

    const auto point = [](const std::optional<std::string>& text) {
        return text ? std::optional<FramePoint>(ParseFramePoint(*text).point) : std::nullopt;
    };
    options.start = point(start);
    options.end = point(end);
    options.oneFrame = point(one);
    if (const std::string problem =
            RangeProblem(options.start, options.end, start.value_or(""), end.value_or(""));
        !problem.empty())
        return refuse(problem);
    if (every)
        options.every = ParseInterval(*every).microseconds;

    options.imageExt = ext ? *ext : ReadImageExt(settingsFile);
    // settings.ini loses a leading dot as the window reads it; the option says what to give.
    const bool dotted = ext && ext->starts_with('.') && IsSafeImageExt(ext->substr(1));
    const std::string extProblem =
        dotted
            ? "--ext: give the extension without its dot, as in " + ext->substr(1)
            : ImageExtProblem(options.imageExt, ext ? std::string("--ext") : settingsFile.string());
    if (!extProblem.empty())
        return refuse(extProblem);
    ParsedNameTemplate parsedName = NameTemplate::Parse(name);
    if (!parsedName.problem.empty())
        return refuse("--name: " + parsedName.problem);
    options.name = std::move(parsedName.nameTemplate);
    if (options.skipExisting && clear == "yes")
        return refuse("--skip-existing keeps what earlier runs wrote; it cannot go with --clear "
                      "yes");

    // --one leaves old images be, so only the --clear that says so goes with it.
    if (one && clearOption->count() > 0 && clear != "no")
        return refuse("--one keeps the images already in the folder; it cannot go with --clear " +
                      clear);

    options.mode = mode == "playback" ? ExportMode::Playback : ExportMode::Skip;
    options.trimBorder = border == "auto";
    options.clear = options.skipExisting ? ClearMode::No
                    : clear == "yes"     ? ClearMode::Yes
                    : clear == "no"      ? ClearMode::No
                                         : ClearMode::Ask;
    options.image.pngCompression = pngCompression;
    options.image.chroma444 = chroma == "444";
    options.image.replace = overwrite;
    if (scale)
        options.image.size = ScaledSize{*scale};
    else if (width)
        options.image.size = SizeToWidth{*width};
    else if (height)
        options.image.size = SizeToHeight{*height};
    outcome.options = std::move(options);
    return outcome;
}
