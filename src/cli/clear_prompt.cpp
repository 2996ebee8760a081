#include "cli/clear_prompt.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

PromptAnswer Ask(std::istream& in, std::ostream& out, const std::string& folder) {
    out << folder << " already holds images (.jpg or .png, subfolders included).\n";
    for (;;) {
        out << "Delete them first? [y]es, delete / [n]o, keep them / [c]ancel, write nothing "
               "there: "
            << std::flush;
        std::string line;
        // End of input, or a signal while waiting, gives the movie up.
        if (!std::getline(in, line))
            return PromptAnswer::Cancel;
        const std::string answer = Lower(line);
        if (answer == "y" || answer == "yes")
            return PromptAnswer::Yes;
        if (answer == "n" || answer == "no")
            return PromptAnswer::No;
        if (answer == "c" || answer == "cancel")
            return PromptAnswer::Cancel;
    }
}

} // namespace

Prompt ClearPrompt(ClearMode mode, bool canAsk, std::istream& in, std::ostream& out,
                   const std::string& folder, bool& refusedUnasked) {
    return [mode, canAsk, &in, &out, folder, &refusedUnasked](const std::string&, PromptButtons) {
        switch (mode) {
        case ClearMode::Yes:
            return PromptAnswer::Yes;
        case ClearMode::No:
            return PromptAnswer::No;
        case ClearMode::Ask:
            break;
        }
        if (canAsk)
            return Ask(in, out, folder);
        refusedUnasked = true;
        return PromptAnswer::Cancel;
    };
}
