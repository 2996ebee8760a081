/*
 * Checks the path an image gets: the movie's base name, the frame number padded to six digits and
 * the extension, joined to the output folder. Each row runs the whole chain, so a failure may lie
 * in BaseName, ImageFileName or ImagePath. The length rows turn on the limit of 255 bytes for a
 * file name, where the base is shortened and never within a character.
 */
#include "export/image_naming.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

std::string Repeat(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

const std::string kA = "\xE3\x81\x82"; // あ, three bytes in UTF-8

struct NamingCase {
    std::string name;
    std::string moviePath;
    std::string outDir;
    int frame;
    std::string ext;
    std::string expectedPath;
};

// GoogleTest finds PrintTo by argument-dependent lookup and then shows the case's name instead of
// the bytes of the struct.
void PrintTo(const NamingCase& c, std::ostream* out) {
    *out << c.name;
}

class ImagePathFromMovie : public testing::TestWithParam<NamingCase> {};

TEST_P(ImagePathFromMovie, FollowsTheNamePattern) {
    const NamingCase& c = GetParam();
    // A base of 100 three-byte characters is 300 bytes; 244 leaves room for 81 whole ones (243),
    // since 82 would take 246. With ab in front, 80 fit: 2 + 240 = 242. An extension that leaves
    // no room empties the base, and the name then stays over the limit: 8 + 250 = 258.
    const std::string fileName = ImageFileName(BaseName(c.moviePath), c.frame, c.ext);
    // The folder and the name are joined with a slash as they are, so /out/ gives two in a row.
    EXPECT_EQ(ImagePath(c.outDir, fileName), c.expectedPath);
}

// Suffix "_000060.jpg" takes 11 bytes, leaving 244 for the base.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImagePathFromMovie,
    testing::Values(
        NamingCase{"Plain", "/movies/race.mp4", "/out", 120, "jpg", "/out/race_000120.jpg"},
        NamingCase{"FrameZero", "/movies/race.mp4", "/out", 0, "jpg", "/out/race_000000.jpg"},
        NamingCase{"SevenDigitFrame", "/movies/race.mp4", "/out", 1234567, "png",
                   "/out/race_1234567.png"},
        NamingCase{"MpegExtension", "/movies/clip.mpeg", "/out", 60, "jpg", "/out/clip_000060.jpg"},
        NamingCase{"LongExtension", "/movies/clip.longextension", "/out", 60, "jpg",
                   "/out/clip_000060.jpg"},
        NamingCase{"OnlyLastExtensionGoes", "/movies/clip.tar.mp4", "/out", 60, "jpg",
                   "/out/clip.tar_000060.jpg"},
        NamingCase{"NoDot", "/movies/clip", "/out", 60, "jpg", "/out/clip_000060.jpg"},
        NamingCase{"DotOnlyInFolder", "/movies/v1.2/clip", "/out", 60, "jpg",
                   "/out/clip_000060.jpg"},
        NamingCase{"NoFolder", "clip.mp4", "/out", 60, "jpg", "/out/clip_000060.jpg"},
        NamingCase{"OnlyAnExtension", "/movies/.mp4", "/out", 60, "jpg", "/out/_000060.jpg"},
        NamingCase{"MultibyteNameKeptWhole", "/動画/" + Repeat(kA, 40) + ".mp4", "/出力", 60, "jpg",
                   "/出力/" + Repeat(kA, 40) + "_000060.jpg"},
        NamingCase{"NameOfExactly255BytesKept", "/m/" + Repeat("a", 244) + ".mp4", "/out", 60,
                   "jpg", "/out/" + Repeat("a", 244) + "_000060.jpg"},
        NamingCase{"AsciiNameShortenedTo255Bytes", "/m/" + Repeat("a", 245) + ".mp4", "/out", 60,
                   "jpg", "/out/" + Repeat("a", 244) + "_000060.jpg"},
        NamingCase{"MultibyteNameShortenedAtCharacter", "/m/" + Repeat(kA, 100) + ".mp4", "/out",
                   60, "jpg", "/out/" + Repeat(kA, 81) + "_000060.jpg"},
        NamingCase{"MixedNameShortenedAtCharacter", "/m/ab" + Repeat(kA, 100) + ".mp4", "/out", 60,
                   "jpg", "/out/ab" + Repeat(kA, 80) + "_000060.jpg"},
        NamingCase{"ExtensionTooLongForAnyBase", "/m/clip.mp4", "/out", 60, Repeat("x", 250),
                   "/out/_000060." + Repeat("x", 250)},
        NamingCase{"OutDirEndingInSlash", "/movies/race.mp4", "/out/", 120, "jpg",
                   "/out//race_000120.jpg"}),
    [](const testing::TestParamInfo<NamingCase>& tested) { return tested.param.name; });

} // namespace
