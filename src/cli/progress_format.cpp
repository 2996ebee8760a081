/*
 * Turns counts and elapsed time into one line of text that fits a given number of terminal
 * columns. Names are split into units that carry both a byte length and a column width, so cutting
 * works by columns but never lands inside a character. BarLine formats the figures first, gives
 * the name a fixed share of the width, and spends what remains on the bar, which is dropped when
 * too little is left.
 */
#include "cli/progress_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <string_view>
#include <vector>
#include <wchar.h>

namespace {

// What starts `text`: a UTF-8 character, or with `bytes` 0 a byte that
// starts none.
struct Decoded {
    char32_t codePoint = 0;
    std::size_t bytes = 0;
};

// Needs at least one byte, as the first is read unchecked; Units calls it only before the end of
// the text.
Decoded DecodeUtf8(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    char32_t codePoint = 0;
    // The lowest number that needs this length. The bytes C1 81 would give 0x41, below 0x80, and
    // are refused because that character has a one-byte form.
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1Fu;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0Fu;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return {};
    }
    if (text.size() < length)
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80)
            return {};
        codePoint = codePoint << 6 | (byte & 0x3Fu);
    }
    // Overlong forms, surrogates and numbers past Unicode are no characters.
    if (codePoint < smallest || (codePoint >= 0xD800 && codePoint <= 0xDFFF) ||
        codePoint > 0x10FFFF)
        return {};
    return {codePoint, length};
}

// wcwidth follows LC_CTYPE, and the "C" locale of a run without LANG knows no
// width past ASCII. uselocale switches the calling thread only, so runner
// threads that measure at once never see each other's locale.
class TerminalWidths {
public:
    // When the UTF-8 locale cannot be made, nothing is switched and m_previous stays null, so the
    // destructor restores nothing and widths follow the thread's current locale.
    TerminalWidths() : m_previous(Utf8Ctype() ? uselocale(Utf8Ctype()) : nullptr) {}
    ~TerminalWidths() {
        if (m_previous)
            uselocale(m_previous);
    }
    // A copy would restore the locale a second time, perhaps after the caller had changed it.
    TerminalWidths(const TerminalWidths&) = delete;
    TerminalWidths& operator=(const TerminalWidths&) = delete;

    // Control characters have no width of their own; they count as one.
    std::size_t Columns(char32_t codePoint) const {
        const int width = wcwidth(static_cast<wchar_t>(codePoint));
        return width < 0 ? 1 : static_cast<std::size_t>(width);
    }

private:
    // Made once and kept for the whole run.
    static locale_t Utf8Ctype() {
        static const locale_t ctype = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        return ctype;
    }

    locale_t m_previous;
};

// One character of `text`, or one byte that starts none, which a terminal
// shows as one replacement mark.
struct TextUnit {
    std::size_t bytes = 0;
    std::size_t columns = 0;
};

// An "é" stored as one code point gives {2 bytes, 1 column}. A bad byte gives {1, 1}, so the loop
// always moves on and decoding resumes at the next byte.
std::vector<TextUnit> Units(std::string_view text) {
    const TerminalWidths widths;
    std::vector<TextUnit> units;
    for (std::size_t pos = 0; pos < text.size();) {
        const Decoded decoded = DecodeUtf8(text.substr(pos));
        const TextUnit unit = decoded.bytes == 0
                                  ? TextUnit{1, 1}
                                  : TextUnit{decoded.bytes, widths.Columns(decoded.codePoint)};
        units.push_back(unit);
        pos += unit.bytes;
    }
    return units;
}

std::size_t Columns(const std::string& text) {
    std::size_t columns = 0;
    for (const TextUnit& unit : Units(text))
        columns += unit.columns;
    return columns;
}

struct Cut {
    std::string text;
    std::size_t columns = 0;
};

// The longest end of `text` at most `columns` wide. Accents left at its front
// would fall onto whatever is put before it, so they go.
Cut LastColumns(const std::string& text, std::size_t columns) {
    const std::vector<TextUnit> units = Units(text);
    std::size_t kept = units.size();
    std::size_t begin = text.size();
    std::size_t used = 0;
    // Walks back from the end. Marks of no width still pass when the columns are used up, even if
    // their base letter no longer fits; the loop after this one drops those.
    while (kept > 0 && used + units[kept - 1].columns <= columns) {
        --kept;
        used += units[kept].columns;
        begin -= units[kept].bytes;
    }
    for (; kept < units.size() && units[kept].columns == 0; ++kept)
        begin += units[kept].bytes;
    return {text.substr(begin), used};
}

