#include "movie/quoted_text.h"

std::string Quoted(std::string_view text) {
    // Appended rather than "'" + text: GCC 12 at -O3 warns falsely on that.
    std::string quoted = "'";
    quoted.append(text).push_back('\'');
    return quoted;
}
