/*
 * Checks the --name template from its text to the finished image name. NameTemplate::Parse refuses
 * a bad template with a problem, and Render fills a good one from a movie's path, frame, time and
 * number, again giving a name or a problem. Render also shortens what comes from the path so that
 * the name with its extension fits in 255 bytes. The default template is held against
 * ImageFileName, so that the two ways of naming an image cannot drift apart. The tables share
 * Parsed, which makes a failed parse show up with its text.
 */
#include "cli/name_template.h"
#include "export/image_naming.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

// Builds names of an exact byte length for the 255-byte limit; with a multibyte text the length is
// times the bytes of one character.
std::string Repeat(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

const std::string kA = "\xE3\x81\x82"; // あ, three bytes in UTF-8

// Uses EXPECT_EQ because googletest's ASSERT macros return without a value and so do not compile
// in a function that returns one. After a failed parse the test goes on with whatever template
// came back.
NameTemplate Parsed(const std::string& text) {
    const ParsedNameTemplate parsed = NameTemplate::Parse(text);
    EXPECT_EQ(parsed.problem, "") << text;
    return parsed.nameTemplate;
}

struct RenderCase {
    const char* name;
    std::string nameTemplate;
    // In order: the movie's path, the frame, the time in microseconds, and the image's number
    // counted from 1.
    NameFields fields;
    // Given without its dot; it is not part of the expected name but counts towards its length.
    std::string ext;
    std::string expected;
};

void PrintTo(const RenderCase& tested, std::ostream* out) {
    *out << tested.name;
}

class Rendered : public testing::TestWithParam<RenderCase> {};

TEST_P(Rendered, FillsEachField) {
    const RenderCase& tested = GetParam();
    // Parsing and rendering are checked together, so a case fails here if either step changes.
    const RenderedName rendered = Parsed(tested.nameTemplate).Render(tested.fields, tested.ext);
    EXPECT_EQ(rendered.problem, "");
    EXPECT_EQ(rendered.name, tested.expected);
}

// 1 h 2 min 3.004567 s.
constexpr std::int64_t kLateTime = 3'723'004'567;

// Times are cut, not rounded: 4004999 microseconds are 4004 ms. The limit of 255 includes the dot
// and extension, and the movie gives way before the folder. A folder of 200, a movie of 100, two
// underscores, six digits and .jpg make 312, so the movie loses 57 and keeps 43. With a folder of
// 250 and a movie of 10 the sum is 272: the movie goes entirely, and the folder loses the other 7.
// Cuts fall between characters: 281 bytes of three-byte characters are 26 over, so nine characters
// go.
INSTANTIATE_TEST_SUITE_P(
    Fields, Rendered,
    testing::Values(
        RenderCase{"Movie", "{movie}", {"/v/clip.tar.mp4", 1, 0, 1}, "jpg", "clip.tar"},
        RenderCase{"Dir", "{dir}", {"/cards/a/clip.mp4", 1, 0, 1}, "jpg", "a"},
        RenderCase{
            "DirAmongRepeatedSlashes", "{dir}", {"/cards//a//clip.mp4", 1, 0, 1}, "jpg", "a"},
        RenderCase{"RootHasNoDirName", "{dir}_{movie}", {"/clip.mp4", 1, 0, 1}, "jpg", "_clip"},
        RenderCase{"FrameSixDigits", "{frame}", {"/v/c.mp4", 120, 0, 1}, "jpg", "000120"},
        RenderCase{"FrameLongerThanSix", "{frame}", {"/v/c.mp4", 1234567, 0, 1}, "jpg", "1234567"},
        RenderCase{"FrameWidth8", "{frame:8}", {"/v/c.mp4", 120, 0, 1}, "jpg", "00000120"},
        RenderCase{"FrameWidth1", "{frame:1}", {"/v/c.mp4", 0, 0, 1}, "jpg", "0"},
        RenderCase{"FrameWidth12", "{frame:12}", {"/v/c.mp4", 5, 0, 1}, "jpg", "000000000005"},
        RenderCase{"Time", "{time}", {"/v/c.mp4", 1, kLateTime, 1}, "jpg", "01-02-03.004"},
        RenderCase{"TimeZero", "{time}", {"/v/c.mp4", 0, 0, 1}, "jpg", "00-00-00.000"},
        RenderCase{"WholeMilliseconds", "{ms}", {"/v/c.mp4", 1, 4'004'999, 1}, "jpg", "4004"},
        RenderCase{"NumberNotPadded", "{n}", {"/v/c.mp4", 1, 0, 12}, "jpg", "12"},
        RenderCase{"Mixed",
                   "{dir} {movie} #{n} at {time}.{frame:3}",
                   {"/trip/day1/clip.mp4", 42, kLateTime, 3},
                   "png",
                   "day1 clip #3 at 01-02-03.004.042"},
        RenderCase{"LiteralOnly", "still", {"/v/c.mp4", 1, 0, 1}, "jpg", "still"},
        RenderCase{"ThreeDotsIsAName", "...", {"/v/c.mp4", 1, 0, 1}, "jpg", "..."},
        // 200-byte movie twice: each use loses 79 bytes, leaving 254.
        RenderCase{"MovieUsedTwiceCutInBoth",
                   "{movie}-{movie}_{frame}",
                   {"/v/" + Repeat("a", 200) + ".mp4", 60, 0, 1},
                   "jpg",
                   Repeat("a", 121) + "-" + Repeat("a", 121) + "_000060"},
        RenderCase{"MovieCutBeforeDir",
                   "{dir}_{movie}_{frame}",
                   {"/" + Repeat("d", 200) + "/" + Repeat("m", 100) + ".mp4", 60, 0, 1},
                   "jpg",
                   Repeat("d", 200) + "_" + Repeat("m", 43) + "_000060"},
        RenderCase{"DirCutOnceMovieIsGone",
                   "{dir}_{movie}_{frame}",
                   {"/" + Repeat("d", 250) + "/" + Repeat("m", 10) + ".mp4", 60, 0, 1},
                   "jpg",
                   Repeat("d", 243) + "__000060"},
        RenderCase{"JapaneseDirCutBetweenCharacters",
                   "{dir}_{frame}",
                   {"/" + Repeat(kA, 90) + "/clip.mp4", 60, 0, 1},
                   "jpg",
                   Repeat(kA, 81) + "_000060"}),
    [](const testing::TestParamInfo<RenderCase>& tested) {
        // googletest takes only letters, digits and underscores in these names and wants each one
        // unique in its table, so a new case needs a name of that form.
        return std::string(tested.param.name);
    });

struct DefaultCase {
    const char* name;
    std::string moviePath;
    int frame;
    std::string ext;
};

void PrintTo(const DefaultCase& tested, std::ostream* out) {
    *out << tested.name;
}

class DefaultName : public testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultName, IsTheWindowsImageName) {
    const DefaultCase& tested = GetParam();
    // ImageFileName knows neither time nor number, so 0 and 1 only fill the fields.
    const RenderedName rendered =
        NameTemplate::Default().Render({tested.moviePath, tested.frame, 0, 1}, tested.ext);
    EXPECT_EQ(rendered.problem, "");
    // Render leaves the extension off, so it is added before comparing with the full file name.
    // The right side gets only the last part of the path, while Render gets all of it and must
    // find that part itself.
    EXPECT_EQ(rendered.name + "." + tested.ext,
              ImageFileName(BaseName(tested.moviePath), tested.frame, tested.ext));
}

