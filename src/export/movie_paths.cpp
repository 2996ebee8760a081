#include "export/movie_paths.h"

#include "export/image_naming.h"
#include "platform/utf8.h"

#include <string_view>

std::string ProposeOutDir(const std::string& moviePath) {
    constexpr std::string_view kSuffix = "_images";
    std::string_view stem = Utf8DropLastBytes(moviePath, 4);
    // The folder's own name must still fit the file system's name limit.
    const std::size_t slash = stem.rfind('/');
    const std::size_t nameBytes =
        stem.size() - (slash == std::string_view::npos ? 0 : slash + 1) + kSuffix.size();
    if (nameBytes > kMaxFileNameBytes)
        stem = Utf8DropLastBytes(stem, nameBytes - kMaxFileNameBytes);
    return std::string(stem) + std::string(kSuffix);
}
