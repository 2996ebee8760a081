/*
 * Checks the manifest from both ends: a ManifestWriter claims a file, starts it and adds a JSON
 * line for each image and movie outcome, and ReadManifest turns such lines back into finished
 * movies, image sizes, a shape and warnings. The calls go Claim, Start, then Image and Movie. A
 * writer holds its claim until it is destroyed, so tests that use the file twice end the first
 * writer's scope before the second claims it. The shape, a list of image options, decides whether
 * appended lines continue the old record or begin a new one.
 */
#include "cli/manifest.h"
#include "cli/options.h"
#include "fixtures/file_bytes.h"
#include "fixtures/temp_dir.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A last line without a newline still counts as a line, and a missing file gives an empty list, so
// the size checks below notice both.
std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// An empty part is found in every text, so table rows that expect no message pass here and need
// the separate check on whether there was a refusal or difference.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Order matters: the header line writes the options in this order, and the raw header in the
// read-back test must compare equal to it.
const ImageShape kShape = {{"--ext", "jpg"}, {"--quality", "100"}};

// Each test gets its own temporary folder. The manifest in it does not exist until a writer or the
// test creates it.
class Manifest : public testing::Test {
protected:
    // Claimed and started afresh, or appended to.
    void Begin(ManifestWriter& writer, bool append = false, const ImageShape& shape = kShape,
               const std::optional<ImageShape>& recorded = std::nullopt) {
        // The ASSERT macros return from the function they stand in, which is why this helper
        // returns void and reports through the test's failure state.
        std::string error;
        ASSERT_TRUE(writer.Claim(m_file.string(), {}, true, error)) << error;
        ASSERT_TRUE(writer.Start(append, shape, recorded, error)) << error;
    }

    TempDir m_dir{"kivaro-manifest"};
    // Built from m_dir, so it must stay declared after it.
    fs::path m_file = m_dir.Path() / "run.jsonl";
};

TEST_F(Manifest, OneObjectALineEachOnDiskAtOnce) {
    ManifestWriter writer;
    Begin(writer);
    writer.Image("映画 1.mp4", {"out/a_000120.jpg", 120, 640, 360, 12345}, 4.004);
    // Read while the writer is still open: a run cut short keeps its record.
    std::vector<std::string> lines = Lines(m_file);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0], R"({"kivaro-manifest":1,"options":{"--ext":"jpg","--quality":"100"}})");
    EXPECT_EQ(lines[1], R"({"movie":"映画 1.mp4","frame":120,"time":4.004,)"
                        R"("path":"out/a_000120.jpg","width":640,"height":360,"bytes":12345})");
    // DecodeDamage takes the decode errors first and the damaged pictures second, the reverse of
    // the order in the line: 2 and 3 come out as damaged_pictures 3 and decode_errors 2. The
    // newline in the message must be escaped, or the record would spread over two lines.
    writer.Movie("映画 1.mp4", "complete", 1, "said \"done\"\n", DecodeDamage{2, 3, false});
    lines = Lines(m_file);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[2], R"({"movie":"映画 1.mp4","outcome":"complete","images":1,)"
                        R"("damaged_pictures":3,"decode_errors":2,"message":"said \"done\"\n"})");
    EXPECT_TRUE(writer.Ok());
}

