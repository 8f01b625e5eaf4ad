// Clock.cpp — tick counter from the monotonic clock, so a changed wall clock never stalls
// or rushes the progress throttle.
#include "Clock.h"

#include <ctime>

uint32_t PL_TickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}
