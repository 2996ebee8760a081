/*
 * Finds character starts by stepping back over continuation bytes.
 */
#include "platform/utf8.h"

namespace {

bool IsContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

std::size_t Utf8CharStart(std::string_view text, std::size_t pos) {
    if (pos >= text.size())
        return text.size();
    while (pos > 0 && IsContinuationByte(text[pos]))
        --pos;
    return pos;
}

std::string_view Utf8DropLastBytes(std::string_view text, std::size_t bytes) {
    if (bytes >= text.size())
        return text.substr(0, 0);
    // "aあ" has 4 bytes; without the last one, offset 3 moves back to 1 and "a" is left.
    return text.substr(0, Utf8CharStart(text, text.size() - bytes));
}
