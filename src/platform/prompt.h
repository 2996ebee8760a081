#pragma once

#include <functional>
#include <string>

// How the core asks the user something without knowing about any toolkit:
// the app passes a message box, tests pass a script that records the question.
// YesNoCancel's default button is No: Yes may delete, so Enter alone never says it.
enum class PromptButtons { Ok, YesNoCancel };
enum class PromptAnswer { Ok, Yes, No, Cancel };

using Prompt = std::function<PromptAnswer(const std::string& text, PromptButtons buttons)>;