// The longest start of `text` at most `columns` wide.
std::string FirstColumns(const std::string& text, std::size_t columns) {
    std::size_t end = 0;
    std::size_t used = 0;
    for (const TextUnit& unit : Units(text)) {
        // Stops at the first unit that does not fit, but still takes accents that follow the last
        // character kept.
        if (used + unit.columns > columns)
            break;
        used += unit.columns;
        end += unit.bytes;
    }
    return text.substr(0, end);
}

std::string Spaces(std::size_t columns) {
    return std::string(columns, ' ');
}

int Percent(int done, int total) {
    if (total <= 0)
        return 100;
    // Rounds down, so 299 of 300 shows 99 and not 100. The product is 64-bit because 100 * done
    // could overflow an int.
    return static_cast<int>(std::clamp<long long>(100LL * done / total, 0, 100));
}

} // namespace

std::string FormatDuration(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 360000)
        return "--:--";
    // Rounded before it is split, so 59.6 seconds become 60 and read "1:00", never "0:60".
    const auto whole = static_cast<long long>(std::llround(seconds));
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::string FormatBar(int done, int total, int cells) {
    cells = std::max(cells, 0);
    // 12 of 30 in 10 cells gives 10 * 12 / 30 = 4 filled. The clamp keeps both string lengths
    // below from going negative when done lies outside the range.
    const int filled =
        total <= 0 ? cells
                   : static_cast<int>(std::clamp<long long>(1LL * cells * done / total, 0, cells));
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(cells - filled), '-') + "]";
}

std::string FormatFigures(const ProgressFigures& figures) {
    char text[160];
    const int percent = Percent(figures.done, figures.total);
    // Written as a negated comparison so that NaN also lands here; past this point the rate is
    // above zero and can be divided by.
    if (figures.done <= 0 || !(figures.elapsedSeconds > 0)) {
        std::snprintf(text, sizeof text, "%d/%d images  %3d%%  --/s  --:-- left", figures.done,
                      figures.total, percent);
        return text;
    }
    // 12 of 30 images in 1.5 seconds make 8.0/s, and the 18 left take 2.25 seconds, shown as
    // "0:02".
    const double rate = figures.done / figures.elapsedSeconds;
    const double left = std::max(figures.total - figures.done, 0) / rate;
    std::snprintf(text, sizeof text, "%d/%d images  %3d%%  %.1f/s  %s left", figures.done,
                  figures.total, percent, rate, FormatDuration(left).c_str());
    return text;
}

std::string FitName(const std::string& name, std::size_t columns) {
    const std::size_t width = Columns(name);
    if (width <= columns)
        return name + Spaces(columns - width);
    if (columns <= 3)
        return std::string(columns, '.');
    // "abcdefghij" in 8 columns keeps 5 and becomes "...fghij". If a two-column character meets a
    // single free column, the cut ends short and the padding fills it.
    const Cut end = LastColumns(name, columns - 3);
    return "..." + end.text + Spaces(columns - 3 - end.columns);
}

std::string BarLine(const std::string& name, const ProgressFigures& figures, std::size_t width) {
    const std::string numbers = FormatFigures(figures);
    const std::size_t nameColumns = std::min<std::size_t>(24, width / 3);
    constexpr std::size_t kGaps = 4;
    constexpr std::size_t kMinBarCells = 10;
    constexpr std::size_t kMaxBarCells = 30;

    const std::size_t used = nameColumns + numbers.size() + kGaps;
    if (used + kMinBarCells + 2 <= width) {
        // The 2 are the brackets. At width 79 with 36 columns of figures, the name gets 24 and
        // used is 64, leaving 13 cells, which fills the line exactly.
        const std::size_t cells = std::min(kMaxBarCells, width - used - 2);
        return FitName(name, nameColumns) + "  " +
               FormatBar(figures.done, figures.total, static_cast<int>(cells)) + "  " + numbers;
    }
    // Without a bar the line may still be too long, so its end is cut, which shortens the figures
    // before the name.
    const std::string line = FitName(name, nameColumns) + "  " + numbers;
    return FirstColumns(line, width);
}
