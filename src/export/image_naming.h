#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The longest file name, in bytes, that Linux file systems accept.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The movie's file name without its folder and without its last extension:
// "/v/clip.tar.mp4" gives "clip.tar". The extension starts at the last dot of
// the file name, so ".mp4" gives "" and a name without a dot stays whole.
std::string BaseName(const std::string& moviePath);

// "<base>_<frame, at least six digits>.<ext>". A name longer than
// kMaxFileNameBytes gets a shorter base, cut between characters; the frame
// number and the extension are never cut.
std::string ImageFileName(const std::string& baseName, int frame, const std::string& ext);

// `fileName` inside `outDir`. The separator is always added, as a folder that
// already ends in one is still the same folder.
std::string ImagePath(const std::string& outDir, const std::string& fileName);

// A byte below 0x20, or DEL. No byte of a longer UTF-8 character is one, so
// bytes are tested alone.
bool IsControlByte(char byte);

// Whether `name` holds a control character (a line feed, a tab, ...). Images
// named after it are refused: listings and scripts would split or garble them.
bool HoldsControlCharacter(std::string_view name);

// `text` with each control character written as \xNN, so that a message
// shows it instead of breaking its lines.
std::string ShowControlCharacters(std::string_view text);

// Why a movie is refused whose name, or whose folder's name, `name` holds a
// control character; both exports say it.
std::string ControlCharacterNameMessage(std::string_view name);
