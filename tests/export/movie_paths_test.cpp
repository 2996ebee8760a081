/*
 * Checks the folder that ProposeOutDir suggests for a movie path: the same path with the last
 * extension dropped and "_images" added. One parameterised test compares the strings, and four
 * tables feed it: ordinary extensions, dots that start no extension, multibyte names and names at
 * the length limit. The test only compares text, so the paths in the tables need not exist.
 */
#include "export/movie_paths.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct ProposalCase {
    std::string moviePath;
    std::string outDir;
};

// gtest calls this to show the parameter; the quotes keep an empty path visible in the output.
void PrintTo(const ProposalCase& proposal, std::ostream* out) {
    *out << '"' << proposal.moviePath << '"';
}

class ProposeOutDirTest : public testing::TestWithParam<ProposalCase> {};

TEST_P(ProposeOutDirTest, DropsTheLastExtensionAndAddsSuffix) {
    // The long names follow from the suffix's 7 bytes: 255 - 7 leaves 248 for the stem, counted
    // after the extension is gone. A stem of 249 'b' loses one. 247 'a' and a three-byte character
    // make 250; the cut at 248 falls inside that character, so 247 bytes remain. The parent
    // folder's length does not count.
    EXPECT_EQ(ProposeOutDir(GetParam().moviePath), GetParam().outDir);
}

// Only the last extension goes, so "clip.tar.mp4" keeps ".tar". A lone dot at the end is dropped
// too, and a name without a dot just gets the suffix.
INSTANTIATE_TEST_SUITE_P(Extensions, ProposeOutDirTest,
                         testing::Values(ProposalCase{"/v/clip.mp4", "/v/clip_images"},
                                         ProposalCase{"/v/clip.ts", "/v/clip_images"},
                                         ProposalCase{"/v/x1.ts", "/v/x1_images"},
                                         ProposalCase{"/v/x2.ts", "/v/x2_images"},
                                         ProposalCase{"/v/m2_0.ts", "/v/m2_0_images"},
                                         ProposalCase{"/v/clip.webm", "/v/clip_images"},
                                         ProposalCase{"/v/clip.mpeg", "/v/clip_images"},
                                         ProposalCase{"/v/clip.h264", "/v/clip_images"},
                                         ProposalCase{"/v/clip.tar.mp4", "/v/clip.tar_images"},
                                         ProposalCase{"/v/clip.", "/v/clip_images"},
                                         ProposalCase{"a.ts", "a_images"},
                                         ProposalCase{"a", "a_images"},
                                         ProposalCase{"", "_images"}));

// A dot that begins the file name belongs to the name: ".hidden" stays whole, while ".hidden.mkv"
// loses only ".mkv". Dots in a parent folder must not be taken for an extension, as in
// "/v/day.2/recording".
INSTANTIATE_TEST_SUITE_P(DotsThatStartNoExtension, ProposeOutDirTest,
                         testing::Values(ProposalCase{"/v/recording", "/v/recording_images"},
                                         ProposalCase{"/v/.hidden", "/v/.hidden_images"},
                                         ProposalCase{"/v/.hidden.mkv", "/v/.hidden_images"},
                                         ProposalCase{"/v/day.2/recording",
                                                      "/v/day.2/recording_images"},
                                         ProposalCase{"/v.d/.hidden", "/v.d/.hidden_images"},
                                         ProposalCase{"/v/day.2/clip.ts", "/v/day.2/clip_images"}));

// The extension is cut without touching the bytes of the characters before it, also when the
// folder has a dot of its own.
INSTANTIATE_TEST_SUITE_P(MultibyteNames, ProposeOutDirTest,
                         testing::Values(ProposalCase{"/v/動画", "/v/動画_images"},
                                         ProposalCase{"/v/動画.mp4", "/v/動画_images"},
                                         ProposalCase{"/v/映像.ts", "/v/映像_images"},
                                         ProposalCase{"/v/旅行.2024/映像.webm",
                                                      "/v/旅行.2024/映像_images"}));

// With "_images" the folder's name may have 255 bytes and no more; a cut
// inside a character takes the whole character along.
INSTANTIATE_TEST_SUITE_P(LongNames, ProposeOutDirTest,
                         testing::Values(ProposalCase{"/v/" + std::string(248, 'b') + ".mp4",
                                                      "/v/" + std::string(248, 'b') + "_images"},
                                         ProposalCase{"/v/" + std::string(248, 'b') + ".webm",
                                                      "/v/" + std::string(248, 'b') + "_images"},
                                         ProposalCase{"/v/" + std::string(249, 'b') + ".ts",
                                                      "/v/" + std::string(248, 'b') + "_images"},
                                         ProposalCase{"/v/" + std::string(247, 'a') + "映.mp4",
                                                      "/v/" + std::string(247, 'a') + "_images"},
                                         ProposalCase{"/v/" + std::string(246, 'a') + "映",
                                                      "/v/" + std::string(246, 'a') + "_images"},
                                         ProposalCase{"/v." + std::string(300, 'd') + "/" +
                                                          std::string(250, 'c'),
                                                      "/v." + std::string(300, 'd') + "/" +
                                                          std::string(248, 'c') + "_images"}));

} // namespace