// Whatever bytes a path holds, the record read back names the same file;
// UTF-8 stays in the plain field, for readers that know no other.
TEST_F(Manifest, PathsComeBackByteForByte) {
    // The field is chosen for each path separately: the movie with the Latin-1 byte goes into
    // movie_bytes while its plain image path stays in path.
    struct {
        std::string movie;
        std::string image;
        const char* movieField;
        const char* pathField;
    } const cases[] = {
        {"/m/映画 1.mp4", "/o/映画 1_000000.jpg", "movie", "path"},
        {"/m/bad\xff.mp4", "/o/bad\xff_000000.jpg", "movie_bytes", "path_bytes"},
        // Latin-1 as some cameras write it; a valid folder with an invalid name.
        {"/m/caf\xe9 100%.mp4", "/o/plain_000000.jpg", "movie_bytes", "path"},
        // Cut UTF-8, an overlong '/', a surrogate, and what the encoding itself uses.
        {"/m/\xe6\x98.mp4", "/o/\xc0\xaf \"%41\\\x7f\t.jpg", "movie_bytes", "path_bytes"},
        {"/m/\xed\xa0\x80.mp4", "/o/a.jpg", "movie_bytes", "path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movieField + std::string(" ") + c.pathField + " " + c.image);
        // Without this the new run would meet the file of the previous case; each case must yield
        // exactly a header, an image and an outcome.
        fs::remove(m_file);
        {
            ManifestWriter writer;
            Begin(writer);
            writer.Image(c.movie, {c.image, 0, 2, 2, 10}, 0);
            writer.Movie(c.movie, "complete", 1, c.movie + ": done");
            EXPECT_TRUE(writer.Ok());
        }
        const std::vector<std::string> lines = Lines(m_file);
        ASSERT_EQ(lines.size(), 3U);
        // With exceptions off, a parse error gives a discarded value. JSON text must be valid
        // UTF-8, so a raw bad byte from a path, or from the message that repeats the movie, would
        // fail here.
        for (const std::string& line : lines)
            ASSERT_FALSE(nlohmann::json::parse(line, nullptr, false).is_discarded()) << line;
        const nlohmann::json image = nlohmann::json::parse(lines[1]);
        EXPECT_TRUE(image.contains(c.movieField)) << lines[1];
        EXPECT_TRUE(image.contains(c.pathField)) << lines[1];
        // Only the plain field can be compared directly; the encoded one is proved by reading the
        // manifest back below.
        if (image.contains("path")) {
            EXPECT_EQ(image["path"], c.image);
        }

        std::string error;
        const std::optional<ManifestRecord> record = ReadManifest(m_file.string(), error);
        ASSERT_TRUE(record) << error;
        EXPECT_EQ(record->complete, (std::set<std::string>{c.movie}));
        EXPECT_EQ(record->images, (std::map<std::string, std::uintmax_t>{{c.image, 10}}));
        EXPECT_TRUE(record->warnings.empty());
    }
}

TEST_F(Manifest, ReadBackTellsCompleteMoviesAndWholeImages) {
    std::ofstream(m_file)
        << R"({"kivaro-manifest":1,"options":{"--ext":"jpg","--quality":"100"}})"
           "\n"
        << R"({"movie":"a.mp4","frame":0,"time":0,"path":"o/a_000000.jpg","width":2,"height":2,"bytes":10})"
           "\n"
        << R"({"movie":"a.mp4","outcome":"complete","images":1,"message":""})"
           "\n"
        << R"({"movie":"b.mp4","outcome":"complete","images":3,"message":""})"
           "\n"
        << R"({"movie":"b.mp4","outcome":"failed","images":1,"message":""})"
           "\n"
        << R"({"movie_bytes":"%ZZ","outcome":"complete","images":0,"message":""})"
           "\n"
        << R"({"movie":"c.mp4","outcome":"interrupted","images":1,"message":""})"
           "\n"
        << R"({"movie":"a.mp4","frame":5,"time":0.2,"path":"o/a_000005.jpg","wid)";
    std::string error;
    const std::optional<ManifestRecord> record = ReadManifest(m_file.string(), error);
    ASSERT_TRUE(record) << error;
    // The latest line of a movie counts; a line cut off by a killed run is passed over.
    EXPECT_EQ(record->complete, (std::set<std::string>{"a.mp4"}));
    EXPECT_EQ(record->images, (std::map<std::string, std::uintmax_t>{{"o/a_000000.jpg", 10}}));
    EXPECT_EQ(record->shape, kShape);
    ASSERT_EQ(record->warnings.size(), 2U);
    EXPECT_TRUE(Contains(record->warnings[0], "line 6 ")) << record->warnings[0];
    EXPECT_TRUE(Contains(record->warnings[1], "cut short")) << record->warnings[1];
}

TEST_F(Manifest, MissingIsEmptyAndUnwritableIsAnError) {
    std::string error;
    const std::optional<ManifestRecord> missing =
        ReadManifest((m_dir.Path() / "none.jsonl").string(), error);
    // A missing manifest still gives a record, only an empty one without a shape; no record at all
    // means an error.
    ASSERT_TRUE(missing) << error;
    EXPECT_TRUE(missing->complete.empty());
    EXPECT_FALSE(missing->shape);
    ManifestWriter writer;
    // The parent folder does not exist, so the file cannot be created.
    EXPECT_FALSE(writer.Claim((m_dir.Path() / "no" / "such.jsonl").string(), {}, true, error));
    EXPECT_NE(error.find("such.jsonl"), std::string::npos) << error;
}

TEST_F(Manifest, AppendKeepsWhatWasThere) {
    // The file survives from one pass to the next, but the first writer of each pass starts it
    // afresh. Appending then gives a header and two outcomes, three lines; not appending gives a
    // header and one outcome, two lines.
    for (const bool append : {true, false}) {
        {
            ManifestWriter first;
            Begin(first);
            first.Movie("m", "complete", 0, "");
        }
        ManifestWriter writer;
        Begin(writer, append, kShape, kShape);
        writer.Movie("m", "complete", 0, "");
        // Appended under the same shape: no second header.
        EXPECT_EQ(Lines(m_file).size(), append ? 3U : 2U);
    }
}

