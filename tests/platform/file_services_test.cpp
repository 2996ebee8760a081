/*
 * Checks the file system helpers against real files, folders and symbolic links in a ScratchDir.
 * They treat links differently, and the tests pin this down: PathExists and IsFolder follow a
 * link, ListFolder reports the link itself, and RemoveFileBeneath deletes a link as an entry but
 * refuses to pass through one. Failures are expected as return values: an error code, an empty
 * optional or false.
 */
#include "platform/file_services.h"
#include "platform/scratch_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Optional;

namespace {

class FileServicesTest : public ::testing::Test {
protected:
    ScratchDir dir;
};

TEST_F(FileServicesTest, ExistenceAndFolderTests) {
    dir.File("file");
    dir.Folder("folder");
    dir.Link("to-folder", dir.Root() / "folder");
    dir.Link("dangling", dir.Root() / "nothing");
    // A dangling link counts as missing here, because the question is asked of its target.
    // ScratchDir::Exists would say true for it, since it looks at the link itself.
    const struct {
        std::string path;
        bool exists;
        bool folder;
    } cases[] = {
        {dir.Path("file"), true, false},
        {dir.Path("folder"), true, true},
        {dir.Path("folder/"), true, true},
        {dir.Path("to-folder"), true, true},
        {dir.Path("dangling"), false, false},
        {dir.Path("missing"), false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PathExists(c.path), c.exists);
        EXPECT_EQ(IsFolder(c.path), c.folder);
    }
}

TEST_F(FileServicesTest, MakeFolderCreatesOneNewLevelOnly) {
    dir.File("file");

    EXPECT_EQ(MakeFolder(dir.Path("new")), std::error_code());
    EXPECT_TRUE(dir.IsFolder("new"));

    // An existing folder and an existing file give the same error, so a caller that accepts an
    // existing folder has to tell them apart itself.
    EXPECT_EQ(MakeFolder(dir.Path("new")), std::errc::file_exists);
    EXPECT_EQ(MakeFolder(dir.Path("file")), std::errc::file_exists);
    EXPECT_EQ(MakeFolder(dir.Path("a/b")), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(dir.Exists("a"));
    EXPECT_EQ(MakeFolder(dir.Path("file/sub")), std::errc::not_a_directory);
    // An empty path gives the same error as a missing parent, so the code alone does not separate
    // the two.
    EXPECT_EQ(MakeFolder(""), std::errc::no_such_file_or_directory);
}

TEST_F(FileServicesTest, ListsEntriesInByteOrderWithoutFollowingLinks) {
    dir.File("list/b.jpg");
    dir.File("list/B.jpg");
    dir.File("list/\xC3\xA9.jpg"); // "é": its lead byte sorts after every ASCII name
    dir.Folder("list/sub");
    dir.Folder("elsewhere");
    dir.Link("list/to-folder", dir.Root() / "elsewhere");
    dir.Link("list/to-file", dir.Root() / "list/b.jpg");
    dir.Link("list/dangling", dir.Root() / "nothing");

    const auto entries = ListFolder(dir.Path("list"));

    // Must be an ASSERT: going on would dereference an empty optional.
    ASSERT_TRUE(entries);
    std::vector<std::string> names;
    for (const FolderEntry& entry : *entries) {
        names.push_back(entry.name);
        SCOPED_TRACE(entry.name);
        // A link to a folder sets linksToFolder and not isFolder, so a walk that enters only
        // isFolder entries stays inside the tree. Links to files and dangling links set neither.
        EXPECT_EQ(entry.isFolder, entry.name == "sub");
        EXPECT_EQ(entry.linksToFolder, entry.name == "to-folder");
    }
    // "to-file" precedes "to-folder" because they first differ at "i" and "o". The bytes must
    // compare as unsigned: 0xC3 as a signed char would be negative and put "é" first.
    EXPECT_THAT(names, ElementsAre("B.jpg", "b.jpg", "dangling", "sub", "to-file", "to-folder",
                                   "\xC3\xA9.jpg"));
}

TEST_F(FileServicesTest, ListingSomethingThatIsNoFolderGivesNothing) {
    dir.File("file");
    dir.Folder("empty");

    EXPECT_FALSE(ListFolder(dir.Path("missing")).has_value());
    EXPECT_FALSE(ListFolder(dir.Path("file")).has_value());
    // An empty folder gives a list without entries, which differs from the missing list of a path
    // that cannot be listed.
    EXPECT_THAT(ListFolder(dir.Path("empty")), Optional(IsEmpty()));
}

TEST_F(FileServicesTest, RemoveFileBeneathDeletesFilesAndLinksButNeverFolders) {
    dir.File("out/file");
    dir.File("out/sub/deep.jpg");
    dir.File("target");
    dir.Folder("out/empty");
    dir.Folder("elsewhere");
    dir.Link("out/to-file", dir.Root() / "target");
    dir.Link("out/to-folder", dir.Root() / "elsewhere");
    const std::string out = dir.Path("out");

    EXPECT_TRUE(RemoveFileBeneath(out, "file"));
    EXPECT_FALSE(dir.Exists("out/file"));
    // The base folder may end in a separator, and the relative path may go down through real
    // subfolders.
    EXPECT_TRUE(RemoveFileBeneath(out + "/", "sub/deep.jpg"));
    EXPECT_FALSE(dir.Exists("out/sub/deep.jpg"));

    EXPECT_TRUE(RemoveFileBeneath(out, "to-file"));
    EXPECT_FALSE(dir.Exists("out/to-file"));
    EXPECT_TRUE(dir.IsFile("target"));

    // A link to a folder is not a folder itself, so it is deleted and its target stays.
    EXPECT_TRUE(RemoveFileBeneath(out, "to-folder"));
    EXPECT_FALSE(dir.Exists("out/to-folder"));
    EXPECT_TRUE(dir.IsFolder("elsewhere"));

    // Refused are a folder, a missing name, an empty path, a trailing separator and paths with
    // "..". "../target" names an existing file, so it would be deleted if climbing out of the base
    // were allowed.
    for (const std::string relative : {"empty", "missing", "", "sub/", "../target", "sub/.."})
        EXPECT_FALSE(RemoveFileBeneath(out, relative)) << relative;
    EXPECT_TRUE(dir.IsFolder("out/empty"));
    EXPECT_TRUE(dir.IsFolder("out/sub"));
    EXPECT_TRUE(dir.IsFile("target"));
}

TEST_F(FileServicesTest, RemoveFileBeneathNeverGoesThroughALink) {
    dir.File("victim/s.jpg");
    dir.Link("out/sub", dir.Root() / "victim");
    // Here the link is in the middle of the path, unlike "to-file" above, where it is the last
    // part and may be deleted.
    EXPECT_FALSE(RemoveFileBeneath(dir.Path("out"), "sub/s.jpg"));
    EXPECT_TRUE(dir.IsFile("victim/s.jpg"));
}

} // namespace
