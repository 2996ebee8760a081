#pragma once

#include <cstddef>
#include <string>

// How far one movie, or all of them, has come.
struct ProgressFigures {
    int done = 0;  // images written
    int total = 0; // images the run will write
    double elapsedSeconds = 0;
};

// "m:ss", or "h:mm:ss" from an hour on; "--:--" when not known.
std::string FormatDuration(double seconds);

// "[####------]" with `cells` cells between the brackets, filled in
// proportion to done / total (full when there is nothing to do).
std::string FormatBar(int done, int total, int cells);

// "12/30 images  40%  8.1/s  0:02 left"; rate and time left stay "--" until
// an image is done.
std::string FormatFigures(const ProgressFigures& figures);

// Widths here are terminal columns, whatever the locale: a kanji or kana
// takes two, a combining accent none. A byte that starts no UTF-8 character
// and a control character take one each, as they are written as they are.

// `name` in a column `columns` wide: padded with spaces, or cut at the front
// behind "..." so that the end of the name shows. UTF-8 characters are never
// split; a wide character that would straddle the edge goes, and a space
// makes up its column.
std::string FitName(const std::string& name, std::size_t columns);

// One line of the terminal display, never wider than `width` columns: the
// name, a bar when there is room, and the figures.
std::string BarLine(const std::string& name, const ProgressFigures& figures, std::size_t width);
