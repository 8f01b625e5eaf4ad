// StandIns.h — test-only stand-ins for the stream stack and the load context, used until
// their modules exist in the library. Each goes when its module lands.
#pragma once

#include "HTFormat.h"

// What HTStreamStack returns (and whether it was asked).
extern HTSink *StandIn_streamStack;
extern int StandIn_streamStackCalls;
