/*
 * Checks how the command line, the settings file, movie lists and the Slurm environment become one
 * CliOptions. ParseOptions returns a ParseOutcome that holds either the options, or an exit code
 * with an error or an output text, and the tests look at both sides. Standard input and the
 * environment are passed in, so the tests can supply their own, including input that never ends.
 * Files are written to temporary folders before the call that reads them. Precedence is checked
 * too: --ext over the settings file, and --shard over the Slurm array.
 */
#include "cli/options.h"
#include "fixtures/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Not the struct of the same name in name_template_test.cpp: the unnamed namespace gives each file
// its own type, so their fields may differ.
struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    const char* reason; // a part of the message that says what is wrong
};

void PrintTo(const RefusedCase& refused, std::ostream* out) {
    *out << refused.name;
}

class RefusedOptions : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOptions, ExitWithTwoAndSayWhy) {
    // no-settings.ini is a file no test writes; the built-in defaults then apply instead of the
    // settings of whoever runs the tests.
    const ParseOutcome outcome = ParseOptions(GetParam().args, "no-settings.ini");
    EXPECT_FALSE(outcome.options);
    // The exit code alone would not tell one refusal from another, so the reason is looked for as
    // well.
    EXPECT_EQ(outcome.exitCode, kExitBadOptions);
    EXPECT_NE(outcome.error.find(GetParam().reason), std::string::npos) << outcome.error;
}

