// What kivaro-export puts on the disk before it says so: each image's bytes
// before its name, the names before the manifest calls the movie complete,
// the manifest before the run ends; and a sync that fails is a failed run.
#include "cli_process.h"
#include "e2e_support.h"
#include "fixtures/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// One line of the preloaded log, in the order things happened.
struct DiskEvent {
    std::string kind;        // sync, name or outcome
    std::string what;        // the file or folder, as dev:ino
    std::string folder = {}; // for a name: where it went
};

// Splits each line on whitespace. A line of two words leaves `folder` empty, so such an event
// never matches a folder's identity. A missing log gives an empty list, which the count of names
// in the test then catches.
std::vector<DiskEvent> ReadEvents(const fs::path& log) {
    std::ifstream in(log);
    std::vector<DiskEvent> events;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        DiskEvent event;
        words >> event.kind >> event.what >> event.folder;
        events.push_back(event);
    }
    return events;
}

// Device and inode stay the same through a rename, so bytes synced under a temporary name are
// still recognised once the file has its final one. The path must exist when this is called.
std::string Identity(const fs::path& path) {
    struct stat info;
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

// The first event from `from` on that `matches`; events.size() when none.
template <typename Match>
std::size_t Find(const std::vector<DiskEvent>& events, std::size_t from, Match matches) {
    // Stopping at events.size() lets callers compare positions directly: an event that never
    // happened counts as later than any that did.
    while (from < events.size() && !matches(events[from]))
        ++from;
    return from;
}

std::size_t Find(const std::vector<DiskEvent>& events, std::size_t from, const std::string& kind,
                 const std::string& what) {
    return Find(events, from,
                [&](const DiskEvent& event) { return event.kind == kind && event.what == what; });
}

class Durability : public testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so nothing is started with the
    // preload in such a build.
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "a sanitizer's runtime must be loaded before anything else";
#endif
    }

    // Runs the program with the sync log preloaded. An empty `failingSync` leaves KIVARO_SYNC_FAIL
    // out of the added environment; otherwise it names the end of the path whose sync is to fail.
    CliRun Run(const std::vector<std::string>& options, const std::string& failingSync = "") {
        std::vector<std::string> args{m_movie.string(), "--out", m_out.string(), "--manifest",
                                      m_manifest.string()};
        args.insert(args.end(), options.begin(), options.end());
        CliLimits logged;
        logged.preload = KIVARO_SYNC_LOG;
        logged.environment = {"KIVARO_SYNC_LOG=" + m_log.string()};
        if (!failingSync.empty())
            logged.environment.push_back("KIVARO_SYNC_FAIL=" + failingSync);
        return RunCli(args, m_dir.Path(), logged);
    }

    // Declared first because the paths below are built from it while the fixture is constructed.
    TempDir m_dir{"kivaro-cli-sync"};
    // Lies outside m_dir and is shared by the tests here, so removing m_out between runs does not
    // touch it.
    const fs::path m_movie = SharedMovie("synced", SmallMovie(10));
    const fs::path m_out = m_dir / "out";
    const fs::path m_manifest = m_dir / "run.jsonl";
    const fs::path m_log = m_dir / "disk.log";
};

struct SyncedRun {
    const char* name;
    std::vector<std::string> options;
    std::map<std::string, int> images;
};

TEST_F(Durability, ImagesNamesAndManifestReachTheDiskInThatOrder) {
    // Frames(0, 10, 3) is 0, 3, 6 and 9, so a series names four images, and --one names a single
    // one.
    const std::vector<SyncedRun> runs{
        {"series", {"--interval", "3"}, ImagesOf("synced", Frames(0, 10, 3))},
        {"series replacing",
         {"--interval", "3", "--overwrite"},
         ImagesOf("synced", Frames(0, 10, 3))},
        {"one frame", {"--one", "4"}, ImagesOf("synced", {4})},
    };
    for (const SyncedRun& run : runs) {
        SCOPED_TRACE(run.name);
        // The rows share these paths; what an earlier row left would otherwise mix with the images
        // and events checked for this one.
        fs::remove_all(m_out);
        fs::remove(m_manifest);
        fs::remove(m_log);
        const CliRun result = Run(run.options);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(IndicesIn(m_out), run.images);

        const std::vector<DiskEvent> events = ReadEvents(m_log);
        // Taken after the run, because the run itself makes the folder.
        const std::string folder = Identity(m_out);
        std::size_t lastName = events.size();
        std::size_t names = 0;
        for (std::size_t at = 0; at < events.size(); ++at) {
            // Names given in other folders are not images and do not count.
            if (events[at].kind != "name" || events[at].folder != folder)
                continue;
            // Searched from the start of the log: the first sync of this inode must come before
            // position `at`. With no sync at all, Find returns events.size(), which is not below
            // `at`, and the check fails.
            EXPECT_LT(Find(events, 0, "sync", events[at].what), at)
                << "an image was named before its bytes were synced";
            lastName = at;
            ++names;
        }
        // An assertion, because `lastName` is a real position only when at least one name was
        // found.
        ASSERT_EQ(names, run.images.size());
        const std::string manifest = Identity(m_manifest);
        // Only a sync after the last name covers all the names, so the search starts there and
        // passes over earlier syncs of the folder.
        const std::size_t folderSynced = Find(events, lastName, "sync", folder);
        const std::size_t outcome = Find(events, lastName, "outcome", manifest);
        // Were the outcome missing, this could still pass, but the next search would then start at
        // events.size() and fail.
        EXPECT_LT(folderSynced, outcome)
            << "the movie was called complete before its names were synced";
        // A sync of the manifest before its outcome line would not cover that line, so only later
        // ones count.
        EXPECT_LT(Find(events, outcome, "sync", manifest), events.size())
            << "the run ended before the manifest was synced";
    }
}

struct FailedSync {
    const char* name;
    std::vector<std::string> options;
    std::string failing; // the end of the path whose sync fails
    std::map<std::string, int> images;
    std::string said;
};

TEST_F(Durability, ASyncThatFailsFailsTheRun) {
    // With the image's own sync failing, no image may get its name. When the folder or the
    // manifest fails, the images are already named and stay, yet the run must still report
    // failure.
    const std::vector<FailedSync> cases{
        {"an image's bytes", {"--interval", "3"}, ".part", {}, "Input/output error"},
        {"the folder after a series",
         {"--interval", "3"},
         "/out",
         ImagesOf("synced", Frames(0, 10, 3)),
         "Input/output error"},
        {"the folder after one frame",
         {"--one", "4"},
         "/out",
         ImagesOf("synced", {4}),
         "Input/output error"},
        {"the manifest",
         {"--interval", "3"},
         "/run.jsonl",
         ImagesOf("synced", Frames(0, 10, 3)),
         "the manifest " + m_manifest.string() + " could not be written (Input/output error)"},
    };
    for (const FailedSync& failed : cases) {
        SCOPED_TRACE(failed.name);
        fs::remove_all(m_out);
        fs::remove(m_manifest);
        const CliRun result = Run(failed.options, failed.failing);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find(failed.said), std::string::npos) << result.err;
        // IndicesIn lists whatever the folder holds, so a leftover .part file would show up as an
        // extra entry.
        EXPECT_EQ(IndicesIn(m_out), failed.images);
    }
}

} // namespace
