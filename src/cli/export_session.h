#pragma once

#include "cli/options.h"
#include "cli/progress_display.h"

#include <cstdio>
#include <istream>
#include <ostream>

// Where kivaro-export talks to the user.
struct Console {
    std::FILE* out = stderr;
    DisplayStyle style = DisplayStyle::Lines;
    std::size_t width = 80;
    bool canAsk = false; // a person can answer questions on `in`
    std::istream& in;
    std::ostream& questions;
};

// Prepares every movie in the order given (asking about old images before
// any run starts), exports them --jobs at a time and reports each. Returns
// the exit code.
int RunExport(const CliOptions& options, Console& console);
