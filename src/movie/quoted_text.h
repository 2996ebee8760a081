#pragma once

#include <string>
#include <string_view>

// `text` in single quotes, as messages show what the user gave.
std::string Quoted(std::string_view text);
