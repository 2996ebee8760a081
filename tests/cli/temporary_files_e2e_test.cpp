// kivaro-export's hidden temporary files: on a file system without hard links,
// after a kill, and beside another run in the same folder.
#include "cli_process.h"
#include "e2e_support.h"
#include "fixtures/temp_dir.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <set>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The temporary files in `folder` now; the folder changes while it is read.
std::set<std::string> Temporaries(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.starts_with(".kivaro-") && name.ends_with(".part"))
            names.insert(name);
    }
    return names;
}

// Those a writer holds: it locks each once it is its own.
std::set<std::string> HeldTemporaries(const fs::path& folder) {
    std::set<std::string> held;
    for (const std::string& name : Temporaries(folder)) {
        const int file = open((folder / name).c_str(), O_RDONLY | O_CLOEXEC);
        if (file >= 0 && flock(file, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            held.insert(name);
        if (file >= 0)
            close(file);
    }
    return held;
}

// Stops `cli` once `files` finds some in `folder`, and returns their names;
// empty when the run ended first. Each try comes as a file is made there, so
// that it lands while the file is still being written.
template <typename Files>
std::set<std::string> PauseWhenThereAre(CliProcess& cli, const fs::path& folder, Files files) {
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    while (cli.Running() && inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) {
    }
    alignas(inotify_event) char events[4096];
    std::set<std::string> found;
    while (found.empty() && cli.Running()) {
        pollfd ready{watch, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0 || read(watch, events, sizeof events) <= 0)
            continue;
        cli.Pause();
        found = files(folder);
        if (found.empty())
            cli.Resume();
    }
    close(watch);
    return found;
}

// Frames large enough, and enough of them, that a run is still writing when stopped.
fs::path LongMovie(int frames) {
    FixtureMovieOptions options = SmallMovie(frames);
    options.width = 320;
    options.height = 240;
    return SharedMovie("long" + std::to_string(frames), options);
}

class TemporaryFiles : public testing::Test {
protected:
    TempDir m_dir{"kivaro-cli-part"};
};

// The folder of a file system like vfat through FUSE.
TEST_F(TemporaryFiles, WithoutHardLinksImagesAreWrittenWhole) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime must be loaded before anything else";
#endif
    const fs::path movie = SharedMovie("linkless", SmallMovie(10));
    CliLimits linkless;
    linkless.preload = KIVARO_NO_LINKS;
    const std::vector<std::string> options{movie.string(), "--interval", "3", "--out"};
    std::vector<std::string> plain = options;
    plain.push_back((m_dir / "plain").string());
    std::vector<std::string> without = options;
    without.push_back((m_dir / "without").string());

    ASSERT_EQ(RunCli(plain, m_dir.Path()).exitCode, 0);
    const CliRun run = RunCli(without, m_dir.Path(), linkless);

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(IndicesIn(m_dir / "without"), ImagesOf("linkless", Frames(0, 10, 3)));
    EXPECT_TRUE(FilesIn(m_dir / "without") == FilesIn(m_dir / "plain"));
}

// Names a sweep must leave, as (name, what it is).
enum class Kind { File, Folder, Link };

struct Lookalike {
    const char* name;
    Kind kind;
};

TEST_F(TemporaryFiles, KilledRunsFileIsRemovedByTheNextRunAndNothingElse) {
    const fs::path out = m_dir / "out";
    {
        CliProcess killed({LongMovie(3000).string(), "--interval", "1", "--mode", "playback",
                           "--ext", "bmp", "--out", out.string()},
                          m_dir.Path());
        // 3000 images give as many tries.
        ASSERT_FALSE(PauseWhenThereAre(killed, out, Temporaries).empty())
            << "the export ended before it was caught writing";
        killed.Signal(SIGKILL);
        killed.Wait();
    }
    const std::set<std::string> left = Temporaries(out);
    ASSERT_FALSE(left.empty());

    // Another run's file: held locked, as a writer holds its own.
    const std::string live = ".kivaro-0123456789abcdef.part";
    const int held = open((out / live).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const fs::path elsewhere = m_dir / "elsewhere.part";
    std::ofstream(elsewhere) << "keep";
    const std::vector<Lookalike> lookalikes{
        {".kivaro-0123456789ABCDEF.part", Kind::File},
        {".kivaro-0123456789abcde.part", Kind::File},
        {".kivaro-0123456789abcdefa.part", Kind::File},
        {".kivaro-0123456789abcdeg.part", Kind::File},
        {"kivaro-0123456789abcdef.part", Kind::File},
        {".kivaro-0123456789abcdef.partial", Kind::File},
        {".kivaro-0123456789abcdef.part~", Kind::File},
        {".kivaro-fedcba9876543210.part", Kind::Folder},
        {".kivaro-00000000000000aa.part", Kind::Link},
    };
    for (const Lookalike& lookalike : lookalikes) {
        const fs::path path = out / lookalike.name;
        if (lookalike.kind == Kind::File)
            std::ofstream(path) << "keep";
        else if (lookalike.kind == Kind::Folder)
            fs::create_directory(path);
        else
            fs::create_symlink(elsewhere, path);
    }

    const CliRun next = RunCli({SharedMovie("next", SmallMovie(10)).string(), "--interval", "5",
                                "--clear", "no", "--out", out.string()},
                               m_dir.Path());
    close(held);

    EXPECT_EQ(next.exitCode, 0) << next.err;
    for (const std::string& name : left)
        EXPECT_FALSE(fs::exists(out / name)) << name << " was left by the killed run";
    EXPECT_TRUE(fs::exists(out / live));
    for (const Lookalike& lookalike : lookalikes)
        EXPECT_TRUE(fs::exists(fs::symlink_status(out / lookalike.name))) << lookalike.name;
    std::ifstream kept(elsewhere);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
    EXPECT_TRUE(fs::exists(out / "next_000005.jpg"));
}

// As a Slurm array's tasks sharing a folder: one run's start leaves the file
// another is writing, and that image lands whole.
TEST_F(TemporaryFiles, AnotherRunsStartLeavesTheFileBeingWritten) {
    const fs::path out = m_dir / "out";
    CliProcess writing({LongMovie(3000).string(), "--interval", "1", "--mode", "playback", "--ext",
                        "bmp", "--out", out.string()},
                       m_dir.Path());
    const std::set<std::string> held = PauseWhenThereAre(writing, out, HeldTemporaries);
    ASSERT_FALSE(held.empty()) << "the export ended before it was caught holding a file";
    const int whole = static_cast<int>(EntriesIn(out) - Temporaries(out).size());

    const CliRun other = RunCli({SharedMovie("other", SmallMovie(10)).string(), "--interval", "5",
                                 "--clear", "no", "--out", out.string()},
                                m_dir.Path());
    EXPECT_EQ(other.exitCode, 0) << other.err;
    EXPECT_EQ(Temporaries(out), held);
    writing.Resume();
    writing.Signal(SIGTERM);
    const CliRun run = writing.Wait();

    EXPECT_EQ(run.exitCode, 130) << run.err;
    std::map<std::string, int> images = IndicesIn(out);
    EXPECT_EQ(images.erase("other_000000.jpg") + images.erase("other_000005.jpg"), 2u);
    const int written = static_cast<int>(images.size());
    // The image in hand when the other run started is there, and every one before it.
    EXPECT_GT(written, whole);
    EXPECT_EQ(images, ImagesOf("long3000", Frames(0, written, 1), "bmp"));
}

} // namespace
