// kivaro-export as a program: the files it writes and what it says.
#include "cli_process.h"
#include "e2e_support.h"
#include "export/image_naming.h"
#include "export/movie_paths.h"
#include "fixtures/bordered_movie.h"
#include "fixtures/damaged_movie.h"
#include "fixtures/not_movies.h"
#include "fixtures/temp_dir.h"
#include "fixtures/transcoded_movie.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One export made both ways. An empty `start` or `end` leaves the option off the command line, so
// the program's own default is held against the value the window is given.
struct SameCase {
    const char* name;
    FixtureCodec codec;
    int blackTopRows;
    int frames;
    std::optional<int> start; // none: the window's range starts at 0
    std::optional<int> end;   // none: up to the end of the movie
    int interval;
    bool skip;
    const char* settingsExt; // the first line of settings.ini; none when empty
};

// gtest finds this by the type of its argument and prints the row's name in place of its raw
// bytes.
void PrintTo(const SameCase& same, std::ostream* out) {
    *out << same.name;
}

class SameFilesAsTheWindow : public testing::TestWithParam<SameCase> {
protected:
    TempDir m_dir{"kivaro-cli-same"};
};

// Exports one movie with the window's code and with the program, checks both folders against the
// frames worked out here, then compares the files' bytes.
TEST_P(SameFilesAsTheWindow, ByteForByte) {
    const SameCase& same = GetParam();
    // The row's name serves as the stem because SharedMovie tells movies apart by stem only; two
    // rows with one name would share a movie.
    const fs::path movie =
        SharedMovie(same.name, SmallMovie(same.frames, same.codec, same.blackTopRows));
    const std::string stem = movie.stem().string();
    // The program is not passed --ext, so its extension has to come from settings.ini, or be jpg
    // when there is none.
    const std::string ext = *same.settingsExt ? same.settingsExt : "jpg";
    const int start = same.start.value_or(0);
    const int end = same.end.value_or(same.frames);
    ExportAsTheWindow(movie, m_dir / "window", ext, start, end, same.interval, same.skip);

    // The program runs in a folder of its own, so a row without settings.ini cannot pick up one
    // from elsewhere in the test's folder.
    const fs::path cwd = m_dir / "cwd";
    fs::create_directory(cwd);
    if (*same.settingsExt)
        std::ofstream(cwd / "settings.ini") << same.settingsExt << "\n";
    // Interval and mode are always passed; only the two ends of the range are left to the
    // program's defaults in some rows.
    std::vector<std::string> args{movie.string(),
                                  "--out",
                                  (m_dir / "cli").string(),
                                  "--interval",
                                  std::to_string(same.interval),
                                  "--mode",
                                  same.skip ? "skip" : "playback"};
    if (same.start)
        args.insert(args.end(), {"--start", std::to_string(*same.start)});
    if (same.end)
        args.insert(args.end(), {"--end", std::to_string(*same.end)});
    const CliRun run = RunCli(args, cwd);

    EXPECT_EQ(run.exitCode, 0) << run.err;
    // For start 5, end 37 and interval 8 this is 5, 13, 21 and 29; 37 is the end and is not
    // exported.
    const std::map<std::string, int> expected =
        ImagesOf(stem, Frames(start, end, same.interval), ext);
    // Each side is checked against the expected frames by itself, so a mistake common to both does
    // not pass as agreement.
    EXPECT_EQ(IndicesIn(m_dir / "window"), expected);
    EXPECT_EQ(IndicesIn(m_dir / "cli"), expected);
    // Compared inside EXPECT_TRUE so that a failure does not print whole images into the log.
    EXPECT_TRUE(FilesIn(m_dir / "cli") == FilesIn(m_dir / "window"));
}

// The names become parts of gtest test names, so they may hold only letters and digits. The
// bordered rows have six black rows at the top; the one that sets png exports 0, 7, 14 and 21, and
// the playback one 3, 12 and 21.
INSTANTIATE_TEST_SUITE_P(
    Table, SameFilesAsTheWindow,
    testing::Values(
        SameCase{"MjpgSkipMarked", FixtureCodec::Mjpg, 0, 40, 5, 37, 8, true, ""},
        SameCase{"MjpgPlaybackMarked", FixtureCodec::Mjpg, 0, 40, 5, 37, 8, false, ""},
        SameCase{"MjpgWholeMovieEveryFrame", FixtureCodec::Mjpg, 0, 12, {}, {}, 1, true, ""},
        SameCase{"BorderedSkipPngFromSettings", FixtureCodec::Ffv1, 6, 30, {}, 25, 7, true, "png"},
        SameCase{"BorderedPlayback", FixtureCodec::Ffv1, 6, 30, 3, {}, 9, false, ""},
        SameCase{"H264SkipAcrossBFrames", FixtureCodec::H264, 0, 40, 1, 39, 6, true, ""}),
    [](const testing::TestParamInfo<SameCase>& test) { return std::string(test.param.name); });

