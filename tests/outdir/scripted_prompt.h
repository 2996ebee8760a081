#pragma once

#include "platform/prompt.h"

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

struct Question {
    std::string text;
    PromptButtons buttons;
    bool operator==(const Question&) const = default;
};

inline void PrintTo(const Question& question, std::ostream* out) {
    *out << '"' << question.text << "\" with "
         << (question.buttons == PromptButtons::Ok ? "Ok" : "Yes/No/Cancel");
}

// Stands in for the user: records every question and gives a fixed answer,
// after running `beforeAnswer` (what happens while the message box is up).
class ScriptedPrompt {
public:
    explicit ScriptedPrompt(PromptAnswer answer, std::function<void()> beforeAnswer = {})
        : answer_(answer), beforeAnswer_(std::move(beforeAnswer)) {}
    // The prompt it hands out refers to this object.
    ScriptedPrompt(const ScriptedPrompt&) = delete;
    ScriptedPrompt& operator=(const ScriptedPrompt&) = delete;

    Prompt AsPrompt() {
        return [this](const std::string& text, PromptButtons buttons) {
            asked.push_back({text, buttons});
            if (beforeAnswer_)
                beforeAnswer_();
            return answer_;
        };
    }

    std::vector<Question> asked;

private:
    PromptAnswer answer_;
    std::function<void()> beforeAnswer_;
};
