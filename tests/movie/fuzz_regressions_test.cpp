#include "fixtures/file_bytes.h"
#include "fixtures/frame_index.h"
#include "fixtures/reference_decode.h"
#include "movie/movie_source.h"
#include "read_movie_input.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRegressions = KIVARO_FUZZ_REGRESSIONS;

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The index each frame carries, read from the start without a seek; -1 where
// the picture shows none.
std::vector<int> IndicesInOrder(MovieSource::Access& cap) {
    std::vector<int> indices;
    for (cv::Mat image = cap.Read(); !image.empty(); image = cap.Read())
        indices.push_back(ReadFrameIndex(image));
    return indices;
}

// Replays every input the fuzzer kept, through the harness's own reading.
TEST(FuzzRegressionsTest, EveryKeptInputReadsWithoutBreakingARule) {
    int replayed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(kRegressions)) {
        SCOPED_TRACE(entry.path().filename().string());
        const FileBytes bytes = ReadFileBytes(entry.path());
        const MovieReading reading = ReadMovieBytes(bytes);
        EXPECT_TRUE(reading.faults.empty()) << Joined(reading.faults);
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

// Damaged files made by hand from fixture movies (frames carry their index),
// whose frames the reader must tell apart from what is missing.
struct DamagedInput {
    const char* file;
    int framesPromised; // by the container
    int framesHeld;
};

class DamagedInputTest : public testing::TestWithParam<DamagedInput> {};

TEST_P(DamagedInputTest, CountsOnlyTheFramesItHoldsAndSeeksToEach) {
    const DamagedInput& input = GetParam();
    const fs::path movie = kRegressions / input.file;
    // What ffmpeg shows, each frame with the index it carries; -1 for a
    // picture the decoder concealed.
    const std::vector<int> shown = ReferenceIndices(movie);
    ASSERT_EQ(static_cast<int>(shown.size()), input.framesHeld);
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(movie.string()));
    const int count = input.framesHeld;
    ASSERT_LT(count, input.framesPromised);
    ASSERT_EQ(cap.FrameCount(), count);

    EXPECT_EQ(IndicesInOrder(cap), shown);
    // Sought backwards, every frame is still the one ffmpeg shows there.
    for (int frame = count - 1; frame >= 0; --frame) {
        cap.Seek(frame);
        EXPECT_EQ(ReadFrameIndex(cap.Read()), shown[static_cast<std::size_t>(frame)])
            << "frame " << frame;
    }
    cap.Seek(count);
    EXPECT_TRUE(cap.Read().empty());
    EXPECT_FALSE(cap.Grab());
}

INSTANTIATE_TEST_SUITE_P(HandMade, DamagedInputTest,
                         testing::Values(
                             // H.264 with the index up front promising 14 frames, cut inside the
                             // seventh packet: the decoder rejects the torn packet, and the two
                             // B-frames that would follow are gone.
                             DamagedInput{"mp4_moov_first_cut_inside_packet.mp4", 14, 6},
                             // MPEG-2 in MPEG-TS, 14 frames, with the sync byte of three transport
                             // packets broken: the demuxer drops them and resyncs.
                             DamagedInput{"ts_broken_sync_bytes.ts", 14, 13}),
                         [](const testing::TestParamInfo<DamagedInput>& test) {
                             return fs::path(test.param.file).stem().string();
                         });

} // namespace