// The long names sit at the edge of the limit. 244 letters with _000060.jpg make exactly 255 and
// stay whole; 245 make 256 and lose one. Frame 1234567 with jpeg takes 13 bytes, which leaves 242
// of 300 letters. The ab before the three-byte characters shifts where they begin, so a cut at a
// fixed multiple of three would split one.
INSTANTIATE_TEST_SUITE_P(
    Movies, DefaultName,
    testing::Values(
        DefaultCase{"Plain", "/movies/race.mp4", 120, "jpg"},
        DefaultCase{"FrameZero", "/movies/race.mp4", 0, "jpg"},
        DefaultCase{"SevenDigitFrame", "/movies/race.mp4", 1234567, "png"},
        DefaultCase{"LongExtension", "/movies/clip.longextension", 60, "jpg"},
        DefaultCase{"OnlyLastExtensionGoes", "/movies/clip.tar.mp4", 60, "jpg"},
        DefaultCase{"NoDot", "/movies/clip", 60, "jpg"},
        DefaultCase{"DotOnlyInFolder", "/movies/v1.2/clip", 60, "jpg"},
        DefaultCase{"NoFolder", "clip.mp4", 60, "jpg"},
        DefaultCase{"OnlyAnExtension", "/movies/.mp4", 60, "jpg"},
        DefaultCase{"MultibyteNameKeptWhole", "/動画/" + Repeat(kA, 40) + ".mp4", 60, "jpg"},
        DefaultCase{"NameOfExactly255BytesKept", "/m/" + Repeat("a", 244) + ".mp4", 60, "jpg"},
        DefaultCase{"AsciiNameShortenedTo255Bytes", "/m/" + Repeat("a", 245) + ".mp4", 60, "jpg"},
        DefaultCase{"LongAsciiWithLongFrame", "/m/" + Repeat("a", 300) + ".mp4", 1234567, "jpeg"},
        DefaultCase{"JapaneseNameShortenedAtCharacter", "/m/" + Repeat(kA, 100) + ".mp4", 60,
                    "jpg"},
        DefaultCase{"MixedNameShortenedAtCharacter", "/m/ab" + Repeat(kA, 100) + ".mp4", 60,
                    "jpg"}),
    [](const testing::TestParamInfo<DefaultCase>& tested) {
        return std::string(tested.param.name);
    });

