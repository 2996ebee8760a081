/*
 * Gives a converter hand-made grey pictures, first without pixel memory and then with it, at the
 * picture's own size and scaled down. The same converter serves all the calls of a test, so it
 * also has to work again after failing.
 */
#include "movie/av_handles.h"
#include "movie/frame_converter.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace {

// A grey 4:2:0 picture, its planes allocated only when `withPlanes`.
FrameHandle GreyPicture(bool withPlanes) {
    FrameHandle frame(av_frame_alloc());
    frame->width = 64;
    frame->height = 48;
    frame->format = AV_PIX_FMT_YUV420P;
    if (withPlanes) {
        // The size and format must be set before this call, which works out the planes from them.
        EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
        // In 4:2:0 the two colour planes have half the rows, 24 against 48. Filling by linesize
        // covers any padding at the row ends too, and 128 in the colour planes means no colour.
        for (int plane = 0; plane < 3; ++plane)
            std::fill_n(frame->data[plane], frame->linesize[plane] * (plane ? 24 : 48), 128);
    }
    return frame;
}

struct Conversion {
    const char* name;
    cv::Size size; // empty: at the picture's own
};

class FrameConverterTest : public testing::TestWithParam<Conversion> {};

TEST_P(FrameConverterTest, APictureItCannotConvertGivesNoImage) {
    FrameConverter converter;
    // Memory taken ahead was written once; a failed conversion must not hand it out either.
    converter.Ready(GetParam().size.empty() ? cv::Size(64, 48) : GetParam().size);
    EXPECT_TRUE(converter.ToBgr(*GreyPicture(false), GetParam().size).empty());
    EXPECT_TRUE(converter.ToBgr(*GreyPicture(false), GetParam().size).empty());

    const cv::Mat converted = converter.ToBgr(*GreyPicture(true), GetParam().size);
    ASSERT_FALSE(converted.empty());
    const cv::Scalar mean = cv::mean(converted);
    // Grey 128 in limited range becomes (128 - 16) * 255 / 219, about 130, in each channel.
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(mean[channel], 130, 4) << channel;
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameConverterTest,
                         testing::Values(Conversion{"Whole", {}}, Conversion{"Scaled", {32, 24}}),
                         [](const testing::TestParamInfo<Conversion>& conversion) {
                             return conversion.param.name;
                         });

} // namespace
