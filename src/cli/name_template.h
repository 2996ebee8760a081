#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What one image's name can tell.
struct NameFields {
    std::string moviePath; // absolute, so that {dir} has a folder to name
    int frame = 0;
    std::int64_t time = 0; // the frame's, in microseconds
    int number = 1;        // the image's place in the run, from 1
};

struct RenderedName {
    std::string name;    // without the extension
    std::string problem; // one line for the user; empty when the name is safe
};

struct ParsedNameTemplate;

// --name: image file names from literal text and fields in braces.
//   {movie}    the movie's file name without its extension, as BaseName gives it
//   {dir}      the name of the folder the movie lies in
//   {frame}    the frame number, at least 6 digits; {frame:N} at least N, 1 to 12
//   {time}     the frame's time, HH-MM-SS.mmm
//   {ms}       the frame's time in whole milliseconds
//   {n}        the image's place in the run, from 1
// There is no way to write a literal brace. A '/' is refused, as names never
// leave the output folder, and so is a template of only "." or "..".
class NameTemplate {
public:
    static ParsedNameTemplate Parse(std::string_view text);
    // "{movie}_{frame}": the names the window gives.
    static NameTemplate Default();

    // The name for "<name>.<ext>". One too long for a file name loses bytes
    // from the end of {movie}, then of {dir}, between characters. A name
    // that still does not fit, that is empty, "." or "..", or that holds a
    // control character is a problem; no '/' gets this far, as the template
    // refuses one and no field can hold one.
    RenderedName Render(const NameFields& fields, std::string_view ext) const;

    // The template as it was given.
    const std::string& Text() const { return m_text; }

    // The movie's file name and its folder's, as far as the template puts
    // them into images' names.
    std::vector<std::string> NamedParts(const std::string& moviePath) const;

    // Whether two images of one movie can get different names.
    bool VariesByImage() const;
    // Whether movies in different folders can get different names.
    bool UsesDir() const;

private:
    enum class Field { Literal, Movie, Dir, Frame, Time, Ms, Number };
    struct Piece {
        Field field = Field::Literal;
        std::string text; // a Literal's
        int width = 0;    // a Frame's least digits
    };

    // "{frame:8}" and such as a piece; none when it names no field.
    static std::optional<Piece> FieldPiece(std::string_view braced);
    std::size_t Uses(Field field) const;
    std::string Joined(const NameFields& fields, std::string_view movie,
                       std::string_view folder) const;

    std::vector<Piece> m_pieces;
    std::string m_text;
};

struct ParsedNameTemplate {
    NameTemplate nameTemplate;
    std::string problem; // one line for the user; empty when the text held a template
};
