#include "cli/options.h"
#include "fixtures/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    const char* reason; // a part of the message that says what is wrong
};

void PrintTo(const RefusedCase& refused, std::ostream* out) {
    *out << refused.name;
}

class RefusedOptions : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOptions, ExitWithTwoAndSayWhy) {
    const ParseOutcome outcome = ParseOptions(GetParam().args, "no-settings.ini");
    EXPECT_FALSE(outcome.options);
    EXPECT_EQ(outcome.exitCode, kExitBadOptions);
    EXPECT_NE(outcome.error.find(GetParam().reason), std::string::npos) << outcome.error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedOptions,
    testing::Values(
        RefusedCase{"NoMovie", {}, "movies"},
        RefusedCase{"IntervalZero", {"m.mp4", "--interval", "0"}, "--interval"},
        RefusedCase{"IntervalNegative", {"m.mp4", "--interval", "-5"}, "--interval"},
        RefusedCase{"IntervalNotANumber", {"m.mp4", "--interval", "ten"}, "'ten'"},
        RefusedCase{"IntervalBeyondInt", {"m.mp4", "--interval", "2147483648"}, "--interval"},
        RefusedCase{"IntervalInHex", {"m.mp4", "--interval", "0x10"}, "'0x10'"},
        RefusedCase{"StartInBinary", {"m.mp4", "--start", "0b11"}, "'0b11'"},
        RefusedCase{"IntervalWithTrailingJunk", {"m.mp4", "--interval", "10s"}, "'10s'"},
        RefusedCase{"StartNegative", {"m.mp4", "--start", "-1"}, "--start"},
        RefusedCase{"EndZero", {"m.mp4", "--end", "0"}, "--end"},
        RefusedCase{"StartAfterEnd",
                    {"m.mp4", "--start", "50", "--end", "20"},
                    "--start 50 is not before --end 20"},
        RefusedCase{"StartAtEnd",
                    {"m.mp4", "--start", "20", "--end", "20"},
                    "--start 20 is not before --end 20"},
        RefusedCase{"UnknownMode", {"m.mp4", "--mode", "fast"}, "fast"},
        RefusedCase{"UnknownClear", {"m.mp4", "--clear", "maybe"}, "maybe"},
        RefusedCase{"UnknownBorder", {"m.mp4", "--border", "black"}, "black"},
        RefusedCase{"JobsZero", {"m.mp4", "--jobs", "0"}, "--jobs"},
        RefusedCase{"OneNegative", {"m.mp4", "--one", "-3"}, "--one"},
        RefusedCase{"OneWithStart", {"m.mp4", "--one", "3", "--start", "1"}, "excludes"},
        RefusedCase{"OneWithInterval", {"m.mp4", "--one", "3", "--interval", "5"}, "excludes"},
        RefusedCase{"OneWithClear", {"m.mp4", "--one", "3", "--clear", "yes"}, "excludes"},
        RefusedCase{"ExtLeavingTheFolder", {"m.mp4", "--ext", "../x"}, "'../x'"},
        RefusedCase{"ExtWithSlash", {"m.mp4", "--ext", "a/png"}, "'a/png'"},
        RefusedCase{"ExtWithControlByte", {"m.mp4", "--ext", "jp\tg"}, "'jp\\x09g'"},
        RefusedCase{"ExtEmpty", {"m.mp4", "--ext", ""}, "--ext"},
        RefusedCase{"ExtWithItsDot", {"m.mp4", "--ext", ".png"}, "as in png"},
        RefusedCase{"ExtWithoutEncoder", {"m.mp4", "--ext", "docx"}, "no image encoder"},
        RefusedCase{"UnknownOption", {"m.mp4", "--colour"}, "--colour"}),
    [](const testing::TestParamInfo<RefusedCase>& test) { return std::string(test.param.name); });

TEST(Options, DefaultsAreTheWindowsOnes) {
    const ParseOutcome outcome = ParseOptions({"a.mp4", "b.mp4"}, "no-settings.ini");
    ASSERT_TRUE(outcome.options) << outcome.error;
    const CliOptions& options = *outcome.options;
    EXPECT_EQ(options.movies, (std::vector<std::string>{"a.mp4", "b.mp4"}));
    EXPECT_FALSE(options.outDir);
    EXPECT_EQ(options.interval, 60);
    EXPECT_FALSE(options.start);
    EXPECT_FALSE(options.end);
    EXPECT_EQ(options.mode, ExportMode::Skip);
    EXPECT_EQ(options.imageExt, "jpg");
    EXPECT_EQ(options.clear, ClearMode::Ask);
    EXPECT_TRUE(options.trimBorder);
    EXPECT_FALSE(options.oneFrame);
    EXPECT_EQ(options.jobs, 1);
    EXPECT_FALSE(options.quiet);
}

