/*
 * Checks how the image extension gets from settings.ini into g_strImageExt, and which extensions
 * are accepted. ReadImageExt takes the first line and may hand back an unusable one;
 * IsSafeImageExt judges it and UnsafeImageExtMessage words the refusal, so reading and judging are
 * tested apart. LoadSettings reads from the current folder and writes a process-wide string, so
 * its tests rely on CurrentPathGuard and the fixture to put both back.
 */
#include "export/image_settings.h"
#include "fixtures/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

struct SettingsCase {
    std::string name;
    std::string content;
    std::string expectedExt;
};

void PrintTo(const SettingsCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadImageExtFromFile : public testing::TestWithParam<SettingsCase> {
protected:
    TempDir m_dir;
};

TEST_P(ReadImageExtFromFile, TakesTheFirstLineByteForByte) {
    const fs::path file = m_dir.Path() / "settings.ini";
    WriteBytes(file, GetParam().content);
    // A carriage return goes only together with its line feed: png\r\n gives png, but png\r keeps
    // it. One leading dot goes only before a plain extension, so .png gives png while ..png stays
    // as it is.
    EXPECT_EQ(ReadImageExt(file), GetParam().expectedExt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadImageExtFromFile,
    testing::Values(
        SettingsCase{"LineFeed", "png\n", "png"},
        SettingsCase{"CarriageReturnLineFeed", "png\r\n", "png"},
        SettingsCase{"TwoLines", "png\nbmp\n", "png"},
        SettingsCase{"TwoWindowsLines", "png\r\nbmp\r\n", "png"},
        SettingsCase{"NoLineFeed", "png", "png"}, SettingsCase{"BlanksKept", " png \n", " png "},
        SettingsCase{"LeadingDotDropped", ".png\n", "png"},
        SettingsCase{"DotsBeforeNoPlainExtensionKept", "..png\n", "..png"},
        SettingsCase{"InnerDotKept", "tar.gz\n", "tar.gz"},
        SettingsCase{"CarriageReturnWithoutLineFeedKept", "png\r", "png\r"},
        SettingsCase{"EmptyFile", "", ""}, SettingsCase{"EmptyFirstLine", "\nbmp\n", ""},
        SettingsCase{"ByteOrderMarkDropped", "\xEF\xBB\xBFpng\r\n", "png"},
        SettingsCase{"ByteOrderMarkOnlyAtTheStart", "p\xEF\xBB\xBFng\n", "p\xEF\xBB\xBFng"}),
    [](const testing::TestParamInfo<SettingsCase>& tested) { return tested.param.name; });

TEST(ReadImageExt, FileThatCannotBeOpenedGivesJpg) {
    TempDir dir;
    EXPECT_EQ(ReadImageExt(dir.Path() / "settings.ini"), "jpg");
    // A folder can be opened for reading on Linux, with the reads failing afterwards; it must give
    // jpg like a missing file.
    fs::create_directory(dir.Path() / "folder.ini");
    EXPECT_EQ(ReadImageExt(dir.Path() / "folder.ini"), "jpg");
}

TEST(ReadImageExt, EmptyFirstLineIsNotUsable) {
    TempDir dir;
    // The blank line is taken as it is, with no jpg in its place and no move to the second line;
    // the safety check then refuses it.
    WriteBytes(dir.Path() / "settings.ini", "\r\npng\r\n");
    EXPECT_FALSE(IsSafeImageExt(ReadImageExt(dir.Path() / "settings.ini")));
}

struct SafetyCase {
    std::string name;
    std::string ext;
    bool safe;
};

void PrintTo(const SafetyCase& c, std::ostream* out) {
    *out << c.name;
}

class ImageExtSafety : public testing::TestWithParam<SafetyCase> {};

TEST_P(ImageExtSafety, AcceptsOnlyPlainNames) {
    // The Nul row gives its length, 4, because a plain literal would end at the zero byte and test
    // just jp.
    EXPECT_EQ(IsSafeImageExt(GetParam().ext), GetParam().safe);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageExtSafety,
    testing::Values(
        SafetyCase{"Jpg", "jpg", true}, SafetyCase{"Png", "png", true},
        SafetyCase{"UpperCase", "JPEG", true}, SafetyCase{"Digits", "jp2", true},
        SafetyCase{"InnerDot", "tar.gz", false}, SafetyCase{"LeadingDot", ".png", false},
        SafetyCase{"Space", "jpg rm", false}, SafetyCase{"Blanks", " png ", false},
        SafetyCase{"Dash", "jpg-x", false}, SafetyCase{"Quote", "jpg'", false},
        SafetyCase{"Multibyte", "\xE7\x94\xBB", false},                                // 画
        SafetyCase{"FullWidthLetters", "\xEF\xBD\x8A\xEF\xBD\x90\xEF\xBD\x87", false}, // ｊｐｇ
        SafetyCase{"Empty", "", false}, SafetyCase{"ParentFolder", "../x", false},
        SafetyCase{"DotDot", "..", false}, SafetyCase{"DotDotInside", "a..b", false},
        SafetyCase{"Slash", "a/b", false}, SafetyCase{"Backslash", "a\\b", false},
        SafetyCase{"Tab", "jp\tg", false}, SafetyCase{"CarriageReturn", "jpg\r", false},
        SafetyCase{"Nul", std::string("jp\0g", 4), false}, SafetyCase{"Delete", "jpg\x7F", false}),
    [](const testing::TestParamInfo<SafetyCase>& tested) { return tested.param.name; });

TEST(UnsafeImageExtMessage, NamesTheFileAndTheExtension) {
    const std::string message = UnsafeImageExtMessage("../x");
    EXPECT_NE(message.find("settings.ini"), std::string::npos) << message;
    EXPECT_NE(message.find("../x"), std::string::npos) << message;
}

TEST(UnsafeImageExtMessage, QuotesALongLineShortAtACharacterBoundary) {
    const std::string start(79, 'a');
    // Byte 80 falls inside the three bytes of 画: the whole character goes.
    const std::string wide = UnsafeImageExtMessage(start + "画/" + std::string(1000000, 'x'));
    EXPECT_NE(wide.find("「" + start + "…」"), std::string::npos) << wide;
    EXPECT_LT(wide.size(), 400U);
    // The quote holds at most 80 bytes. After 79 letters a one-byte slash still fits, and the
    // ellipsis stands for the rest; a line of exactly 80 bytes is quoted whole, without one.
    const std::string narrow = UnsafeImageExtMessage(start + "//" + std::string(100, 'x'));
    EXPECT_NE(narrow.find("「" + start + "/…」"), std::string::npos) << narrow;
    EXPECT_NE(UnsafeImageExtMessage(start + "/").find("「" + start + "/」"), std::string::npos);
}

TEST(UnsafeImageExtMessage, ShowsControlCharactersVisibly) {
    const std::string message = UnsafeImageExtMessage(std::string("jp\t\0g", 5));
    EXPECT_NE(message.find("jp\\x09\\x00g"), std::string::npos) << message;
    // The cast matters: where char is signed, the UTF-8 bytes of the Japanese text are negative
    // and would fail the comparison.
    for (const char byte : message)
        EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << message;
}

// Changes the current folder for one test and always changes it back.
class CurrentPathGuard {
public:
    explicit CurrentPathGuard(const fs::path& path) : m_previous(fs::current_path()) {
        fs::current_path(path);
    }
    ~CurrentPathGuard() { fs::current_path(m_previous); }
    CurrentPathGuard(const CurrentPathGuard&) = delete;
    CurrentPathGuard& operator=(const CurrentPathGuard&) = delete;

private:
    fs::path m_previous;
};

// Puts the process-wide extension back after each test.
class LoadSettingsTest : public testing::Test {
protected:
    // m_saved is filled when the fixture is built, before the test body can change the global, and
    // the destructor runs even after a failed assertion.
    ~LoadSettingsTest() override { g_strImageExt = m_saved; }

    std::string m_saved = g_strImageExt;
    TempDir m_dir;
};

TEST_F(LoadSettingsTest, ReadsSettingsIniInTheCurrentFolder) {
    WriteBytes(m_dir.Path() / "settings.ini", "png\r\nbmp\r\n");
    // The guard ends with the test body, before the fixture's m_dir, so the process has left the
    // folder by the time m_dir goes.
    CurrentPathGuard inDir(m_dir.Path());
    LoadSettings();
    EXPECT_EQ(g_strImageExt, "png");
}

TEST_F(LoadSettingsTest, MissingSettingsIniGivesJpg) {
    // A value other than jpg shows that the default is stored, not merely left over.
    g_strImageExt = "bmp";
    CurrentPathGuard inDir(m_dir.Path());
    LoadSettings();
    EXPECT_EQ(g_strImageExt, "jpg");
}

} // namespace
