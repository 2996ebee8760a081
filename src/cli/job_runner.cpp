/*
 * Worker threads draw item numbers from one shared counter, while the calling thread ticks and
 * sleeps until the last worker has counted itself out.
 */
#include "cli/job_runner.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

void RunInParallel(std::size_t count, int threads, const std::function<void(std::size_t)>& work,
                   const std::function<void()>& tick, std::chrono::milliseconds period,
                   const std::atomic<bool>& halt) {
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable allDone;
    // At least one worker, but no more than items: 8 threads for 3 items start 3, and a count of 0
    // starts none.
    std::size_t running =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), count);

    std::vector<std::jthread> workers;
    for (std::size_t i = 0, n = running; i < n; ++i) {
        workers.emplace_back([&] {
            for (std::size_t item = next++; item < count && !halt.load(); item = next++)
                work(item);
            std::lock_guard lock(mutex);
            if (--running == 0)
                allDone.notify_one();
        });
    }

    std::unique_lock lock(mutex);
    while (running > 0) {
        // Unlocked, so that a slow tick does not hold up workers counting down.
        lock.unlock();
        tick();
        lock.lock();
        allDone.wait_for(lock, period, [&] { return running == 0; });
    }
}
