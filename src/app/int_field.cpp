/*
 * Reads an integer typed in a field, dropping outer blanks and a leading plus before
 * DecimalInteger parses the rest.
 */
#include "app/int_field.h"

#include "platform/decimal_integer.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::optional<int> ParseIntField(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    // The plus stays in "+-5", so that it is not passed on as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    return DecimalInteger<int>(text);
}
