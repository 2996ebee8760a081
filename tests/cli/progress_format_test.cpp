/*
 * Checks the text of a progress line, from its single parts up to the whole. Tables and short
 * cases pin the exact strings for durations, bars, figures and fitted names. Sweeps over many
 * widths then check fitted names and whole lines by the columns they fill, not by their bytes.
 * TerminalColumns is the judge there: it measures with the C library's decoder, apart from the
 * code under test, and needs the C.UTF-8 locale to be present.
 */
#include "cli/progress_format.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <locale.h>
#include <wchar.h>

namespace {

struct DurationCase {
    double seconds;
    const char* shown;
};

class Duration : public testing::TestWithParam<DurationCase> {};

TEST_P(Duration, IsShownAsAClock) {
    EXPECT_EQ(FormatDuration(GetParam().seconds), GetParam().shown);
}

// Seconds are rounded before they are split, so 59.6 becomes 1:00 and not 0:60. Hours appear from
// 3600 on: 3723 is 1 hour, 2 minutes and 3 seconds. Negative, infinite and absurdly large values
// show dashes.
INSTANTIATE_TEST_SUITE_P(Table, Duration,
                         testing::Values(DurationCase{0, "0:00"}, DurationCase{7.4, "0:07"},
                                         DurationCase{59.6, "1:00"}, DurationCase{754, "12:34"},
                                         DurationCase{3599, "59:59"}, DurationCase{3600, "1:00:00"},
                                         DurationCase{3723, "1:02:03"}, DurationCase{-1, "--:--"},
                                         DurationCase{std::numeric_limits<double>::infinity(),
                                                      "--:--"},
                                         DurationCase{1e12, "--:--"}));

struct BarCase {
    int done;
    int total;
    int cells;
    const char* shown;
};

class Bar : public testing::TestWithParam<BarCase> {};

TEST_P(Bar, FillsInProportion) {
    EXPECT_EQ(FormatBar(GetParam().done, GetParam().total, GetParam().cells), GetParam().shown);
}

// Part cells are dropped: 1 of 3 over 4 cells is 1.33, so one is filled. More done than the total
// still fills just the bar, and 0 of 0 counts as full. In the case with 2000000000, done times
// cells would overflow a 32-bit int; the right answer is 9.52, so 9 cells.
INSTANTIATE_TEST_SUITE_P(
    Table, Bar,
    testing::Values(BarCase{0, 10, 10, "[----------]"}, BarCase{3, 10, 10, "[###-------]"},
                    BarCase{10, 10, 10, "[##########]"}, BarCase{1, 3, 4, "[#---]"},
                    BarCase{12, 10, 5, "[#####]"}, BarCase{0, 0, 4, "[####]"},
                    BarCase{2000000000, 2100000000, 10, "[#########-]"}, BarCase{1, 2, 0, "[]"}));

// Two seconds have passed, but with nothing done the rate would be zero and the time left a
// division by it, so both show dashes.
TEST(Figures, BeforeTheFirstImageKnowNoRate) {
    EXPECT_EQ(FormatFigures({0, 30, 2.0}), "0/30 images    0%  --/s  --:-- left");
}

TEST(Figures, GiveRateAndTimeLeftFromWhatIsDone) {
    // 12 images in 4 s: 3 a second, 18 to go take 6 s.
    EXPECT_EQ(FormatFigures({12, 30, 4.0}), "12/30 images   40%  3.0/s  0:06 left");
}

TEST(Figures, AtTheEndLeaveNothing) {
    EXPECT_EQ(FormatFigures({5, 5, 2.0}), "5/5 images  100%  2.5/s  0:00 left");
}

// The percentage needs no clock, so 3 of 9 still gives 33%, while the rate would divide by zero
// seconds.
TEST(Figures, WithNoTimeYetKnowNoRate) {
    EXPECT_EQ(FormatFigures({3, 9, 0.0}), "3/9 images   33%  --/s  --:-- left");
}

// The width a UTF-8 terminal gives `text`, by the C library's own decoder;
// -1 for text that is no valid UTF-8 or holds a control character.
int TerminalColumns(const std::string& text) {
    // Only character handling changes, and uselocale affects this thread alone, so the code under
    // test still runs in the "C" locale.
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    const locale_t previous = uselocale(utf8);
    // A character takes at least one byte, so the byte count is always enough room.
    std::wstring wide(text.size(), L'\0');
    const std::size_t count = std::mbstowcs(wide.data(), text.c_str(), wide.size());
    // The error value has to be caught before it is used as a length. wcswidth itself gives -1 for
    // a character that cannot be printed.
    const int columns = count == static_cast<std::size_t>(-1) ? -1 : wcswidth(wide.c_str(), count);
    // The old locale goes back first, since a locale must not be freed while it is in use.
    uselocale(previous);
    freelocale(utf8);
    return columns;
}

// The tests run in the "C" locale, as a run without LANG does.
struct NameCase {
    // Also becomes the test's name, so it must be unique and hold only letters and digits.
    const char* what;
    const char* name;
    std::size_t columns;
    const char* shown;
};

// GoogleTest finds this by its name and signature and uses it in place of a dump of the struct's
// bytes.
void PrintTo(const NameCase& test, std::ostream* out) {
    *out << test.what << " in " << test.columns;
}

class Name : public testing::TestWithParam<NameCase> {};

// A name that is too long loses its front. "運動会の動画.mp4" takes 16 columns; in 11, the dots use 3
// and the last 8 hold 動画 and .mp4. A byte that does not decode counts as one column.
TEST_P(Name, FitsItsColumn) {
    EXPECT_EQ(FitName(GetParam().name, GetParam().columns), GetParam().shown);
}

// Kanji and kana take two columns each; "e\u0301" is one e with its accent.
INSTANTIATE_TEST_SUITE_P(
    Table, Name,
    testing::Values(NameCase{"ShortAscii", "a.mp4", 8, "a.mp4   "},
                    NameCase{"ExactAscii", "clip.mp4", 8, "clip.mp4"},
                    NameCase{"LongAscii", "/movies/race.mp4", 10, "...ace.mp4"},
                    NameCase{"TooNarrowForMore", "long.mp4", 2, ".."},
                    NameCase{"ShortJapanese", "運動会.mp4", 12, "運動会.mp4  "},
                    NameCase{"ExactJapanese", "運動会.mp4", 10, "運動会.mp4"},
                    NameCase{"LongJapanese", "運動会の動画.mp4", 11, "...動画.mp4"},
                    // 動 would straddle the edge: it goes and a space keeps the column.
                    NameCase{"WideCharAtTheEdge", "運動会の動画.mp4", 10, "...画.mp4 "},
                    NameCase{"Mixed", "/dvd/運動会_day1.mp4", 21, "/dvd/運動会_day1.mp4 "},
                    NameCase{"MixedCut", "/dvd/運動会_day1.mp4", 14, "...会_day1.mp4"},
                    NameCase{"Accent", "Cafe\u0301.mp4", 10, "Cafe\u0301.mp4  "},
                    // The accent alone would land on the dots.
                    NameCase{"AccentAtTheEdge", "abcde\u0301f", 4, "...f"},
                    NameCase{"AccentKeptWithItsLetter", "abcde\u0301f", 5, "...e\u0301f"},
                    NameCase{"InvalidBytes", "bad\xFF\xFE.mp4", 10, "bad\xFF\xFE.mp4 "},
                    NameCase{"InvalidBytesCut", "bad\xFF\xFE.mp4", 8, "...\xFE.mp4"},
                    // The first two bytes of 運 with no third: two marks on a terminal.
                    NameCase{"TruncatedCharacter", "\xE9\x81.mp4", 7, "\xE9\x81.mp4 "},
                    NameCase{"ControlCharacter", "a\tb.mp4", 8, "a\tb.mp4 "}),
    [](const testing::TestParamInfo<NameCase>& test) { return std::string(test.param.what); });

TEST(FittedName, TakesExactlyItsColumnsOnATerminal) {
    for (const char* name : {"運動会の動画.mp4", "/dvd/運動会_day1.mp4", "Cafe\u0301.mp4",
                             "ｆｕｌｌｗｉｄｔｈ.mp4", "😀😀😀.mp4", "a.mp4"}) {
        // Starts at 0 to cover widths too small for the three dots, where the result must still
        // fill exactly the columns given.
        for (std::size_t columns = 0; columns <= 24; ++columns) {
            const std::string shown = FitName(name, columns);
            EXPECT_EQ(TerminalColumns(shown), static_cast<int>(columns))
                << name << " in " << columns << ": '" << shown << "'";
        }
    }
}

TEST(BarLine, NeverOutgrowsTheWidth) {
    for (const std::string name : {"/very/long/folder/of/many/movies/a_race_at_the_seaside.mp4",
                                   "/動画/とても長いフォルダの名前/海辺の運動会の徒競走.mp4"}) {
        for (std::size_t width : {20u, 40u, 60u, 79u, 120u, 300u}) {
            const std::string line = BarLine(name, {123, 4567, 12.5}, width);
            const int columns = TerminalColumns(line);
            // Needed beside the upper limit: a character cut in half measures -1, which would pass
            // as narrow enough.
            EXPECT_GE(columns, 0) << line;
            EXPECT_LE(columns, static_cast<int>(width)) << line;
        }
    }
}

// The bars of movies running at once start in one column and end in one.
TEST(BarLine, BarsLineUpWhateverTheNames) {
    for (std::size_t width : {79u, 120u}) {
        const std::string ascii = BarLine("clip.mp4", {5, 10, 1.0}, width);
        for (const char* name :
             {"運動会.mp4", "/dvd/運動会_day1_the_whole_morning.mp4", "Cafe\u0301.mp4"}) {
            const std::string line = BarLine(name, {5, 10, 1.0}, width);
            // Compares columns, not positions in the string, because a kanji has three bytes but
            // takes two columns.
            EXPECT_EQ(TerminalColumns(line.substr(0, line.find('['))),
                      TerminalColumns(ascii.substr(0, ascii.find('['))))
                << line;
            EXPECT_EQ(TerminalColumns(line), TerminalColumns(ascii)) << line;
        }
    }
}

TEST(BarLine, HoldsNameBarAndFiguresWhenThereIsRoom) {
    const std::string line = BarLine("clip.mp4", {5, 10, 1.0}, 100);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // line begins with the name.
    EXPECT_EQ(line.rfind("clip.mp4", 0), 0u) << line;
    // Half done: 15 of the 30 cells are filled.
    EXPECT_NE(line.find("[###############---------------]"), std::string::npos) << line;
    EXPECT_NE(line.find(FormatFigures({5, 10, 1.0})), std::string::npos) << line;
}

// At 50 columns the bar gives way, as the missing bracket shows, and the count stays.
TEST(BarLine, DropsTheBarBeforeTheFigures) {
    const std::string line = BarLine("clip.mp4", {5, 10, 1.0}, 50);
    EXPECT_EQ(line.find('['), std::string::npos) << line;
    EXPECT_NE(line.find("5/10 images"), std::string::npos) << line;
}

} // namespace
