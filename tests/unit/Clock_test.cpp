// The tick counter moves forward in milliseconds.
#include "Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(Clock, AdvancesInMilliseconds) {
    uint32_t before = PL_TickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    uint32_t elapsed = PL_TickCount() - before;  // unsigned: survives the wrap
    EXPECT_GE(elapsed, 25u);
    EXPECT_LT(elapsed, 5000u);
}
