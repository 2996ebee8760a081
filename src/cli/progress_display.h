#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

// One movie's progress. Its job counts through the display, which reads it.
struct MovieProgress {
    std::string name;
    int total = 0;              // images the run will write
    std::atomic<int> images{0}; // images the run has begun to write
    std::chrono::steady_clock::time_point since{};
    int tenthsShown = 0; // tenths of the run already written as a line
};

enum class DisplayStyle {
    Bars,  // a terminal: one redrawn bar per running movie and one for all
    Lines, // a log: a line per tenth of each movie
    Quiet, // what went wrong, nothing else
};

// Everything kivaro-export tells the user, from any thread, without lines
// of different threads or the bars mixing.
class ProgressDisplay {
public:
    ProgressDisplay(std::FILE* out, DisplayStyle style, std::size_t width);
    ~ProgressDisplay();
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    void SetTotals(int movies, int images);
    void Started(MovieProgress& movie);
    // The run begins to write one more image.
    void Counted(MovieProgress& movie);
    // Takes the movie off the display; `images` is what it wrote.
    void Ended(MovieProgress& movie, int images);
    // A line of its own; `always` shows it in quiet mode too.
    void Say(const std::string& line, bool always);
    // Redraws the bars.
    void Tick();
    // Leaves the terminal without bars, for good.
    void Close();

private:
    using Clock = std::chrono::steady_clock;
    double Elapsed(Clock::time_point since) const;
    void EraseBars();
    void DrawBars();

    std::mutex m_mutex;
    std::FILE* m_out;
    DisplayStyle m_style;
    std::size_t m_width;
    Clock::time_point m_since = Clock::now();
    std::vector<MovieProgress*> m_running;
    int m_drawnLines = 0;
    bool m_closed = false;
    int m_movies = 0;
    int m_moviesEnded = 0;
    int m_totalImages = 0;
    int m_endedImages = 0;
};