// Gives each test an empty folder that is also the program's working folder.
class Cli : public testing::Test {
protected:
    CliRun Run(const std::vector<std::string>& args) { return RunCli(args, m_dir.Path()); }
    // Writes a new movie inside the test's own folder, unlike SharedMovie, so a test may damage it
    // and its proposed image folder is removed along with the rest.
    fs::path Movie(const std::string& stem, int frames) {
        return WriteFixtureMovieIn(m_dir.Path(), stem, SmallMovie(frames));
    }
    TempDir m_dir{"kivaro-cli"};
};

// The movie has six black rows at the top, so the program and the window must also agree on
// trimming for a single frame, down to the bytes.
TEST_F(Cli, OneFrameIsTheSingleFrameButtonsImage) {
    const fs::path movie = SharedMovie("one", SmallMovie(20, FixtureCodec::Ffv1, 6));
    ExportOneAsTheWindow(movie, m_dir / "window", "jpg", 13);

    const CliRun run = Run({movie.string(), "--one", "13", "--out", (m_dir / "cli").string()});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(IndicesIn(m_dir / "cli"), ImagesOf("one", {13}));
    EXPECT_TRUE(FilesIn(m_dir / "cli") == FilesIn(m_dir / "window"));
}

// By default images lose the movie's bars, in a series and alone; --border
// none keeps whole frames.
TEST_F(Cli, BorderAutoTrimsTheBarsAndNoneKeepsWholeFrames) {
    // Bars of 8 rows above and below, after an opening of five black frames. Frame 0 therefore
    // cannot show by itself where the picture ends, yet --one 0 has to come out trimmed like the
    // series.
    BorderedScene scene;
    scene.top = scene.bottom = 8;
    scene.opening = BorderedScene::Opening::Black;
    scene.openingFrames = 5;
    const fs::path movie = m_dir / "bars.mkv";
    WriteBorderedMovie(movie, scene);
    const cv::Size whole(scene.width, scene.height);
    // With auto an image has the size of the picture alone, with none that of the whole frame.
    for (const auto& [border, size] :
         {std::pair{"auto", scene.PictureSize()}, std::pair{"none", whole}}) {
        SCOPED_TRACE(border);
        const fs::path series = m_dir / ("series_" + std::string(border));
        const fs::path one = m_dir / ("one_" + std::string(border));
        const CliRun run = Run({movie.string(), "--border", border, "--interval", "10", "--out",
                                series.string(), "--ext", "png"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const CliRun single = Run({movie.string(), "--border", border, "--one", "0", "--out",
                                   one.string(), "--ext", "png"});
        ASSERT_EQ(single.exitCode, 0) << single.err;

        const std::map<std::string, std::string> files = FilesIn(series);
        // At interval 10 these are frames 0, 10, 20 and 30. The count also keeps the loop below
        // from passing over an empty folder.
        ASSERT_EQ(files.size(), 4U);
        for (const auto& [name, bytes] : files)
            EXPECT_EQ(cv::imread((series / name).string()).size(), size) << name;
        // imread gives an empty image for a file that is missing or cannot be decoded, so that
        // fails the size check as well.
        EXPECT_EQ(cv::imread((one / ImageFileName("bars", 0, "png")).string()).size(), size);
    }
}

// A movie joined from recordings of two sizes, each with bars of its own:
// every image, in a series or alone, is its frame's picture.
TEST_F(Cli, EachFrameSizeLosesItsOwnBarsInASeriesAndAlone) {
    FixtureMovieOptions options;
    options.frameCount = 48;
    const fs::path movie =
        WriteTranscodedMovieIn(m_dir.Path(), "joined", TranscodedKind::ResizedTs, options);
    // Both recordings are expected to yield this one size once their own bars are gone, whatever
    // the size of their frames.
    const cv::Size picture(options.width, options.height);
    const fs::path series = m_dir / "series";
    // Of 48 frames, interval 5 takes 0, 5, up to 45, which makes ten images.
    const CliRun run =
        Run({movie.string(), "--interval", "5", "--out", series.string(), "--ext", "png"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Frames 3 and 41, which the series passes over, lie in the first recording and in the second.
    for (const int frame : {3, 41}) {
        // Goes into the series' folder without --clear: a single frame has to be added beside the
        // images already there.
        const CliRun single = Run({movie.string(), "--one", std::to_string(frame), "--out",
                                   series.string(), "--ext", "png"});
        ASSERT_EQ(single.exitCode, 0) << single.err;
    }

    const std::map<std::string, int> indices = IndicesIn(series);
    // Ten images of the series and the two single frames.
    ASSERT_EQ(indices.size(), 12U);
    for (const auto& [name, index] : indices) {
        SCOPED_TRACE(name);
        EXPECT_EQ(cv::imread((series / name).string()).size(), picture);
        // The index is read from the picture itself, so this shows that the file's name tells the
        // frame it really holds.
        EXPECT_EQ(name, ImageFileName("joined", index, "png"));
    }
}

// Four movies of different lengths share two jobs, so one starts while another is still running.
// Interval 4 gives them 8, 5, 6 and 3 images.
TEST_F(Cli, SeveralMoviesTwoAtATimeEachIntoItsProposedFolder) {
    const std::vector<std::pair<std::string, int>> movies{
        {"first", 31}, {"second", 17}, {"third", 24}, {"fourth", 9}};
    std::vector<std::string> args{"--jobs", "2", "--interval", "4"};
    for (const auto& [stem, frames] : movies)
        args.push_back(Movie(stem, frames).string());

    const CliRun run = Run(args);

    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const auto& [stem, frames] : movies) {
        const fs::path folder = ProposeOutDir((m_dir / (stem + ".avi")).string());
        // The whole folder is compared, so an image that strayed in from a movie running at the
        // same time would fail here.
        EXPECT_EQ(IndicesIn(folder), ImagesOf(stem, Frames(0, frames, 4))) << stem;
    }
}

// Movies whose names differ only before a short extension get folders of
// their own, and a long extension goes whole.
TEST_F(Cli, ProposedFolderDropsTheExtensionWhateverItsLength) {
    const fs::path x1 =
        WriteTranscodedMovieIn(m_dir.Path(), "x1", TranscodedKind::MpegTs, SmallMovie(10));
    const fs::path x2 =
        WriteTranscodedMovieIn(m_dir.Path(), "x2", TranscodedKind::MpegTs, SmallMovie(10));
    const fs::path webm =
        WriteFixtureMovieIn(m_dir.Path(), "clip", SmallMovie(10, FixtureCodec::Vp9));
    // The test rests on extensions of two and four letters; had the fixtures written others, it
    // would prove nothing.
    ASSERT_EQ(x1.filename(), "x1.ts");
    ASSERT_EQ(webm.filename(), "clip.webm");

    const CliRun run = Run({x1.string(), x2.string(), webm.string(), "--interval", "5"});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The folder names are spelled out instead of taken from ProposeOutDir, so the rule for them
    // is itself under test: x1.ts goes to x1_images.
    EXPECT_EQ(IndicesIn(m_dir / "x1_images"), ImagesOf("x1", {0, 5}));
    EXPECT_EQ(IndicesIn(m_dir / "x2_images"), ImagesOf("x2", {0, 5}));
    EXPECT_EQ(IndicesIn(m_dir / "clip_images"), ImagesOf("clip", {0, 5}));
}

// Were the folder cleared once per movie, the second would delete the images of the first. Finding
// frames 0 and 5 of both, and no old file, shows a single clearing ahead of them.
TEST_F(Cli, SharedFolderIsClearedOnceBeforeAnyMovieWrites) {
    const fs::path out = m_dir / "stills";
    fs::create_directory(out);
    std::ofstream(out / "old_000001.jpg") << "an image of an earlier export";
    const fs::path first = Movie("first", 10);
    const fs::path second = Movie("second", 10);

    const CliRun run = Run({first.string(), second.string(), "--out", out.string(), "--clear",
                            "yes", "--interval", "5"});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::map<std::string, int> expected = ImagesOf("first", {0, 5});
    // The stems differ, so no key is in both maps and merge moves everything over.
    expected.merge(ImagesOf("second", {0, 5}));
    EXPECT_EQ(IndicesIn(out), expected);
}

// How an export treats images that are already in its folder, by what --clear says.
struct ClearCase {
    const char* name;
    std::vector<std::string> clearArgs;
    int exitCode;
    bool oldKept;
    bool exported;
    const char* said;
};

void PrintTo(const ClearCase& clear, std::ostream* out) {
    *out << clear.name;
}

class OldImages : public testing::TestWithParam<ClearCase> {
protected:
    TempDir m_dir{"kivaro-cli-old"};
};

// Standard input is /dev/null, so nobody can be asked. Refusing must leave the old image alone and
// write nothing; only `--clear yes` may delete it.
TEST_P(OldImages, AreDeletedOnlyWhenToldWithoutATerminal) {
    const ClearCase& clear = GetParam();
    const fs::path movie = WriteFixtureMovieIn(m_dir.Path(), "clip", SmallMovie(10));
    const fs::path out = m_dir / "clip_images";
    // The old image lies one folder down and is a png while the run writes jpg, so clearing has to
    // reach into subfolders and look past the run's own extension.
    fs::create_directories(out / "sub");
    std::ofstream(out / "sub" / "clip_000003.png") << "kept unless told";

    std::vector<std::string> args{movie.string(), "--interval", "3"};
    args.insert(args.end(), clear.clearArgs.begin(), clear.clearArgs.end());
    const CliRun run = RunCli(args, m_dir.Path());

    EXPECT_EQ(run.exitCode, clear.exitCode) << run.err;
    // A refusal must name the option that would settle it, a success the number of images.
    EXPECT_TRUE(Contains(run.err, clear.said)) << run.err;
    EXPECT_EQ(fs::exists(out / "sub" / "clip_000003.png"), clear.oldKept);
    std::map<std::string, int> expected =
        clear.exported ? ImagesOf("clip", {0, 3, 6, 9}) : std::map<std::string, int>{};
    // The subfolder stays in every row, even when its image is deleted. It carries no index, hence
    // -1.
    expected["sub"] = -1;
    EXPECT_EQ(IndicesIn(out), expected);
}

// Neither the default nor `ask` can get an answer here, so both end with 1. Ten frames at interval
// 3 give the four images of the other two rows.
INSTANTIATE_TEST_SUITE_P(
    Table, OldImages,
    testing::Values(ClearCase{"ByDefaultRefused", {}, 1, true, false, "--clear yes"},
                    ClearCase{"AskRefused", {"--clear", "ask"}, 1, true, false, "--clear no"},
                    ClearCase{"Yes", {"--clear", "yes"}, 0, false, true, "4 images written"},
                    ClearCase{"No", {"--clear", "no"}, 0, true, true, "4 images written"}),
    [](const testing::TestParamInfo<ClearCase>& test) { return std::string(test.param.name); });

// One command line that must fail, with its exit code, a part of what it says, and whether the
// good movie is exported all the same.
struct BadCase {
    const char* name;
    // "{good}" stands for a good movie, "{dir}" for the test's folder.
    std::vector<std::string> args;
    int exitCode;
    const char* said;
    bool goodExported; // the good movie's images are all written
};

void PrintTo(const BadCase& bad, std::ostream* out) {
    *out << bad.name;
}

class BadInput : public testing::TestWithParam<BadCase> {
protected:
    TempDir m_dir{"kivaro-cli-bad"};
};

// Sets up the same folder for each row, whatever the row uses of it, then runs the row's command
// line and checks that no file beside the movies has changed.
TEST_P(BadInput, IsReportedAndLosesNothingElse) {
    const BadCase& bad = GetParam();
    const fs::path good = WriteFixtureMovieIn(m_dir.Path(), "good", SmallMovie(10));
    std::ofstream(m_dir / "notes.txt") << "not a movie\n";
    WriteSoundOnlyMovie(m_dir / "sound.mp4");
    fs::create_directory(m_dir / "folder.mp4");
    // A pipe that nothing writes to: a program that opened it for reading would hang instead of
    // failing.
    ASSERT_EQ(mkfifo((m_dir / "pipe.mp4").c_str(), 0600), 0);
    fs::copy_file(good, m_dir / "locked.avi");
    // Permission bits do not stop root, so this file and the read-only folder below need the tests
    // to run as an ordinary user.
    fs::permissions(m_dir / "locked.avi", fs::perms::none);
    fs::create_directory(m_dir / "readonly");
    // Read and execute let the folder be entered and listed, but nothing can be created in it.
    fs::permissions(m_dir / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
    // Taken once the whole setup is in place. FilesIn looks at regular files only, so it does not
    // open the pipe, and a new image folder does not count as a change.
    const auto before = FilesIn(m_dir.Path());

    std::vector<std::string> args;
    for (std::string arg : bad.args) {
        // `{good}` is replaced only as a whole argument, `{dir}` only at the start of one; 5 is
        // the length of `{dir}`. With /tmp/x as the folder, `{dir}/a/b` becomes /tmp/x/a/b.
        if (arg == "{good}")
            arg = good.string();
        else if (arg.rfind("{dir}", 0) == 0)
            arg = m_dir.Path().string() + arg.substr(5);
        args.push_back(arg);
    }
    const CliRun run = RunCli(args, m_dir.Path());

    EXPECT_EQ(run.exitCode, bad.exitCode) << run.err;
    EXPECT_TRUE(Contains(run.err, bad.said)) << run.err;
    // In EXPECT_TRUE so that a difference does not print the movies' bytes.
    EXPECT_TRUE(FilesIn(m_dir.Path()) == before) << "a file beside the movies changed";
    const fs::path goodImages = m_dir / "good_images";
    // The rows that export the good movie pass interval 5, which takes frames 0 and 5 of its ten.
    // In the others not even its folder may appear.
    if (bad.goodExported)
        EXPECT_EQ(IndicesIn(goodImages), ImagesOf("good", {0, 5}));
    else
        EXPECT_FALSE(fs::exists(goodImages));
}

// In this table 2 goes with options that are wrong by themselves, such as a start after the end,
// and 1 with what only the disk or the movie can tell. `--start 10` is one past the last frame, 9,
// of a movie of ten.
INSTANTIATE_TEST_SUITE_P(
    Table, BadInput,
    testing::Values(BadCase{"MissingMovie",
                            {"{dir}/missing.mp4", "{good}", "--interval", "5"},
                            1,
                            "missing.mp4: no such file",
                            true},
                    BadCase{"FolderAsMovie",
                            {"{good}", "{dir}/folder.mp4", "--interval", "5"},
                            1,
                            "folder.mp4: it is a folder, not a movie",
                            true},
                    // Opening a pipe to read waits for a writer that never comes.
                    BadCase{"PipeAsMovie",
                            {"{dir}/pipe.mp4", "{good}", "--interval", "5"},
                            1,
                            "pipe.mp4: it is not a regular file (a pipe, device or socket)",
                            true},
                    BadCase{"NotAMovie",
                            {"{dir}/notes.txt", "{good}", "--interval", "5"},
                            1,
                            "notes.txt: it cannot be opened as a movie",
                            true},
                    BadCase{"SoundOnly",
                            {"{dir}/sound.mp4", "{good}", "--interval", "5"},
                            1,
                            "sound.mp4: it has no video stream",
                            true},
                    BadCase{"UnreadableMovie",
                            {"{dir}/locked.avi", "{good}", "--interval", "5"},
                            1,
                            "locked.avi: it cannot be read: permission denied",
                            true},
                    BadCase{"OutNotWritable",
                            {"{good}", "--out", "{dir}/readonly", "--interval", "5"},
                            1,
                            "書き込む権限がありません。",
                            false},
                    BadCase{"StartPastTheMovie",
                            {"{good}", "--start", "10"},
                            1,
                            "--start 10 is not inside the movie (10 frames)",
                            false},
                    BadCase{"IntervalZero",
                            {"{good}", "--interval", "0"},
                            2,
                            "--interval: must be a whole number from 1",
                            false},
                    BadCase{"StartAfterEnd",
                            {"{good}", "--start", "8", "--end", "2"},
                            2,
                            "--start 8 is not before --end 2",
                            false},
                    BadCase{"OutUnderAFile",
                            {"{good}", "--out", "{dir}/notes.txt/stills", "--interval", "5"},
                            1,
                            "notes.txt is not a folder",
                            false},
                    BadCase{"OutIsAFile",
                            {"{good}", "--out", "{dir}/notes.txt", "--interval", "5"},
                            1,
                            "notes.txt: it is there but is not a folder",
                            false},
                    BadCase{"OutTwoLevelsDown",
                            {"{good}", "--out", "{dir}/a/b", "--interval", "5"},
                            1,
                            "only the last level is created",
                            false}),
    [](const testing::TestParamInfo<BadCase>& test) { return std::string(test.param.name); });

TEST_F(Cli, FrameThatCannotBeReadFailsTheMovieAndSaysWhich) {
    const fs::path movie = Movie("blanked", 20);
    // Each Mjpg frame is coded by itself, so blanking one packet spoils frame 7 and leaves its
    // neighbours readable.
    BlankPacket(movie, 7);
    const fs::path out = m_dir / "out";
    const CliRun run = Run({movie.string(), "--out", out.string(), "--interval", "1"});

    EXPECT_EQ(run.exitCode, 1) << run.err;
    // Frames 0 to 6 come before the blanked one, which makes seven images; they stay on disk, and
    // nothing after them is written.
    EXPECT_TRUE(Contains(run.err, "stopped after 7 of 20 images")) << run.err;
    EXPECT_TRUE(Contains(run.err, "frame 7 could not be read")) << run.err;
    EXPECT_EQ(IndicesIn(out), ImagesOf("blanked", Frames(0, 7, 1)));
}

// Two movies called clip in different folders would write the same image names into one folder.
// The run must end with 2 before it even creates that folder.
TEST_F(Cli, SameNamesIntoOneFolderAreRefusedBeforeAnythingIsWritten) {
    fs::create_directories(m_dir / "a");
    fs::create_directories(m_dir / "b");
    const fs::path first = WriteFixtureMovieIn(m_dir / "a", "clip", SmallMovie(5));
    const fs::path second = WriteFixtureMovieIn(m_dir / "b", "clip", SmallMovie(5));
    const fs::path out = m_dir / "stills";
    const CliRun run = Run({first.string(), second.string(), "--out", out.string()});

    EXPECT_EQ(run.exitCode, 2) << run.err;
    // The message names both full paths, in the order they were given, since the file names alone
    // would not tell them apart.
    EXPECT_TRUE(Contains(run.err, first.string() + " and " + second.string())) << run.err;
    EXPECT_FALSE(fs::exists(out));
}

// A movie named so is refused in the window's words, however it was given;
// the others still run.
TEST_F(Cli, MovieWhoseImageNamesWouldHoldAControlCharacterIsRefused) {
    const fs::path good = Movie("good", 10);
    const fs::path list = m_dir / "movies.txt";
    for (const std::string stem : {"nl\nname", "tab\tname"}) {
        SCOPED_TRACE(stem);
        const fs::path named = m_dir / (stem + ".mp4");
        // A copy of a good movie, so only its name can be the reason for refusing it.
        fs::copy_file(good, named, fs::copy_options::overwrite_existing);
        // A list cannot hold a line feed inside a name, so that one comes as an argument.
        const bool listed = stem.find('\n') == std::string::npos;
        // Opening the file again empties it, so the second turn does not see what the first wrote.
        std::ofstream(list) << (listed ? named.string() + "\n" : "");
        // good_images still holds the first turn's images on the second turn; without `--clear
        // yes` that run would be refused for them instead.
        std::vector<std::string> args{good.string(), "-i", "5", "--clear", "yes"};
        if (listed)
            args.insert(args.end(), {"--from", list.string()});
        else
            args.push_back(named.string());

        const CliRun run = Run(args);

        // One refused movie makes the exit code 1, though the good one is exported in full.
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, ControlCharacterNameMessage(stem))) << run.err;
        EXPECT_FALSE(fs::exists(ProposeOutDir(named.string())));
        EXPECT_EQ(IndicesIn(m_dir / "good_images"), ImagesOf("good", {0, 5}));
    }
}

// q1 + frame 0 and q + frame 10 are one name: found from the frames each
// movie writes, before the first of them writes anything.
TEST_F(Cli, NamesThatRunTogetherAreRefusedBeforeAnythingIsWritten) {
    // 120 frames at interval 10 give each movie twelve images, with frame numbers from 0 to 110.
    const fs::path longer = Movie("q1", 120);
    const fs::path shorter = Movie("q", 120);
    const fs::path out = m_dir / "stills";

    const CliRun together = Run({longer.string(), shorter.string(), "--out", out.string(), "--name",
                                 "{movie}{frame:1}", "-i", "10"});
    EXPECT_EQ(together.exitCode, 2) << together.err;
    // q10.jpg is frame 0 of q1 and frame 10 of q under this pattern; the message has to name the
    // clashing file as well as the two movies.
    EXPECT_TRUE(Contains(together.err, longer.string() + " and " + shorter.string() +
                                           " would both write q10.jpg"))
        << together.err;
    EXPECT_FALSE(fs::exists(out));

    // The underscore keeps the names apart, q1_0 and q_10, so the same movies and frames go
    // through.
    const CliRun apart = Run({longer.string(), shorter.string(), "--out", out.string(), "--name",
                              "{movie}_{frame:1}", "-i", "10"});
    EXPECT_EQ(apart.exitCode, 0) << apart.err;
    // Twelve images of each movie; had any two shared a name, there would be fewer files.
    EXPECT_EQ(FilesIn(out).size(), 24U);
}

// Images are written behind the reading, so the run has queued more when it
// learns of the failure; the report still counts only what is on disk.
TEST_F(Cli, ImageThatCannotBeWrittenStopsOnlyItsMovie) {
    const fs::path movie = Movie("clip", 20);
    const fs::path other = Movie("other", 10);
    struct Case {
        const char* interval;
        int blockedFrame;
        const char* report;
        std::vector<int> written;
    };
    // At interval 5 the movie owes frames 0, 5, 10 and 15, so two are written before the blocked
    // one. At interval 1 it owes twenty, and ten come before it.
    for (const Case& test :
         {Case{"5", 10, "stopped after 2 of 4 images; frames 0 to 5", {0, 5}},
          Case{"1", 10, "stopped after 10 of 20 images; frames 0 to 9", Frames(0, 10, 1)}}) {
        SCOPED_TRACE(test.report);
        const fs::path out = m_dir / ("out" + std::string(test.interval));
        // A folder where an image has to go.
        const std::string blocked = ImageFileName("clip", test.blockedFrame, "jpg");
        // The folder has the image's exact name, and the one inside keeps it from being empty, so
        // it cannot be removed as an empty folder to make room.
        fs::create_directories(out / blocked / "keep");

        // Told to replace what is there, so that the write itself fails.
        const CliRun run = Run({movie.string(), other.string(), "--out", out.string(), "--interval",
                                test.interval, "--overwrite"});

        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, movie.string() + ": " + test.report + " are in " +
                                          out.string() + "; an image could not be written"))
            << run.err;
        // Besides the summary, the path of the image that failed has to be named.
        EXPECT_TRUE(Contains(run.err, (out / blocked).string())) << run.err;
        std::map<std::string, int> expected = ImagesOf("clip", test.written);
        expected.merge(ImagesOf("other", Frames(0, 10, std::stoi(test.interval))));
        expected[blocked] = -1;
        // An exact comparison: images of clip after the blocked one, such as frame 15, must not be
        // left behind even if they were already queued. The blocking folder itself is still there,
        // as -1.
        EXPECT_EQ(IndicesIn(out), expected);
    }
}

