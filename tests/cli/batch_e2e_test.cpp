// kivaro-export's batch options on the built program: times, names, sizes,
// overwrites, the manifest, dry runs and resumed runs.
#include "cli_process.h"
#include "e2e_support.h"
#include "export/image_naming.h"
#include "fixtures/damaged_movie.h"
#include "fixtures/temp_dir.h"
#include "fixtures/transcoded_movie.h"
#include "movie/movie_source.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Parses each line on its own. A line that is not whole JSON throws and so fails the test, while a
// missing file gives an empty list, which callers using front() or back() must not meet.
std::vector<nlohmann::json> ManifestLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// The key alone marks a header, whatever its value. The other lines are told apart by "frame" for
// an image and "outcome" for the end of a movie.
bool IsHeader(const nlohmann::json& line) {
    return line.contains("kivaro-manifest");
}

// A path as the manifest holds it: "<key>" when UTF-8, else "<key>_bytes"
// with every other byte as %HH.
std::string PathIn(const nlohmann::json& line, const std::string& key) {
    if (line.contains(key))
        return line[key].get<std::string>();
    // at() throws when the line has neither form of the key, so a missing path fails the test
    // instead of reading as empty.
    const std::string encoded = line.at(key + "_bytes").get<std::string>();
    std::string bytes;
    // In "day%E9" the first three characters are copied. At '%' the two digits "E9" become the
    // single byte 0xE9, and `at` moves past them, with the loop's own step completing the jump. A
    // '%' must be followed by two hex digits.
    for (std::size_t at = 0; at < encoded.size(); ++at) {
        if (encoded[at] == '%') {
            bytes += static_cast<char>(std::stoi(encoded.substr(at + 1, 2), nullptr, 16));
            at += 2;
        } else {
            bytes += encoded[at];
        }
    }
    return bytes;
}

// Read in binary, so that images compare byte for byte. A file that is missing reads as empty,
// just like one with no content.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Newlines at the end are passed over first. In "a\nb\n\n" the last other character is at 2 and
// the newline before it at 1, which gives "b". Text of newlines alone, or none, gives an empty
// string.
std::string LastLine(const std::string& text) {
    const std::size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos)
        return "";
    const std::size_t newline = text.rfind('\n', end);
    const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
    return text.substr(start, end + 1 - start);
}

// Everything under `folder`, by its path, with a file's bytes.
std::map<fs::path, std::string> Tree(const fs::path& folder) {
    // Comparing two such maps shows a file or folder added, removed or changed in content. It does
    // not show one rewritten with the same bytes; for that the resume test compares inodes.
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[entry.path()] = entry.is_regular_file() ? Bytes(entry.path()) : "(folder)";
    return files;
}

// What the image lines since the newest header say, checked against the
// disk: path -> frame. A header is written only when the image options change.
std::map<std::string, int> ImagesOnRecord(const fs::path& manifest) {
    // Keyed by path, so a later line for the same image replaces the earlier one. The pair holds
    // the frame and the size in bytes.
    std::map<std::string, std::pair<int, std::uintmax_t>> lines;
    for (const nlohmann::json& line : ManifestLines(manifest)) {
        // What stands before a newer header was made with other image options and may since have
        // been replaced on disk, so it no longer counts.
        if (IsHeader(line))
            lines.clear();
        if (line.contains("frame"))
            lines[PathIn(line, "path")] = {line["frame"].get<int>(),
                                           line["bytes"].get<std::uintmax_t>()};
    }
    std::map<std::string, int> images;
    for (const auto& [path, image] : lines) {
        // file_size throws for a path that is not there, so a recorded image that is missing fails
        // the test too.
        EXPECT_EQ(fs::file_size(path), image.second) << path;
        images[path] = image.first;
    }
    return images;
}

class Batch : public testing::Test {
protected:
    // The program runs with m_dir as its working folder, so relative names in the arguments, such
    // as "-o second", are found under m_dir.
    CliRun Run(const std::vector<std::string>& args) { return RunCli(args, m_dir.Path()); }
    fs::path Movie(const std::string& stem, int frames) {
        return WriteFixtureMovieIn(m_dir.Path(), stem, SmallMovie(frames));
    }
    // GoogleTest makes a new fixture object for each test, so tests share no movies, images or
    // manifests through this folder.
    TempDir m_dir{"kivaro-batch"};
};

