/*
 * Checks which answer the question built by ClearPrompt gives for a mode, a terminal or none, and
 * some typed input. Each table row becomes one named test that feeds the typed text through a
 * string stream and asks about a fixed set of old images. It then compares the answer, the printed
 * text and the refusal flag.
 */
#include "cli/clear_prompt.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

struct ClearCase {
    const char* name;
    ClearMode mode;
    bool canAsk;
    const char* typed; // what the user types, line by line
    PromptAnswer answer;
    bool asked;          // the question reached the user
    bool refusedUnasked; // given up because nobody could be asked
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const ClearCase& clear, std::ostream* out) {
    *out << clear.name;
}

class ClearRule : public testing::TestWithParam<ClearCase> {};

TEST_P(ClearRule, AnswersAsTheOptionSays) {
    const ClearCase& clear = GetParam();
    std::istringstream in(clear.typed);
    std::ostringstream out;
    bool refusedUnasked = false;
    const ClearQuestion ask = ClearPrompt(clear.mode, clear.canAsk, in, out, refusedUnasked);
    const OldImages old{"/o/clip_images",
                        {"clip_000000.webp", "a.jpg", "holiday/beach.png", "holiday/IMG_0001.JPG"},
                        {{".jpg", 1}, {".JPG", 1}, {".png", 1}, {".webp", 1}},
                        2};
    EXPECT_EQ(ask(old), clear.answer);
    const std::string told = "/o/clip_images already holds 4 images (1 .jpg, 1 .JPG, 1 .png, 1 "
                             ".webp), 2 of them in subfolders.\n";
    // Compared both ways: an asked case must open with this sentence, an unasked one must not.
    EXPECT_EQ(out.str().starts_with(told), clear.asked) << out.str();
    EXPECT_EQ(refusedUnasked, clear.refusedUnasked);
}

// The Enter row has a yes waiting on its second line: asking again after the empty line would
// return Yes, so No shows that the empty line itself was the answer. Likewise, the y waiting in
// the row without a terminal must not count.
INSTANTIATE_TEST_SUITE_P(
    Table, ClearRule,
    testing::Values(
        ClearCase{"YesDeletesWithoutAsking", ClearMode::Yes, true, "", PromptAnswer::Yes, false,
                  false},
        ClearCase{"NoKeepsWithoutAsking", ClearMode::No, true, "", PromptAnswer::No, false, false},
        ClearCase{"YesNeedsNoTerminal", ClearMode::Yes, false, "", PromptAnswer::Yes, false, false},
        ClearCase{"AskWithoutTerminalDeletesNothing", ClearMode::Ask, false, "y\n",
                  PromptAnswer::Cancel, false, true},
        ClearCase{"AskTakesYes", ClearMode::Ask, true, "y\n", PromptAnswer::Yes, true, false},
        ClearCase{"AskTakesNoInCapitals", ClearMode::Ask, true, "NO\n", PromptAnswer::No, true,
                  false},
        ClearCase{"AskTakesCancel", ClearMode::Ask, true, "c\n", PromptAnswer::Cancel, true, false},
        ClearCase{"AskRepeatsUntilUnderstood", ClearMode::Ask, true, "sure\n y\nyes\n",
                  PromptAnswer::Yes, true, false},
        ClearCase{"AskTakesEnterAsNo", ClearMode::Ask, true, "\nyes\n", PromptAnswer::No, true,
                  false},
        ClearCase{"AskAtEndOfInputGivesUp", ClearMode::Ask, true, "perhaps\n", PromptAnswer::Cancel,
                  true, false}),
    [](const testing::TestParamInfo<ClearCase>& test) { return std::string(test.param.name); });

} // namespace
