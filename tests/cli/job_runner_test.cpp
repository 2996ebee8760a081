/*
 * Runs RunInParallel over at most seven items and checks how it schedules them: how often each
 * item runs, how many run at once, what a raised halt flag stops, and which thread ticks. Tally is
 * shared by the worker callbacks under its mutex; the tests read it without the lock, which works
 * because RunInParallel has returned by then.
 */
#include "cli/job_runner.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Records which items ran and how many ran at once.
struct Tally {
    void Enter(std::size_t item) {
        std::lock_guard lock(mutex);
        ++runs[item];
        ++running;
        // Taken under the same lock as the increment, so no overlap is missed.
        mostAtOnce = std::max(mostAtOnce, running);
    }
    void Leave() {
        std::lock_guard lock(mutex);
        --running;
    }

    std::mutex mutex;
    std::vector<int> runs = std::vector<int>(7, 0);
    int running = 0;
    int mostAtOnce = 0;
};

TEST(RunInParallel, RunsEveryItemOnceAndNoMoreThanAskedAtOnce) {
    // One thread is the serial case; ten is more threads than the seven items.
    for (int threads : {1, 2, 3, 10}) {
        Tally tally;
        const std::atomic<bool> halt{false};
        RunInParallel(
            tally.runs.size(), threads,
            [&](std::size_t item) {
                tally.Enter(item);
                tally.Leave();
            },
            [] {}, 1ms, halt);
        EXPECT_EQ(tally.runs, std::vector<int>(7, 1)) << threads << " threads";
        EXPECT_LE(tally.mostAtOnce, threads);
    }
}

TEST(RunInParallel, StartsNothingAfterTheHalt) {
    Tally tally;
    std::atomic<bool> halt{false};
    RunInParallel(
        tally.runs.size(), 1,
        [&](std::size_t item) {
            tally.Enter(item);
            // The only thread sets the flag inside item 2, which still finishes, so items 0 to 2
            // count one run and 3 to 6 none.
            if (item == 2)
                halt = true;
            tally.Leave();
        },
        [] {}, 1ms, halt);
    EXPECT_EQ(tally.runs, (std::vector<int>{1, 1, 1, 0, 0, 0, 0}));
}

TEST(RunInParallel, TicksOnTheCallingThreadWhileItemsRun) {
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> ticked{false};
    std::atomic<bool> tickedElsewhere{false};
    const std::atomic<bool> halt{false};
    RunInParallel(
        1, 1,
        [&](std::size_t) {
            // Holds the item until the caller has ticked at least once.
            while (!ticked)
                std::this_thread::yield();
        },
        [&] {
            // Sticky: one tick on another thread stays recorded.
            tickedElsewhere = tickedElsewhere || std::this_thread::get_id() != caller;
            ticked = true;
        },
        1ms, halt);
    EXPECT_TRUE(ticked);
    EXPECT_FALSE(tickedElsewhere);
}

// With no item there is nothing to wait for, so not even one tick.
TEST(RunInParallel, WithNothingToDoRunsNeitherWorkNorTick) {
    const std::atomic<bool> halt{false};
    std::atomic<int> works{0};
    int ticks = 0;
    RunInParallel(
        0, 4, [&](std::size_t) { ++works; }, [&] { ++ticks; }, 1ms, halt);
    EXPECT_EQ(works, 0);
    EXPECT_EQ(ticks, 0);
}

} // namespace
