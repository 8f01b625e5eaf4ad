// Clock.h — the millisecond tick counter that throttles progress and times the busy pump.
//
// Wraps around like the system tick count (about every 49.7 days); compare ticks with unsigned
// arithmetic, never with "<" on the raw values.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start, monotonic but for the 32-bit wrap.
uint32_t PL_TickCount();
