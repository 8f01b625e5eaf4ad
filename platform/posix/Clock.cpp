// Clock.cpp — tick counter from the monotonic clock, so a changed wall clock never stalls
// or rushes the progress throttle. The coarse clock is read without a system call and is
// exact to a few milliseconds, which is all a 10 ms throttle asks; the progress routine reads
// it once per byte a parser takes.
#include "Clock.h"

#include <ctime>

uint32_t PL_TickCount() {
    timespec ts{};
    #ifdef CLOCK_MONOTONIC_COARSE
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
#else
    clock_gettime(CLOCK_MONOTONIC, &ts);
#endif
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}
