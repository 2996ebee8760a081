#include "outdir/collect_files.h"
#include "platform/scratch_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

namespace {

class CollectFilesTest : public ::testing::Test {
protected:
    std::vector<std::string> Collect(const std::string& folder, const std::string& filter = "") {
        std::vector<std::string> list;
        const int count = CollectFiles(folder, list, filter);
        EXPECT_EQ(count, static_cast<int>(list.size()));
        return list;
    }

    ScratchDir dir;
    const std::string out = dir.Path("out");
};

TEST_F(CollectFilesTest, CollectsExactlyTheFourCaseSensitiveImageEndings) {
    const struct {
        const char* name;
        bool collected;
    } cases[] = {
        {"a.jpg", true},      {"b.JPG", true},   {"c.png", true},  {"d.PNG", true},
        {".png", true},       {".JPG", true},    {"e.Jpg", false}, {"f.jpeg", false},
        {"g.bmp", false},     {"readme", false}, {"jpg", false},   {"png", false},
        {"h.jpg.bak", false}, {"ijpg", false},   {"k.pNG", false}, {"l.jpg ", false},
    };
    dir.Folder("out");
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        dir.File(std::string("out/") + c.name);
        if (c.collected)
            expected.push_back(out + "/" + c.name);
    }

    EXPECT_THAT(Collect(out), UnorderedElementsAreArray(expected));
}

TEST_F(CollectFilesTest, WalksDepthFirstInByteOrderOfNames) {
    dir.File("out/a.jpg");
    dir.File("out/B.jpg");
    dir.File("out/m/x.jpg");
    dir.File("out/m/deeper/y.png");
    dir.File("out/z.jpg");

    // Byte order puts upper case before lower case; a subfolder's images
    // stand where the subfolder comes in that order.
    EXPECT_THAT(Collect(out), ElementsAre(out + "/B.jpg", out + "/a.jpg", out + "/m/deeper/y.png",
                                          out + "/m/x.jpg", out + "/z.jpg"));
}

TEST_F(CollectFilesTest, TrailingSeparatorGivesSingleSeparators) {
    dir.File("out/a.jpg");
    dir.File("out/sub/s.jpg");

    EXPECT_THAT(Collect(out + "/"), ElementsAre(out + "/a.jpg", out + "/sub/s.jpg"));
}

TEST_F(CollectFilesTest, FolderNamedLikeAnImageIsEnteredButNeverCollected) {
    dir.File("out/old.jpg/in.png");
    dir.Folder("out/empty.PNG");

    EXPECT_THAT(Collect(out), ElementsAre(out + "/old.jpg/in.png"));
}

TEST_F(CollectFilesTest, FilterIsACaseSensitiveSubstringOnFilesAndFolders) {
    dir.File("out/keep1.jpg");
    dir.File("out/drop.jpg");
    dir.File("out/KEEP.jpg");
    dir.File("out/keepdir/keep2.jpg");
    dir.File("out/keepdir/inner.jpg");
    dir.File("out/other/keep3.jpg");

    EXPECT_THAT(Collect(out, "keep"), ElementsAre(out + "/keep1.jpg", out + "/keepdir/keep2.jpg"));
}

TEST_F(CollectFilesTest, AppendsToTheListAndCountsAllOfIt) {
    dir.File("out/a.jpg");
    dir.File("out/b.png");
    std::vector<std::string> list{"earlier"};

    EXPECT_EQ(CollectFiles(out, list, ""), 3);
    EXPECT_THAT(list, ElementsAre("earlier", out + "/a.jpg", out + "/b.png"));
}

TEST_F(CollectFilesTest, UnlistableFolderAddsNothing) {
    dir.File("file.jpg");
    for (const std::string& folder : {dir.Path("missing"), dir.Path("file.jpg"), std::string()}) {
        SCOPED_TRACE(folder);
        std::vector<std::string> list{"earlier"};
        EXPECT_EQ(CollectFiles(folder, list, ""), 1);
        EXPECT_THAT(list, ElementsAre("earlier"));
    }
}

TEST_F(CollectFilesTest, NeverLeavesTheTreeThroughLinksToFolders) {
    dir.File("outside/o.jpg");
    dir.File("out/real.jpg");
    dir.Folder("out/sub");
    dir.Link("out/link", dir.Root() / "outside");
    dir.Link("out/linked.jpg", dir.Root() / "outside");
    dir.Link("out/loop", ".");
    dir.Link("out/sub/up", "..");

    EXPECT_THAT(Collect(out), ElementsAre(out + "/real.jpg"));
}

TEST_F(CollectFilesTest, LinksToFilesCountByTheirOwnName) {
    dir.File("target.bmp");
    dir.File("target.jpg");
    dir.Link("out/shown.jpg", dir.Root() / "target.bmp");
    dir.Link("out/hidden.bmp", dir.Root() / "target.jpg");
    dir.Link("out/dangling.png", dir.Root() / "nothing");

    EXPECT_THAT(Collect(out), ElementsAre(out + "/dangling.png", out + "/shown.jpg"));
}

} // namespace
