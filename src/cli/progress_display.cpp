/*
 * Writes progress to one stream as redrawn bars, log lines or almost nothing, with a mutex around
 * the output and the shared totals. Started registers a movie, Counted raises its atomic counter,
 * and Ended moves its result into the totals. Printing over bars means erasing them, writing, then
 * drawing them again below, so the count of drawn lines must match the screen.
 */
#include "cli/progress_display.h"

#include "cli/progress_format.h"

#include <algorithm>

ProgressDisplay::ProgressDisplay(std::FILE* out, DisplayStyle style, std::size_t width)
    : m_out(out), m_style(style), m_width(std::max<std::size_t>(width, 20)) {}

ProgressDisplay::~ProgressDisplay() {
    Close();
}

void ProgressDisplay::SetTotals(int movies, int images) {
    std::lock_guard lock(m_mutex);
    m_movies = movies;
    m_totalImages = images;
    m_since = Clock::now();
}

void ProgressDisplay::Started(MovieProgress& movie) {
    std::lock_guard lock(m_mutex);
    movie.since = Clock::now();
    // Only the address is stored, so the movie must stay alive and in place until Ended removes
    // it.
    m_running.push_back(&movie);
    if (m_style == DisplayStyle::Bars) {
        EraseBars();
        DrawBars();
    }
}

void ProgressDisplay::Counted(MovieProgress& movie) {
    const int images = ++movie.images;
    if (m_style != DisplayStyle::Lines)
        return;
    // A log gets a line per tenth, not one per image.
    const int tenths = movie.total > 0 ? static_cast<int>(10LL * images / movie.total) : 10;
    // Of 30 images, the third gives 10 * 3 / 30 = 1 and prints; the fourth and fifth give 1 again
    // and stay silent.
    if (tenths <= movie.tenthsShown)
        return;
    movie.tenthsShown = tenths;
    const std::string figures = FormatFigures({images, movie.total, Elapsed(movie.since)});
    std::lock_guard lock(m_mutex);
    std::fprintf(m_out, "%s: %s\n", movie.name.c_str(), figures.c_str());
    std::fflush(m_out);
}

void ProgressDisplay::Ended(MovieProgress& movie, int images) {
    std::lock_guard lock(m_mutex);
    std::erase(m_running, &movie);
    ++m_moviesEnded;
    // A movie of 30 that ends after 12 adds 12 here and takes 18 off the total below.
    m_endedImages += images;
    // A movie that stopped early no longer owes the rest to the whole.
    m_totalImages -= std::max(movie.total - images, 0);
}

void ProgressDisplay::Say(const std::string& line, bool always) {
    if (m_style == DisplayStyle::Quiet && !always)
        return;
    std::lock_guard lock(m_mutex);
    EraseBars();
    std::fprintf(m_out, "%s\n", line.c_str());
    DrawBars();
    std::fflush(m_out);
}

void ProgressDisplay::Tick() {
    std::lock_guard lock(m_mutex);
    if (m_style != DisplayStyle::Bars)
        return;
    EraseBars();
    DrawBars();
    std::fflush(m_out);
}

void ProgressDisplay::Close() {
    std::lock_guard lock(m_mutex);
    EraseBars();
    m_closed = true;
    std::fflush(m_out);
}

double ProgressDisplay::Elapsed(Clock::time_point since) const {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Moves the cursor up to the first bar and clears from there down. The caller must hold the mutex,
// as for DrawBars.
void ProgressDisplay::EraseBars() {
    if (m_drawnLines > 0)
        std::fprintf(m_out, "\033[%dF\033[J", m_drawnLines);
    m_drawnLines = 0;
}

void ProgressDisplay::DrawBars() {
    if (m_style != DisplayStyle::Bars || m_movies == 0 || m_closed)
        return;
    // The last column stays free: writing into it wraps on some terminals.
    const std::size_t width = m_width - 1;
    // Running movies are added from their live counters, so Ended must remove a movie and add its
    // images under one lock, or it would count twice or not at all.
    int allImages = m_endedImages;
    for (const MovieProgress* movie : m_running) {
        const int images = movie->images.load();
        allImages += images;
        std::fprintf(
            m_out, "%s\n",
            BarLine(movie->name, {images, movie->total, Elapsed(movie->since)}, width).c_str());
        ++m_drawnLines;
    }
    const std::string all =
        "all " + std::to_string(m_moviesEnded) + "/" + std::to_string(m_movies) + " movies";
    std::fprintf(m_out, "%s\n",
                 BarLine(all, {allImages, m_totalImages, Elapsed(m_since)}, width).c_str());
    ++m_drawnLines;
}
