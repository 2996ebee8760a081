/*
 * Writes one small movie for each way a display matrix can mirror or turn the picture here, and
 * checks that reads give it upright, both whole and scaled to a view. The number drawn into each
 * frame proves the order and the seek, and ffmpeg's own output proves the orientation of the first
 * frame.
 */
#include "fixtures/display_matrix.h"
#include "fixtures/ffmpeg_frame.h"
#include "fixtures/frame_index.h"
#include "fixtures/temp_dir.h"
#include "movie/movie_source.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// Not square, so that a turn the wrong way round shows in the size.
constexpr int kWidth = 160;
constexpr int kHeight = 96;
constexpr int kFrames = 8;

// Writes the movie the first time a kind is asked for and gives both tests the same file
// afterwards. The folder is static because the files must outlast the test that first needed them.
const fs::path& MovieFor(DisplayMatrixKind kind) {
    static const TempDir folder("kivaro-display-matrix");
    static std::map<DisplayMatrixKind, fs::path> movies;
    const auto found = movies.find(kind);
    if (found != movies.end())
        return found->second;
    FixtureMovieOptions options;
    options.frameCount = kFrames;
    // This is the upright size: the reads expect 160x96 for the quarter turns too.
    options.width = kWidth;
    options.height = kHeight;
    const fs::path movie =
        WriteDisplayMatrixMovieIn(folder.Path(), DisplayMatrixKindName(kind), kind, options);
    return movies.emplace(kind, movie).first->second;
}

class DisplayMatrix : public testing::TestWithParam<DisplayMatrixKind> {};

TEST_P(DisplayMatrix, EveryFrameComesOutUprightAsFfmpegShowsIt) {
    const fs::path& movie = MovieFor(GetParam());
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(movie.string()));
    ASSERT_EQ(cap.FrameCount(), kFrames);
    for (int frame = 0; frame < kFrames; ++frame) {
        const cv::Mat image = cap.Read();
        // A wrong size ends the test here, before the number is read or the pictures are compared.
        ASSERT_EQ(image.size(), cv::Size(kWidth, kHeight)) << "frame " << frame;
        ASSERT_EQ(ReadFrameIndex(image), frame);
        // The reference is ffmpeg's first frame, so only frame 0 can be compared with it.
        if (frame == 0) {
            EXPECT_LE(LargestDifference(image, FfmpegFirstFrame(movie, image.size())), 2.0);
        }
    }
}

TEST_P(DisplayMatrix, TheViewGetsItUprightToo) {
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(MovieFor(GetParam()).string()));
    cap.Seek(5);
    // The box is 80x96, and the upright 160x96 fits it at 80x48. Fitting a picture still lying on
    // its side, 96x160, would scale by 0.6 instead of 0.5 and give another size.
    const cv::Mat image = cap.Read(cv::Size(kWidth / 2, kHeight));
    EXPECT_EQ(image.size(), cv::Size(kWidth / 2, kHeight / 2));
    EXPECT_EQ(ReadFrameIndex(image), 5);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DisplayMatrix,
                         testing::Values(DisplayMatrixKind::MirroredLeftRight,
                                         DisplayMatrixKind::MirroredUpDown,
                                         DisplayMatrixKind::MirroredMainDiagonal,
                                         DisplayMatrixKind::MirroredOtherDiagonal,
                                         DisplayMatrixKind::Turned90, DisplayMatrixKind::Turned180,
                                         DisplayMatrixKind::Turned270),
                         [](const testing::TestParamInfo<DisplayMatrixKind>& test) {
                             return std::string(DisplayMatrixKindName(test.param));
                         });

} // namespace
