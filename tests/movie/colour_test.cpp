#include "fixtures/colour_patches.h"
#include "fixtures/ffmpeg_frame.h"
#include "fixtures/temp_dir.h"
#include "movie/movie_source.h"

#include <gtest/gtest.h>
#include <map>
#include <opencv2/core.hpp>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Off by rounding at most; a wrong matrix or range is off by far more.
constexpr double kTolerance = 2.0;

struct ColourCase {
    const char* name;
    cv::Size size;
    std::string encoding; // ffmpeg's output options
    // Options for ffmpeg's scale filter that make it convert as a player
    // does where its own guess differs.
    std::string referenceScale = {};
};

void PrintTo(const ColourCase& param, std::ostream* out) {
    *out << param.name;
}

std::string Lossless(const char* matrix, const char* range, const char* format) {
    return std::string("-vf scale=out_color_matrix=") + matrix + ":out_range=" + range +
           ",format=" + format + " -c:v libx264 -preset ultrafast -qp 0 ";
}

std::string Tags(const char* space, const char* primaries, const char* transfer,
                 const char* range) {
    return std::string("-colorspace ") + space + " -color_primaries " + primaries + " -color_trc " +
           transfer + " -color_range " + range;
}

const TempDir& MovieFolder() {
    static const TempDir folder("kivaro-colour");
    return folder;
}

const fs::path& MovieFor(const ColourCase& param) {
    static std::map<std::string, fs::path> movies;
    const auto found = movies.find(param.name);
    if (found != movies.end())
        return found->second;
    const fs::path file = MovieFolder() / (std::string(param.name) + ".mp4");
    WriteColourPatchMovie(file, param.size, param.encoding);
    return movies.emplace(param.name, file).first->second;
}

// The middle half of `area`, away from the edges chroma subsampling blurs.
cv::Rect Middle(cv::Rect area) {
    return {area.x + area.width / 4, area.y + area.height / 4, area.width / 2, area.height / 2};
}

class Colour : public testing::TestWithParam<ColourCase> {
protected:
    // Scaled the way the view's frames are, when `size` is not the movie's.
    cv::Mat Reference(cv::Size size) const {
        std::string scale = GetParam().referenceScale;
        if (size != GetParam().size)
            scale += (scale.empty() ? "" : ":") + std::string("flags=bilinear:w=") +
                     std::to_string(size.width) + ":h=" + std::to_string(size.height);
        return FfmpegFirstFrame(MovieFor(GetParam()), size, scale.empty() ? "" : "scale=" + scale);
    }
};

// Both the images and the view, which is converted by another context.
TEST_P(Colour, FramesHoldTheColoursFfmpegConvertsTo) {
    const ColourCase& param = GetParam();
    MovieSource source;
    MovieSource::Access cap = source.Acquire();
    ASSERT_TRUE(cap.Open(MovieFor(param).string()));
    for (const int shrink : {1, 2}) {
        SCOPED_TRACE(shrink == 1 ? "image" : "view");
        const cv::Size size(param.size.width / shrink, param.size.height / shrink);
        const cv::Mat reference = Reference(size);
        cap.Seek(0);
        const cv::Mat image = cap.Read(shrink == 1 ? cv::Size() : size);
        ASSERT_EQ(image.size(), size);
        for (std::size_t i = 0; i < ColourPatches().size(); ++i) {
            const cv::Rect area = ColourPatchArea(i, param.size);
            const cv::Rect middle = Middle(
                {area.x / shrink, area.y / shrink, area.width / shrink, area.height / shrink});
            EXPECT_LE(LargestDifference(image(middle), reference(middle)), kTolerance)
                << ColourPatches()[i].name << ": " << cv::mean(image(middle)) << " against "
                << cv::mean(reference(middle));
        }
    }
}

const cv::Size kHd(1280, 720);
const cv::Size kSd(640, 480);

INSTANTIATE_TEST_SUITE_P(
    Streams, Colour,
    testing::Values(
        ColourCase{"Bt709Limited", kHd,
                   Lossless("bt709", "tv", "yuv420p") + Tags("bt709", "bt709", "bt709", "tv")},
        ColourCase{"Bt709Full", kHd,
                   Lossless("bt709", "pc", "yuv420p") + Tags("bt709", "bt709", "bt709", "pc")},
        ColourCase{"Bt470bgLimited", kSd,
                   Lossless("bt601", "tv", "yuv420p") +
                       Tags("bt470bg", "bt470bg", "gamma28", "tv")},
        // The tag wins over the size.
        ColourCase{"Smpte170mLimitedHd", kHd,
                   Lossless("bt601", "tv", "yuv420p") +
                       Tags("smpte170m", "smpte170m", "smpte170m", "tv")},
        // Untagged: players take BT.709 for high definition, which ffmpeg does not.
        ColourCase{"UntaggedHd", kHd, Lossless("bt709", "tv", "yuv420p"),
                   "in_color_matrix=bt709:in_range=tv"},
        ColourCase{"UntaggedSd", kSd, Lossless("bt601", "tv", "yuv420p")},
        ColourCase{"Bt709Limited10Bit", kHd,
                   Lossless("bt709", "tv", "yuv420p10le") + Tags("bt709", "bt709", "bt709", "tv")},
        // No yuvj format for ten bits: only the tag tells the range.
        ColourCase{"Bt709Full10Bit", kHd,
                   Lossless("bt709", "pc", "yuv420p10le") + Tags("bt709", "bt709", "bt709", "pc")},
        ColourCase{"Bt2020Limited10Bit", kSd,
                   Lossless("bt2020", "tv", "yuv420p10le") +
                       Tags("bt2020nc", "bt2020", "bt2020-10", "tv")},
        // Full range told by the pixel format.
        ColourCase{"MotionJpeg", kHd, "-c:v mjpeg -q:v 1 -pix_fmt yuvj420p"}),
    [](const testing::TestParamInfo<ColourCase>& test) { return std::string(test.param.name); });

} // namespace
