#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>

// Runs work(0) ... work(count - 1), each once, on up to `threads` threads
// that take them in order. Until all have returned, the calling thread runs
// `tick` about every `period`. Once `halt` is raised no further item starts.
void RunInParallel(std::size_t count, int threads, const std::function<void(std::size_t)>& work,
                   const std::function<void()>& tick, std::chrono::milliseconds period,
                   const std::atomic<bool>& halt);