// On a variable rate the frame at a time is the movie's own, not frame rate arithmetic.
TEST_F(Batch, TimesTakeTheFramesShownThen) {
    const fs::path movie =
        WriteTranscodedMovieIn(m_dir.Path(), "vfr", TranscodedKind::Vfr, SmallMovie(40));
    // The expected frames are worked out from the movie's own times, in microseconds. The source
    // is released before the program opens the same movie.
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(movie.string()));
    const FrameTimes times = cap.Times();
    cap.Release();
    // 30 fps for frames 0-19, then 15 fps.
    ASSERT_NEAR(times.TimeOf(21) - times.TimeOf(20), 66667, 1000);
    // The frame lists are left empty because they depend on `times`; the loop below fills them
    // according to the options.
    struct {
        std::vector<std::string> args;
        std::vector<int> frames;
    } const cases[] = {
        {{"--start", "0.5", "--end", "1.2s", "-i", "3"}, {}},
        {{"--start", "00:00:00.500", "--every", "0.2s"}, {}},
        {{"--one", "0.9"}, {}},
    };
    // Nominally, frame 20 lies at 0.667 s and later ones 0.067 s apart. With -i 3 the range runs
    // from frame 15 up to the first at 1.2 s, without it: 15, 18, 21, 24, 27. "--one 0.9" takes
    // the first frame at or after that time, 24, where a steady 30 fps would give 27.
    for (const auto& c : cases) {
        std::vector<int> expected = c.frames;
        if (c.args[0] == "--one")
            expected = {times.FirstAtOrAfter(900000)};
        else if (c.args.back() == "3")
            for (int frame = times.FirstAtOrAfter(500000); frame < times.FirstAtOrAfter(1200000);
                 frame += 3)
                expected.push_back(frame);
        // With --every, each time gives the frame on show then, not the next one: 0.5, 0.7 and 0.9
        // s nominally give 15, 20 and 23. Two times within one frame give that frame once.
        if (expected.empty())
            for (std::int64_t at = 500000; at < times.Duration(); at += 200000)
                if (expected.empty() || times.ShownAt(at) != expected.back())
                    expected.push_back(times.ShownAt(at));
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        // The distance from the start of the array is the case's number, which works because `c`
        // is a reference into it. Each case gets its own folder, so earlier images cannot mix in.
        const fs::path out = m_dir / ("out" + std::to_string(&c - cases));
        std::vector<std::string> args{movie.string(), "-o", out.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = Run(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(IndicesIn(out), ImagesOf("vfr", expected));
    }
}

TEST_F(Batch, NamesSizesAndManifestSayWhatIsOnDisk) {
    // Two movies with the same file name in different folders, written to one output folder:
    // without {dir} in the pattern their images would have the same names.
    fs::create_directories(m_dir / "day1");
    fs::create_directories(m_dir / "day2");
    const fs::path first = WriteFixtureMovieIn(m_dir / "day1", "clip", SmallMovie(10));
    const fs::path second = WriteFixtureMovieIn(m_dir / "day2", "clip", SmallMovie(10));
    const fs::path out = m_dir / "stills";
    const fs::path manifest = m_dir / "run.jsonl";
    const CliRun run =
        Run({first.string(), second.string(), "-o", out.string(), "--name", "{dir}_{n}_{frame:3}",
             "--every", "0.2", "--end", "10", "--manifest", manifest.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // 30 fps: a fifth of a second is six frames, the same images as every sixth frame.
    std::map<std::string, int> expected;
    const std::map<std::string, std::string> stills = FilesIn(out);
    // Each movie gives frames 0 and 6, as 12 is past its ten frames. {n} starts again at 1 for
    // each movie and {frame:3} pads to three digits, so the names are day1_1_000.jpg,
    // day1_2_006.jpg and the same two for day2.
    for (const auto& [day, movie] : {std::pair{"day1", first}, std::pair{"day2", second}}) {
        const fs::path plain = m_dir / ("plain_" + std::string(day));
        ASSERT_EQ(Run({movie.string(), "-o", plain.string(), "-i", "6", "--end", "10"}).exitCode,
                  0);
        for (const auto& [n, frame] : {std::pair{1, 0}, std::pair{2, 6}}) {
            const std::string name =
                std::string(day) + "_" + std::to_string(n) + "_" + (frame ? "006" : "000") + ".jpg";
            expected[name] = frame;
            // Stops the test before at() would throw on a missing name. The comparison below uses
            // EXPECT_TRUE, which keeps the bytes of the images out of a failure message.
            ASSERT_TRUE(stills.count(name)) << name;
            EXPECT_TRUE(stills.at(name) == FilesIn(plain).at(ImageFileName("clip", frame, "jpg")))
                << name;
        }
    }
    // With every expected name found above, equal counts mean that there are no extra files.
    EXPECT_EQ(stills.size(), expected.size());

    const cv::Size whole = MakeFixtureFrame(0, SmallMovie(10)).size();
    std::map<std::string, int> complete;
    int images = 0;
    for (const nlohmann::json& line : ManifestLines(manifest)) {
        if (IsHeader(line))
            continue;
        // An outcome line ends a movie and has no image fields, so it is counted apart. Any
        // outcome but "complete" adds 0 and makes the comparison after the loop fail.
        if (line.contains("outcome")) {
            complete[line["movie"]] += line["outcome"] == "complete" ? 1 : 0;
            continue;
        }
        ++images;
        const fs::path path = line["path"].get<std::string>();
        SCOPED_TRACE(path.string());
        EXPECT_EQ(fs::file_size(path), line["bytes"].get<std::uintmax_t>());
        const cv::Mat image = cv::imread(path.string());
        EXPECT_EQ(image.cols, line["width"].get<int>());
        EXPECT_EQ(image.rows, line["height"].get<int>());
        EXPECT_EQ(image.size(), whole);
        EXPECT_EQ(expected.at(path.filename().string()), line["frame"].get<int>());
        // Times are in seconds from the start of the movie: frame 6 at 30 fps is 0.2.
        EXPECT_NEAR(line["time"].get<double>(), line["frame"].get<int>() / 30.0, 1e-3);
    }
    EXPECT_EQ(images, 4);
    EXPECT_EQ(complete, (std::map<std::string, int>{{first.string(), 1}, {second.string(), 1}}));

    // Half of an odd width is rounded up, so 65 would become 33; --width is taken as given. The
    // height follows from the new width by the whole frame's proportions, rounded down.
    for (const auto& [option, value, width] :
         {std::tuple{"--scale", "0.5", (whole.width + 1) / 2}, std::tuple{"--width", "20", 20}}) {
        const fs::path scaled = m_dir / option;
        const CliRun sized =
            Run({first.string(), "-o", scaled.string(), "--one", "3", option, value});
        ASSERT_EQ(sized.exitCode, 0) << sized.err;
        const cv::Mat image = cv::imread((scaled / "clip_000003.jpg").string());
        EXPECT_EQ(image.cols, width) << option;
        EXPECT_EQ(image.rows, image.cols * whole.height / whole.width) << option;
    }
}

TEST_F(Batch, FilesAlreadyThereAreReplacedOnlyWhenAsked) {
    const fs::path movie = Movie("clip", 10);
    const fs::path out = m_dir / "stills";
    fs::create_directories(out);
    const fs::path taken = out / "clip_000005.jpg";
    std::ofstream(taken) << "someone's own file";

    // Of the planned frames 0 and 5 only the second is taken. The run writes neither, as the
    // single file left in the folder shows. "--clear no" keeps the folder's images from being
    // deleted beforehand, which would settle the clash another way.
    const CliRun kept = Run({movie.string(), "-o", out.string(), "-i", "5", "--clear", "no"});
    EXPECT_EQ(kept.exitCode, 1) << kept.err;
    EXPECT_TRUE(Contains(kept.err, taken.string() + " is already there")) << kept.err;
    EXPECT_EQ(FilesIn(out).at("clip_000005.jpg"), "someone's own file");
    EXPECT_EQ(FilesIn(out).size(), 1U);

    // --overwrite replaces the foreign file and writes frame 0 as well.
    const CliRun replaced =
        Run({movie.string(), "-o", out.string(), "-i", "5", "--clear", "no", "--overwrite"});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err;
    EXPECT_EQ(IndicesIn(out), ImagesOf("clip", {0, 5}));
}

TEST_F(Batch, DryRunWritesNothing) {
    const fs::path movie = Movie("clip", 30);
    const fs::path out = m_dir / "stills";
    const fs::path manifest = m_dir / "run.jsonl";
    // A second at 30 fps: half-second steps give frames 0 and 15, not the last at 1 s.
    const CliRun run = Run({movie.string(), "-o", out.string(), "--every", "0.5s", "--dry-run",
                            "--manifest", manifest.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.err, movie.string() + ": 30 frames, 2 images (frames 0 to 15) into " +
                                      out.string()))
        << run.err;
    // Not even the output folder is made, and the manifest named in the arguments is not started.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(manifest));
}

// A run killed part way: its manifest holds the images that landed and no
// outcome. The next run with --skip-existing writes only what is missing and
// leaves complete movies alone.
TEST_F(Batch, SkipExistingResumesWhereTheRecordEnds) {
    const fs::path cut = Movie("cut", 20);
    const fs::path done = Movie("done", 20);
    const fs::path out = m_dir / "stills";
    const fs::path manifest = m_dir / "run.jsonl";
    const std::vector<std::string> args{
        cut.string(),      done.string(),    "-o", out.string(), "-i", "4", "--manifest",
        manifest.string(), "--skip-existing"};
    ASSERT_EQ(Run(args).exitCode, 0);

    // Read in full before the stream below opens the same file, since opening it for writing
    // empties it.
    std::vector<nlohmann::json> lines = ManifestLines(manifest);
    std::ofstream rewritten(manifest);
    for (const nlohmann::json& line : lines) {
        if (IsHeader(line)) {
            rewritten << line.dump() << "\n";
            continue;
        }
        // Of 0, 4, 8, 12 and 16 the cut movie keeps its lines for 0 and 4. The lines for 8 and
        // later go, and so does its outcome, while the other movie keeps everything.
        const bool cutsImage = line["movie"] == cut.string() && line.contains("frame");
        if (line["movie"] == cut.string() && !(cutsImage && line["frame"].get<int>() < 8))
            continue;
        rewritten << line.dump() << "\n";
    }
    // Closed here so that the lines are flushed to disk before the program reads them.
    rewritten.close();
    // 8 and 16 are gone from both the disk and the record; 12 stays on disk without a line, which
    // is the case of an image that landed just before its line was written.
    fs::remove(out / "cut_000008.jpg");
    fs::remove(out / "cut_000016.jpg");
    // The inode tells an untouched file from a new one put in its place under the same name, even
    // when the bytes are equal.
    std::map<std::string, ino_t> before;
    for (const auto& entry : fs::directory_iterator(out)) {
        struct stat info;
        ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
        before[entry.path().filename().string()] = info.st_ino;
    }

    // On disk but not in the record: an earlier image of this plan, replaced.
    before.erase("cut_000012.jpg");

    const CliRun run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::map<std::string, int> expected = ImagesOf("cut", Frames(0, 20, 4));
    expected.merge(ImagesOf("done", Frames(0, 20, 4)));
    EXPECT_EQ(IndicesIn(out), expected);
    // What was there whole stays the very same file.
    for (const auto& [name, inode] : before) {
        struct stat info;
        ASSERT_EQ(stat((out / name).c_str(), &info), 0);
        EXPECT_EQ(info.st_ino, inode) << name;
    }
    EXPECT_TRUE(Contains(run.err, "complete by the manifest")) << run.err;
    // The rewritten manifest had no line of the cut movie from frame 8 on, so those found now come
    // from the resumed run: 8, 12 and 16. The header test stands first, so "movie" is looked up in
    // image and outcome lines alone.
    int resumed = 0;
    for (const nlohmann::json& line : ManifestLines(manifest))
        resumed += !IsHeader(line) && line["movie"] == cut.string() && line.contains("frame") &&
                   line["frame"].get<int>() >= 8;
    EXPECT_EQ(resumed, 3);
}

// A manifest is only ever a manifest: a shell's `--manifest *.mp4`, the
// movie by another name, the list, or anybody's file are refused before
// anything is written, and stay as they were.
TEST_F(Batch, TheManifestNeverTakesAnotherFile) {
    const fs::path a = Movie("a", 4);
    const fs::path b = Movie("b", 4);
    const fs::path third = Movie("c", 4);
    fs::create_directory(m_dir / "sub");
    std::ofstream(m_dir / "list.txt") << a.string() << "\n";
    std::ofstream(m_dir / "notes.txt") << "my notes\n";
    // Valid JSON with a complete outcome, but without the header line that marks a manifest, so it
    // is refused like any other text.
    std::ofstream(m_dir / "older.jsonl")
        << R"({"movie":"a.avi","outcome":"complete","images":0,"message":""})"
        << "\n";
    // Relative to the folder the program runs in. The spelling through "sub/.." below names the
    // same file, so comparing the names as text would not be enough.
    const std::string name = a.filename().string();
    struct {
        std::vector<std::string> args;
        std::string manifest;
        const char* why;
    } const cases[] = {
        // The shell's expansion: the first movie is taken for the manifest.
        {{"--manifest", a.string(), b.string(), third.string()},
         a.string(),
         "is not a Kivaro manifest"},
        {{name, "--manifest", name}, name, "is the same file as"},
        {{name, "--manifest", "sub/../" + name}, "sub/../" + name, "is the same file as"},
        {{"--from", "list.txt", "--manifest", "./list.txt"}, "./list.txt", "is the same file as"},
        {{name, "--manifest", "notes.txt"}, "notes.txt", "is not a Kivaro manifest"},
        {{name, "--manifest", "older.jsonl"}, "older.jsonl", "is not a Kivaro manifest"},
        {{name, "--manifest", "notes.txt", "--dry-run"}, "notes.txt", "is not a Kivaro manifest"},
    };
    // Taken once, before the first case: each refusal has to leave the folder exactly as the first
    // one found it.
    const std::map<fs::path, std::string> before = Tree(m_dir.Path());
    for (const auto& c : cases) {
        // Uses the first three arguments, so a case added here needs at least that many.
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", "stills", "-i", "2"});
        const CliRun run = Run(args);
        // 2 is the exit code for a run refused before it starts; a movie that fails or is refused
        // during a run gives 1, as the next test shows.
        EXPECT_EQ(run.exitCode, 2) << run.err;
        const std::string last = LastLine(run.err);
        EXPECT_TRUE(Contains(last, "--manifest " + c.manifest + " " + c.why)) << run.err;
        // No image, no folder, no manifest: every file as it was.
        EXPECT_TRUE(Tree(m_dir.Path()) == before);
    }
}

// Nor does an image land on it, --overwrite or not.
TEST_F(Batch, NoImageReplacesTheManifest) {
    const fs::path movie = Movie("clip", 4);
    const fs::path out = m_dir / "stills";
    fs::create_directory(out);
    // With "-i 2" the four-frame movie gives frames 0 and 2, and this is the name of the second
    // image.
    const fs::path manifest = out / "clip_000002.jpg";
    // Clearing the folder's images would delete it too, while the run wrote on.
    const std::vector<std::string> settlings[] = {
        {"--clear", "no"}, {"--clear", "no", "--overwrite"}, {"--clear", "yes"}};
    for (const std::vector<std::string>& settling : settlings) {
        SCOPED_TRACE(settling.back());
        std::vector<std::string> args{movie.string(),   "-o", out.string(), "-i", "2", "--manifest",
                                      manifest.string()};
        args.insert(args.end(), settling.begin(), settling.end());
        const CliRun run = Run(args);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, manifest.string() + " is the manifest")) << run.err;
        const std::vector<nlohmann::json> lines = ManifestLines(manifest);
        // A header and the refusal, on each pass: a run without --skip-existing starts the
        // manifest afresh instead of adding to what the pass before left.
        ASSERT_EQ(lines.size(), 2U);
        EXPECT_TRUE(IsHeader(lines[0]));
        EXPECT_EQ(lines[1].value("outcome", ""), "refused");
        // The manifest itself is the one file. Frame 0, whose name was free, was not written
        // either.
        EXPECT_EQ(FilesIn(out).size(), 1U);
    }
}

// A full disk, as RLIMIT_FSIZE makes one: the manifest keeps only whole
// lines, each true of the disk, and the run says it failed. A resume then
// records the rest.
TEST_F(Batch, AManifestThatCannotBeWrittenFailsTheRun) {
    const fs::path first = Movie("first", 10);
    const fs::path second = Movie("second", 10);
    const fs::path out = m_dir / "stills";
    const fs::path manifest = m_dir / "run.jsonl";
    // 8x8 BMP images, 246 bytes each, fit under the limit; the manifest of
    // 20 images does not, at well over 100 bytes a line whatever the folder.
    constexpr rlim_t kLimit = 2048;
    const std::vector<std::string> args{first.string(),
                                        second.string(),
                                        "-o",
                                        out.string(),
                                        "-i",
                                        "1",
                                        "--ext",
                                        "bmp",
                                        "--width",
                                        "8",
                                        "--manifest",
                                        manifest.string(),
                                        "--skip-existing",
                                        "-q"};
    // RLIMIT_FSIZE holds for each file by itself, so every image fits (a 54-byte header and 8 rows
    // of 24 bytes) while the growing manifest does not. A write beyond it fails with EFBIG,
    // provided the signal that comes with it does not end the process.
    const CliRun full = RunCli(args, m_dir.Path(), CliLimits{kLimit});
    // The run counts as failed although all 20 images were written, because the record of them is
    // not whole.
    EXPECT_EQ(full.exitCode, 1) << full.err;
    const std::string last = LastLine(full.err);
    EXPECT_TRUE(Contains(last, "2 of 2 movies exported, 20 images written")) << full.err;
    EXPECT_TRUE(Contains(last, "the manifest " + manifest.string() + " could not be written (" +
                                   std::strerror(EFBIG) + ")"))
        << full.err;
    // Keyed by full path, the way ImagesOnRecord returns the manifest's lines, so that the two
    // maps can be compared directly.
    std::map<std::string, int> expected;
    for (const auto& [stem, movie] : {std::pair{"first", first}, std::pair{"second", second}})
        for (const auto& [name, frame] : ImagesOf(stem, Frames(0, 10, 1), "bmp"))
            expected[(out / name).string()] = frame;
    ASSERT_EQ(IndicesIn(out).size(), expected.size());
    for (const auto& [path, frame] : expected)
        ASSERT_LT(fs::file_size(path), kLimit) << path;

    // Read as raw text first: a line cut short would make ManifestLines throw, while the check for
    // the last newline says plainly what went wrong.
    const std::string text = Bytes(manifest);
    ASSERT_FALSE(text.empty());
    EXPECT_LE(text.size(), kLimit);
    EXPECT_EQ(text.back(), '\n') << "the manifest ends mid-line";
    EXPECT_TRUE(IsHeader(ManifestLines(manifest).front()));
    // Some images are on record but not all, or the limit would not have struck midway. Each one
    // recorded has to be a planned image with its right frame.
    const std::map<std::string, int> recorded = ImagesOnRecord(manifest);
    EXPECT_FALSE(recorded.empty());
    EXPECT_LT(recorded.size(), expected.size());
    for (const auto& [path, frame] : recorded)
        EXPECT_EQ(expected.at(path), frame) << path;

    // The same arguments without the limit: the images are already there, and what the manifest
    // lacked is added.
    const CliRun resumed = Run(args);
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(ImagesOnRecord(manifest), expected);
    // Counted over both runs. An outcome that still got in under the limit must not be recorded a
    // second time, so two movies give two.
    int complete = 0;
    for (const nlohmann::json& line : ManifestLines(manifest))
        complete += line.value("outcome", "") == "complete";
    EXPECT_EQ(complete, 2);
}

// A name that is not UTF-8 is recorded by its bytes: a resume finds the
// movie's images and its outcome, and so does the merge script.
TEST_F(Batch, PathsThatAreNotUtf8ResumeAndMerge) {
    // A lone 0xE9 or 0xFF byte is not valid UTF-8. The test needs a file system that takes any
    // bytes in a name, as those on Linux commonly do.
    fs::create_directory(m_dir / "day\xe9");
    const fs::path movie = WriteFixtureMovieIn(m_dir / "day\xe9", "clip\xff", SmallMovie(12));
    // With no -o given, the images go into a folder beside the movie, named after it. The escape
    // \xff ends at the underscore because that is not a hex digit; a letter from a to f there
    // would be read as part of it.
    const fs::path out = m_dir / "day\xe9" / "clip\xff_images";
    const fs::path manifest = m_dir / "run.jsonl";
    const std::vector<std::string> args{
        movie.string(), "-i", "4", "--manifest", manifest.string(), "--skip-existing"};
    ASSERT_EQ(Run(args).exitCode, 0);
    std::map<std::string, int> expected;
    for (const auto& [name, frame] : ImagesOf("clip\xff", {0, 4, 8}))
        expected[(out / name).string()] = frame;
    EXPECT_EQ(ImagesOnRecord(manifest), expected);
    for (const nlohmann::json& line : ManifestLines(manifest)) {
        if (IsHeader(line))
            continue;
        // The path must come back byte for byte from the encoded form, and the plain key must be
        // absent, since JSON text cannot hold these bytes.
        EXPECT_EQ(PathIn(line, "movie"), movie.string());
        EXPECT_FALSE(line.contains("movie")) << line.dump();
    }

    // Complete: left alone, nothing new on record.
    const std::map<fs::path, std::string> done = Tree(m_dir.Path());
    const CliRun again = Run(args);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(Contains(again.err, movie.string() + ": complete by the manifest")) << again.err;
    // The manifest is part of the tree, so this also shows that the second run added no line to
    // it.
    EXPECT_TRUE(Tree(m_dir.Path()) == done);

    // Cut before its end: only the missing image is made again. The lines
    // stay as written, for the merge script reads them by their text.
    std::vector<std::string> lines;
    std::ifstream written(manifest);
    for (std::string line; std::getline(written, line);)
        lines.push_back(line);
    written.close();
    std::ofstream cut(manifest);
    for (const std::string& line : lines) {
        const nlohmann::json object = nlohmann::json::parse(line);
        // Drops the outcome and the line for frame 8. A header has no "frame", so value() gives 0
        // for it and it is kept.
        if (!object.contains("outcome") && object.value("frame", 0) != 8)
            cut << line << "\n";
    }
    // As a kill in the middle of a line leaves it.
    cut << lines.back().substr(0, 20);
    // Flushes the cut manifest before the resume reads it. The last piece has no newline, so a
    // line simply added after it would run into it.
    cut.close();
    fs::remove(out / "clip\xff_000008.jpg");
    const CliRun resumed = Run(args);
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_TRUE(Contains(LastLine(resumed.err), "1 of 1 movies exported, 1 image written"))
        << resumed.err;
    EXPECT_TRUE(Contains(resumed.err, "kivaro-export: warning: the manifest " + manifest.string() +
                                          " ends in a line cut short"))
        << resumed.err;
    EXPECT_EQ(IndicesIn(out), ImagesOf("clip\xff", {0, 4, 8}));
    // ManifestLines throws on a broken line, so this also shows that the cut piece is no longer in
    // the manifest.
    EXPECT_EQ(ImagesOnRecord(manifest), expected);

    // The script is given "movies.txt" and "merged", and the manifests to be joined lie in
    // merged/manifests. create_directories makes both levels.
    const fs::path tasks = m_dir / "merged" / "manifests";
    fs::create_directories(tasks);
    fs::copy_file(manifest, tasks / "task-1.jsonl");
    std::ofstream(m_dir / "movies.txt") << movie.string() << "\n";
    // The paths are in single quotes so that the shell takes spaces in them as they are. Both
    // output streams go to merge.out, whose last line is the script's summary and whose text is
    // shown on failure.
    const std::string command = "cd '" + m_dir.Path().string() + "' && bash '" +
                                KIVARO_MERGE_SCRIPT + "' movies.txt merged >merge.out 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << Bytes(m_dir / "merge.out");
    EXPECT_EQ(LastLine(Bytes(m_dir / "merge.out")), "3 images; 1 of 1 listed movies complete");
}

// One manifest, one run: a second run naming it while the first holds it is
// refused before it writes anything.
TEST_F(Batch, ARunHoldingTheManifestKeepsOthersOut) {
    const fs::path movie = Movie("clip", 6);
    const fs::path manifest = m_dir / "run.jsonl";
    ASSERT_EQ(Run({movie.string(), "-o", "first", "--manifest", manifest.string()}).exitCode, 0);
    const std::string before = Bytes(manifest);

    // Held as a running kivaro-export holds it.
    const int held = open(manifest.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // LOCK_NB makes this fail at once, instead of waiting, if the first run had left the manifest
    // locked.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    // A fresh run would empty the manifest and a resume would add to it. Both have to find the
    // lock before doing either, which the unchanged bytes show.
    for (const bool resume : {false, true}) {
        std::vector<std::string> args{movie.string(), "-o", "second", "--manifest",
                                      manifest.string()};
        if (resume)
            args.push_back("--skip-existing");
        const CliRun refused = Run(args);
        EXPECT_EQ(refused.exitCode, 2) << refused.err;
        EXPECT_TRUE(Contains(LastLine(refused.err), "--manifest " + manifest.string() +
                                                        " is in use by another kivaro-export run"))
            << refused.err;
        EXPECT_EQ(Bytes(manifest), before);
        EXPECT_FALSE(fs::exists(m_dir / "second"));
    }
    // Closing the last descriptor releases the lock, and the same arguments now work.
    close(held);

    const CliRun free = Run({movie.string(), "-o", "second", "--manifest", manifest.string()});
    EXPECT_EQ(free.exitCode, 0) << free.err;
    // Without -i the default interval is longer than the six frames, so frame 0 is the one image.
    EXPECT_EQ(IndicesIn(m_dir / "second"), ImagesOf("clip", {0}));
}

// A resume makes the images the manifest's run made, or none: other image
// options are refused unless --overwrite makes every image again.
TEST_F(Batch, AResumeWithOtherImageOptionsIsRefused) {
    const fs::path movie = Movie("clip", 12);
    const fs::path out = m_dir / "stills";
    const fs::path manifest = m_dir / "run.jsonl";
    const std::vector<std::string> args{
        movie.string(),   "-o", out.string(), "-i", "4", "--manifest", manifest.string(),
        "--skip-existing"};
    ASSERT_EQ(Run(args).exitCode, 0);
    const std::map<fs::path, std::string> before = Tree(m_dir.Path());

    // Each case changes one option that affects the images or their names. `named` is the part of
    // the message that sets the recorded value against the new one, and unset options appear with
    // their defaults, such as '100' for the quality.
    struct {
        std::vector<std::string> change;
        const char* named;
    } const cases[] = {
        {{"--quality", "20"}, "--quality: '100' in the manifest, '20' in this run"},
        {{"--chroma", "444"}, "--chroma: '420' in the manifest, '444' in this run"},
        {{"--width", "20"}, "size: 'whole frames' in the manifest, '--width 20' in this run"},
        {{"--border", "none"}, "--border: 'auto' in the manifest, 'none' in this run"},
        {{"--name", "{movie}-{frame}"}, "--name: '{movie}_{frame}' in the manifest"},
        {{"--ext", "png"}, "--ext: 'jpg' in the manifest, 'png' in this run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change[0]);
        std::vector<std::string> changed = args;
        changed.insert(changed.end(), c.change.begin(), c.change.end());
        const CliRun run = Run(changed);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_TRUE(Contains(LastLine(run.err), c.named)) << run.err;
        EXPECT_TRUE(Contains(LastLine(run.err), "pass --overwrite")) << run.err;
        EXPECT_TRUE(Tree(m_dir.Path()) == before);
    }

    // --overwrite stands beside --skip-existing here and wins: frames 0, 4 and 8 are all made
    // again, though the manifest had them as complete.
    std::vector<std::string> redo = args;
    redo.insert(redo.end(), {"--quality", "20", "--overwrite"});
    const CliRun redone = Run(redo);
    ASSERT_EQ(redone.exitCode, 0) << redone.err;
    EXPECT_TRUE(Contains(LastLine(redone.err), "3 images written")) << redone.err;
    // A run into an empty folder at the same quality serves as the reference. Equal contents mean
    // that no image of the first run was left among the new ones.
    const fs::path plain = m_dir / "plain";
    ASSERT_EQ(Run({movie.string(), "-o", plain.string(), "-i", "4", "--quality", "20"}).exitCode,
              0);
    EXPECT_TRUE(FilesIn(out) == FilesIn(plain));
    // The newest header is this run's, and every image after it is on disk as said.
    const std::vector<nlohmann::json> lines = ManifestLines(manifest);
    // Each match replaces the one before, so this ends on the last header in the manifest.
    std::size_t header = 0;
    for (std::size_t at = 0; at < lines.size(); ++at)
        if (IsHeader(lines[at]))
            header = at;
    EXPECT_EQ(lines[header]["options"]["--quality"], "20");
    int after = 0;
    for (std::size_t at = header; at < lines.size(); ++at)
        after += lines[at].contains("frame");
    EXPECT_EQ(after, 3);
    EXPECT_EQ(ImagesOnRecord(manifest).size(), 3U);

    // Quality 20 differs from the first header and agrees with the newest. That the run is
    // accepted, and finds the movie complete, shows which of them counts.
    std::vector<std::string> same = args;
    same.insert(same.end(), {"--quality", "20"});
    const CliRun resumed = Run(same);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_TRUE(Contains(resumed.err, "complete by the manifest")) << resumed.err;
}

// One way of making a movie, and what the decoder is expected to say of it. `make` is a plain
// function pointer, so the lambdas given for it must not capture anything; they get the folder as
// an argument instead.
struct DamageCase {
    const char* name;
    fs::path (*make)(const fs::path& folder);
    bool flagged; // the decoder patches pictures up
    bool errors;  // the decoder refuses some packets
};

// The count is the decoder's, not ours to predict: it is said the same in
// the report and the manifest, and nothing is said of a whole movie.
TEST_F(Batch, TheReportAndManifestSayWhatTheDecoderFoundDamaged) {
    const DamageCase cases[] = {
        {"whole",
         [](const fs::path& folder) {
             return WriteFixtureMovieIn(folder, "whole", SmallMovie(20));
         },
         false, false},
        {"concealed",
         [](const fs::path& folder) {
             return WriteTranscodedMovieIn(folder, "lossy", TranscodedKind::LossyTs,
                                           SmallMovie(60));
         },
         true, false},
        {"blanked",
         [](const fs::path& folder) {
             const fs::path movie = WriteFixtureMovieIn(folder, "blanked", SmallMovie(20));
             // Blanks packet 7 of an otherwise whole movie, so the decoder reports an error there
             // instead of patching the picture up.
             BlankPacket(movie, 7);
             return movie;
         },
         false, true},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path manifest = m_dir / (std::string(c.name) + ".jsonl");
        const CliRun run = Run({c.make(m_dir.Path()).string(), "-o", (m_dir / c.name).string(),
                                "--mode", "playback", "--manifest", manifest.string()});
        // One movie, so the last line of the manifest is its outcome. The counts are fetched with
        // at(), which throws if a key is missing.
        const nlohmann::json outcome = ManifestLines(manifest).back();
        const int flagged = outcome.at("damaged_pictures");
        const int errors = outcome.at("decode_errors");
        EXPECT_EQ(flagged > 0, c.flagged) << run.err;
        EXPECT_EQ(errors > 0, c.errors) << run.err;
        // The sentence must carry the same number as the manifest. With a count of 0 it must be
        // absent, which is why its presence is compared with `flagged` and not simply required.
        // Ending the search at "picture" lets it match one or several.
        EXPECT_EQ(Contains(run.err, "the decoder flagged " + std::to_string(flagged) + " picture"),
                  c.flagged)
            << run.err;
        EXPECT_EQ(Contains(run.err, "the decoder reported " + std::to_string(errors) + " error"),
                  c.errors)
            << run.err;
        // The message in the manifest mentions the decoder exactly when one of the two kinds of
        // damage was found, so a whole movie has no such note.
        EXPECT_EQ(Contains(outcome.at("message"), "decoder"), c.flagged || c.errors);
        // A frame the movie holds that could not be decoded fails the run.
        EXPECT_EQ(run.exitCode, c.errors ? 1 : 0) << run.err;
    }
}

} // namespace
