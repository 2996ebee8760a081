#include "outdir/confirm_clear_out_dir.h"
#include "outdir/scripted_prompt.h"
#include "platform/scratch_dir.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const Question kClearQuestion{"出力先フォルダに既存のJpgファイルがあります\n削除しますか？",
                              PromptButtons::YesNoCancel};

class ConfirmClearOutDirTest : public ::testing::Test {
protected:
    ScratchDir dir;
    const std::string out = dir.Path("out");
};

TEST_F(ConfirmClearOutDirTest, GoesOnWithoutAskingWhenThereAreNoImages) {
    dir.File("out/readme.txt");
    dir.File("out/sub/notes.bmp");
    dir.Folder("out/old.jpg");

    for (const std::string& folder : {out, dir.Path("missing")}) {
        SCOPED_TRACE(folder);
        ScriptedPrompt user(PromptAnswer::Cancel);
        EXPECT_TRUE(ConfirmClearOutDir(folder, user.AsPrompt()));
        EXPECT_THAT(user.asked, IsEmpty());
    }
    EXPECT_TRUE(dir.IsFile("out/readme.txt"));
    EXPECT_TRUE(dir.IsFolder("out/old.jpg"));
}

TEST_F(ConfirmClearOutDirTest, AnswerDecidesWhetherToDeleteAndWhetherToGoOn) {
    const struct {
        PromptAnswer answer;
        bool goOn;
        bool imagesDeleted;
    } cases[] = {
        {PromptAnswer::Cancel, false, false},
        {PromptAnswer::No, true, false},
        {PromptAnswer::Yes, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        ScratchDir scratch;
        scratch.File("out/a.jpg");
        scratch.File("out/keep.txt");
        scratch.File("out/sub/s.PNG");
        scratch.Folder("out/old.jpg");
        ScriptedPrompt user(c.answer);

        EXPECT_EQ(ConfirmClearOutDir(scratch.Path("out"), user.AsPrompt()), c.goOn);

        EXPECT_THAT(user.asked, ElementsAre(kClearQuestion));
        EXPECT_EQ(scratch.Exists("out/a.jpg"), !c.imagesDeleted);
        EXPECT_EQ(scratch.Exists("out/sub/s.PNG"), !c.imagesDeleted);
        EXPECT_TRUE(scratch.IsFile("out/keep.txt"));
        EXPECT_TRUE(scratch.IsFolder("out/sub"));
        EXPECT_TRUE(scratch.IsFolder("out/old.jpg"));
    }
}

TEST_F(ConfirmClearOutDirTest, YesSkipsWhatCannotBeDeletedAndNeverDeletesAFolder) {
    dir.File("out/a.jpg");
    dir.File("out/b.jpg");
    dir.File("out/sub/s.jpg");
    // While the question is up, the first image turns into an (empty) folder
    // of the same name: deleting that path must fail and the rest must go.
    ScriptedPrompt user(PromptAnswer::Yes, [&] {
        std::filesystem::remove(dir.Path("out/a.jpg"));
        dir.Folder("out/a.jpg");
    });

    EXPECT_TRUE(ConfirmClearOutDir(out, user.AsPrompt()));

    EXPECT_TRUE(dir.IsFolder("out/a.jpg"));
    EXPECT_FALSE(dir.Exists("out/b.jpg"));
    EXPECT_FALSE(dir.Exists("out/sub/s.jpg"));
}

TEST_F(ConfirmClearOutDirTest, YesLeavesImagesInAReadOnlyFolder) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root deletes from read-only folders";
    namespace fs = std::filesystem;
    dir.File("out/locked/l.jpg");
    dir.File("out/z.jpg");
    fs::permissions(dir.Path("out/locked"), fs::perms::owner_write, fs::perm_options::remove);
    ScriptedPrompt user(PromptAnswer::Yes);

    EXPECT_TRUE(ConfirmClearOutDir(out, user.AsPrompt()));

    EXPECT_TRUE(dir.IsFile("out/locked/l.jpg"));
    EXPECT_FALSE(dir.Exists("out/z.jpg"));
}

TEST_F(ConfirmClearOutDirTest, YesTouchesNothingOutsideTheFolder) {
    dir.File("outside/o.jpg");
    dir.File("out/real.jpg");
    dir.Link("out/link", dir.Root() / "outside");
    dir.Link("out/linked.jpg", dir.Root() / "outside");
    dir.Link("out/loop", ".");
    dir.Link("out/file.jpg", dir.Root() / "outside/o.jpg");
    ScriptedPrompt user(PromptAnswer::Yes);

    EXPECT_TRUE(ConfirmClearOutDir(out, user.AsPrompt()));

    EXPECT_TRUE(dir.IsFile("outside/o.jpg"));
    EXPECT_TRUE(dir.IsLink("out/link"));
    EXPECT_TRUE(dir.IsLink("out/linked.jpg"));
    EXPECT_TRUE(dir.IsLink("out/loop"));
    // A link to an image is an entry of the folder: the link goes, its target stays.
    EXPECT_FALSE(dir.Exists("out/file.jpg"));
    EXPECT_FALSE(dir.Exists("out/real.jpg"));
}

TEST_F(ConfirmClearOutDirTest, YesNeverFollowsAFolderSwappedForALinkWhileAsking) {
    dir.File("victim/s.jpg");
    dir.File("out/sub/s.jpg");
    dir.File("out/top.jpg");
    ScriptedPrompt user(PromptAnswer::Yes, [this] {
        std::filesystem::remove_all(dir.Path("out/sub"));
        dir.Link("out/sub", dir.Root() / "victim");
    });

    EXPECT_TRUE(ConfirmClearOutDir(out, user.AsPrompt()));

    EXPECT_TRUE(dir.IsFile("victim/s.jpg"));
    EXPECT_TRUE(dir.IsLink("out/sub"));
    EXPECT_FALSE(dir.Exists("out/top.jpg"));
}

} // namespace
