#include "export/view_pacer.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(ViewPacer, LetsAFrameThroughAtOnceThenOnlyAfterThePause) {
    ViewPacer pacer;
    const ViewPacer::Clock::time_point start = ViewPacer::Clock::now();
    EXPECT_TRUE(pacer.Due(start));

    pacer.Shown(start);
    EXPECT_FALSE(pacer.Due(start));
    EXPECT_FALSE(pacer.Due(start + ViewPacer::kShowEvery - 1ms));
    EXPECT_TRUE(pacer.Due(start + ViewPacer::kShowEvery));

    // The pause counts from the frame shown last, not from the first.
    pacer.Shown(start + 3 * ViewPacer::kShowEvery);
    EXPECT_FALSE(pacer.Due(start + 3 * ViewPacer::kShowEvery + 1ms));
}

} // namespace