struct UnsafeCase {
    const char* name;
    std::string nameTemplate;
    std::string moviePath;
    std::string ext;
    // A part of the expected problem, not all of it.
    std::string saying;
};

void PrintTo(const UnsafeCase& tested, std::ostream* out) {
    *out << tested.name;
}

class UnsafeName : public testing::TestWithParam<UnsafeCase> {};

TEST_P(UnsafeName, IsAProblemNotAName) {
    const UnsafeCase& tested = GetParam();
    // The template itself parses here; the name turns bad only through the path or extension
    // filled in, or through the length of the whole.
    const RenderedName rendered =
        Parsed(tested.nameTemplate).Render({tested.moviePath, 60, 0, 1}, tested.ext);
    // A problem comes with an empty name, so a caller that overlooks the problem gets no plausible
    // file name.
    EXPECT_EQ(rendered.name, "");
    EXPECT_NE(rendered.problem.find(tested.saying), std::string::npos) << rendered.problem;
}

// Only the last extension goes, so a file called ...mp4 leaves two dots and .mp4 leaves nothing.
// Shortening cannot help the last two cases: an extension of 250 bytes after _000060. makes 258
// with the movie already gone, and 252 literal bytes with .jpg make 256, as literal text is not
// cut.
INSTANTIATE_TEST_SUITE_P(
    Names, UnsafeName,
    testing::Values(
        UnsafeCase{"MovieNamedTwoDots", "{movie}", "/v/...mp4", "jpg",
                   "for '/v/...mp4' would be '..', which names a folder"},
        UnsafeCase{"MovieNamedDot", "{movie}", "/v/..mp4", "jpg", "would be '.'"},
        UnsafeCase{"DirNamedTwoDots", "{dir}", "/v/../clip.mp4", "jpg", "would be '..'"},
        UnsafeCase{"EmptyMovieName", "{movie}", "/v/.mp4", "jpg", "would be empty"},
        UnsafeCase{"NoFolderToName", "{dir}", "clip.mp4", "jpg", "would be empty"},
        UnsafeCase{"NewlineInMovieName", "{movie}_{frame}", "/v/a\nb.mp4", "jpg",
                   "control character"},
        UnsafeCase{"EscapeInFolderName", "{dir}_{frame}", "/v\x1B/clip.mp4", "jpg",
                   "control character"},
        UnsafeCase{"ExtensionTooLongForAnyBase", "{movie}_{frame}", "/m/clip.mp4", Repeat("x", 250),
                   "'_000060." + Repeat("x", 250) + "' is longer than 255 bytes"},
        UnsafeCase{"LiteralTooLong", Repeat("x", 252), "/m/clip.mp4", "jpg",
                   "is longer than 255 bytes"}),
    [](const testing::TestParamInfo<UnsafeCase>& tested) {
        return std::string(tested.param.name);
    });

struct RefusedCase {
    const char* name;
    std::string text;
    // A part of the expected problem; where it starts with a quote, it also fixes which piece of
    // the template is blamed.
    std::string saying;
};

void PrintTo(const RefusedCase& tested, std::ostream* out) {
    *out << tested.name;
}

