#pragma once

#include <cstddef>
#include <string_view>

// Byte offsets into UTF-8 text that never fall inside a multibyte character.

// The start of the character that holds byte `pos`; `pos` itself when it
// already starts a character or lies at the end.
std::size_t Utf8CharStart(std::string_view text, std::size_t pos);

// `text` without its last `bytes` bytes; a character that the cut would split
// goes with them.
std::string_view Utf8DropLastBytes(std::string_view text, std::size_t bytes);