// The same block as for a series, met by --one: here the message gives the full path on a line of
// its own and the reason on the next. The wording of the reason is not checked.
TEST_F(Cli, OneFrameThatCannotBeWrittenSaysWhereAndWhy) {
    const fs::path movie = Movie("clip", 20);
    const fs::path out = m_dir / "out-one";
    const fs::path blocked = out / ImageFileName("clip", 10, "jpg");
    fs::create_directories(blocked / "keep");

    const CliRun run = Run({movie.string(), "--out", out.string(), "--one", "10", "--overwrite"});

    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, movie.string() + ": the image could not be written:\n  " +
                                      blocked.string() + "\n  "))
        << run.err;
}

// RunCli sends both outputs to files, so the program has no terminal and must write neither
// colours nor cursor movements.
TEST_F(Cli, WithoutATerminalWritesPlainLines) {
    const fs::path movie = Movie("clip", 20);

    const CliRun run = Run({movie.string(), "--interval", "2"});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    // \033 is the escape character that starts terminal control sequences.
    EXPECT_EQ(run.err.find('\033'), std::string::npos) << "terminal controls in a log";
    // Twenty frames at interval 2 are ten images.
    EXPECT_TRUE(Contains(run.err, movie.string() + ": 10/10 images  100%")) << run.err;
    EXPECT_TRUE(Contains(run.err, movie.string() + ": 10 images written to " +
                                      ProposeOutDir(movie.string())))
        << run.err;
    EXPECT_TRUE(Contains(run.err, "1 of 1 movies exported, 10 images written")) << run.err;
    // Progress and results belong to standard error; standard output stays empty.
    EXPECT_EQ(run.out, "");
}

