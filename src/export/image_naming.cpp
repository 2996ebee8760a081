/*
 * Turns a movie path and a frame number into an image's path, and finds and displays control
 * characters in names. BaseName supplies the stem, ImageFileName adds number and extension within
 * the length limit, and ImagePath puts the folder in front.
 */
#include "export/image_naming.h"

#include "platform/utf8.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

std::string BaseName(const std::string& moviePath) {
    // '/' and '.' never occur inside a UTF-8 multibyte character, so plain
    // byte searches are safe.
    const std::size_t slash = moviePath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = moviePath.rfind('.');
    // A dot before the name belongs to a folder: in "a.b/clip" it is at 1 and the name starts at
    // 4, so "clip" stays whole.
    const std::size_t nameEnd =
        dot == std::string::npos || dot < nameStart ? moviePath.size() : dot;
    return moviePath.substr(nameStart, nameEnd - nameStart);
}

std::string ImageFileName(const std::string& baseName, int frame, const std::string& ext) {
    char number[16];
    std::snprintf(number, sizeof number, "%06d", frame);
    const std::string suffix = std::string("_") + number + "." + ext;

    std::string_view base = baseName;
    // Counted in bytes, not characters; only the base is shortened, so the frame number that tells
    // images apart survives.
    const std::size_t length = base.size() + suffix.size();
    // A suffix too long on its own empties the base; the write then reports
    // the name.
    if (length > kMaxFileNameBytes)
        base = Utf8DropLastBytes(base, length - kMaxFileNameBytes);
    return std::string(base) + suffix;
}

std::string ImagePath(const std::string& outDir, const std::string& fileName) {
    return outDir + "/" + fileName;
}

bool IsControlByte(char byte) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass as below 0x20.
    const auto value = static_cast<unsigned char>(byte);
    return value < 0x20 || value == 0x7F;
}

bool HoldsControlCharacter(std::string_view name) {
    return std::any_of(name.begin(), name.end(), IsControlByte);
}

std::string ShowControlCharacters(std::string_view text) {
    std::string shown;
    for (const char byte : text) {
        if (IsControlByte(byte)) {
            // Holds the four characters and the terminator; a newline becomes the visible text
            // \x0A.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(byte));
            shown += escaped;
        } else {
            shown += byte;
        }
    }
    return shown;
}

std::string ControlCharacterNameMessage(std::string_view name) {
    return "「" + ShowControlCharacters(name) +
           "」には改行などの制御文字が含まれているため、画像のファイル名に使えません。"
           "名前を変えてから書き出してください。";
}
