/*
 * Turns the clear mode into a callable that decides what happens to old images. Modes Yes and No
 * answer at once without touching the streams. Ask describes the images, then reads lines until
 * one is an answer, or cancels if it may not ask.
 */
#include "cli/clear_prompt.h"

#include "cli/movie_plan.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values other than EOF, hence the unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void Describe(std::ostream& out, const OldImages& old) {
    out << old.folder << " already holds " << Images(static_cast<int>(old.paths.size())) << " (";
    const char* separator = "";
    for (const auto& [ending, count] : old.byEnding) {
        out << separator << count << ' ' << ending;
        separator = ", ";
    }
    out << "), " << old.inSubfolders << " of them in subfolders.\n";
}

PromptAnswer Ask(std::istream& in, std::ostream& out, const OldImages& old) {
    Describe(out, old);
    // An unknown answer repeats the question, but not the description.
    for (;;) {
        out << "Delete them first? [y]es, delete / [N]o, keep them / [c]ancel, write nothing "
               "there: "
            << std::flush;
        std::string line;
        // End of input, or a signal while waiting, gives the movie up.
        if (!std::getline(in, line))
            return PromptAnswer::Cancel;
        // Case is ignored but spaces are not: "YES" deletes, while "y " asks again.
        const std::string answer = Lower(line);
        if (answer == "y" || answer == "yes")
            return PromptAnswer::Yes;
        // Enter alone keeps them, as in the window: nothing is deleted by a slip.
        if (answer.empty() || answer == "n" || answer == "no")
            return PromptAnswer::No;
        if (answer == "c" || answer == "cancel")
            return PromptAnswer::Cancel;
    }
}

} // namespace

ClearQuestion ClearPrompt(ClearMode mode, bool canAsk, std::istream& in, std::ostream& out,
                          bool& refusedUnasked) {
    // The streams and the flag are captured by reference, so they must outlive the returned
    // callable.
    return [mode, canAsk, &in, &out, &refusedUnasked](const OldImages& old) {
        switch (mode) {
        case ClearMode::Yes:
            return PromptAnswer::Yes;
        case ClearMode::No:
            return PromptAnswer::No;
        case ClearMode::Ask:
            break;
        }
        if (canAsk)
            return Ask(in, out, old);
        // Lets the caller tell this Cancel from one the user typed.
        refusedUnasked = true;
        return PromptAnswer::Cancel;
    };
}
