// kivaro-export's hidden temporary files: on a file system without hard links.
#include "cli_process.h"
#include "e2e_support.h"
#include "fixtures/temp_dir.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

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

} // namespace
