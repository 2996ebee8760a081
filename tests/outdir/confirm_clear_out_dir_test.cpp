/*
 * Runs ConfirmClearOutDir on real trees, with a ScriptedPrompt in the user's place. The prompt
 * records the questions and returns a fixed answer, so a test can check the exact text, the
 * returned go-on flag and what is left on disk. A parameterized table covers wording and answers;
 * the single tests cover folders without images, deletions that fail, and links. Some tests give
 * the prompt a callback that alters the tree between the listing and the deletion, so the order
 * list, ask, delete matters here.
 */
#include "outdir/confirm_clear_out_dir.h"
#include "outdir/scripted_prompt.h"
#include "platform/scratch_dir.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// What a folder holds before a run that writes `imageExt`, and what the
// question must say about it after its first two lines and the folder.
struct FolderCase {
    // Becomes part of the test's name through CaseName, so it must be unique and use only letters
    // and digits.
    const char* name;
    const char* imageExt;
    std::vector<std::string> images; // offered for deletion
    std::vector<std::string> others; // never touched
    // The end of the question: the total with a count for each ending, then how many of the images
    // lie in subfolders. It must be kept in step with `images`.
    const char* told;
};

// Yes goes on and deletes, No goes on and keeps the images, Cancel stops and keeps them. `goOn` is
// the expected return value.
struct AnswerCase {
    PromptAnswer answer;
    bool goOn;
    bool deletes;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter when a
// test fails.
void PrintTo(const FolderCase& folder, std::ostream* out) {
    *out << folder.name;
}

void PrintTo(const AnswerCase& answer, std::ostream* out) {
    *out << static_cast<int>(answer.answer);
}

// Files that are no images of any run here, and a folder named like one.
const std::vector<std::string> kNeverImages{"notes.txt",  "e.Jpg",    "f.jpeg",    "g.bmp",
                                            "h.webp.bak", "clip.mp4", "sub/i.gif", "sub/readme.md"};

class ClearingQuestion : public testing::TestWithParam<std::tuple<FolderCase, AnswerCase>> {
protected:
    ScratchDir dir;
};

TEST_P(ClearingQuestion, SaysWhatGoesAndTheAnswerDecides) {
    const auto& [folder, answer] = GetParam();
    for (const std::string& image : folder.images)
        dir.File("out/" + image);
    for (const std::string& other : folder.others)
        dir.File("out/" + other);
    // A folder with an image's ending must not be counted, so the .jpg numbers in the table leave
    // it out, and it must survive a Yes.
    dir.Folder("out/old.jpg");
    const std::string out = dir.Path("out");
    ScriptedPrompt user(answer.answer);

    EXPECT_EQ(ConfirmClearOutDir(out, folder.imageExt, user.AsPrompt()), answer.goOn);

    const std::string text = "出力先フォルダに既存のJpgファイルがあります\n削除しますか？\n\n"
                             "フォルダ: " +
                             out + "\n" + folder.told;
    // Exactly one question is expected, whatever the answer.
    EXPECT_THAT(user.asked, ElementsAre(Question{text, PromptButtons::YesNoCancel}));
    // On No and Cancel the images must still be there; only Yes removes them.
    for (const std::string& image : folder.images)
        EXPECT_EQ(dir.Exists("out/" + image), !answer.deletes) << image;
    for (const std::string& other : folder.others)
        EXPECT_TRUE(dir.IsFile("out/" + other)) << other;
    EXPECT_TRUE(dir.IsFolder("out/old.jpg"));
}

// `names` is taken by value, so kNeverImages itself is not changed.
std::vector<std::string> With(std::vector<std::string> names,
                              const std::vector<std::string>& more) {
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

// Joins the folder case and the answer, as in "PhotosInASubfolderYes", in place of GoogleTest's
// running index.
std::string CaseName(const testing::TestParamInfo<ClearingQuestion::ParamType>& test) {
    const PromptAnswer answer = std::get<1>(test.param).answer;
    return std::string(std::get<0>(test.param).name) + (answer == PromptAnswer::Yes  ? "Yes"
                                                        : answer == PromptAnswer::No ? "No"
                                                                                     : "Cancel");
}

// Four folders times three answers make 12 tests. Endings are told in a fixed order, lower case
// before upper, with the run's own last, and those without files are left out: the webp case has 2
// + 1 + 1 + 2 + 1 = 7 images and no ".png" entry. An image two levels down (deep/er/d.WEBP) counts
// once as a subfolder image. The bmp case has its own `others`, because kNeverImages holds g.bmp,
// which is an image for that run.
INSTANTIATE_TEST_SUITE_P(
    Table, ClearingQuestion,
    testing::Combine(
        testing::Values(
            FolderCase{"PhotosInASubfolder",
                       "jpg",
                       {"clip_000000.jpg", "holiday/beach.png", "holiday/IMG_0001.JPG"},
                       kNeverImages,
                       "削除する画像: 3 枚（.jpg 1 枚、.JPG 1 枚、.png 1 枚）\n"
                       "うちサブフォルダ内の画像: 2 枚"},
            FolderCase{"TheRunsOwnExtensionInBothCases",
                       "webp",
                       {"a.jpg", "b.jpg", "IMG_0002.JPG", "c.PNG", "clip_000000.webp",
                        "clip_000060.webp", "deep/er/d.WEBP"},
                       kNeverImages,
                       "削除する画像: 7 枚（.jpg 2 枚、.JPG 1 枚、.PNG 1 枚、.webp 2 枚、.WEBP 1 "
                       "枚）\nうちサブフォルダ内の画像: 1 枚"},
            FolderCase{"AnotherRunsExtensionStays",
                       "jpg",
                       {"clip_000000.jpg", "clip_000060.jpg"},
                       With(kNeverImages, {"clip_000000.webp", "sub/clip_000000.bmp"}),
                       "削除する画像: 2 枚（.jpg 2 枚）\nうちサブフォルダ内の画像: 0 枚"},
            FolderCase{"OnlyTheRunsOwn",
                       "bmp",
                       {"sub/clip_000000.bmp"},
                       {"notes.txt", "clip.mp4", "h.webp"},
                       "削除する画像: 1 枚（.bmp 1 枚）\nうちサブフォルダ内の画像: 1 枚"}),
        testing::Values(AnswerCase{PromptAnswer::Yes, true, true},
                        AnswerCase{PromptAnswer::No, true, false},
                        AnswerCase{PromptAnswer::Cancel, false, false})),
    CaseName);

class ConfirmClearOutDirTest : public ::testing::Test {
protected:
    ScratchDir dir;
    const std::string out = dir.Path("out");
};

TEST_F(ConfirmClearOutDirTest, GoesOnWithoutAskingWhenThereAreNoImages) {
    dir.File("out/readme.txt");
    dir.File("out/sub/notes.bmp");
    dir.File("out/clip.webp.part");
    dir.Folder("out/old.jpg");
    dir.Folder("out/old.webp");

    // A missing folder is treated like one without images: the run goes on and nobody is asked.
    for (const std::string& folder : {out, dir.Path("missing")}) {
        SCOPED_TRACE(folder);
        // With Cancel as the answer, an unexpected question would also turn the result to false.
        ScriptedPrompt user(PromptAnswer::Cancel);
        EXPECT_TRUE(ConfirmClearOutDir(folder, "webp", user.AsPrompt()));
        EXPECT_THAT(user.asked, IsEmpty());
    }
    EXPECT_TRUE(dir.IsFile("out/readme.txt"));
    EXPECT_TRUE(dir.IsFolder("out/old.jpg"));
}

TEST_F(ConfirmClearOutDirTest, YesSkipsWhatCannotBeDeletedAndNeverDeletesAFolder) {
    dir.File("out/a.jpg");
    dir.File("out/b.jpg");
    dir.File("out/sub/s.jpg");
    // While the question is up, the first image turns into an (empty) folder
    // of the same name: deleting that path must fail and the rest must go.
    ScriptedPrompt user(PromptAnswer::Yes, [&] {
        // The folder is left empty on purpose: std::filesystem::remove would delete an empty
        // folder, while a filled one would survive for the wrong reason. a.jpg also comes first in
        // name order, so the failure happens before the other deletions.
        std::filesystem::remove(dir.Path("out/a.jpg"));
        dir.Folder("out/a.jpg");
    });

    // An image that could not be deleted does not stop the run; the result is still true.
    EXPECT_TRUE(ConfirmClearOutDir(out, "jpg", user.AsPrompt()));

    EXPECT_TRUE(dir.IsFolder("out/a.jpg"));
    EXPECT_FALSE(dir.Exists("out/b.jpg"));
    EXPECT_FALSE(dir.Exists("out/sub/s.jpg"));
}

TEST_F(ConfirmClearOutDirTest, YesLeavesImagesInAReadOnlyFolder) {
    // Root ignores the permission bits, so the deletion this test expects to fail would succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root deletes from read-only folders";
    namespace fs = std::filesystem;
    dir.File("out/locked/l.jpg");
    dir.File("out/z.jpg");
    // Deleting a file needs write permission on the folder that holds it, not on the file, so
    // taking it from "locked" is enough to keep l.jpg.
    fs::permissions(dir.Path("out/locked"), fs::perms::owner_write, fs::perm_options::remove);
    ScriptedPrompt user(PromptAnswer::Yes);

    EXPECT_TRUE(ConfirmClearOutDir(out, "jpg", user.AsPrompt()));

    EXPECT_TRUE(dir.IsFile("out/locked/l.jpg"));
    EXPECT_FALSE(dir.Exists("out/z.jpg"));
}

TEST_F(ConfirmClearOutDirTest, YesTouchesNothingOutsideTheFolder) {
    dir.File("outside/o.jpg");
    dir.File("out/real.jpg");
    dir.Link("out/link", dir.Root() / "outside");
    // Has an image's ending but leads to a folder, so it is neither entered nor deleted.
    dir.Link("out/linked.jpg", dir.Root() / "outside");
    dir.Link("out/loop", ".");
    dir.Link("out/file.jpg", dir.Root() / "outside/o.jpg");
    ScriptedPrompt user(PromptAnswer::Yes);

    EXPECT_TRUE(ConfirmClearOutDir(out, "jpg", user.AsPrompt()));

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
        // sub/s.jpg was listed as a real file, but after the swap the same path leads to
        // victim/s.jpg. Deleting by the full path would follow the link and remove a file outside
        // the folder.
        std::filesystem::remove_all(dir.Path("out/sub"));
        dir.Link("out/sub", dir.Root() / "victim");
    });

    EXPECT_TRUE(ConfirmClearOutDir(out, "jpg", user.AsPrompt()));

    EXPECT_TRUE(dir.IsFile("victim/s.jpg"));
    EXPECT_TRUE(dir.IsLink("out/sub"));
    // The refused deletion must not keep the remaining images from being deleted.
    EXPECT_FALSE(dir.Exists("out/top.jpg"));
}

} // namespace
