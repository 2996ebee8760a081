#include "cli/progress_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

bool IsContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

std::size_t CharCount(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char byte) { return !IsContinuationByte(byte); }));
}

// The last `chars` characters of `text`.
std::string LastChars(const std::string& text, std::size_t chars) {
    std::size_t pos = text.size();
    for (std::size_t kept = 0; pos > 0 && kept < chars;) {
        --pos;
        if (!IsContinuationByte(text[pos]))
            ++kept;
    }
    return text.substr(pos);
}

// The first `chars` characters of `text`.
std::string FirstChars(const std::string& text, std::size_t chars) {
    std::size_t pos = 0;
    for (std::size_t kept = 0; pos < text.size(); ++pos) {
        if (!IsContinuationByte(text[pos]) && kept++ == chars)
            break;
    }
    return text.substr(0, pos);
}

int Percent(int done, int total) {
    if (total <= 0)
        return 100;
    return static_cast<int>(std::clamp<long long>(100LL * done / total, 0, 100));
}

} // namespace

std::string FormatDuration(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= 360000)
        return "--:--";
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
    const int filled =
        total <= 0 ? cells
                   : static_cast<int>(std::clamp<long long>(1LL * cells * done / total, 0, cells));
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(cells - filled), '-') + "]";
}

std::string FormatFigures(const ProgressFigures& figures) {
    char text[160];
    const int percent = Percent(figures.done, figures.total);
    if (figures.done <= 0 || !(figures.elapsedSeconds > 0)) {
        std::snprintf(text, sizeof text, "%d/%d images  %3d%%  --/s  --:-- left", figures.done,
                      figures.total, percent);
        return text;
    }
    const double rate = figures.done / figures.elapsedSeconds;
    const double left = std::max(figures.total - figures.done, 0) / rate;
    std::snprintf(text, sizeof text, "%d/%d images  %3d%%  %.1f/s  %s left", figures.done,
                  figures.total, percent, rate, FormatDuration(left).c_str());
    return text;
}

std::string FitName(const std::string& name, std::size_t columns) {
    const std::size_t chars = CharCount(name);
    if (chars <= columns)
        return name + std::string(columns - chars, ' ');
    if (columns <= 3)
        return std::string(columns, '.');
    return "..." + LastChars(name, columns - 3);
}

std::string BarLine(const std::string& name, const ProgressFigures& figures, std::size_t width) {
    const std::string numbers = FormatFigures(figures);
    const std::size_t nameColumns = std::min<std::size_t>(24, width / 3);
    constexpr std::size_t kGaps = 4;
    constexpr std::size_t kMinBarCells = 10;
    constexpr std::size_t kMaxBarCells = 30;

    const std::size_t used = nameColumns + numbers.size() + kGaps;
    if (used + kMinBarCells + 2 <= width) {
        const std::size_t cells = std::min(kMaxBarCells, width - used - 2);
        return FitName(name, nameColumns) + "  " +
               FormatBar(figures.done, figures.total, static_cast<int>(cells)) + "  " + numbers;
    }
    const std::string line = FitName(name, nameColumns) + "  " + numbers;
    return FirstChars(line, width);
}