// Several cases sit one step outside a range: 2147483648 is one more than a 32-bit int holds, and
// quality 101 and compression 10 are just past their top values. Start and end are compared as
// times as well as frames: 1:30 is 90 s, so it is not before 80s. The message repeats the words
// the user typed, except for a control byte, which it spells out as \x09 so that it cannot disturb
// the terminal.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedOptions,
    testing::Values(
        RefusedCase{"NoMovie", {}, "movies"},
        RefusedCase{"IntervalZero", {"m.mp4", "--interval", "0"}, "--interval"},
        RefusedCase{"IntervalNegative", {"m.mp4", "--interval", "-5"}, "--interval"},
        RefusedCase{"IntervalNotANumber", {"m.mp4", "--interval", "ten"}, "'ten'"},
        RefusedCase{"IntervalBeyondInt", {"m.mp4", "--interval", "2147483648"}, "--interval"},
        RefusedCase{"IntervalInHex", {"m.mp4", "--interval", "0x10"}, "'0x10'"},
        RefusedCase{"StartInBinary", {"m.mp4", "--start", "0b11"}, "'0b11'"},
        RefusedCase{"IntervalWithTrailingJunk", {"m.mp4", "--interval", "10s"}, "'10s'"},
        RefusedCase{"StartNegative", {"m.mp4", "--start", "-1"}, "--start"},
        RefusedCase{"EndZero", {"m.mp4", "--end", "0"}, "--end"},
        RefusedCase{"StartAfterEnd",
                    {"m.mp4", "--start", "50", "--end", "20"},
                    "--start 50 is not before --end 20"},
        RefusedCase{"StartAtEnd",
                    {"m.mp4", "--start", "20", "--end", "20"},
                    "--start 20 is not before --end 20"},
        RefusedCase{"UnknownMode", {"m.mp4", "--mode", "fast"}, "fast"},
        RefusedCase{"UnknownClear", {"m.mp4", "--clear", "maybe"}, "maybe"},
        RefusedCase{"UnknownBorder", {"m.mp4", "--border", "black"}, "black"},
        RefusedCase{"JobsZero", {"m.mp4", "--jobs", "0"}, "--jobs"},
        RefusedCase{"OneNegative", {"m.mp4", "--one", "-3"}, "--one"},
        RefusedCase{"OneWithStart", {"m.mp4", "--one", "3", "--start", "1"}, "excludes"},
        RefusedCase{"OneWithInterval", {"m.mp4", "--one", "3", "--interval", "5"}, "excludes"},
        RefusedCase{"OneWithClearYes", {"m.mp4", "--one", "3", "--clear", "yes"}, "--clear yes"},
        RefusedCase{"OneWithClearAsk", {"m.mp4", "--one", "3", "--clear", "ask"}, "--clear ask"},
        RefusedCase{"ExtLeavingTheFolder", {"m.mp4", "--ext", "../x"}, "'../x'"},
        RefusedCase{"ExtWithSlash", {"m.mp4", "--ext", "a/png"}, "'a/png'"},
        RefusedCase{"ExtWithControlByte", {"m.mp4", "--ext", "jp\tg"}, "'jp\\x09g'"},
        RefusedCase{"ExtEmpty", {"m.mp4", "--ext", ""}, "--ext"},
        RefusedCase{"ExtWithItsDot", {"m.mp4", "--ext", ".png"}, "as in png"},
        RefusedCase{"ExtWithASpace", {"m.mp4", "--ext", "jpg rm"}, "'jpg rm' cannot be used"},
        RefusedCase{"ExtWithoutEncoder", {"m.mp4", "--ext", "docx"}, "no image encoder"},
        RefusedCase{"UnknownOption", {"m.mp4", "--colour"}, "--colour"},
        RefusedCase{"StartTimeAfterEndTime",
                    {"m.mp4", "--start", "1:30", "--end", "80s"},
                    "--start 1:30 is not before --end 80s"},
        RefusedCase{"EndAtTimeZero", {"m.mp4", "--end", "0s"}, "--end 0s leaves nothing"},
        RefusedCase{"StartNotATime", {"m.mp4", "--start", "1:75"}, "'1:75'"},
        RefusedCase{"EveryWithInterval", {"m.mp4", "--every", "2s", "-i", "5"}, "excludes"},
        RefusedCase{"EveryZero", {"m.mp4", "--every", "0s"}, "--every"},
        RefusedCase{"OneWithEvery", {"m.mp4", "--one", "3", "--every", "1s"}, "excludes"},
        RefusedCase{"ScaleWithWidth", {"m.mp4", "--scale", "0.5", "--width", "100"}, "excludes"},
        RefusedCase{"WidthWithHeight", {"m.mp4", "--width", "100", "--height", "50"}, "excludes"},
        RefusedCase{"ScaleZero", {"m.mp4", "--scale", "0"}, "--scale"},
        RefusedCase{"QualityZero", {"m.mp4", "--quality", "0"}, "from 1 to 100"},
        RefusedCase{"QualityAbove100", {"m.mp4", "--quality", "101"}, "from 1 to 100"},
        RefusedCase{"PngCompressionTen", {"m.mp4", "--png-compression", "10"}, "from 0 to 9"},
        RefusedCase{"ChromaOther", {"m.mp4", "--chroma", "422"}, "422"},
        RefusedCase{"NameWithUnknownField", {"m.mp4", "--name", "{movie}_{colour}"}, "{colour}"},
        RefusedCase{"NameLeavingTheFolder", {"m.mp4", "--name", "../{frame}"}, "--name"},
        RefusedCase{"SkipExistingWithoutManifest", {"m.mp4", "--skip-existing"}, "--manifest"},
        RefusedCase{"SkipExistingClearingFirst",
                    {"m.mp4", "--skip-existing", "--manifest", "r.jsonl", "--clear", "yes"},
                    "--clear yes"},
        RefusedCase{"SkipExistingDryRun",
                    {"m.mp4", "--skip-existing", "--manifest", "r.jsonl", "--dry-run"},
                    "excludes"},
        RefusedCase{"ShardOutOfRange", {"m.mp4", "--shard", "4/3"}, "'4/3'"},
        RefusedCase{"FromMissingList", {"--from", "no-such-list.txt"}, "no-such-list.txt"},
        RefusedCase{"PgmTakesNoColourFrames", {"m.mp4", "--ext", "pgm"}, "'pgm'"}),
    [](const testing::TestParamInfo<RefusedCase>& test) { return std::string(test.param.name); });

