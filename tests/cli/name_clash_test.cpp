#include "cli/name_clash.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

struct ClashCase {
    const char* name;
    std::vector<std::string> movies;
    std::optional<std::string> outDir;
    // The two movies the message must name; empty when they may go together.
    std::vector<std::string> clashing;
    const char* nameTemplate = "{movie}_{frame}";
};

class NameClash : public testing::TestWithParam<ClashCase> {};

TEST_P(NameClash, IsFoundBeforeAnythingIsWritten) {
    const ClashCase& param = GetParam();
    const ParsedNameTemplate name = NameTemplate::Parse(param.nameTemplate);
    ASSERT_EQ(name.problem, "");
    const std::optional<std::string> clash =
        FindNameClash(param.movies, param.outDir, name.nameTemplate, "jpg");
    if (param.clashing.empty()) {
        EXPECT_EQ(clash, std::nullopt);
        return;
    }
    ASSERT_TRUE(clash.has_value());
    EXPECT_EQ(clash->find(param.clashing[0] + " and " + param.clashing[1]), 0U) << *clash;
}

INSTANTIATE_TEST_SUITE_P(
    Movies, NameClash,
    testing::Values(ClashCase{"SameNameFromTwoCardsIntoOneFolder",
                              {"/cards/a/GOPR0001.MP4", "/cards/b/GOPR0001.MP4"},
                              "/stills",
                              {"/cards/a/GOPR0001.MP4", "/cards/b/GOPR0001.MP4"}},
                    ClashCase{"SameNameEachBesideItsMovie",
                              {"/cards/a/GOPR0001.MP4", "/cards/b/GOPR0001.MP4"},
                              std::nullopt,
                              {}},
                    ClashCase{"TwoContainersOfOneRecording",
                              {"/v/clip.mp4", "/v/other.mp4", "/v/clip.mkv"},
                              std::nullopt,
                              {"/v/clip.mp4", "/v/clip.mkv"}},
                    ClashCase{"ShortAndLongExtensionsOfOneRecording",
                              {"/v/clip.ts", "/v/clip.m2ts"},
                              std::nullopt,
                              {"/v/clip.ts", "/v/clip.m2ts"}},
                    ClashCase{"OneFolderSpelledTwoWays",
                              {"/v/clip.mp4", "/v/../v/clip.mp4"},
                              std::nullopt,
                              {"/v/clip.mp4", "/v/../v/clip.mp4"}},
                    ClashCase{
                        "DifferentNamesIntoOneFolder", {"/a/one.mp4", "/a/two.mp4"}, "/stills", {}},
                    ClashCase{"NoMovies", {}, "/stills", {}},
                    ClashCase{"FolderInTheNameTellsCardsApart",
                              {"/cards/a/GOPR0001.MP4", "/cards/b/GOPR0001.MP4"},
                              "/stills",
                              {},
                              "{dir}_{movie}_{frame}"},
                    ClashCase{"SameFolderNameStillClashes",
                              {"/day1/a/GOPR0001.MP4", "/day2/a/GOPR0001.MP4"},
                              "/stills",
                              {"/day1/a/GOPR0001.MP4", "/day2/a/GOPR0001.MP4"},
                              "{dir}_{movie}_{frame}"},
                    ClashCase{"NameWithoutTheMovie",
                              {"/a/one.mp4", "/a/two.mp4"},
                              "/stills",
                              {"/a/one.mp4", "/a/two.mp4"},
                              "still_{n}"}),
    [](const testing::TestParamInfo<ClashCase>& test) { return std::string(test.param.name); });

} // namespace
