#include "platform/absolute_path.h"
#include "platform/scratch_dir.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The folders a run settles are made before it asks, while a name clash is
// looked for before any folder exists: both must key one folder alike.
TEST(FolderKey, IsOneForOneFolderHoweverWritten) {
    ScratchDir dir;
    dir.Folder("out");
    dir.Folder("other");
    dir.Link("link", dir.Root() / "out");
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"out", "out/", true},
        {"out", "out/./", true},
        {"out", "other/../out", true},
        {"out", "link", true},
        {"out", "link/", true},
        {"missing", "missing/", true},
        {"missing", "missing/sub/..", true},
        {"missing", "other/../missing/", true},
        {"out", "Out", false},
        {"out", "other", false},
        {"out", "out/sub", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " ~ " + c.b);
        EXPECT_EQ(FolderKey(dir.Path(c.a)) == FolderKey(dir.Path(c.b)), c.same);
    }
}

} // namespace
