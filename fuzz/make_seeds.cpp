// Writes the fuzzer's seeds into the folder given: a few tiny fixture movies
// in every container and codec the reader meets.
#include "fixtures/fixture_movie.h"
#include "fixtures/transcoded_movie.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

namespace {

// Tiny, so that the fuzzer mutates headers and a few packets rather than
// megabytes of picture; the fixture pattern needs 48 lines.
FixtureMovieOptions SeedOptions(int frameCount) {
    FixtureMovieOptions options;
    options.frameCount = frameCount;
    options.width = 64;
    options.height = 48;
    return options;
}

void WriteSeeds(const std::filesystem::path& folder) {
    constexpr int kFrames = 6;
    // Groups of 12: two of them show an open group or a packed B-frame.
    constexpr int kGroupedFrames = 14;
    for (FixtureCodec codec : {FixtureCodec::Mjpg, FixtureCodec::H264, FixtureCodec::Mpeg4,
                               FixtureCodec::Vp9, FixtureCodec::Ffv1}) {
        FixtureMovieOptions options = SeedOptions(kFrames);
        options.codec = codec;
        WriteFixtureMovieIn(folder, FixtureCodecName(codec), options);
    }
    for (TranscodedKind kind :
         {TranscodedKind::MpegTs, TranscodedKind::OpenGop, TranscodedKind::Rotated90,
          TranscodedKind::RawH264, TranscodedKind::AviBFrames, TranscodedKind::SamePtsMp4,
          TranscodedKind::JoinedTs, TranscodedKind::HevcOpenGopTs, TranscodedKind::PackedAvi,
          TranscodedKind::BrokenNalMp4, TranscodedKind::LossyTs, TranscodedKind::PipedWebm})
        WriteTranscodedMovieIn(folder, TranscodedKindName(kind), kind, SeedOptions(kGroupedFrames));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        WriteSeeds(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
