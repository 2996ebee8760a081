#pragma once

#include <cstdint>
#include <filesystem>
#include <opencv2/core/types.hpp>
#include <span>
#include <string>
#include <vector>

// What the movie reader made of a file nobody vouches for: the fuzz harness
// reads every input this way, and the regression test replays its finds.
struct MovieReading {
    bool opened = false;
    int frameCount = 0;
    // Frame by frame from the start, as far as they read, at most a few.
    std::vector<cv::Size> framesInOrder;
    // The middle and the last frame, each sought and read whole; empty when nothing came.
    cv::Size middle;
    cv::Size last;
    // Rules the reader broke, such as a frame past the end or one larger than the view.
    std::vector<std::string> faults;
};

// The box of a small view, as the window shows frames while it plays.
inline const cv::Size kSmallView{48, 32};

// Opens, seeks and reads `movie` as the program does.
MovieReading ReadMovie(const std::filesystem::path& movie);

// The same for bytes, through a temporary file of their own that is gone
// afterwards.
MovieReading ReadMovieBytes(std::span<const std::uint8_t> bytes);
