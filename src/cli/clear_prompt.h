#pragma once

#include "cli/options.h"
#include "outdir/confirm_clear_out_dir.h"

#include <istream>
#include <ostream>

// How the question of ClearOutDir is answered. Yes and No answer for the
// user. Ask says on `out` what would be deleted and asks on `in` when
// `canAsk`, an empty answer keeping the images; otherwise it gives up the
// movie (Cancel), as no image is ever deleted unasked, and sets
// `refusedUnasked`.
ClearQuestion ClearPrompt(ClearMode mode, bool canAsk, std::istream& in, std::ostream& out,
                          bool& refusedUnasked);
