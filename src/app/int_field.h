#pragma once

#include <optional>
#include <string_view>

// An edit's text as a 32-bit integer: optional blanks around an optional sign
// and digits; anything else, or a number out of range, is refused.
std::optional<int> ParseIntField(std::string_view text);