TEST_F(Cli, QuietSaysOnlyWhatWentWrong) {
    const fs::path movie = Movie("clip", 20);
    // A movie of its own for the second run, since clip's folder holds images after the first and
    // would be refused without --clear.
    const fs::path other = Movie("other", 20);

    const CliRun fine = Run({movie.string(), "--quiet"});
    const CliRun failed = Run({other.string(), (m_dir / "gone.mp4").string(), "--quiet"});

    EXPECT_EQ(fine.exitCode, 0);
    EXPECT_EQ(fine.err, "");
    EXPECT_EQ(failed.exitCode, 1);
    // Compared as a whole: the movie that was exported in the same run may not add a line.
    EXPECT_EQ(failed.err, "kivaro-export: " + (m_dir / "gone.mp4").string() + ": no such file\n");
}

// There is no clip.mp4 in the folder, yet only --jobs is complained of: options are judged before
// any movie is looked for.
TEST_F(Cli, BadOptionsNameTheReasonAndTheHelp) {
    const CliRun run = Run({"--jobs", "0", "clip.mp4"});

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "kivaro-export: --jobs: must be a whole number from 1 to 2147483647, not "
                       "'0'\nRun 'kivaro-export --help' to see the options.\n");
}

TEST_F(Cli, VersionIsTheProjects) {
    const CliRun run = Run({"--version"});

    EXPECT_EQ(run.exitCode, 0);
    // The version goes to standard output, alone on its line, so that a script can read it.
    EXPECT_EQ(run.out, std::string(KIVARO_VERSION) + "\n");
}

} // namespace

