/*
 * Turns the command line into a CliOptions, or into text to print and an exit code. CLI11 first
 * fills an OptionTexts and runs the checks that concern the options' own form and which of them
 * exclude each other. CompleteOptions then works out what depends on the movie list, the settings
 * file, the environment or several values together. Steps that can fail return a problem text,
 * empty for success, and the first problem ends the work. The validators for times and intervals
 * parse a value just to check it, so later steps parse the same text again and rely on it being
 * good.
 */
#include "cli/options.h"

#include "cli/image_ext_check.h"
#include "export/image_settings.h"
#include "platform/decimal_integer.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <opencv2/imgcodecs.hpp>

namespace {

// Shared by --start, --end and --one, whose help texts put it in mid-sentence.
constexpr const char* kPointHelp = "a frame number, or a time (90s, 1.5m, 1:30, 00:01:30.5) "
                                   "giving the first frame shown at or after it";

// Decimal digits only: CLI11 would also read 0x10 as 16 and 0b11 as 3.
CLI::Validator Between(int minimum, int maximum) {
    // CLI11 takes an empty result as accepted and any other as the error message. The empty
    // description adds nothing to what --help shows for the option.
    return CLI::Validator(
        [minimum, maximum](std::string& input) {
            // Read as long long, so that a number past int's range, such as 3000000000, can still
            // be compared with the limits.
            const std::optional<long long> value = DecimalInteger<long long>(input);
            if (!value || *value < minimum || *value > maximum)
                return "must be a whole number from " + std::to_string(minimum) + " to " +
                       std::to_string(maximum) + ", not '" + input + "'";
            return std::string();
        },
        "");
}

CLI::Validator AtLeast(int minimum) {
    return Between(minimum, std::numeric_limits<int>::max());
}

// A frame number or a time, checked when the option is read.
CLI::Validator FramePointCheck() {
    // Just the problem is used here; ReadFrames parses the text again to get the point itself.
    return CLI::Validator([](std::string& input) { return ParseFramePoint(input).problem; }, "");
}

CLI::Validator IntervalCheck() {
    return CLI::Validator([](std::string& input) { return ParseInterval(input).problem; }, "");
}

// The arguments as CLI11 reads them: what it can put straight into the
// options, and the texts that mean something only with the others.
struct OptionTexts {
    // CLI11 writes through references to these members, so the object has to stay in place until
    // parsing is over. Members of `options` that come from the texts below, such as start or
    // clear, hold their defaults until CompleteOptions has run.
    CliOptions options;
    // This word and the defaults below must be among those the IsMember checks accept. TakeChoices
    // compares the same words, so a renamed choice has to change in all three places.
    std::string mode = "skip";
    std::string clear = "ask";
    // Tells a typed "--clear ask" from the default, which `clear` alone cannot; ClearProblem needs
    // the difference.
    bool clearGiven = false;
    std::string border = "auto";
    std::string chroma = "420";
    std::string name = "{movie}_{frame}";
    // Left empty when the option is not given, which matters later: without --ext the settings
    // file is read, and without --shard the Slurm environment is asked.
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
};

// The options that pick frames, which --one stands instead of.
struct FrameOptions {
    // The app owns the options, so these pointers are good for as long as it lives.
    CLI::Option* interval;
    CLI::Option* every;
    CLI::Option* start;
    CLI::Option* end;
    CLI::Option* mode;
};

// Each group is declared in the order --help lists it.
void DeclareMovieOptions(CLI::App& app, OptionTexts& texts) {
    // Not marked as required, because --from or a shard may stand in for named movies;
    // TakeShardOfMovies does the check once both are known.
    app.add_option("movies", texts.options.movies, "Movie files")->type_name("MOVIE");
    app.add_option("--from", texts.from,
                   "Also the movies listed in FILE, one path a line (- reads them "
                   "from standard input)")
        ->type_name("FILE");
    app.add_option("-o,--out", texts.options.outDir,
                   "Output folder for all movies (default: beside each movie, clip.mp4 -> "
                   "clip_images)")
        ->type_name("DIR");
}

FrameOptions DeclareFrameOptions(CLI::App& app, OptionTexts& texts) {
    FrameOptions frames{};
    frames.interval =
        app.add_option("-i,--interval", texts.options.interval, "Write every N-th frame")
            ->type_name("N")
            ->check(AtLeast(1))
            ->capture_default_str();
    // The default interval does not count as given, so --every alone is accepted and just a typed
    // --interval beside it is refused.
    frames.every =
        app.add_option("--every", texts.every,
                       "Write the frame shown every T of movie time instead (2s, 0.5, 1:00)")
            ->type_name("T")
            ->check(IntervalCheck())
            ->excludes(frames.interval);
    frames.start = app.add_option("--start", texts.start,
                                  std::string("First frame: ") + kPointHelp + " (default: 0)")
                       ->type_name("F|T")
                       ->check(FramePointCheck());
    frames.end = app.add_option("--end", texts.end,
                                std::string("Stop before this frame: ") + kPointHelp +
                                    " (default: the end of the movie)")
                     ->type_name("F|T")
                     ->check(FramePointCheck());
    frames.mode = app.add_option("--mode", texts.mode,
                                 "skip: seek from image to image; playback: read every frame")
                      ->check(CLI::IsMember({"skip", "playback"}))
                      ->capture_default_str();
    return frames;
}

void DeclareImageOptions(CLI::App& app, OptionTexts& texts) {
    // No check here: the extension may come from the settings file instead, and ReadImageNames
    // tests either one in the same way.
    app.add_option("--ext", texts.ext,
                   "Image extension, which picks the format (default: the first line of "
                   "settings.ini in the current folder, else jpg)")
        ->type_name("EXT");
    app.add_option("--name", texts.name,
                   "Image names, without the extension, from {movie}, {dir} (the movie's "
                   "folder), {frame} ({frame:8} for 8 digits), {time} (HH-MM-SS.mmm), {ms} and "
                   "{n} (the image's number in the run)")
        ->type_name("TEMPLATE")
        ->capture_default_str();
    app.add_option("--quality", texts.options.image.quality, "JPEG and WebP quality")
        ->type_name("1..100")
        ->check(Between(1, 100))
        ->capture_default_str();
    app.add_option("--png-compression", texts.pngCompression,
                   "PNG compression level (default: OpenCV's)")
        ->type_name("0..9")
        ->check(Between(0, 9));
    app.add_option("--chroma", texts.chroma, "JPEG colour: 420 halves it, 444 keeps every pixel's")
        ->check(CLI::IsMember({"420", "444"}))
        ->capture_default_str();
    CLI::Option* scale = app.add_option("--scale", texts.scale,
                                        "Resize images by this factor, after the border trim")
                             ->type_name("S")
                             ->check(CLI::Range(0.001, 16.0));
    CLI::Option* width =
        app.add_option("--width", texts.width, "Resize images to this width, keeping their shape")
            ->type_name("W")
            ->check(Between(1, 65535))
            ->excludes(scale);
    // With the two exclusions here and the one on --width, at most one of the three sizes can be
    // given.
    app.add_option("--height", texts.height, "Resize images to this height, keeping their shape")
        ->type_name("H")
        ->check(Between(1, 65535))
        ->excludes(scale)
        ->excludes(width);
}

// What becomes of files already in the output folder.
void DeclareOldFileOptions(CLI::App& app, OptionTexts& texts) {
    app.add_option("--clear", texts.clear,
                   "Images already in an output folder: yes deletes them, no keeps them, "
                   "ask asks on a terminal and otherwise skips that movie")
        ->check(CLI::IsMember({"yes", "no", "ask"}))
        ->capture_default_str();
    app.add_flag("--overwrite", texts.overwrite,
                 "Replace files of the images' names that are already there (otherwise such a "
                 "movie stops before it writes)");
}

// Has to run after DeclareFrameOptions, as an exclusion needs the other option to exist already.
void DeclareOneFrameOption(CLI::App& app, OptionTexts& texts, const FrameOptions& frames) {
    app.add_option("--one", texts.one,
                   std::string("Write only this frame of each movie: ") + kPointHelp)
        ->type_name("F|T")
        ->check(FramePointCheck())
        ->excludes(frames.interval)
        ->excludes(frames.every)
        ->excludes(frames.start)
        ->excludes(frames.end)
        ->excludes(frames.mode);
}

void DeclareBorderOption(CLI::App& app, OptionTexts& texts) {
    app.add_option("--border", texts.border,
                   "auto: images lose the movie's black bars, the same for every image; "
                   "none: images are whole frames")
        ->check(CLI::IsMember({"auto", "none"}))
        ->capture_default_str();
}

void DeclareRunOptions(CLI::App& app, OptionTexts& texts) {
    CliOptions& options = texts.options;
    // Kept, like the dry-run flag below, for --skip-existing, which depends on the first and rules
    // out the second.
    CLI::Option* manifest =
        app.add_option("--manifest", options.manifest,
                       "Record each image written and each movie's outcome in FILE, as JSON "
                       "Lines; FILE must be new, empty or a manifest, and is locked for the run")
            ->type_name("FILE");
    CLI::Option* dryRun =
        app.add_flag("--dry-run", options.dryRun, "Show what would be written; write nothing");
    app.add_flag("--skip-existing", options.skipExisting,
                 "Leave movies the manifest says are complete, and resume the others at their "
                 "first image not on disk whole; with other image options than the manifest's, "
                 "only together with --overwrite, which makes every image again")
        ->needs(manifest)
        ->excludes(dryRun);
    // The form K/N is not checked here but by ParseShard, after the movie list has been read.
    app.add_option("--shard", texts.shard,
                   "Export only every N-th movie of the sorted list, from the K-th (default in "
                   "a Slurm job array: the array task's share)")
        ->type_name("K/N");
    app.add_option("-j,--jobs", options.jobs, "Movies exported at once")
        ->type_name("N")
        ->check(AtLeast(1))
        ->capture_default_str();
    app.add_flag("-q,--quiet", options.quiet, "Show only errors");
}

void DeclareOptions(CLI::App& app, OptionTexts& texts) {
    app.set_version_flag("--version", KIVARO_VERSION, "Show the version and exit");
    DeclareMovieOptions(app, texts);
    const FrameOptions frames = DeclareFrameOptions(app, texts);
    DeclareImageOptions(app, texts);
    DeclareOldFileOptions(app, texts);
    DeclareOneFrameOption(app, texts, frames);
    DeclareBorderOption(app, texts);
    DeclareRunOptions(app, texts);
}

// Adds the movies --from lists; the problem when the list cannot be read.
std::string AddListedMovies(const std::string& from, std::istream& input, CliOptions& options) {
    // Stays closed for "-", where the list is read from `input` instead.
    std::ifstream file;
    if (from != "-") {
        // A folder opens, and reads as an empty list.
        std::error_code error;
        // The overload with an error code does not throw; a path that cannot be examined goes on
        // to the open below, which reports it.
        if (std::filesystem::is_directory(from, error))
            return "--from: " + from + " is a folder, not a list of movies";
        file.open(from, std::ios::binary);
        if (!file)
            return "--from: " + from + " cannot be read";
    }
    std::string listError;
    const std::optional<std::vector<std::string>> listed =
        ReadMovieList(from == "-" ? input : file, listError);
    if (!listed)
        return "--from: " + (from == "-" ? std::string("standard input") : from) + ": " + listError;
    // Listed movies go behind those named as arguments, and duplicates are not looked for here.
    options.movies.insert(options.movies.end(), listed->begin(), listed->end());
    options.list = from;
    return {};
}

// Keeps only the shard's movies, --shard's or the Slurm task's.
std::string TakeShardOfMovies(const std::optional<std::string>& shard, const OptionSources& sources,
                              CliOptions& options) {
    std::string shardError;
    // A given --shard wins, and the environment is not asked then.
    const std::optional<Shard> taken =
        shard ? ParseShard(*shard, shardError) : ShardFromSlurm(sources.getenv, shardError);
    // An empty `taken` without an error text means that the whole list is wanted, so failure is
    // told by the text alone.
    if (!shardError.empty())
        return (shard ? "--shard: " : "") + shardError;
    // An empty list is refused just when there is no shard. As this comes before the split, a
    // shard left without movies is not refused here either.
    if (options.movies.empty() && !taken)
        return "no movie given: name movies, or list them with --from";
    if (taken)
        options.movies = TakeShard(std::move(options.movies), *taken);
    return {};
}

// Start and end given alike can be compared before any movie is opened. The
// texts are the user's own, for the message.
std::string RangeProblem(const std::optional<FramePoint>& start,
                         const std::optional<FramePoint>& end, const std::string& startText,
                         const std::string& endText) {
    // Without an end there is nothing to compare, whatever the start is.
    if (!end)
        return {};
    // Gives a frame number or microseconds, depending on the kind of point, so two results can be
    // compared only when both points are of one kind.
    const auto value = [](const FramePoint& point) {
        return std::holds_alternative<FrameNumber>(point)
                   ? static_cast<std::int64_t>(std::get<FrameNumber>(point).frame)
                   : std::get<MovieTime>(point).microseconds;
    };
    // Zero means the same in both units, so this needs no start: "--end 0" and "--end 0s" are both
    // refused.
    if (value(*end) == 0)
        return "--end " + endText + " leaves nothing to export";
    // The index tells the kind. "--start 100 --end 5s" passes, since a frame cannot be set against
    // a time before the movie is open. "--start 90s --end 1:30" is 90000000 on both sides, and
    // equal ends are refused because the end frame itself is left out.
    if (!start || start->index() != end->index() || value(*start) < value(*end))
        return {};
    return "--start " + startText + " is not before --end " + endText;
}

// The texts were checked as CLI11 read them; only the range can still be wrong.
std::string ReadFrames(const OptionTexts& texts, CliOptions& options) {
    // An option that was not given stays empty, so that later code can tell it from frame 0.
    const auto point = [](const std::optional<std::string>& text) {
        return text ? std::optional<FramePoint>(ParseFramePoint(*text).point) : std::nullopt;
    };
    options.start = point(texts.start);
    options.end = point(texts.end);
    options.oneFrame = point(texts.one);
    // The empty text for a missing option does not reach a message, since RangeProblem quotes a
    // text only when its point is set.
    if (std::string problem = RangeProblem(options.start, options.end, texts.start.value_or(""),
                                           texts.end.value_or(""));
        !problem.empty())
        return problem;
    // The interval keeps its default of 60 beside this, so whoever reads the options must look at
    // `every` to know which of the two was asked for.
    if (texts.every)
        options.every = ParseInterval(*texts.every).microseconds;
    return {};
}

std::string ReadImageNames(const OptionTexts& texts, const std::filesystem::path& settingsFile,
                           CliOptions& options) {
    const std::optional<std::string>& ext = texts.ext;
    // The settings file is read only when --ext is not given, so its content cannot get in the way
    // of a typed extension.
    options.imageExt = ext ? *ext : ReadImageExt(settingsFile);
    // settings.ini loses a leading dot as the window reads it; the option says what to give.
    const bool dotted = ext && ext->starts_with('.') && IsSafeImageExt(ext->substr(1));
    // The hint about the dot is given when the rest would do as an extension; other texts go to
    // ImageExtProblem, along with the name of the place they came from.
    const std::string extProblem =
        dotted
            ? "--ext: give the extension without its dot, as in " + ext->substr(1)
            : ImageExtProblem(options.imageExt, ext ? std::string("--ext") : settingsFile.string());
    if (!extProblem.empty())
        return extProblem;
    ParsedNameTemplate parsedName = NameTemplate::Parse(texts.name);
    if (!parsedName.problem.empty())
        return "--name: " + parsedName.problem;
    options.name = std::move(parsedName.nameTemplate);
    return {};
}

// --clear against the options that keep what is already there.
std::string ClearProblem(const OptionTexts& texts) {
    // A "yes" must have been typed, as the default is "ask", so clearGiven is not needed here. An
    // "ask" passes, and TakeChoices turns it into No.
    if (texts.options.skipExisting && texts.clear == "yes")
        return "--skip-existing keeps what earlier runs wrote; it cannot go with --clear yes";
    // --one leaves old images be, so only the --clear that says so goes with it.
    if (texts.one && texts.clearGiven && texts.clear != "no")
        return "--one keeps the images already in the folder; it cannot go with --clear " +
               texts.clear;
    return {};
}

void TakeChoices(const OptionTexts& texts, CliOptions& options) {
    options.mode = texts.mode == "playback" ? ExportMode::Playback : ExportMode::Skip;
    options.trimBorder = texts.border == "auto";
    // --skip-existing comes first and overrides the default "ask", so no question is put about
    // images that the run is meant to keep. ClearProblem has already refused it together with
    // "yes".
    options.clear = options.skipExisting   ? ClearMode::No
                    : texts.clear == "yes" ? ClearMode::Yes
                    : texts.clear == "no"  ? ClearMode::No
                                           : ClearMode::Ask;
    options.image.pngCompression = texts.pngCompression;
    options.image.chroma444 = texts.chroma == "444";
    options.image.replace = texts.overwrite;
    // The options exclude each other, so the order of these tests decides nothing. With none
    // given, the size keeps the default from ImageOptions.
    if (texts.scale)
        options.image.size = ScaledSize{*texts.scale};
    else if (texts.width)
        options.image.size = SizeToWidth{*texts.width};
    else if (texts.height)
        options.image.size = SizeToHeight{*texts.height};
}

// Every check after CLI11's, in the order their messages take precedence;
// the first problem found, or empty with `texts.options` complete.
std::string CompleteOptions(OptionTexts& texts, const std::filesystem::path& settingsFile,
                            const OptionSources& sources) {
    // This is a part of `texts`, so the steps below get the same object twice: to read through
    // `texts` and to write through `options`.
    CliOptions& options = texts.options;
    std::string problem;
    // The list has to be complete before the split. Movies added after it would go to every shard
    // and be exported more than once.
    if (texts.from)
        problem = AddListedMovies(*texts.from, sources.input, options);
    if (problem.empty())
        problem = TakeShardOfMovies(texts.shard, sources, options);
    if (problem.empty())
        problem = ReadFrames(texts, options);
    if (problem.empty())
        problem = ReadImageNames(texts, settingsFile, options);
    if (problem.empty())
        problem = ClearProblem(texts);
    // Runs after ClearProblem, since it settles the clear mode without looking for contradictions.
    if (problem.empty())
        TakeChoices(texts, options);
    return problem;
}

} // namespace