// Pins the value of each option that is left out; a changed default changes what existing command
// lines do.
TEST(Options, DefaultsAreTheWindowsOnes) {
    const ParseOutcome outcome = ParseOptions({"a.mp4", "b.mp4"}, "no-settings.ini");
    ASSERT_TRUE(outcome.options) << outcome.error;
    const CliOptions& options = *outcome.options;
    EXPECT_EQ(options.movies, (std::vector<std::string>{"a.mp4", "b.mp4"}));
    // Unset rather than empty, so a caller can tell that each movie needs a folder of its own.
    EXPECT_FALSE(options.outDir);
    EXPECT_EQ(options.interval, 60);
    EXPECT_FALSE(options.start);
    EXPECT_FALSE(options.end);
    EXPECT_EQ(options.mode, ExportMode::Skip);
    EXPECT_EQ(options.imageExt, "jpg");
    EXPECT_EQ(options.clear, ClearMode::Ask);
    EXPECT_TRUE(options.trimBorder);
    EXPECT_FALSE(options.oneFrame);
    EXPECT_EQ(options.jobs, 1);
    EXPECT_FALSE(options.quiet);
}

TEST(Options, EveryOptionIsTaken) {
    // The movie comes last here and first in other tests, so options and movies may stand in
    // either order. Each value differs from the default, so an option that was parsed but not
    // stored would show.
    const ParseOutcome outcome =
        ParseOptions({"--out",    "stills", "--interval", "300",   "--start", "10",      "--end",
                      "900",      "--mode", "playback",   "--ext", "png",     "--clear", "no",
                      "--border", "none",   "--jobs",     "4",     "--quiet", "m.mp4"},
                     "no-settings.ini");
    ASSERT_TRUE(outcome.options) << outcome.error;
    const CliOptions& options = *outcome.options;
    EXPECT_EQ(options.movies, std::vector<std::string>{"m.mp4"});
    EXPECT_EQ(options.outDir, "stills");
    EXPECT_EQ(options.interval, 300);
    // A bare number is a frame; a value with a colon or an s is a time, as BatchOptionsAreTaken
    // shows.
    EXPECT_EQ(options.start, FramePoint(FrameNumber{10}));
    EXPECT_EQ(options.end, FramePoint(FrameNumber{900}));
    EXPECT_EQ(options.mode, ExportMode::Playback);
    EXPECT_EQ(options.imageExt, "png");
    EXPECT_EQ(options.clear, ClearMode::No);
    EXPECT_FALSE(options.trimBorder);
    EXPECT_EQ(options.jobs, 4);
    EXPECT_TRUE(options.quiet);
}

TEST(Options, OneFrameStandsAlone) {
    const ParseOutcome outcome = ParseOptions({"m.mp4", "--one", "0"}, "no-settings.ini");
    ASSERT_TRUE(outcome.options) << outcome.error;
    // Frame 0 is a real choice and must not be mistaken for an option that was not given.
    EXPECT_EQ(outcome.options->oneFrame, FramePoint(FrameNumber{0}));
}

// What a Slurm array task passes, so that tasks keep each other's images.
TEST(Options, OneFrameTakesClearNo) {
    // With --one, only the clear modes yes and ask are refused; no is accepted, as it removes
    // nothing.
    const ParseOutcome outcome =
        ParseOptions({"m.mp4", "--clear", "no", "--one", "3"}, "no-settings.ini");
    ASSERT_TRUE(outcome.options) << outcome.error;
    EXPECT_EQ(outcome.options->oneFrame, FramePoint(FrameNumber{3}));
    EXPECT_EQ(outcome.options->clear, ClearMode::No);
}