// The file is claimed before anything else happens; only what cannot be
// anybody's data is taken, and what is refused stays byte for byte.
TEST_F(Manifest, OnlyNothingOrAManifestIsTaken) {
    const fs::path movie = m_dir / "clip.mp4";
    std::ofstream(movie) << "not really a movie";
    // The folder must exist for the path sub/../clip.mp4 to resolve.
    fs::create_directory(m_dir / "sub");
    // A hard link shares no path with the movie, so only comparing the files themselves can tell
    // they are the same.
    fs::create_hard_link(movie, m_dir / "linked.jsonl");
    const fs::path list = m_dir / "list.txt";
    // The list begins like a genuine manifest, so its content alone would let it through; the
    // refusal has to come from its being one of the run's inputs.
    std::ofstream(list) << R"({"kivaro-manifest":1})"
                        << "\n";
    std::ofstream(m_dir / "empty.jsonl").flush();
    std::ofstream(m_dir / "ours.jsonl") << R"({"kivaro-manifest":1,"options":{}})"
                                        << "\n";
    std::ofstream(m_dir / "notes.txt") << "my notes\n";
    // Shaped like a manifest line but without the header, which is what marks a file as a
    // manifest.
    std::ofstream(m_dir / "older.jsonl")
        << R"({"movie":"a.mp4","outcome":"complete","images":0,"message":""})"
        << "\n";
    fs::create_directory(m_dir / "folder.jsonl");

    struct {
        std::string manifest;
        const char* refusal; // empty when it is taken
    } const cases[] = {
        {"new.jsonl", ""},
        {"empty.jsonl", ""},
        {"ours.jsonl", ""},
        {"notes.txt", "is not a Kivaro manifest"},
        {"older.jsonl", "is not a Kivaro manifest"},
        {"folder.jsonl", "is not a regular file"},
        // The movie and the list by other names than the run's own.
        {"sub/../clip.mp4", "is the same file as"},
        {"linked.jsonl", "is the same file as"},
        {"./list.txt", "is the same file as"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manifest);
        const fs::path path = m_dir / c.manifest;
        const bool existed = fs::exists(path);
        // A folder has no bytes to compare, so its snapshot stays empty and unused.
        const FileBytes before =
            existed && fs::is_regular_file(path) ? ReadFileBytes(path) : FileBytes();
        ManifestWriter writer;
        std::string error;
        const bool taken =
            writer.Claim(path.string(), {movie.string(), list.string()}, true, error);
        EXPECT_EQ(taken, !*c.refusal) << error;
        EXPECT_TRUE(Contains(error, c.refusal)) << error;
        if (!taken) {
            EXPECT_TRUE(Contains(error, path.string())) << error;
            if (fs::is_regular_file(path)) {
                EXPECT_EQ(ReadFileBytes(path), before);
            }
        }
        // A refusal must neither create nor remove a file, while a successful claim leaves one
        // there, as with new.jsonl, which did not exist before.
        EXPECT_EQ(fs::exists(path), existed || taken);
    }
}

// Two runs never write one file: the first holds it until it ends.
TEST_F(Manifest, AClaimedFileIsRefusedToTheNextUntilLetGo) {
    std::string error;
    {
        ManifestWriter first;
        Begin(first);
        first.Movie("m", "complete", 0, "");
        const FileBytes before = ReadFileBytes(m_file);

        // The second writer is in the same process, so the claim has to exclude other writers here
        // as well as other processes.
        ManifestWriter second;
        EXPECT_FALSE(second.Claim(m_file.string(), {}, true, error));
        EXPECT_TRUE(Contains(error, "in use by another kivaro-export run")) << error;
        EXPECT_EQ(ReadFileBytes(m_file), before);
    }
    {
        ManifestWriter later;
        EXPECT_TRUE(later.Claim(m_file.string(), {}, true, error)) << error;
    }
    // A lock someone else holds the same way.
    const int held = open(m_file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // An flock lock belongs to the open file, not to the process, so this descriptor conflicts
    // with the writer's own. LOCK_NB makes the call fail instead of wait, and its success also
    // shows that the writer above has let go.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    ManifestWriter other;
    EXPECT_FALSE(other.Claim(m_file.string(), {}, true, error));
    close(held);
}

// A line cut by a killed run goes before the next run appends, so no line
// of the next run is glued to it.
TEST_F(Manifest, AppendingDropsACutLastLine) {
    {
        ManifestWriter first;
        Begin(first);
        first.Movie("a", "complete", 0, "");
    }
    // No newline follows, so a plain append would continue this very line.
    std::ofstream(m_file, std::ios::app) << R"({"movie":"b","fra)";
    ManifestWriter writer;
    Begin(writer, true, kShape, kShape);
    writer.Movie("b", "complete", 0, "");
    const std::vector<std::string> lines = Lines(m_file);
    // Header, a and b: the fragment is gone, not merely ended with a newline.
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[2], R"({"movie":"b","outcome":"complete","images":0,"damaged_pictures":0,)"
                        R"("decode_errors":0,"message":""})");
    std::string error;
    const std::optional<ManifestRecord> record = ReadManifest(m_file.string(), error);
    ASSERT_TRUE(record) << error;
    EXPECT_EQ(record->complete, (std::set<std::string>{"a", "b"}));
    EXPECT_TRUE(record->warnings.empty());
}

