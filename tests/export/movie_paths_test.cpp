#include "export/movie_paths.h"

#include <gtest/gtest.h>

namespace {

struct ProposalCase {
    const char* moviePath;
    const char* outDir;
};

class ProposeOutDirTest : public testing::TestWithParam<ProposalCase> {};

TEST_P(ProposeOutDirTest, DropsFourBytesAndAddsSuffix) {
    EXPECT_EQ(ProposeOutDir(GetParam().moviePath), GetParam().outDir);
}

INSTANTIATE_TEST_SUITE_P(MoviePaths, ProposeOutDirTest,
                         testing::Values(ProposalCase{"/v/clip.mp4", "/v/clip_images"},
                                         ProposalCase{"/v/clip.mpeg", "/v/clip._images"},
                                         ProposalCase{"/v/clip.ts", "/v/cli_images"},
                                         ProposalCase{"a.ts", "_images"},
                                         ProposalCase{"abc", "_images"},
                                         ProposalCase{"", "_images"},
                                         // a cut inside a character takes the whole character along
                                         ProposalCase{"/v/動画", "/v/_images"},
                                         ProposalCase{"/v/動画.mp4", "/v/動画_images"},
                                         ProposalCase{"/v/映像.ts", "/v/映_images"}));

TEST(ProposeOutDir, KeepsTheFolderNameWithinTheFileSystemsLimit) {
    // 249 bytes of name: with "_images" the folder's name would pass 255 bytes.
    const std::string name = std::string(247, 'a') + "映";
    const std::string proposed = ProposeOutDir("/v/" + name + ".mp4");
    EXPECT_EQ(proposed, "/v/" + std::string(247, 'a') + "_images");
    const std::string exact = std::string(248, 'b');
    EXPECT_EQ(ProposeOutDir("/v/" + exact + ".mp4"), "/v/" + exact + "_images");
}

} // namespace
