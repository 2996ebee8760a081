/*
 * Turns a template text into a list of pieces, literal text or fields, and later joins those
 * pieces into an image name for given field values. Parse checks the text once and refuses it by
 * returning a problem beside an empty template. Render joins the pieces, shortens the movie's and
 * then the folder's name when the result is too long, and checks the finished name again, as field
 * values can bring in what the template did not hold. The queries about what a template uses count
 * fields in the same pieces.
 */
#include "cli/name_template.h"

#include "export/image_naming.h"
#include "movie/clock_text.h"
#include "movie/quoted_text.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

namespace {

constexpr int kLeastFrameWidth = 6;
// The message in Parse spells out the range 1 to 12, so it has to change together with this limit.
constexpr int kMostFrameWidth = 12;

// The last folder `moviePath` names; empty when it names none.
std::string FolderName(const std::string& moviePath) {
    const std::size_t slash = moviePath.rfind('/');
    if (slash == std::string::npos)
        return "";
    // Steps back over repeated slashes, so "/a/b//c.mp4" gives "b". A movie directly in the root
    // has nothing but slashes here, and so no folder name.
    const std::size_t folderEnd = moviePath.find_last_not_of('/', slash);
    if (folderEnd == std::string::npos)
        return "";
    const std::size_t before = moviePath.rfind('/', folderEnd);
    const std::size_t folderStart = before == std::string::npos ? 0 : before + 1;
    return moviePath.substr(folderStart, folderEnd + 1 - folderStart);
}

// A number longer than the width keeps all its digits: at width 6, 42 gives 000042 and 1234567
// stays whole. FieldPiece holds the width to 12, so 32 bytes are enough for an int.
std::string Padded(int frame, int width) {
    char number[32];
    std::snprintf(number, sizeof number, "%0*d", width, frame);
    return number;
}

} // namespace

std::optional<NameTemplate::Piece> NameTemplate::FieldPiece(std::string_view braced) {
    constexpr std::pair<std::string_view, Field> kNames[] = {
        {"movie", Field::Movie}, {"dir", Field::Dir}, {"frame", Field::Frame},
        {"time", Field::Time},   {"ms", Field::Ms},   {"n", Field::Number}};
    // Parse passes the text with both braces, so the size is at least 2 and the subtraction cannot
    // wrap.
    std::string_view name = braced.substr(1, braced.size() - 2);
    Piece piece;
    piece.width = kLeastFrameWidth;
    const std::string_view widthPrefix = "frame:";
    if (name.substr(0, widthPrefix.size()) == widthPrefix) {
        const std::string_view digits = name.substr(widthPrefix.size());
        // Two digits at most keep the sum below 100. The range check after it then refuses 0 and
        // 13 to 99, while "08" counts as 8.
        if (digits.empty() || digits.size() > 2 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        piece.width = 0;
        for (const char digit : digits)
            piece.width = piece.width * 10 + digit - '0';
        if (piece.width < 1 || piece.width > kMostFrameWidth)
            return std::nullopt;
        // "frame:8" is looked up as plain "frame" from here on, its width already read.
        name = "frame";
    }
    const auto known = std::find_if(std::begin(kNames), std::end(kNames),
                                    [name](const auto& entry) { return entry.first == name; });
    if (known == std::end(kNames))
        return std::nullopt;
    piece.field = known->second;
    return piece;
}

ParsedNameTemplate NameTemplate::Parse(std::string_view text) {
    const auto refuse = [](std::string problem) {
        return ParsedNameTemplate{NameTemplate(), std::move(problem)};
    };
    if (text.empty())
        return refuse("an empty template gives no file name");
    // This tests the template as written; a name that becomes one of these through its fields is
    // caught in Render.
    if (text == "." || text == "..")
        return refuse(Quoted(text) + " names a folder, not a file");

    ParsedNameTemplate parsed;
    std::vector<Piece>& pieces = parsed.nameTemplate.m_pieces;
    std::string literal;
    // Characters gather in `literal` until a field or the end of the text cuts them off, so
    // "a{n}b" gives three pieces: a, the number and b.
    const auto endLiteral = [&] {
        if (literal.empty())
            return;
        Piece piece;
        piece.text = std::move(literal);
        pieces.push_back(std::move(piece));
        // A moved-from string has no guaranteed content, so it is emptied before the next literal
        // starts.
        literal.clear();
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '{') {
            const std::size_t close = text.find('}', at);
            if (close == std::string_view::npos)
                return refuse(Quoted(text.substr(at)) + " in " + Quoted(text) +
                              " opens a field that is never closed");
            const std::string_view braced = text.substr(at, close + 1 - at);
            const std::optional<Piece> field = FieldPiece(braced);
            if (!field)
                return refuse(Quoted(braced) +
                              " is not a field: use {movie}, {dir}, {frame}, "
                              "{frame:N} with N from 1 to 12, {time}, {ms} or {n}");
            endLiteral();
            pieces.push_back(*field);
            // Leaves `at` on the closing brace; the loop's own step moves past it.
            at = close;
        } else if (c == '}') {
            return refuse("the '}' at byte " + std::to_string(at + 1) + " of " + Quoted(text) +
                          " closes no field");
        } else if (c == '/') {
            return refuse(Quoted(text) + " holds a '/': images stay in the output folder");
        } else if (IsControlByte(c)) {
            return refuse("the template holds a control character");
        } else {
            literal += c;
        }
    }
    endLiteral();
    parsed.nameTemplate.m_text = text;
    return parsed;
}

