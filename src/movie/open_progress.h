#pragma once

#include <atomic>

// How far opening a movie has read through the file, shared with the thread
// that waits for it, and that thread's wish to call the opening off.
struct OpenProgress {
    std::atomic<double> fraction{0.0}; // of the file's bytes, 0 to 1
    std::atomic<bool> cancelled{false};
};
