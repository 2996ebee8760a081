#pragma once

#include "cli/options.h"
#include "platform/prompt.h"

#include <istream>
#include <ostream>
#include <string>

// How the question of ConfirmClearOutDir is answered for `folder`. Yes and No
// answer for the user. Ask asks on `in`/`out` when `canAsk`, and otherwise
// gives up the movie (Cancel), as no image is ever deleted unasked; then
// `refusedUnasked` is set.
Prompt ClearPrompt(ClearMode mode, bool canAsk, std::istream& in, std::ostream& out,
                   const std::string& folder, bool& refusedUnasked);
