#include "cli/progress_format.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

struct DurationCase {
    double seconds;
    const char* shown;
};

class Duration : public testing::TestWithParam<DurationCase> {};

TEST_P(Duration, IsShownAsAClock) {
    EXPECT_EQ(FormatDuration(GetParam().seconds), GetParam().shown);
}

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

INSTANTIATE_TEST_SUITE_P(
    Table, Bar,
    testing::Values(BarCase{0, 10, 10, "[----------]"}, BarCase{3, 10, 10, "[###-------]"},
                    BarCase{10, 10, 10, "[##########]"}, BarCase{1, 3, 4, "[#---]"},
                    BarCase{12, 10, 5, "[#####]"}, BarCase{0, 0, 4, "[####]"},
                    BarCase{2000000000, 2100000000, 10, "[#########-]"}, BarCase{1, 2, 0, "[]"}));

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

TEST(Figures, WithNoTimeYetKnowNoRate) {
    EXPECT_EQ(FormatFigures({3, 9, 0.0}), "3/9 images   33%  --/s  --:-- left");
}

struct NameCase {
    const char* name;
    std::size_t columns;
    const char* shown;
};

class Name : public testing::TestWithParam<NameCase> {};

TEST_P(Name, FitsItsColumn) {
    EXPECT_EQ(FitName(GetParam().name, GetParam().columns), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Name,
    testing::Values(NameCase{"a.mp4", 8, "a.mp4   "}, NameCase{"clip.mp4", 8, "clip.mp4"},
                    NameCase{"/movies/race.mp4", 10, "...ace.mp4"},
                    // Three-byte characters count once and are never cut through.
                    NameCase{"運動会の動画.mp4", 8, "...画.mp4"},
                    NameCase{"運動会.mp4", 8, "運動会.mp4 "}, NameCase{"long.mp4", 2, ".."}));

TEST(BarLine, NeverOutgrowsTheWidth) {
    const std::string name = "/very/long/folder/of/many/movies/a_race_at_the_seaside.mp4";
    for (std::size_t width : {20u, 40u, 60u, 79u, 120u, 300u}) {
        const std::string line = BarLine(name, {123, 4567, 12.5}, width);
        EXPECT_LE(line.size(), width) << line;
    }
}

TEST(BarLine, HoldsNameBarAndFiguresWhenThereIsRoom) {
    const std::string line = BarLine("clip.mp4", {5, 10, 1.0}, 100);
    EXPECT_EQ(line.rfind("clip.mp4", 0), 0u) << line;
    EXPECT_NE(line.find("[###############---------------]"), std::string::npos) << line;
    EXPECT_NE(line.find(FormatFigures({5, 10, 1.0})), std::string::npos) << line;
}

TEST(BarLine, DropsTheBarBeforeTheFigures) {
    const std::string line = BarLine("clip.mp4", {5, 10, 1.0}, 50);
    EXPECT_EQ(line.find('['), std::string::npos) << line;
    EXPECT_NE(line.find("5/10 images"), std::string::npos) << line;
}

} // namespace
