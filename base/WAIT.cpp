// WAIT.cpp — progress frames, the busy state and the throttled pump.
//
// WAIT_Update may be called once per byte, so its throttled path is a tick read and two
// compares: no drawing, no allocation. The groups are kept with no-op stand-ins for missing
// entries so that no path has to test them.
#include "WAIT.h"

#include "Clock.h"

namespace {

const WaitFrame kBaseFrame = {0, 100, 1, 0, "Working...", 1};

// Pumping more often than this buys nothing but overhead on per-byte callers.
const uint32_t kPumpIntervalMs = 10;

void NoText(const char *) {}
void NoGauge(int) {}
void Nothing() {}
int NoPump() { return 0; }
int NotPrinting() { return 0; }

const WAIT_Hooks kNoHooks = {NoText, NoGauge, Nothing, Nothing, Nothing, Nothing, NoPump};
const WAIT_PrintHooks kNoPrintHooks = {NotPrinting, Nothing};
WAIT_Hooks g_hooks = kNoHooks;
WAIT_PrintHooks g_print = kNoPrintHooks;

uint32_t SystemTicks() { return PL_TickCount(); }
WAIT_ClockFn g_clock = SystemTicks;

WaitFrame g_base = kBaseFrame;
WaitFrame *g_top = &g_base;  // never null, so the per-byte path needs no test
int g_busy = 0;
int g_cancelled = 0;
int g_endedCancelled = 0;  // the last busy period ended with a cancel
uint32_t g_lastPump = 0;

template <typename F>
F OrElse(F given, F fallback) {
    return given ? given : fallback;
}

void ShowGauge(const WaitFrame *frame) { g_hooks.showGauge(WAIT_GaugeValue(frame)); }

void BeginBusy(uint32_t now) {
    g_lastPump = now;
    g_busy = 1;
    g_hooks.busyBegin();
    g_cancelled = 0;
    g_endedCancelled = 0;
    g_hooks.waitCursor();
    g_hooks.showText(g_top->message);
}

void EndBusy() {
    g_hooks.showGauge(-1);
    g_hooks.showText("");
    g_busy = 0;
    g_endedCancelled = g_cancelled;
    g_hooks.busyEnd();
    g_cancelled = 0;
    g_hooks.refreshCursor();
    // A caller may have set a range or a message on the base frame itself; the next busy
    // period must not start from its leftovers (the message may no longer exist).
    g_base = kBaseFrame;
}

}  // namespace

WaitFrame *WAIT_Push(WaitFrame *frame, int cancellable, const char *message) {
    WaitFrame *previous = g_top;
    *frame = *previous;
    frame->message = message;
    if (frame->cancellable) frame->cancellable = cancellable;
    g_top = frame;
    if (g_busy) g_hooks.showText(message);
    WAIT_Update(0);
    return previous;
}

void WAIT_Pop(WaitFrame *previous) {
    g_top = previous ? previous : &g_base;
    if (g_top == &g_base) {
        EndBusy();
        return;
    }
    g_hooks.showText(g_top->message);
    ShowGauge(g_top);
}

void WAIT_SetRange(int low, int high, int total) {
    if (low < 0) low = 0;
    if (low > 99) low = 99;
    if (high < low || high > 100) high = 100;
    if (total < 1) total = 1;
    g_top->low = low;
    g_top->high = high;
    g_top->total = total;
    g_top->current = 0;
    WAIT_Update(0);
}

int WAIT_Update(int current) {
    if (g_cancelled) return g_cancelled;
    uint32_t now = g_clock();
    if (!g_busy) BeginBusy(now);
    // Elapsed time in unsigned arithmetic stays right when the tick counter wraps.
    if (now - g_lastPump <= kPumpIntervalMs && current < g_top->total) return g_cancelled;
    g_lastPump = now;
    if (current >= 0) {
        g_top->current = current;
        ShowGauge(g_top);
    }
    if (g_print.printing())
        g_print.printAbort();
    else if (g_hooks.pump())
        g_cancelled = 1;
    return g_cancelled;
}

int WAIT_UpdateCount(int64_t count, int64_t expected, bool *fullReported) {
    int current = -1;
    if (expected > 0 && !*fullReported) {
        if (count < expected) {
            current = static_cast<int>(count);
        } else {
            current = static_cast<int>(expected);
            *fullReported = true;
        }
    }
    return WAIT_Update(current);
}

void WAIT_SetMessage(const char *message) {
    g_top->message = message;
    g_hooks.showText(message);
}

int WAIT_IsBusy(void) { return g_busy; }

int WAIT_Cancelled(void) { return g_busy ? g_cancelled : g_endedCancelled; }

const WaitFrame *WAIT_Top(void) { return g_top; }

int WAIT_GaugeValue(const WaitFrame *frame) {
    // 64-bit: a byte count of a large transfer times the span overflows 32 bits.
    int64_t span = static_cast<int64_t>(frame->high) - frame->low;
    int64_t total = frame->total > 0 ? frame->total : 1;
    return static_cast<int>(frame->low + span * frame->current / total);
}

int WAIT_AfterMessage(void) {
    if (!g_busy) return 0;
    WAIT_Pop(nullptr);
    return 1;
}

void WAIT_setHooks(const WAIT_Hooks *hooks) {
    WAIT_Hooks given = hooks ? *hooks : WAIT_Hooks{};
    g_hooks.showText = OrElse(given.showText, kNoHooks.showText);
    g_hooks.showGauge = OrElse(given.showGauge, kNoHooks.showGauge);
    g_hooks.busyBegin = OrElse(given.busyBegin, kNoHooks.busyBegin);
    g_hooks.busyEnd = OrElse(given.busyEnd, kNoHooks.busyEnd);
    g_hooks.waitCursor = OrElse(given.waitCursor, kNoHooks.waitCursor);
    g_hooks.refreshCursor = OrElse(given.refreshCursor, kNoHooks.refreshCursor);
    g_hooks.pump = OrElse(given.pump, kNoHooks.pump);
}

const WAIT_Hooks &WAIT_hooks(void) { return g_hooks; }

void WAIT_setPrintHooks(const WAIT_PrintHooks *hooks) {
    WAIT_PrintHooks given = hooks ? *hooks : WAIT_PrintHooks{};
    g_print.printing = OrElse(given.printing, kNoPrintHooks.printing);
    g_print.printAbort = OrElse(given.printAbort, kNoPrintHooks.printAbort);
}

const WAIT_PrintHooks &WAIT_printHooks(void) { return g_print; }

WAIT_ClockFn WAIT_SetClock(WAIT_ClockFn clock) {
    WAIT_ClockFn previous = g_clock == SystemTicks ? nullptr : g_clock;
    g_clock = clock ? clock : SystemTicks;
    return previous;
}