TEST(Options, BatchOptionsAreTaken) {
    // Also covers the short forms -o, -j and -q. --skip-existing needs the --manifest given before
    // it, and would be refused without one.
    const ParseOutcome outcome = ParseOptions({"-o",
                                               "stills",
                                               "-j",
                                               "3",
                                               "-q",
                                               "--start",
                                               "1:30",
                                               "--end",
                                               "120s",
                                               "--every",
                                               "2s",
                                               "--name",
                                               "{dir}_{movie}_{frame:8}",
                                               "--quality",
                                               "85",
                                               "--png-compression",
                                               "9",
                                               "--chroma",
                                               "444",
                                               "--width",
                                               "640",
                                               "--overwrite",
                                               "--manifest",
                                               "run.jsonl",
                                               "--skip-existing",
                                               "m.mp4"},
                                              "no-settings.ini");
    ASSERT_TRUE(outcome.options) << outcome.error;
    const CliOptions& options = *outcome.options;
    EXPECT_EQ(options.outDir, "stills");
    EXPECT_EQ(options.jobs, 3);
    EXPECT_TRUE(options.quiet);
    // Times are held in microseconds: 1:30 is 90 s, so 90000000.
    EXPECT_EQ(options.start, FramePoint(MovieTime{90'000'000}));
    EXPECT_EQ(options.end, FramePoint(MovieTime{120'000'000}));
    EXPECT_EQ(options.every, 2'000'000);
    // The template is checked by what it renders: folder a, movie clip, and frame 7 padded to
    // eight digits.
    const RenderedName name = options.name.Render({"/films/a/clip.mp4", 7, 0, 1}, "jpg");
    EXPECT_EQ(name.name, "a_clip_00000007");
    EXPECT_EQ(options.image.quality, 85);
    EXPECT_EQ(options.image.pngCompression, 9);
    EXPECT_TRUE(options.image.chroma444);
    // std::get throws when the variant holds another type, so the test must stop here if the width
    // was not taken.
    ASSERT_TRUE(std::holds_alternative<SizeToWidth>(options.image.size));
    EXPECT_EQ(std::get<SizeToWidth>(options.image.size).width, 640);
    EXPECT_TRUE(options.image.replace);
    EXPECT_EQ(options.manifest, "run.jsonl");
    EXPECT_TRUE(options.skipExisting);
    // Resuming never deletes what earlier runs wrote.
    EXPECT_EQ(options.clear, ClearMode::No);
}

TEST(Options, ImagesReplaceNothingByDefault) {
    // --scale is given so that the third way to choose a size is checked along with the defaults.
    const ParseOutcome outcome = ParseOptions({"m.mp4", "--scale", "0.5"}, "no-settings.ini");
    ASSERT_TRUE(outcome.options) << outcome.error;
    EXPECT_FALSE(outcome.options->image.replace);
    EXPECT_EQ(outcome.options->image.quality, 100);
    EXPECT_FALSE(outcome.options->image.pngCompression);
    EXPECT_FALSE(outcome.options->image.chroma444);
    ASSERT_TRUE(std::holds_alternative<ScaledSize>(outcome.options->image.size));
    // 0.5 has an exact binary form, so comparing with EXPECT_EQ is sound; a factor such as 0.1
    // would call for more care.
    EXPECT_EQ(std::get<ScaledSize>(outcome.options->image.size).factor, 0.5);
}

// A list file, standard input and the command line together; a shard of the
// sorted whole.
TEST(Options, MoviesFromListsAndShards) {
    TempDir dir{"kivaro-cli-list"};
    const fs::path list = dir.Path() / "movies.txt";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before ParseOptions opens it.
    std::ofstream(list) << "d.mp4\nb.mp4\n\n";
    struct {
        std::vector<std::string> args;
        // What the environment holds for this case; a name left out counts as unset.
        std::map<std::string, const char*> environment;
        // In the order expected. Without a shard the movies keep the order they were given in,
        // command line first and then the list; with a shard they come sorted.
        std::vector<std::string> movies;
    } const cases[] = {
        {{"e.mp4", "--from", list.string()}, {}, {"e.mp4", "d.mp4", "b.mp4"}},
        {{"--from", "-"}, {}, {"c.mp4", "a.mp4"}},
        {{"e.mp4", "--from", list.string(), "--shard", "1/2"}, {}, {"b.mp4", "e.mp4"}},
        {{"e.mp4", "--from", list.string()},
         {{"SLURM_ARRAY_TASK_ID", "2"},
          {"SLURM_ARRAY_TASK_COUNT", "2"},
          {"SLURM_ARRAY_TASK_MIN", "1"}},
         {"d.mp4"}},
        // --shard wins over the array's own.
        {{"e.mp4", "--from", list.string(), "--shard", "1/1"},
         {{"SLURM_ARRAY_TASK_ID", "2"}, {"SLURM_ARRAY_TASK_COUNT", "2"}},
         {"b.mp4", "d.mp4", "e.mp4"}},
        // A task with no share left has nothing to do, which is no mistake.
        {{"a.mp4", "--shard", "2/2"}, {}, {}},
    };
    for (const auto& c : cases) {
        // Made anew for each case, as a stream read to its end has nothing left for the next. Its
        // two movies are expected only where --from - asks for them.
        std::istringstream input("c.mp4\na.mp4\n");
        const ParseOutcome outcome =
            ParseOptions(c.args, "no-settings.ini",
                         {input, [&c](const char* name) {
                              // Answers as getenv does, with a null pointer for a name that is not
                              // set.
                              const auto found = c.environment.find(name);
                              return found == c.environment.end() ? nullptr : found->second;
                          }});
        ASSERT_TRUE(outcome.options) << outcome.error;
        // With e, d and b sorted to b, d, e, shard 1 of 2 takes the first and third, and task 2 of
        // 2 is left with d.
        EXPECT_EQ(outcome.options->movies, c.movies);
    }
}