namespace {

// Stops a long export with SIGINT and checks that the folder and the report agree: whole images up
// to some frame, none after it, and the next movie not begun.
TEST_F(Cli, InterruptKeepsWholeImagesAndReportsThePartialMovie) {
    constexpr int kFrames = 3000;
    // Frames large enough that the signal comes while images are still due.
    FixtureMovieOptions options = SmallMovie(kFrames);
    options.width = 320;
    options.height = 240;
    const fs::path movie = WriteFixtureMovieIn(m_dir.Path(), "long", options);
    // Waits behind the long movie, so the interrupt must come before its turn.
    const fs::path later = Movie("later", 10);
    const fs::path out = m_dir / "out";
    // Started as a CliProcess because RunCli returns only after the end, and the signal has to
    // come in the middle.
    CliProcess cli({movie.string(), later.string(), "--out", out.string(), "--interval", "1",
                    "--mode", "playback"},
                   m_dir.Path());

    // Held still from its second image until the signal is there, so that
    // however busy the machine, images are still due when it comes.
    ASSERT_TRUE(PauseOnceThereAre(cli, out, 2)) << "the export ended before its second image";
    // Sent while the program is stopped, so it stays pending and is delivered as Resume lets the
    // program go on. Resuming first would let images be written before the signal.
    cli.Signal(SIGINT);
    cli.Resume();
    const CliRun run = cli.Wait();

    // 128 plus 2, the number of SIGINT: the usual exit code for a program ended by Ctrl+C.
    EXPECT_EQ(run.exitCode, 130) << run.err;
    const std::map<std::string, int> images = IndicesIn(out);
    // How many images get written varies from run to run, so the count is taken from the folder
    // and the rest is checked against it.
    const int written = static_cast<int>(images.size());
    EXPECT_LT(written, kFrames);
    // With 12 files, for example, they must be frames 0 to 11 without a gap, each carrying its own
    // index. A cut-off image or a leftover temporary file would break the match.
    EXPECT_EQ(images, ImagesOf("long", Frames(0, written, 1)));
    // The count reported must be that of the files on disk, not of the frames read or queued; 3000
    // is kFrames.
    EXPECT_TRUE(Contains(run.err, movie.string() + ": interrupted after " +
                                      std::to_string(written) + " of 3000 images"))
        << run.err;
    EXPECT_TRUE(Contains(run.err, later.string() + ": not started")) << run.err;
}

} // namespace
