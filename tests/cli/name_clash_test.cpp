/*
 * Checks that two movies about to write the same image file are found from the planned names
 * alone, with no file touched. Each case parses a name template, renders a name for each planned
 * frame of each movie, and hands the lists with their folders to FindNameClash. The result is
 * either nothing or a message that starts with the two movies' paths. Many cases use names where a
 * digit at the end of one movie can be read as the start of another's frame or number.
 */
#include "cli/name_clash.h"
#include "cli/name_template.h"
#include "export/movie_paths.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

struct ClashCase {
    const char* name;
    std::vector<std::string> movies;
    // One folder for all the movies; when unset, each movie gets the folder ProposeOutDir gives
    // for its path.
    std::optional<std::string> outDir;
    // The places of the two movies the message must name, in its order; empty
    // when they may go together.
    std::vector<std::size_t> clashing;
    const char* nameTemplate = "{movie}_{frame}";
    // The frames each movie writes, by its place; frame 0 alone for those not given.
    std::vector<std::vector<int>> plans = {};
};

void PrintTo(const ClashCase& clash, std::ostream* out) {
    *out << clash.name;
}

// first, first + step, ... below end.
std::vector<int> Every(int step, int end) {
    // The end is exclusive: Every(10, 120) gives the twelve frames 0, 10 and so on to 110. A step
    // of 0 would never end.
    std::vector<int> frames;
    for (int frame = 0; frame < end; frame += step)
        frames.push_back(frame);
    return frames;
}

// Two movies whose names run together when a frame or number follows straight on.
const std::vector<std::string> kRunTogether = {"/p/q1.mp4", "/p/q.mp4"};

class NameClash : public testing::TestWithParam<ClashCase> {};

TEST_P(NameClash, IsFoundBeforeAnythingIsWritten) {
    const ClashCase& param = GetParam();
    const ParsedNameTemplate name = NameTemplate::Parse(param.nameTemplate);
    // A template that does not parse would make the rest of the case meaningless, so the test
    // stops here.
    ASSERT_EQ(name.problem, "");
    // Named as a run names them, a frame every 40 ms.
    std::vector<std::vector<std::string>> fileNames(param.movies.size());
    // fileNames got its full size above and is not resized later, so its inner lists keep their
    // places while planned is built and searched.
    std::vector<PlannedImages> planned;
    for (std::size_t at = 0; at < param.movies.size(); ++at) {
        const std::string& movie = param.movies[at];
        // Every(1, 1) is frame 0 alone, the plan of a movie the case gives no frames for.
        const std::vector<int> frames = at < param.plans.size() ? param.plans[at] : Every(1, 1);
        for (std::size_t image = 0; image < frames.size(); ++image) {
            const int frame = frames[image];
            // The time is in microseconds, and 40000LL makes the product 64 bits wide: frame
            // 1000000 gives 40000000000, too much for a 32-bit int. The number starts at 1 and
            // counts images, not frames.
            const RenderedName rendered = name.nameTemplate.Render(
                {movie, frame, frame * 40000LL, static_cast<int>(image) + 1}, "jpg");
            ASSERT_EQ(rendered.problem, "");
            fileNames[at].push_back(rendered.name + ".jpg");
        }
        // The names compared include the extension, while Render returns them without it. The
        // folder goes in separately, so equal names in different folders can pass.
        planned.push_back(
            {movie, param.outDir ? *param.outDir : ProposeOutDir(movie), fileNames[at]});
    }

    const std::optional<std::string> clash = FindNameClash(planned);

    if (param.clashing.empty()) {
        EXPECT_EQ(clash, std::nullopt);
        return;
    }
    ASSERT_TRUE(clash.has_value());
    // Found at 0 means the message begins with the two paths, in the order the case lists them.
    EXPECT_EQ(
        clash->find(param.movies[param.clashing[0]] + " and " + param.movies[param.clashing[1]]),
        0U)
        << *clash;
}

