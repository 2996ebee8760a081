// kivaro-export's batch options on the built program: times, names, sizes,
// overwrites, the manifest, dry runs and resumed runs.
#include "cli_process.h"
#include "e2e_support.h"
#include "export/image_naming.h"
#include "fixtures/temp_dir.h"
#include "fixtures/transcoded_movie.h"
#include "movie/movie_source.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sys/stat.h>
#include <tuple>

namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::vector<nlohmann::json> ManifestLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

class Batch : public testing::Test {
protected:
    CliRun Run(const std::vector<std::string>& args) { return RunCli(args, m_dir.Path()); }
    fs::path Movie(const std::string& stem, int frames) {
        return WriteFixtureMovieIn(m_dir.Path(), stem, SmallMovie(frames));
    }
    TempDir m_dir{"kivaro-batch"};
};

// On a variable rate the frame at a time is the movie's own, not frame rate arithmetic.
TEST_F(Batch, TimesTakeTheFramesShownThen) {
    const fs::path movie =
        WriteTranscodedMovieIn(m_dir.Path(), "vfr", TranscodedKind::Vfr, SmallMovie(40));
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(movie.string()));
    const FrameTimes times = cap.Times();
    cap.Release();
    // 30 fps for frames 0-19, then 15 fps.
    ASSERT_NEAR(times.TimeOf(21) - times.TimeOf(20), 66667, 1000);
    struct {
        std::vector<std::string> args;
        std::vector<int> frames;
    } const cases[] = {
        {{"--start", "0.5", "--end", "1.2s", "-i", "3"}, {}},
        {{"--start", "00:00:00.500", "--every", "0.2s"}, {}},
        {{"--one", "0.9"}, {}},
    };
    for (const auto& c : cases) {
        std::vector<int> expected = c.frames;
        if (c.args[0] == "--one")
            expected = {times.FirstAtOrAfter(900000)};
        else if (c.args.back() == "3")
            for (int frame = times.FirstAtOrAfter(500000); frame < times.FirstAtOrAfter(1200000);
                 frame += 3)
                expected.push_back(frame);
        if (expected.empty())
            for (std::int64_t at = 500000; at < times.Duration(); at += 200000)
                if (expected.empty() || times.ShownAt(at) != expected.back())
                    expected.push_back(times.ShownAt(at));
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const fs::path out = m_dir / ("out" + std::to_string(&c - cases));
        std::vector<std::string> args{movie.string(), "-o", out.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = Run(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(IndicesIn(out), ImagesOf("vfr", expected));
    }
}

TEST_F(Batch, NamesSizesAndManifestSayWhatIsOnDisk) {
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
    for (const auto& [day, movie] : {std::pair{"day1", first}, std::pair{"day2", second}}) {
        const fs::path plain = m_dir / ("plain_" + std::string(day));
        ASSERT_EQ(Run({movie.string(), "-o", plain.string(), "-i", "6", "--end", "10"}).exitCode,
                  0);
        for (const auto& [n, frame] : {std::pair{1, 0}, std::pair{2, 6}}) {
            const std::string name =
                std::string(day) + "_" + std::to_string(n) + "_" + (frame ? "006" : "000") + ".jpg";
            expected[name] = frame;
            ASSERT_TRUE(stills.count(name)) << name;
            EXPECT_TRUE(stills.at(name) == FilesIn(plain).at(ImageFileName("clip", frame, "jpg")))
                << name;
        }
    }
    EXPECT_EQ(stills.size(), expected.size());

    const cv::Size whole = MakeFixtureFrame(0, SmallMovie(10)).size();
    std::map<std::string, int> complete;
    int images = 0;
    for (const nlohmann::json& line : ManifestLines(manifest)) {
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
        EXPECT_NEAR(line["time"].get<double>(), line["frame"].get<int>() / 30.0, 1e-3);
    }
    EXPECT_EQ(images, 4);
    EXPECT_EQ(complete, (std::map<std::string, int>{{first.string(), 1}, {second.string(), 1}}));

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

    const CliRun kept = Run({movie.string(), "-o", out.string(), "-i", "5", "--clear", "no"});
    EXPECT_EQ(kept.exitCode, 1) << kept.err;
    EXPECT_TRUE(Contains(kept.err, taken.string() + " is already there")) << kept.err;
    EXPECT_EQ(FilesIn(out).at("clip_000005.jpg"), "someone's own file");
    EXPECT_EQ(FilesIn(out).size(), 1U);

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

    std::vector<nlohmann::json> lines = ManifestLines(manifest);
    std::ofstream rewritten(manifest);
    for (const nlohmann::json& line : lines) {
        const bool cutsImage = line["movie"] == cut.string() && line.contains("frame");
        if (line["movie"] == cut.string() && !(cutsImage && line["frame"].get<int>() < 8))
            continue;
        rewritten << line.dump() << "\n";
    }
    rewritten.close();
    fs::remove(out / "cut_000008.jpg");
    fs::remove(out / "cut_000016.jpg");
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
    int resumed = 0;
    for (const nlohmann::json& line : ManifestLines(manifest))
        resumed += line["movie"] == cut.string() && line.contains("frame") &&
                   line["frame"].get<int>() >= 8;
    EXPECT_EQ(resumed, 3);
}

} // namespace