// Standard input that never ends, as `cat /dev/zero |` gives.
class EndlessInput : public std::streambuf {
public:
    // The pattern must hold at least one byte. The stream reads straight from m_pattern, so the
    // string must stay unchanged and in place for as long as it is read.
    explicit EndlessInput(std::string pattern) : m_pattern(std::move(pattern)) {
        setg(m_pattern.data(), m_pattern.data(), m_pattern.data() + m_pattern.size());
    }

protected:
    // Called when the pattern has been read through. It sets the read position back to the start
    // and returns the first byte without taking it, as underflow must. It never returns end of
    // file, so only the reader's own limits can stop the reading.
    int_type underflow() override {
        setg(m_pattern.data(), m_pattern.data(), m_pattern.data() + m_pattern.size());
        return traits_type::to_int_type(m_pattern.front());
    }

private:
    std::string m_pattern;
};

struct ListCase {
    const char* name;
    // "-" reads `endless` as standard input; a path from / is used as it is;
    // any other is a file of `content` in the test's folder.
    std::string from;
    // Written byte for byte, so it may hold NUL bytes and any kind of line end.
    std::string content;
    // The pattern that standard input repeats without end; used by the cases whose from is "-".
    std::string endless;
    const char* reason;              // in the refusal; none when the list is read
    std::vector<std::string> movies; // when it is read
};

void PrintTo(const ListCase& list, std::ostream* out) {
    *out << list.name;
}

class MovieListFile : public testing::TestWithParam<ListCase> {
protected:
    // googletest builds a new fixture for each case, so every list gets a folder of its own.
    TempDir m_dir{"kivaro-cli-from"};
};

// Whatever the list holds, reading it ends: ctest's timeout is the bound.
TEST_P(MovieListFile, IsReadOrRefusedByLine) {
    // Three kinds of source follow: a folder or file made in m_dir, a device named by its full
    // path, and standard input.
    const ListCase& list = GetParam();
    std::string from = list.from;
    // This one name makes a directory instead of a file, as opening a directory can succeed on
    // Linux and fail only when it is read.
    if (from == "folder") {
        fs::create_directory(m_dir / from);
        from = (m_dir / from).string();
    } else if (from != "-" && from.front() != '/') {
        // Binary mode keeps CRLF and stray bytes as the case gives them, and << writes the whole
        // string, past any NUL. The file is closed at the end of the statement.
        std::ofstream(m_dir / from, std::ios::binary) << list.content;
        from = (m_dir / from).string();
    }
    // EndlessInput cannot repeat an empty pattern, so cases that do not use standard input get a
    // single newline.
    EndlessInput endless(list.endless.empty() ? std::string(1, '\n') : list.endless);
    std::istream input(&endless);

    // The environment answers null to every name, so running the tests inside a Slurm array cannot
    // cut the list down to a shard.
    const ParseOutcome outcome = ParseOptions({"--from", from}, "no-settings.ini",
                                              {input, [](const char*) { return nullptr; }});

    // No reason means the list must be accepted with exactly the expected movies.
    if (list.reason == nullptr) {
        ASSERT_TRUE(outcome.options) << outcome.error;
        EXPECT_EQ(outcome.options->movies, list.movies);
        return;
    }
    EXPECT_FALSE(outcome.options);
    EXPECT_EQ(outcome.exitCode, kExitBadOptions);
    EXPECT_NE(outcome.error.find(list.reason), std::string::npos) << outcome.error;
}