OptionSources ProcessSources() {
    // The wrapper turns the char* of std::getenv into the const char* the field returns; a
    // variable that is not set gives null.
    return {std::cin, [](const char* name) { return static_cast<const char*>(std::getenv(name)); }};
}

ParseOutcome ParseOptions(const std::vector<std::string>& args,
                          const std::filesystem::path& settingsFile, const OptionSources& sources) {
    // Declared before the app, so that it outlives the references the app holds to its members.
    OptionTexts texts;
    CLI::App app("Writes every N-th frame of each movie as an image, as Kivaro's window does.",
                 "kivaro-export");
    DeclareOptions(app, texts);

    ParseOutcome outcome;
    // Leaves outcome.options empty, which tells the caller to exit with the code set here.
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
        // CLI11 throws Success for --help and --version. It is itself a ParseError, so this clause
        // has to stand before the one for errors. The text is collected for the caller to print,
        // and the exit code stays kExitOk.
        std::ostringstream out;
        app.exit(done, out, out);
        outcome.output = out.str();
        return outcome;
    } catch (const CLI::ParseError& error) {
        return refuse(error.what());
    }
    // The count is known only after the parse, and ClearProblem, reached through CompleteOptions,
    // reads it.
    texts.clearGiven = app.count("--clear") > 0;

    if (std::string problem = CompleteOptions(texts, settingsFile, sources); !problem.empty())
        return refuse(std::move(problem));
    // Taken last, when each step has filled in its part; on any earlier return the caller gets no
    // options at all.
    outcome.options = std::move(texts.options);
    return outcome;
}
