#include "outdir/ensure_out_dir.h"
#include "outdir/scripted_prompt.h"
#include "platform/scratch_dir.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const Question kCannotOpen{"出力先フォルダが開けません", PromptButtons::Ok};

// Each case starts from a scratch folder holding "existing/" and "file.txt".
void Prepare(const ScratchDir& dir) {
    dir.Folder("existing");
    dir.File("file.txt", "keep me");
}

TEST(EnsureOutDirTest, SucceedsSilentlyForAFolderThatIsOrCanBeMade) {
    const struct {
        const char* path;
        const char* folderAfter;
    } cases[] = {
        {"existing", "existing"}, {"existing/", "existing"},        {"new", "new"},
        {"new/", "new"},          {"existing/new", "existing/new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ScratchDir dir;
        Prepare(dir);
        ScriptedPrompt user(PromptAnswer::Ok);

        EXPECT_TRUE(EnsureOutDir(dir.Path(c.path), user.AsPrompt()));

        EXPECT_THAT(user.asked, IsEmpty());
        EXPECT_TRUE(dir.IsFolder(c.folderAfter));
    }
}

TEST(EnsureOutDirTest, AcceptsALinkToAFolder) {
    ScratchDir dir;
    Prepare(dir);
    dir.Link("link", dir.Root() / "existing");
    ScriptedPrompt user(PromptAnswer::Ok);

    EXPECT_TRUE(EnsureOutDir(dir.Path("link"), user.AsPrompt()));
    EXPECT_THAT(user.asked, IsEmpty());
}

TEST(EnsureOutDirTest, TwoMissingLevelsFailAndCreateNothing) {
    ScratchDir dir;
    Prepare(dir);
    ScriptedPrompt user(PromptAnswer::Ok);

    EXPECT_FALSE(EnsureOutDir(dir.Path("a/b"), user.AsPrompt()));

    EXPECT_THAT(user.asked, ElementsAre(kCannotOpen));
    EXPECT_FALSE(dir.Exists("a"));
}

TEST(EnsureOutDirTest, APathNamingAFileFailsAndLeavesTheFile) {
    ScratchDir dir;
    Prepare(dir);
    ScriptedPrompt user(PromptAnswer::Ok);

    EXPECT_FALSE(EnsureOutDir(dir.Path("file.txt"), user.AsPrompt()));

    EXPECT_THAT(user.asked, ElementsAre(kCannotOpen));
    ASSERT_TRUE(dir.IsFile("file.txt"));
    std::ifstream in(dir.Path("file.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
}

TEST(EnsureOutDirTest, AnEmptyPathFails) {
    ScriptedPrompt user(PromptAnswer::Ok);

    EXPECT_FALSE(EnsureOutDir("", user.AsPrompt()));

    EXPECT_THAT(user.asked, ElementsAre(kCannotOpen));
}

} // namespace
