// StandIns.cpp — test-only definitions of the stream-stack globals and the load context,
// until the modules that own them are part of the library.
#include "StandIns.h"

#include "HTAccess.h"

HTSink *StandIn_streamStack = nullptr;
int StandIn_streamStackCalls = 0;

int HTInterrupted = 0;
int64_t HTContentLength = 0;

HTFormat WWW_PRESENT() { return HTAtom_for("www/present"); }

HTSink *HTStreamStack(HTFormat, HTRequest *) {
    ++StandIn_streamStackCalls;
    return StandIn_streamStack;
}

namespace {
HTLoadContext *g_context = nullptr;
}

void HTLoadContext_set(HTLoadContext *context) { g_context = context; }
HTLoadContext *HTLoadContext_get() { return g_context; }
