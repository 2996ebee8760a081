// kivaro-export on damaged movies: standard error holds its own lines and
// none of the libraries'.
#include "cli_process.h"
#include "e2e_support.h"
#include "fixtures/damaged_movie.h"
#include "fixtures/file_bytes.h"
#include "fixtures/probed_packets.h"
#include "fixtures/temp_dir.h"

#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

// Fills the second half of the first picture past the middle that is no key
// frame with noise, so that its decoder meets garbage inside the picture.
void ScrambleOnePicture(const fs::path& movie) {
    const std::vector<ProbedPacket> packets = ProbePackets(movie);
    FileBytes bytes = ReadFileBytes(movie);
    for (std::size_t index = packets.size() / 2; index < packets.size(); ++index) {
        const ProbedPacket& packet = packets[index];
        if (packet.key || packet.pos < 0 || packet.size < 8)
            continue;
        const auto begin = static_cast<std::size_t>(packet.pos + packet.size / 2);
        const auto end = static_cast<std::size_t>(packet.pos + packet.size);
        for (std::size_t at = begin; at < end; ++at)
            bytes[at] = static_cast<unsigned char>(at * 151 + 7);
        WriteFileBytes(movie, bytes);
        return;
    }
    throw std::runtime_error("no picture to scramble in " + movie.string());
}

// FFmpeg starts its lines "[h264 @ 0x...]", OpenCV "[ WARN:0@0.1]".
std::string LibraryLines(const std::string& err) {
    std::istringstream lines(err);
    std::string found;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind('[', 0) == 0 || line.find(" @ 0x") != std::string::npos)
            found += line + "\n";
    return found;
}

struct DamageCase {
    const char* name;
    FixtureCodec codec;
    std::function<void(const fs::path&)> damage;
    const char* ext;
};

void PrintTo(const DamageCase& test, std::ostream* out) {
    *out << test.name;
}

class QuietLibraries : public testing::TestWithParam<DamageCase> {
protected:
    TempDir m_dir{"kivaro-cli-quiet"};
};

TEST_P(QuietLibraries, LeaveStandardErrorToTheProgram) {
    const DamageCase& test = GetParam();
    const fs::path movie = WriteFixtureMovieIn(m_dir.Path(), "damaged", SmallMovie(40, test.codec));
    test.damage(movie);

    const CliRun run = RunCli({movie.string(), "--out", (m_dir / "out").string(), "--interval", "1",
                               "--mode", "playback", "--ext", test.ext},
                              m_dir.Path());

    EXPECT_NE(run.err.find("1 movies exported"), std::string::npos) << run.err;
    EXPECT_EQ(LibraryLines(run.err), "");
}

// JPEG 2000's encoder also warns of each JPEG quality it is handed.
INSTANTIATE_TEST_SUITE_P(
    Table, QuietLibraries,
    testing::Values(DamageCase{"BrokenNalLength", FixtureCodec::H264, BreakOneNalLength, "jpg"},
                    DamageCase{"ScrambledMpeg4", FixtureCodec::Mpeg4, ScrambleOnePicture, "jpg"},
                    DamageCase{"ScrambledMpeg4AsJpeg2000", FixtureCodec::Mpeg4, ScrambleOnePicture,
                               "jp2"}),
    [](const testing::TestParamInfo<DamageCase>& test) { return std::string(test.param.name); });

} // namespace
