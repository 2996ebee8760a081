#include "export/movie_paths.h"

#include "export/image_naming.h"
#include "platform/utf8.h"

#include <string_view>

std::string ProposeOutDir(const std::string& moviePath) {
    constexpr std::string_view kSuffix = "_images";
    std::string_view stem = moviePath;
    // '/' and '.' never occur inside a multibyte character, so cutting at
    // them keeps every character whole.
    const std::size_t slash = stem.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string_view::npos && dot > nameStart)
        stem = stem.substr(0, dot);
    // The folder's own name must still fit the file system's name limit.
    const std::size_t nameBytes = stem.size() - nameStart + kSuffix.size();
    if (nameBytes > kMaxFileNameBytes)
        stem = Utf8DropLastBytes(stem, nameBytes - kMaxFileNameBytes);
    return std::string(stem) + std::string(kSuffix);
}