// A run with other image options starts the record afresh, so that a resume
// never counts images made another way.
TEST_F(Manifest, AHeaderOfAnotherShapeStartsTheRecordAfresh) {
    const ImageShape other = {{"--ext", "jpg"}, {"--quality", "20"}};
    {
        ManifestWriter first;
        Begin(first);
        first.Image("a", {"o/a_0.jpg", 0, 2, 2, 10}, 0);
        first.Movie("a", "complete", 1, "");
    }
    // The first writer left three lines. The pass with kShape matches the recorded shape and adds
    // one image, making four; the pass with the other shape adds its own header and an image,
    // making six, so the new header is at index 4.
    for (const ImageShape& shape : {kShape, other}) {
        ManifestWriter writer;
        Begin(writer, true, shape, kShape);
        writer.Image("b", {"o/b_0.jpg", 0, 2, 2, 10}, 0);
    }
    const std::vector<std::string> lines = Lines(m_file);
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_EQ(lines[4], R"({"kivaro-manifest":1,"options":{"--ext":"jpg","--quality":"20"}})");
    std::string error;
    const std::optional<ManifestRecord> record = ReadManifest(m_file.string(), error);
    ASSERT_TRUE(record) << error;
    EXPECT_EQ(record->shape, other);
    // The old lines are still in the file, including the complete outcome of a, yet reading counts
    // only what follows the last header. The image b appears under both headers and is kept once,
    // from the second.
    EXPECT_TRUE(record->complete.empty());
    EXPECT_EQ(record->images, (std::map<std::string, std::uintmax_t>{{"o/b_0.jpg", 10}}));
}

TEST(ManifestShape, NamesTheFirstOptionThatDiffers) {
    const auto shapeOf = [](const std::vector<std::string>& args) {
        const ParseOutcome parsed = ParseOptions(args, "/no/settings.ini");
        // EXPECT rather than ASSERT, because the lambda returns a value; a failed parse gives an
        // empty shape.
        EXPECT_TRUE(parsed.options) << parsed.error;
        return parsed.options ? ShapeOf(*parsed.options) : ImageShape{};
    };
    const ImageShape plain = shapeOf({"m.mp4"});
    // The first two rows must show no difference: one changes which frames are taken and how the
    // run works, the other spells out values equal to the defaults. Scale, width and height share
    // a single size entry, so each is reported against 'whole frames'.
    struct {
        std::vector<std::string> args;
        const char* difference; // empty: the same images
    } const cases[] = {
        {{"m.mp4", "-i", "5", "--start", "3", "--mode", "playback", "-j", "2"}, ""},
        {{"m.mp4", "--quality", "100", "--chroma", "420", "--border", "auto"}, ""},
        {{"m.mp4", "--ext", "png"}, "--ext: 'jpg' in the manifest, 'png' in this run"},
        {{"m.mp4", "--quality", "20"}, "--quality: '100' in the manifest, '20' in this run"},
        {{"m.mp4", "--png-compression", "9"}, "--png-compression: "},
        {{"m.mp4", "--chroma", "444"}, "--chroma: '420' in the manifest, '444' in this run"},
        {{"m.mp4", "--scale", "0.5"}, "size: 'whole frames' in the manifest, '--scale 0.5'"},
        {{"m.mp4", "--width", "640"}, "size: 'whole frames' in the manifest, '--width 640'"},
        {{"m.mp4", "--height", "480"}, "size: 'whole frames' in the manifest, '--height 480'"},
        {{"m.mp4", "--border", "none"}, "--border: 'auto' in the manifest, 'none' in this run"},
        {{"m.mp4", "--name", "{movie}-{frame}"},
         "--name: '{movie}_{frame}' in the manifest, '{movie}-{frame}' in this run"},
    };
    for (const auto& c : cases) {
        // Every row needs at least two arguments, since the second one labels it.
        SCOPED_TRACE(c.args[1]);
        const std::string difference = ShapeDifference(plain, shapeOf(c.args));
        EXPECT_EQ(difference.empty(), !*c.difference) << difference;
        EXPECT_TRUE(Contains(difference, c.difference)) << difference;
    }
    // The manifest's shape comes first and the run's second. An option found on one side only is
    // also a difference, with a different message for each direction.
    EXPECT_TRUE(Contains(ShapeDifference({}, plain), "--ext: the manifest does not record it"));
    EXPECT_TRUE(Contains(ShapeDifference(plain, {}), "unknown to this run"));
}

} // namespace
