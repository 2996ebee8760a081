#include "export/image_settings.h"

#include "export/image_naming.h"
#include "platform/utf8.h"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <system_error>

std::string ReadImageExt(const std::filesystem::path& settingsFile) {
    // A folder opens for reading on Linux but has no content to read.
    std::error_code error;
    if (std::filesystem::is_directory(settingsFile, error))
        return "jpg";
    std::ifstream file(settingsFile, std::ios::binary);
    if (!file.is_open())
        return "jpg";

    std::string line;
    std::getline(file, line);
    // Only a carriage return that ended the line belongs to the line break.
    if (!file.eof() && !line.empty() && line.back() == '\r')
        line.pop_back();
    // Editors that save UTF-8 "with signature" start the file with a byte-order mark.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (line.starts_with(kByteOrderMark))
        line.erase(0, kByteOrderMark.size());
    // ".png" names the extension as well as "png" does, and would otherwise
    // give "clip..png". Anything else is quoted as written when refused.
    if (line.starts_with('.') && IsSafeImageExt(line.substr(1)))
        line.erase(0, 1);
    return line;
}

bool IsSafeImageExt(const std::string& ext) {
    // Anything else (a space, a dot, a quote) makes names that scripts and
    // other programs take apart wrongly.
    return !ext.empty() && std::all_of(ext.begin(), ext.end(), [](char byte) {
        return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
               (byte >= '0' && byte <= '9');
    });
}

std::string UnsafeImageExtMessage(const std::string& ext) {
    // A whole first line can be any length; enough of it is quoted to be recognised.
    constexpr std::size_t kQuotedBytes = 80;
    const bool cut = ext.size() > kQuotedBytes;
    const std::string_view quoted =
        std::string_view(ext).substr(0, cut ? Utf8CharStart(ext, kQuotedBytes) : ext.size());
    // Control characters would be invisible or break the message box text.
    std::string shown = ShowControlCharacters(quoted);
    if (cut)
        shown += "…";
    return "settings.ini の画像拡張子「" + shown +
           "」は使えません。1 行目には jpg や png などの拡張子だけを書いてください。";
}