TEST(Options, EveryOptionIsTaken) {
    const ParseOutcome outcome =
        ParseOptions({"--out",    "stills", "--interval", "300",   "--start", "10",      "--end",
                      "900",      "--mode", "playback",   "--ext", "png",     "--clear", "no",
                      "--border", "none",   "--jobs",     "4",     "--quiet", "m.mp4"},
                     "no-settings.ini");
    ASSERT_TRUE(outcome.options) << outcome.error;
    const CliOptions& options = *outcome.options;
    EXPECT_EQ(options.movies, std::vector<std::string>{"m.mp4"});
    EXPECT_EQ(options.outDir, "stills");
    EXPECT_EQ(options.interval, 300);
    EXPECT_EQ(options.start, 10);
    EXPECT_EQ(options.end, 900);
    EXPECT_EQ(options.mode, ExportMode::Playback);
    EXPECT_EQ(options.imageExt, "png");
    EXPECT_EQ(options.clear, ClearMode::No);
    EXPECT_FALSE(options.trimBorder);
    EXPECT_EQ(options.jobs, 4);
    EXPECT_TRUE(options.quiet);
}

TEST(Options, OneFrameStandsAlone) {
    const ParseOutcome outcome = ParseOptions({"m.mp4", "--one", "0"}, "no-settings.ini");
    ASSERT_TRUE(outcome.options) << outcome.error;
    EXPECT_EQ(outcome.options->oneFrame, 0);
}

class SettingsFile : public testing::Test {
protected:
    fs::path Write(const std::string& content) {
        const fs::path file = m_dir / "settings.ini";
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
    TempDir m_dir{"kivaro-cli-settings"};
};

TEST_F(SettingsFile, NamesTheDefaultExtensionAsTheWindowReadsIt) {
    const ParseOutcome outcome = ParseOptions({"m.mp4"}, Write("png\r\nignored\n"));
    ASSERT_TRUE(outcome.options) << outcome.error;
    EXPECT_EQ(outcome.options->imageExt, "png");
}

TEST_F(SettingsFile, WithADotIsTakenAsTheWindowTakesIt) {
    const ParseOutcome outcome = ParseOptions({"m.mp4"}, Write(".png\n"));
    ASSERT_TRUE(outcome.options) << outcome.error;
    EXPECT_EQ(outcome.options->imageExt, ".png");
}

TEST_F(SettingsFile, GivesWayToExt) {
    const ParseOutcome outcome = ParseOptions({"m.mp4", "--ext", "bmp"}, Write("png\n"));
    ASSERT_TRUE(outcome.options) << outcome.error;
    EXPECT_EQ(outcome.options->imageExt, "bmp");
}

TEST_F(SettingsFile, WithAnUnsafeExtensionIsRefusedByName) {
    const fs::path file = Write("../../evil\n");
    const ParseOutcome outcome = ParseOptions({"m.mp4"}, file);
    EXPECT_EQ(outcome.exitCode, kExitBadOptions);
    EXPECT_NE(outcome.error.find(file.string()), std::string::npos) << outcome.error;
    EXPECT_NE(outcome.error.find("'../../evil'"), std::string::npos) << outcome.error;
}

TEST_F(SettingsFile, WithAnUnsafeExtensionDoesNotMatterWhenExtIsGiven) {
    const ParseOutcome outcome = ParseOptions({"m.mp4", "--ext", "jpg"}, Write("a/b\n"));
    ASSERT_TRUE(outcome.options) << outcome.error;
    EXPECT_EQ(outcome.options->imageExt, "jpg");
}

TEST(Options, VersionIsTheProjects) {
    const ParseOutcome outcome = ParseOptions({"--version"}, "no-settings.ini");
    EXPECT_FALSE(outcome.options);
    EXPECT_EQ(outcome.exitCode, kExitOk);
    EXPECT_EQ(outcome.output, std::string(KIVARO_VERSION) + "\n");
}

TEST(Options, HelpListsEveryOption) {
    const ParseOutcome outcome = ParseOptions({"--help"}, "no-settings.ini");
    EXPECT_FALSE(outcome.options);
    EXPECT_EQ(outcome.exitCode, kExitOk);
    for (const char* option : {"--out", "--interval", "--start", "--end", "--mode", "--ext",
                               "--clear", "--one", "--jobs", "--quiet", "--version"})
        EXPECT_NE(outcome.output.find(option), std::string::npos) << option;
}

} // namespace