class RefusedTemplate : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTemplate, SaysWhatIsWrong) {
    // Refused while parsing, before there is a movie, so the mistake shows once and not for each
    // image.
    const ParsedNameTemplate parsed = NameTemplate::Parse(GetParam().text);
    EXPECT_NE(parsed.problem.find(GetParam().saying), std::string::npos) << parsed.problem;
}

// Holds only the start of the list of fields the message offers, so the end of that list is not
// checked here.
const std::string kNotAField = "is not a field: use {movie}, {dir}, {frame}";

// Bytes count from 1: {movie} fills bytes 1 to 7, so the stray brace is byte 8. A field runs from
// its opening brace to the next closing one, which is why {mo{vie}} is blamed as {mo{vie}. Widths
// 0 and 13 are refused just outside the 1 and 12 that Rendered accepts, and only frame takes a
// width.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedTemplate,
    testing::Values(
        RefusedCase{"Empty", "", "empty"}, RefusedCase{"Dot", ".", "'.' names a folder"},
        RefusedCase{"TwoDots", "..", "'..' names a folder"},
        RefusedCase{"Slash", "a/{frame}", "'a/{frame}' holds a '/'"},
        RefusedCase{"ParentFolder", "../{movie}", "holds a '/'"},
        RefusedCase{"Unclosed", "{movie}_{frame", "'{frame' in '{movie}_{frame' opens a field"},
        RefusedCase{"StrayClose", "{movie}}", "the '}' at byte 8 of '{movie}}' closes no field"},
        RefusedCase{"UnknownField", "{movies}", "'{movies}' " + kNotAField},
        RefusedCase{"EmptyField", "{}", "'{}' " + kNotAField},
        RefusedCase{"CapitalField", "{Frame}", kNotAField},
        RefusedCase{"BlankInField", "{ movie}", kNotAField},
        RefusedCase{"NestedBrace", "{mo{vie}}", "'{mo{vie}' " + kNotAField},
        RefusedCase{"WidthZero", "{frame:0}", "'{frame:0}' " + kNotAField},
        RefusedCase{"Width13", "{frame:13}", kNotAField},
        RefusedCase{"WidthMissing", "{frame:}", kNotAField},
        RefusedCase{"WidthNotANumber", "{frame:x}", kNotAField},
        RefusedCase{"WidthOnAnotherField", "{n:3}", kNotAField},
        RefusedCase{"Tab", "a\tb{frame}", "control character"}),
    [](const testing::TestParamInfo<RefusedCase>& tested) {
        return std::string(tested.param.name);
    });

struct QueryCase {
    const char* name;
    std::string text;
    // True when the template uses the frame, time, milliseconds or number; without one of these,
    // all images of a movie would get the same name.
    bool variesByImage;
    // True when the folder's name is part of the image's, which can set apart movies of the same
    // name.
    bool usesDir;
};

void PrintTo(const QueryCase& tested, std::ostream* out) {
    *out << tested.name;
}

class Query : public testing::TestWithParam<QueryCase> {};

TEST_P(Query, TellsWhatTheNamesSetApart) {
    // Both answers come from the template alone, with no movie or frame given.
    const NameTemplate parsed = Parsed(GetParam().text);
    EXPECT_EQ(parsed.VariesByImage(), GetParam().variesByImage);
    EXPECT_EQ(parsed.UsesDir(), GetParam().usesDir);
}

// The two answers are independent: the four combinations of true and false all occur in this
// table.
INSTANTIATE_TEST_SUITE_P(Templates, Query,
                         testing::Values(QueryCase{"Default", "{movie}_{frame}", true, false},
                                         QueryCase{"MovieOnly", "{movie}", false, false},
                                         QueryCase{"LiteralOnly", "still", false, false},
                                         QueryCase{"FrameWithWidth", "x{frame:3}", true, false},
                                         QueryCase{"Time", "{time}", true, false},
                                         QueryCase{"Milliseconds", "{ms}", true, false},
                                         QueryCase{"Number", "{n}", true, false},
                                         QueryCase{"DirAndMovie", "{dir}_{movie}", false, true},
                                         QueryCase{"DirAndNumber", "{dir}{n}", true, true}),
                         [](const testing::TestParamInfo<QueryCase>& tested) {
                             return std::string(tested.param.name);
                         });

} // namespace
