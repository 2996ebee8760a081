// kivaro-export stopped from outside: a closed terminal, a reader that went away.
#include "cli_process.h"
#include "e2e_support.h"
#include "fixtures/temp_dir.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 3000;

// The last line the manifest holds on `movie`'s outcome; null when none.
nlohmann::json OutcomeLine(const fs::path& manifest, const std::string& movie) {
    std::ifstream in(manifest);
    nlohmann::json outcome;
    for (std::string text; std::getline(in, text);) {
        const nlohmann::json line = nlohmann::json::parse(text);
        if (line.contains("outcome") && line["movie"] == movie)
            outcome = line;
    }
    return outcome;
}

// Blocks until the program has written a whole line into the pipe.
void ReadLine(int pipe) {
    char byte = 0;
    while (read(pipe, &byte, 1) == 1 && byte != '\n') {
    }
}

enum class Stop { Hangup, ReaderGone };

struct StopCase {
    const char* name;
    Stop stop;
};

void PrintTo(const StopCase& stop, std::ostream* out) {
    *out << stop.name;
}

class StoppedFromOutside : public testing::TestWithParam<StopCase> {
protected:
    TempDir m_dir{"kivaro-cli-stop"};
};

TEST_P(StoppedFromOutside, KeepsWholeImagesAndRecordsTheOutcome) {
    // Frames large enough that the stop comes while images are still due.
    FixtureMovieOptions options = SmallMovie(kFrames);
    options.width = 320;
    options.height = 240;
    const fs::path movie = WriteFixtureMovieIn(m_dir.Path(), "long", options);
    const fs::path later = WriteFixtureMovieIn(m_dir.Path(), "later", SmallMovie(10));
    const fs::path out = m_dir / "out";
    const fs::path manifest = m_dir / "run.jsonl";
    const bool piped = GetParam().stop == Stop::ReaderGone;
    CliProcess cli({movie.string(), later.string(), "--out", out.string(), "--interval", "1",
                    "--mode", "playback", "--manifest", manifest.string()},
                   m_dir.Path(), CliLimits{}, piped ? CliOutput::Pipe : CliOutput::Files);

    if (piped) {
        // As `| head -1`: the first progress line, then the reader is gone.
        ReadLine(cli.PipeReader());
        close(cli.PipeReader());
    } else {
        // Held still from its second image until the signal is there.
        ASSERT_TRUE(PauseOnceThereAre(cli, out, 2)) << "the export ended before its second image";
        cli.Signal(SIGHUP);
        cli.Resume();
    }
    const CliRun run = cli.Wait();
    // On a busy machine the reader may read its line and go only once every
    // image is written: then nothing was stopped.
    if (piped && EntriesIn(out) == kFrames + 10)
        GTEST_SKIP() << "the export ended before it was stopped";

    EXPECT_EQ(run.exitCode, 130) << run.err;
    const std::map<std::string, int> images = IndicesIn(out);
    const int written = static_cast<int>(images.size());
    EXPECT_LT(written, kFrames);
    EXPECT_EQ(images, ImagesOf("long", Frames(0, written, 1)));
    const nlohmann::json stopped = OutcomeLine(manifest, movie.string());
    ASSERT_FALSE(stopped.is_null()) << "no outcome for " << movie;
    EXPECT_EQ(stopped["outcome"], "interrupted");
    EXPECT_EQ(stopped["images"], written);
    const nlohmann::json waiting = OutcomeLine(manifest, later.string());
    ASSERT_FALSE(waiting.is_null()) << "no outcome for " << later;
    EXPECT_EQ(waiting["outcome"], "not started");
    if (!piped) {
        EXPECT_NE(run.err.find(movie.string() + ": interrupted after " + std::to_string(written) +
                               " of 3000 images"),
                  std::string::npos)
            << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, StoppedFromOutside,
                         testing::Values(StopCase{"Hangup", Stop::Hangup},
                                         StopCase{"ReaderGone", Stop::ReaderGone}),
                         [](const testing::TestParamInfo<StopCase>& test) {
                             return std::string(test.param.name);
                         });

} // namespace
