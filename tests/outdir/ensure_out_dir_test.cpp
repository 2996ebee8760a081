/*
 * Checks EnsureOutDir, which accepts an existing output folder or creates it, and
 * OutDirFailureMessage, which words the reason when that fails. Success must be silent; failure
 * must return false and show one message with an Ok button, recorded here by ScriptedPrompt.
 * Causes that can be set up in a scratch folder are provoked for real. The others are passed to
 * OutDirFailureMessage as error codes.
 */
#include "outdir/ensure_out_dir.h"
#include "outdir/scripted_prompt.h"
#include "platform/scratch_dir.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <string>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Each case starts from a scratch folder holding "existing/" and "file.txt".
void Prepare(const ScratchDir& dir) {
    dir.Folder("existing");
    // Content other than the default, so that a test can tell whether the file was replaced or
    // emptied.
    dir.File("file.txt", "keep me");
}

TEST(EnsureOutDirTest, SucceedsSilentlyForAFolderThatIsOrCanBeMade) {
    // The link's row looks at "link/" because ScratchDir::IsFolder does not follow a final link:
    // "link" would be reported as a link, while the trailing slash leads to the folder behind it.
    const struct {
        const char* path;
        const char* folderAfter;
    } cases[] = {
        {"existing", "existing"}, {"existing/", "existing"},        {"new", "new"},
        {"new/", "new"},          {"existing/new", "existing/new"}, {"link", "link/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Rows must not share a folder, or "new/" would find what "new" has just created.
        ScratchDir dir;
        Prepare(dir);
        dir.Link("link", dir.Root() / "existing");
        ScriptedPrompt user(PromptAnswer::Ok);

        EXPECT_TRUE(EnsureOutDir(dir.Path(c.path), user.AsPrompt()));

        EXPECT_THAT(user.asked, IsEmpty());
        EXPECT_TRUE(dir.IsFolder(c.folderAfter));
    }
}

struct FailureCase {
    const char* name;
    const char* relative;
    // A std::string rather than a literal, because the LinkLoop cause is put together at run time.
    std::string cause;
};

void PrintTo(const FailureCase& test, std::ostream* out) {
    *out << test.name;
}

class EnsureOutDirFailure : public testing::TestWithParam<FailureCase> {};

// Each failure names the folder and why, and creates nothing.
TEST_P(EnsureOutDirFailure, SaysWhichFolderAndWhy) {
    const FailureCase& c = GetParam();
    ScratchDir dir;
    Prepare(dir);
    dir.Folder("locked");
    // Replaces the permissions with read and search for the owner: "locked/b" can be looked up,
    // but creating it is denied.
    std::filesystem::permissions(dir.Root() / "locked", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
    // A link to itself, so resolving "loop/b" can never end and the system reports too many links.
    dir.Link("loop", dir.Root() / "loop");
    // Root may write into "locked", so only that case is skipped; the others hold for root too.
    if (std::string(c.relative).starts_with("locked/") && geteuid() == 0)
        GTEST_SKIP() << "running as root, which writes into any folder";
    ScriptedPrompt user(PromptAnswer::Ok);

    EXPECT_FALSE(EnsureOutDir(dir.Path(c.relative), user.AsPrompt()));

    const std::string told =
        "出力先フォルダが開けません:\n" + dir.Path(c.relative) + "\n" + c.cause;
    EXPECT_THAT(user.asked, ElementsAre(Question{told, PromptButtons::Ok}));
    // For "a/b" the missing parent must not be created along the way.
    EXPECT_FALSE(dir.Exists("a"));
    EXPECT_FALSE(dir.Exists("locked/b"));
    ASSERT_TRUE(dir.IsFile("file.txt"));
    std::ifstream in(dir.Path("file.txt"));
    // Two cases use file.txt as the folder or as its parent; its content must come through
    // unchanged.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
}

// A link loop has no wording of its own and falls back to a general sentence with the system's
// text in brackets. The expected text takes that part from the same error code, so it does not
// depend on how the platform words it.
INSTANTIATE_TEST_SUITE_P(
    Causes, EnsureOutDirFailure,
    testing::Values(
        FailureCase{"AFileIsThere", "file.txt", "同じ名前のファイルがあります。"},
        FailureCase{"ParentMissing", "a/b", "その上のフォルダがありません。"},
        FailureCase{"ParentIsAFile", "file.txt/b", "途中にフォルダでないものがあります。"},
        FailureCase{"NoPermission", "locked/b", "書き込む権限がありません。"},
        FailureCase{"LinkLoop", "loop/b",
                    "フォルダを作れません（" +
                        std::make_error_code(std::errc::too_many_symbolic_link_levels).message() +
                        "）。"}),
    [](const testing::TestParamInfo<FailureCase>& test) { return std::string(test.param.name); });

// With no path to show, the line naming the folder is dropped and the reason follows the heading
// directly.
TEST(EnsureOutDirTest, AnEmptyPathFailsSayingNoFolderIsNamed) {
    ScriptedPrompt user(PromptAnswer::Ok);

    EXPECT_FALSE(EnsureOutDir("", user.AsPrompt()));

    EXPECT_THAT(user.asked,
                ElementsAre(Question{"出力先フォルダが開けません:\nフォルダが指定されていません。",
                                     PromptButtons::Ok}));
}

// A test cannot fill a disk or mount a read-only one, so these are told from the error alone.
TEST(EnsureOutDirTest, NamesCausesOfTheFileSystem) {
    // Different errors may share a wording: an exceeded quota (EDQUOT) reads like a full disk, and
    // "operation not permitted" like missing write permission. EDQUOT has no std::errc value, so
    // its code is built from the errno number.
    const struct {
        std::error_code error;
        const char* cause;
    } cases[] = {
        {std::make_error_code(std::errc::read_only_file_system), "読み取り専用の場所です。"},
        {std::make_error_code(std::errc::no_space_on_device), "ディスクに空きがありません。"},
        {std::error_code(EDQUOT, std::generic_category()), "ディスクに空きがありません。"},
        {std::make_error_code(std::errc::operation_not_permitted), "書き込む権限がありません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.message());
        // The path is only text for the message; no such folder has to exist.
        EXPECT_EQ(OutDirFailureMessage("/media/card/clip_images", c.error),
                  std::string("出力先フォルダが開けません:\n/media/card/clip_images\n") + c.cause);
    }
}

} // namespace