// The problem is dropped here, so the built-in text must be one that Parse accepts.
NameTemplate NameTemplate::Default() {
    return Parse("{movie}_{frame}").nameTemplate;
}

RenderedName NameTemplate::Render(const NameFields& fields, std::string_view ext) const {
    // These strings own the bytes that the two views below look at; cutting a name shortens its
    // view and leaves the string alone.
    const std::string movieName = BaseName(fields.moviePath);
    const std::string folderName = FolderName(fields.moviePath);
    std::string_view movie = movieName;
    std::string_view folder = folderName;
    // The extra byte is the dot between name and extension.
    const std::size_t extBytes = ext.size() + 1;
    std::string name = Joined(fields, movie, folder);

    // Each byte cut from a field shortens the name once per use of the field.
    const auto shorten = [&](std::string_view& value, Field field) {
        const std::size_t uses = Uses(field);
        if (uses == 0 || name.size() + extBytes <= kMaxFileNameBytes)
            return;
        const std::size_t over = name.size() + extBytes - kMaxFileNameBytes;
        // Rounds up, so the cut is large enough: 7 bytes over with two uses of the field gives (7
        // + 1) / 2 = 4 bytes off the value and 8 off the name.
        value = Utf8DropLastBytes(value, (over + uses - 1) / uses);
        name = Joined(fields, movie, folder);
    };
    shorten(movie, Field::Movie);
    shorten(folder, Field::Dir);

    if (HoldsControlCharacter(name))
        return {"", "the movie's name or its folder's holds a control character, which no image "
                    "name may"};
    if (name.size() + extBytes > kMaxFileNameBytes)
        return {"", Quoted(name + "." + std::string(ext)) + " is longer than " +
                        std::to_string(kMaxFileNameBytes) +
                        " bytes even with the movie's and its folder's names cut"};
    if (name.empty())
        return {"", "the image name for " + Quoted(fields.moviePath) + " would be empty"};
    if (name == "." || name == "..")
        return {"", "the image name for " + Quoted(fields.moviePath) + " would be " + Quoted(name) +
                        ", which names a folder"};
    return {name, ""};
}

std::vector<std::string> NameTemplate::NamedParts(const std::string& moviePath) const {
    std::vector<std::string> parts;
    if (Uses(Field::Movie) > 0)
        parts.push_back(BaseName(moviePath));
    if (Uses(Field::Dir) > 0)
        parts.push_back(FolderName(moviePath));
    return parts;
}

// {movie} and {dir} are left out because they stay the same for all images of one movie.
bool NameTemplate::VariesByImage() const {
    return Uses(Field::Frame) + Uses(Field::Time) + Uses(Field::Ms) + Uses(Field::Number) > 0;
}

bool NameTemplate::UsesDir() const {
    return Uses(Field::Dir) > 0;
}

std::size_t NameTemplate::Uses(Field field) const {
    return static_cast<std::size_t>(
        std::count_if(m_pieces.begin(), m_pieces.end(),
                      [field](const Piece& piece) { return piece.field == field; }));
}

// Takes the two names apart from `fields`, so that Render can pass shortened ones; the movie path
// in `fields` is not read here.
std::string NameTemplate::Joined(const NameFields& fields, std::string_view movie,
                                 std::string_view folder) const {
    std::string name;
    for (const Piece& piece : m_pieces) {
        switch (piece.field) {
        case Field::Literal:
            name += piece.text;
            break;
        case Field::Movie:
            name += movie;
            break;
        case Field::Dir:
            name += folder;
            break;
        case Field::Frame:
            name += Padded(fields.frame, piece.width);
            break;
        case Field::Time:
            name += ClockText(fields.time, true, '-');
            break;
        case Field::Ms:
            // Microseconds are cut, not rounded, to milliseconds: 1999 gives 1. A negative time
            // counts as 0, which keeps a minus sign out of the name.
            name += std::to_string(std::max<std::int64_t>(fields.time, 0) / 1000);
            break;
        case Field::Number:
            name += std::to_string(fields.number);
            break;
        }
    }
    return name;
}
