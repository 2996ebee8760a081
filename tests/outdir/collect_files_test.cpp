/*
 * Runs CollectFiles on small real trees laid out in a ScratchDir and compares the paths it appends
 * with the expected ones. Expected paths are the folder string, one "/" and the path below it, so
 * the spelling of the result is checked as well as the choice of files. Tests that start from an
 * empty list go through Collect, which also compares the returned count with the list size. Tests
 * about a list that already holds something call CollectFiles directly.
 */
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
    // Checks the count on each call, so the tests using it need to compare only the paths. The
    // check is an EXPECT, so a wrong count still returns the list for the caller to compare.
    std::vector<std::string> Collect(const std::string& folder,
                                     const std::string& imageExt = "jpg") {
        std::vector<std::string> list;
        const int count = CollectFiles(folder, list, imageExt);
        EXPECT_EQ(count, static_cast<int>(list.size()));
        return list;
    }

    ScratchDir dir;
    // Built from `dir`, so it must stay declared after it. The folder does not exist yet; the
    // first File, Folder or Link call below it creates it.
    const std::string out = dir.Path("out");
};

// The four endings are always taken; the run's own extension joins them as
// written and in lower and upper case, so a run never mixes old and new.
TEST_F(CollectFilesTest, CollectsTheFourImageEndingsAndTheRunsOwn) {
    // A name that is nothing but an ending (".png") is taken, while "png" without the dot is not.
    // "Webp" takes x.Webp as written, w.webp in lower case and W.WEBP in upper case, but not
    // v.wEBP. An empty extension adds nothing, so "a." stays out. Pairs such as w.webp and W.WEBP
    // need a file system that tells case apart.
    const struct {
        const char* imageExt;
        std::vector<std::string> collected;
        std::vector<std::string> left;
    } cases[] = {
        {"jpg",
         {"a.jpg", "b.JPG", "c.png", "d.PNG", ".png", ".JPG"},
         {"e.Jpg", "f.jpeg", "g.bmp", "readme", "jpg", "png", "h.jpg.bak", "ijpg", "k.pNG",
          "l.jpg ", "m.webp"}},
        {"webp",
         {"a.jpg", "b.JPG", "c.png", "d.PNG", "w.webp", "W.WEBP", ".webp"},
         {"x.Webp", "y.webp.bak", "zwebp", "g.bmp", "f.jpeg"}},
        {"Webp", {"a.jpg", "w.webp", "W.WEBP", "x.Webp"}, {"v.wEBP", "g.bmp"}},
        {"JPEG", {"f.jpeg", "F.JPEG", "a.jpg", "b.JPG"}, {"e.Jpeg", "g.bmp"}},
        {"画像", {"a.画像", "c.png"}, {"b.画", "g.bmp"}},
        {"", {"a.jpg", "d.PNG"}, {"a.", "noext", "g.bmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.imageExt);
        // A new tree for each row, since files left by an earlier row would show up as unexpected
        // images.
        ScratchDir scratch;
        const std::string folder = scratch.Path("out");
        std::vector<std::string> expected;
        for (const std::string& name : c.collected) {
            scratch.File("out/" + name);
            expected.push_back(folder + "/" + name);
        }
        for (const std::string& name : c.left)
            scratch.File("out/" + name);

        EXPECT_THAT(Collect(folder, c.imageExt), UnorderedElementsAreArray(expected));
    }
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

    // Plain joining would give "out//a.jpg"; the paths must read the same as without the trailing
    // separator.
    EXPECT_THAT(Collect(out + "/"), ElementsAre(out + "/a.jpg", out + "/sub/s.jpg"));
}

TEST_F(CollectFilesTest, FolderNamedLikeAnImageIsEnteredButNeverCollected) {
    dir.File("out/old.jpg/in.png");
    dir.Folder("out/empty.PNG");

    EXPECT_THAT(Collect(out), ElementsAre(out + "/old.jpg/in.png"));
}

TEST_F(CollectFilesTest, AppendsToTheListAndCountsAllOfIt) {
    dir.File("out/a.jpg");
    dir.File("out/b.png");
    std::vector<std::string> list{"earlier"};

    // The result is the size of the list after the call, 1 earlier entry + 2 found = 3, not the
    // number added.
    EXPECT_EQ(CollectFiles(out, list, "jpg"), 3);
    EXPECT_THAT(list, ElementsAre("earlier", out + "/a.jpg", out + "/b.png"));
}

TEST_F(CollectFilesTest, UnlistableFolderAddsNothing) {
    dir.File("file.jpg");
    // file.jpg has an image's ending, yet given as the folder it is not collected itself.
    for (const std::string& folder : {dir.Path("missing"), dir.Path("file.jpg"), std::string()}) {
        SCOPED_TRACE(folder);
        std::vector<std::string> list{"earlier"};
        EXPECT_EQ(CollectFiles(folder, list, "jpg"), 1);
        EXPECT_THAT(list, ElementsAre("earlier"));
    }
}

TEST_F(CollectFilesTest, NeverLeavesTheTreeThroughLinksToFolders) {
    dir.File("outside/o.jpg");
    dir.File("out/real.jpg");
    dir.Folder("out/sub");
    dir.Link("out/link", dir.Root() / "outside");
    dir.Link("out/linked.jpg", dir.Root() / "outside");
    // Relative targets resolve from the link's own folder: "." is out itself and ".." in out/sub
    // is out again, so a walk that followed them would meet real.jpg repeatedly.
    dir.Link("out/loop", ".");
    dir.Link("out/sub/up", "..");

    EXPECT_THAT(Collect(out), ElementsAre(out + "/real.jpg"));
}

TEST_F(CollectFilesTest, LinksToFilesCountByTheirOwnName) {
    dir.File("target.bmp");
    dir.File("target.jpg");
    // The link's ending decides, not the target's: shown.jpg is taken though it leads to a .bmp,
    // hidden.bmp is not though it leads to a .jpg, and dangling.png needs no target.
    dir.Link("out/shown.jpg", dir.Root() / "target.bmp");
    dir.Link("out/hidden.bmp", dir.Root() / "target.jpg");
    dir.Link("out/dangling.png", dir.Root() / "nothing");

    EXPECT_THAT(Collect(out), ElementsAre(out + "/dangling.png", out + "/shown.jpg"));
}

} // namespace
