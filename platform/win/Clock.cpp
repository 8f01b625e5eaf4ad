// Clock.cpp — tick counter of the system, the same one the busy pump's callers compare against.
#include "Clock.h"

#include <windows.h>

uint32_t PL_TickCount() { return GetTickCount(); }