// Exactly as long as a line may be, so that one more byte must be refused.
const std::string kLongestPath(kLongestListLine, 'p');

// The limit counts the path without its line end: 4096 bytes and a CRLF pass, while an added x
// fails, and so do two carriage returns, of which at most one belongs to a line end. The string
// with a NUL needs its length of 13, or it would end at the NUL. The byte order mark stands in a
// literal of its own because the a or b after it would be read as another hex digit. For
// /dev/urandom only the start of the message is fixed, as chance decides which fault comes first.
INSTANTIATE_TEST_SUITE_P(
    Table, MovieListFile,
    testing::Values(
        ListCase{"LongestPathIsTaken",
                 "list.txt",
                 "a.mp4\r\n" + kLongestPath + "\r\n",
                 "",
                 nullptr,
                 {"a.mp4", kLongestPath}},
        ListCase{"LineLongerThanAPath",
                 "list.txt",
                 "a.mp4\n\n" + kLongestPath + "x\n",
                 "",
                 "line 3 is longer than 4096 bytes",
                 {}},
        ListCase{"LastLineLongerThanAPath",
                 "list.txt",
                 "a.mp4\n" + kLongestPath + "\r\r",
                 "",
                 "line 2 is longer than 4096 bytes",
                 {}},
        ListCase{"NulByte",
                 "list.txt",
                 std::string("a.mp4\nb\0.mp4\n", 13),
                 "",
                 "line 2 holds a NUL byte",
                 {}},
        ListCase{"ByteOrderMarkSkipped",
                 "list.txt",
                 "\xEF\xBB\xBF"
                 "a.mp4\nb.mp4\n",
                 "",
                 nullptr,
                 {"a.mp4", "b.mp4"}},
        ListCase{"ByteOrderMarkOnlyAtTheStart",
                 "list.txt",
                 "a.mp4\n\xEF\xBB\xBF"
                 "b.mp4\n",
                 "",
                 nullptr,
                 {"a.mp4", "\xEF\xBB\xBF"
                           "b.mp4"}},
        ListCase{"Folder", "folder", "", "", "is a folder, not a list of movies", {}},
        ListCase{"DevZero", "/dev/zero", "", "", "line 1 holds a NUL byte", {}},
        ListCase{"DevUrandom", "/dev/urandom", "", "", "/dev/urandom: line ", {}},
        ListCase{"EndlessZeroes",
                 "-",
                 "",
                 std::string(1, '\0'),
                 "standard input: line 1 holds a NUL byte",
                 {}},
        ListCase{
            "EndlessLine", "-", "", "x", "standard input: line 1 is longer than 4096 bytes", {}},
        ListCase{"EndlessShortLines",
                 "-",
                 "",
                 "y\n",
                 "standard input: the list goes on past line 1000000",
                 {}},
        ListCase{"EndlessBlankLines",
                 "-",
                 "",
                 "\n",
                 "standard input: the list goes on past line 1000000",
                 {}}),
    [](const testing::TestParamInfo<ListCase>& test) { return std::string(test.param.name); });

