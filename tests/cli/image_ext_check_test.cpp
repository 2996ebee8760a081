#include "cli/image_ext_check.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct ExtCase {
    const char* what;
    const char* ext;
    std::vector<const char*> said; // empty: the extension is fine
};

void PrintTo(const ExtCase& test, std::ostream* out) {
    *out << test.what;
}

class ImageExt : public testing::TestWithParam<ExtCase> {};

TEST_P(ImageExt, IsRefusedOnlyWhenFramesCannotBeWritten) {
    const std::string problem = ImageExtProblem(GetParam().ext, "--ext");
    if (GetParam().said.empty()) {
        EXPECT_EQ(problem, "");
        return;
    }
    EXPECT_EQ(problem.rfind("--ext: ", 0), 0u) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    for (const char* part : GetParam().said)
        EXPECT_NE(problem.find(part), std::string::npos) << "no \"" << part << "\" in " << problem;
}

// The formats that work are listed in order, and a format that does not is
// never among them.
constexpr const char* kWorking = "formats that work: bmp, dib, hdr, jp2, jpe, jpeg, jpg, pfm, "
                                 "pic, png, pnm, ppm, ras, sr, tif, tiff, webp";

INSTANTIATE_TEST_SUITE_P(
    Table, ImageExt,
    testing::Values(ExtCase{"Jpg", "jpg", {}}, ExtCase{"Png", "png", {}},
                    ExtCase{"UpperCaseJpg", "JPG", {}}, ExtCase{"Webp", "webp", {}},
                    // Its encoder refuses frames under 32 pixels a side.
                    ExtCase{"Jp2", "jp2", {}},
                    // Grey or black and white only.
                    ExtCase{"Pgm", "pgm", {"'pgm' files of colour frames", kWorking}},
                    ExtCase{"Pbm", "pbm", {"'pbm' files of colour frames", kWorking}},
                    // 8-bit frames are not among the formats it takes.
                    ExtCase{"Exr", "exr", {"'exr' files of colour frames", kWorking}},
                    ExtCase{"Unknown", "xyz", {"no image encoder writes 'xyz' files;", kWorking}},
                    ExtCase{"UpAFolder", "../x", {"'../x' cannot be used"}},
                    ExtCase{"IntoAFolder", "a/b", {"'a/b' cannot be used"}},
                    ExtCase{"Empty", "", {"'' cannot be used"}},
                    ExtCase{"ControlByte", "jp\ng", {"'jp\\x0Ag' cannot be used"}},
                    ExtCase{"Space", "jpg rm", {"'jpg rm' cannot be used"}},
                    ExtCase{"LeadingDot", ".png", {"'.png' cannot be used"}}),
    [](const testing::TestParamInfo<ExtCase>& test) { return std::string(test.param.what); });

TEST(ImageExtSource, IsNamedInTheProblem) {
    EXPECT_EQ(ImageExtProblem("pgm", "settings.ini").rfind("settings.ini: ", 0), 0u);
}

} // namespace
