#pragma once

#include <charconv>
#include <optional>
#include <string_view>

// The whole of `text` as a base-10 number: digits after an optional '-', and
// nothing else. No '+', no spaces and no 0x or 0b prefix, which other readers
// of numbers take; none when the number does not fit `Int`.
template <class Int> std::optional<Int> DecimalInteger(std::string_view text) {
    Int value = 0;
    const char* end = text.data() + text.size();
    const auto [stopped, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stopped != end)
        return std::nullopt;
    return value;
}