// The pairs that must clash differ from those that must not by a few frames. With
// {movie}{frame:1}, q1 at frames 0 to 5 writes q10 to q15 and q at 0 to 9 writes q0 to q9, so they
// never meet; let q reach frame 10 and both write q10. With {movie}{n}, q1's first image is q11,
// which q writes only at its eleventh image, so ten images are fine and twelve clash. Likewise 1
// before 0q and 10 before q both read 10q, and a1 with q reads as a with 1q.
INSTANTIATE_TEST_SUITE_P(
    Movies, NameClash,
    testing::Values(
        ClashCase{"SameNameFromTwoCardsIntoOneFolder",
                  {"/cards/a/GOPR0001.MP4", "/cards/b/GOPR0001.MP4"},
                  "/stills",
                  {0, 1}},
        ClashCase{"SameNameEachBesideItsMovie",
                  {"/cards/a/GOPR0001.MP4", "/cards/b/GOPR0001.MP4"},
                  std::nullopt,
                  {}},
        ClashCase{"TwoContainersOfOneRecording",
                  {"/v/clip.mp4", "/v/other.mp4", "/v/clip.mkv"},
                  std::nullopt,
                  {0, 2}},
        ClashCase{"ShortAndLongExtensionsOfOneRecording",
                  {"/v/clip.ts", "/v/clip.m2ts"},
                  std::nullopt,
                  {0, 1}},
        ClashCase{
            "OneFolderSpelledTwoWays", {"/v/clip.mp4", "/v/../v/clip.mp4"}, std::nullopt, {0, 1}},
        ClashCase{"DifferentNamesIntoOneFolder", {"/a/one.mp4", "/a/two.mp4"}, "/stills", {}},
        ClashCase{"NoMovies", {}, "/stills", {}},
        ClashCase{"FolderInTheNameTellsCardsApart",
                  {"/cards/a/GOPR0001.MP4", "/cards/b/GOPR0001.MP4"},
                  "/stills",
                  {},
                  "{dir}_{movie}_{frame}"},
        ClashCase{"SameFolderNameStillClashes",
                  {"/day1/a/GOPR0001.MP4", "/day2/a/GOPR0001.MP4"},
                  "/stills",
                  {0, 1},
                  "{dir}_{movie}_{frame}"},
        ClashCase{
            "NameWithoutTheMovie", {"/a/one.mp4", "/a/two.mp4"}, "/stills", {0, 1}, "still_{n}"},
        // q1 + frame 0 is q + frame 10.
        ClashCase{"MovieRunsIntoAnUnpaddedFrame",
                  kRunTogether,
                  "/stills",
                  {0, 1},
                  "{movie}{frame:1}",
                  {Every(10, 120), Every(10, 120)}},
        ClashCase{"UnpaddedFramesThatNeverMeet",
                  kRunTogether,
                  "/stills",
                  {},
                  "{movie}{frame:1}",
                  {Every(1, 6), Every(1, 10)}},
        ClashCase{"UnpaddedEachBesideItsMovie",
                  kRunTogether,
                  std::nullopt,
                  {},
                  "{movie}{frame:1}",
                  {Every(10, 120), Every(10, 120)}},
        ClashCase{"SeparatorKeepsUnpaddedFramesApart",
                  kRunTogether,
                  "/stills",
                  {},
                  "{movie}_{frame:1}",
                  {Every(1, 200), Every(1, 200)}},
        // q1 + 000000 is q + 1000000, as six digits only pad.
        ClashCase{"PaddedFrameOfALongMovie",
                  kRunTogether,
                  "/stills",
                  {0, 1},
                  "{movie}{frame}",
                  {Every(1, 3), {999999, 1000000}}},
        ClashCase{"PaddedFramesOfShortMovies",
                  kRunTogether,
                  "/stills",
                  {},
                  "{movie}{frame}",
                  {Every(1, 200), Every(1, 200)}},
        ClashCase{"FrameBeforeTheMovie",
                  {"/p/0q.mp4", "/p/q.mp4"},
                  "/stills",
                  {0, 1},
                  "{frame:1}{movie}",
                  {Every(1, 2), Every(10, 20)}},
        ClashCase{"FolderRunsIntoTheMovie",
                  {"/a1/q.mp4", "/a/1q.mp4"},
                  "/stills",
                  {0, 1},
                  "{dir}{movie}_{frame}"},
        ClashCase{"NumberRunsIntoTheMovie",
                  kRunTogether,
                  "/stills",
                  {0, 1},
                  "{movie}{n}",
                  {Every(1, 12), Every(1, 12)}},
        ClashCase{"NumberThatStopsShort",
                  kRunTogether,
                  "/stills",
                  {},
                  "{movie}{n}",
                  {Every(1, 12), Every(1, 10)}}),
    [](const testing::TestParamInfo<ClashCase>& test) { return std::string(test.param.name); });

} // namespace
