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

void PrintTo(const ClearCase& clear, std::ostream* out) {
    *out << clear.name;
}

class ClearRule : public testing::TestWithParam<ClearCase> {};

TEST_P(ClearRule, AnswersAsTheOptionSays) {
    const ClearCase& clear = GetParam();
    std::istringstream in(clear.typed);
    std::ostringstream out;
    bool refusedUnasked = false;
    const Prompt prompt =
        ClearPrompt(clear.mode, clear.canAsk, in, out, "/o/clip_images", refusedUnasked);
    EXPECT_EQ(prompt("old images", PromptButtons::YesNoCancel), clear.answer);
    EXPECT_EQ(out.str().find("/o/clip_images") != std::string::npos, clear.asked) << out.str();
    EXPECT_EQ(refusedUnasked, clear.refusedUnasked);
}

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
        ClearCase{"AskRepeatsUntilUnderstood", ClearMode::Ask, true, "\nsure\nyes\n",
                  PromptAnswer::Yes, true, false},
        ClearCase{"AskAtEndOfInputGivesUp", ClearMode::Ask, true, "perhaps\n", PromptAnswer::Cancel,
                  true, false}),
    [](const testing::TestParamInfo<ClearCase>& test) { return std::string(test.param.name); });

} // namespace
