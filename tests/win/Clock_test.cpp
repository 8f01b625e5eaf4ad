// Under Wine the tick counter is the system's GetTickCount.
#include "Clock.h"

#include <windows.h>

#include <gtest/gtest.h>

TEST(WinClock, FollowsTheSystemTickCount) {
    uint32_t ours = PL_TickCount();
    uint32_t system = GetTickCount();
    EXPECT_LT(system - ours, 1000u);
}