// Gives each test a settings file in a folder of its own, so that nothing reads or changes the
// user's.
class SettingsFile : public testing::Test {
protected:
    // Returns the path to hand to ParseOptions. A second call in the same test replaces the file,
    // and the stream closes before the return, so the content is there to read.
    fs::path Write(const std::string& content) {
        const fs::path file = m_dir / "settings.ini";
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
    TempDir m_dir{"kivaro-cli-settings"};
};

TEST_F(SettingsFile, NamesTheDefaultExtensionAsTheWindowReadsIt) {
    // Only the first line counts, and its CRLF end is not part of the extension.
    const ParseOutcome outcome = ParseOptions({"m.mp4"}, Write("png\r\nignored\n"));
    ASSERT_TRUE(outcome.options) << outcome.error;
    EXPECT_EQ(outcome.options->imageExt, "png");
}

TEST_F(SettingsFile, WithADotIsTakenAsTheWindowTakesIt) {
    // The settings file may name the extension with one leading dot, which is dropped; on the
    // command line --ext .png is refused.
    const ParseOutcome outcome = ParseOptions({"m.mp4"}, Write(".png\n"));
    ASSERT_TRUE(outcome.options) << outcome.error;
    EXPECT_EQ(outcome.options->imageExt, "png");
}

// What the window refuses, by the same rule.
TEST_F(SettingsFile, WithMoreThanLettersAndDigitsIsRefusedByName) {
    // Each value is written to the same file in turn. Two leading dots are refused although one is
    // dropped, and so are inner dots, blanks, hyphens and bytes outside ASCII.
    for (const std::string ext : {"jpg rm", "..png", "tar.gz", "jpg-2", "\xE7\x94\xBB"}) {
        const fs::path file = Write(ext + "\n");
        const ParseOutcome outcome = ParseOptions({"m.mp4"}, file);
        EXPECT_EQ(outcome.exitCode, kExitBadOptions) << ext;
        // The message names the file, as the user typed no extension and would not know where the
        // bad one comes from.
        EXPECT_NE(outcome.error.find(file.string() + ": the image extension"), std::string::npos)
            << outcome.error;
    }
}

TEST_F(SettingsFile, GivesWayToExt) {
    // Both extensions are valid here, so the outcome shows precedence and not a fallback.
    const ParseOutcome outcome = ParseOptions({"m.mp4", "--ext", "bmp"}, Write("png\n"));
    ASSERT_TRUE(outcome.options) << outcome.error;
    EXPECT_EQ(outcome.options->imageExt, "bmp");
}

TEST_F(SettingsFile, WithAnUnsafeExtensionIsRefusedByName) {
    const fs::path file = Write("../../evil\n");
    const ParseOutcome outcome = ParseOptions({"m.mp4"}, file);
    EXPECT_EQ(outcome.exitCode, kExitBadOptions);
    EXPECT_NE(outcome.error.find(file.string()), std::string::npos) << outcome.error;
    // The refused text is quoted in full, so the user can find it in the file.
    EXPECT_NE(outcome.error.find("'../../evil'"), std::string::npos) << outcome.error;
}

TEST_F(SettingsFile, WithAnUnsafeExtensionDoesNotMatterWhenExtIsGiven) {
    // The file's extension is judged only when it is used, so a bad one does not stop a run that
    // names its own.
    const ParseOutcome outcome = ParseOptions({"m.mp4", "--ext", "jpg"}, Write("a/b\n"));
    ASSERT_TRUE(outcome.options) << outcome.error;
    EXPECT_EQ(outcome.options->imageExt, "jpg");
}

TEST(Options, VersionIsTheProjects) {
    const ParseOutcome outcome = ParseOptions({"--version"}, "no-settings.ini");
    // Asking for the version leaves no options to run with, yet the exit code is the one for
    // success; the caller has only to print output and leave.
    EXPECT_FALSE(outcome.options);
    EXPECT_EQ(outcome.exitCode, kExitOk);
    EXPECT_EQ(outcome.output, std::string(KIVARO_VERSION) + "\n");
}

TEST(Options, HelpListsEveryOption) {
    const ParseOutcome outcome = ParseOptions({"--help"}, "no-settings.ini");
    EXPECT_FALSE(outcome.options);
    EXPECT_EQ(outcome.exitCode, kExitOk);
    // The short forms are looked for with their comma because -o alone would also be found inside
    // --out and --one, and -q inside --quiet, so a missing short form would go unnoticed. A new
    // option has to be added to this list by hand to be checked.
    for (const char* option : {"--out",
                               "--interval",
                               "--start",
                               "--end",
                               "--mode",
                               "--ext",
                               "--clear",
                               "--one",
                               "--jobs",
                               "--quiet",
                               "--version",
                               "--every",
                               "--name",
                               "--quality",
                               "--png-compression",
                               "--chroma",
                               "--scale",
                               "--width",
                               "--height",
                               "--overwrite",
                               "--manifest",
                               "--dry-run",
                               "--skip-existing",
                               "--from",
                               "--shard",
                               "-o,",
                               "-j,",
                               "-q,",
                               "-i,"})
        EXPECT_NE(outcome.output.find(option), std::string::npos) << option;
}

} // namespace
