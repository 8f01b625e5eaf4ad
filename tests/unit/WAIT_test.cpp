// Progress frames and the busy state: the frame stack, the 10 ms throttle on a driven clock,
// ranges and gauge values, cancellable inheritance, cancelling, and the exact order of what
// the busy state's begin and end ask of the platform.
#include "WAIT.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/TestFrontEnd.h"

namespace {

// The hooks are plain functions without a context argument, so they record into globals. One
// shared list keeps the order between different hooks, which separate counters would lose.
std::vector<std::string> g_log;
uint32_t g_now = 1000;
int g_cancelOnPump = 0;  // the next pump sees a cancel gesture
int g_printing = 0;

void LogText(const char *text) { g_log.push_back(std::string("text:") + text); }
void LogGauge(int percent) { g_log.push_back("gauge:" + std::to_string(percent)); }
// The busy flag is read inside the hook, so the log also pins when it changes: already set when
// begin is called, already cleared when end is called.
void LogBegin() { g_log.push_back("begin busy=" + std::to_string(WAIT_IsBusy())); }
void LogEnd() { g_log.push_back("end busy=" + std::to_string(WAIT_IsBusy())); }
void LogWaitCursor() { g_log.push_back("wait cursor"); }
void LogRefreshCursor() { g_log.push_back("refresh cursor"); }
// The cancel gesture is handed out once and then reset. A later non-zero result from WAIT_Update
// must therefore come from what the module remembers, not from another pump.
int LogPump() {
    g_log.push_back("pump");
    int cancel = g_cancelOnPump;
    g_cancelOnPump = 0;
    return cancel;
}
int IsPrinting() { return g_printing; }
void LogPrintAbort() { g_log.push_back("print abort"); }
// Time moves only when a test changes g_now, which makes the throttle's limits testable to the
// millisecond.
uint32_t FakeClock() { return g_now; }

const WAIT_Hooks kRecorder = {LogText, LogGauge, LogBegin, LogEnd, LogWaitCursor, LogRefreshCursor, LogPump};
const WAIT_PrintHooks kPrintRecorder = {IsPrinting, LogPrintAbort};

// Compares whole entries, so "gauge:1" does not count "gauge:100", and "pump" is not mixed up with
// "print abort".
int Count(const std::string &what) {
    int n = 0;
    for (const std::string &s : g_log) n += s == what;
    return n;
}

class WAITTest : public ::testing::Test {
  protected:
    // The recorded state is reset before the hooks are installed, so each test starts with an
    // empty log at tick 1000. The clock that was in use is kept for TearDown.
    void SetUp() override {
        g_log.clear();
        g_now = 1000;
        g_cancelOnPump = 0;
        g_printing = 0;
        TestFrontEnd_change([](FrontEnd &t) {
            t.progress = kRecorder;
            t.printing = kPrintRecorder;
        });
        previousClock_ = WAIT_SetClock(FakeClock);
    }
    // The busy state is ended first, while the recorder and the fake clock are still in place;
    // only then are the hooks emptied and the earlier clock put back.
    void TearDown() override {
        WAIT_AfterMessage();  // a failed test must not leave the next one busy
        TestFrontEnd_change([](FrontEnd &t) {
            t.progress = WAIT_Hooks{};
            t.printing = WAIT_PrintHooks{};
        });
        WAIT_SetClock(previousClock_);
    }
    WAIT_ClockFn previousClock_ = nullptr;
};

}  // namespace

// Pins the whole sequence as one list. The message is shown only after begin and the wait cursor,
// and the gauge and text are cleared before end is called, with the cursor refreshed last.
TEST_F(WAITTest, PushThenPopBeginsAndEndsTheBusyStateInOrder) {
    WaitFrame frame;
    WaitFrame *previous = WAIT_Push(&frame, 1, "Accessing URL: http://h/");
    EXPECT_EQ(WAIT_Top(), &frame);
    EXPECT_TRUE(WAIT_IsBusy());
    WAIT_Pop(previous);
    EXPECT_FALSE(WAIT_IsBusy());
    // Less than 10 ms passed: nothing pumped and no gauge drawn while busy.
    const std::vector<std::string> want = {
        "begin busy=1", "wait cursor", "text:Accessing URL: http://h/",
        "gauge:-1",     "text:",       "end busy=0",
        "refresh cursor",
    };
    EXPECT_EQ(want, g_log);
    EXPECT_STREQ("Working...", WAIT_Top()->message);
}

TEST_F(WAITTest, ThrottlesToOnePumpPer10Milliseconds) {
    WaitFrame frame;
    WaitFrame *previous = WAIT_Push(&frame, 1, "Loading");
    // A total of 1000 keeps the small positions below it, so only the steps with 1000 or more take
    // the path that ignores the throttle.
    WAIT_SetRange(0, 100, 1000);
    struct Step {
        uint32_t advance;
        int current;
        bool pumps;
    };
    // From tick 1000 the clock reads 1010 at the second step and 1011 at the third, which pumps.
    // The next steps are at 1014 and 1022, the latter 11 ms after 1011. The last one, at 1024, is
    // throttled because the updates that reached the total also count as pumps, the latest at
    // 1022.
    const Step steps[] = {
        {0, -1, false},   // the busy state just began: throttled
        {10, 5, false},   // exactly 10 ms is still inside the interval
        {1, 6, true},     // 11 ms
        {3, -1, false},
        {8, -1, true},    // 11 ms since the last pump
        {0, 1000, true},  // reaching the total is never throttled...
        {0, 1000, true},  // ...not even twice in the same tick
        {0, 2000, true},
        {2, 999, false},
    };
    for (const Step &s : steps) {
        g_now += s.advance;
        // Cleared for each step, so that the counts below belong to this update alone.
        g_log.clear();
        EXPECT_EQ(0, WAIT_Update(s.current));
        EXPECT_EQ(s.pumps ? 1 : 0, Count("pump")) << "at " << g_now << " with " << s.current;
        if (!s.pumps) {
            EXPECT_TRUE(g_log.empty()) << "a throttled update draws nothing";
        }
    }
    WAIT_Pop(previous);
}

TEST_F(WAITTest, ThrottleSurvivesTheTickCounterWrapping) {
    // Six ticks before the 32-bit counter returns to 0. Elapsed time has to be an unsigned
    // difference: 3 - 0xFFFFFFFA gives 9 and 5 - 0xFFFFFFFA gives 11. Comparing against a stored
    // deadline would fail at the first check, since 0xFFFFFFFA + 10 wraps to 4 and the clock would
    // seem long past it.
    g_now = 0xFFFFFFFAu;
    WaitFrame frame;
    WaitFrame *previous = WAIT_Push(&frame, 1, "Loading");
    g_log.clear();
    g_now = 0xFFFFFFFCu;  // 2 ms later, just before the wrap
    WAIT_Update(-1);
    EXPECT_EQ(0, Count("pump"));
    g_now = 3;  // 9 ms after the begin, past the wrap
    WAIT_Update(-1);
    EXPECT_EQ(0, Count("pump"));
    g_now = 5;  // 11 ms
    WAIT_Update(-1);
    EXPECT_EQ(1, Count("pump"));
    WAIT_Pop(previous);
}

TEST_F(WAITTest, GaugeFollowsTheTopFrame) {
    WaitFrame frame;
    WaitFrame *previous = WAIT_Push(&frame, 1, "Loading");
    struct Case {
        int low, high, total, current, want;
    };
    // The wanted values follow low + (high - low) * current / total: for 5 of 10 in 20..60 that is
    // 20 + 40 * 5 / 10 = 40. In the fifth case 100 * 1999999999 needs more than 32 bits, and the
    // quotient is truncated to 99, so the gauge is not full before the total is reached.
    const Case cases[] = {
        {0, 100, 200, 50, 25},
        {0, 100, 3, 2, 66},  // truncated
        {20, 60, 10, 5, 40},
        {0, 100, 1, 0, 0},
        {0, 100, 2000000000, 1999999999, 99},  // a byte count far beyond 32-bit products
        {0, 100, 50000000, 50000000, 100},
    };
    for (const Case &c : cases) {
        WAIT_SetRange(c.low, c.high, c.total);
        // Eleven is the smallest advance that gets past the throttle, which still holds at exactly
        // 10 ms.
        g_now += 11;
        g_log.clear();
        WAIT_Update(c.current);
        EXPECT_EQ(c.current, WAIT_Top()->current);
        EXPECT_EQ(1, Count("gauge:" + std::to_string(c.want)))
            << c.current << " of " << c.total << " in " << c.low << ".." << c.high;
    }
    g_now += 11;
    g_log.clear();
    WAIT_Update(-1);  // keep alive only: no new position, nothing drawn
    EXPECT_EQ(std::vector<std::string>{"pump"}, g_log);
    WAIT_Pop(previous);
}

TEST_F(WAITTest, SetRangeClampsItsArguments) {
    WaitFrame frame;
    WaitFrame *previous = WAIT_Push(&frame, 1, "Loading");
    struct Case {
        int low, high, total;
        int wantLow, wantHigh, wantTotal;
    };
    // Low is limited to 0..99, and a high below low or above 100 becomes 100 instead of being
    // swapped or raised to low. So 150,20 gives 99,100 and 10,5 gives 10,100, while the empty
    // range 30,30 stays. A total below 1 becomes 1, which keeps it usable as a divisor.
    const Case cases[] = {
        {-5, 200, 0, 0, 100, 1},  {150, 20, 10, 99, 100, 10}, {10, 5, 3, 10, 100, 3},
        {30, 30, 7, 30, 30, 7},   {0, 100, -4, 0, 100, 1},    {99, 101, 5, 99, 100, 5},
    };
    for (const Case &c : cases) {
        // A position other than 0 beforehand, so that the check below shows WAIT_SetRange
        // resetting it rather than finding it already 0.
        frame.current = 42;
        WAIT_SetRange(c.low, c.high, c.total);
        EXPECT_EQ(c.wantLow, frame.low) << c.low << "," << c.high << "," << c.total;
        EXPECT_EQ(c.wantHigh, frame.high) << c.low << "," << c.high << "," << c.total;
        EXPECT_EQ(c.wantTotal, frame.total) << c.low << "," << c.high << "," << c.total;
        EXPECT_EQ(0, frame.current);
    }
    WAIT_Pop(previous);
}

// WAIT_Push returns the frame that was on top, and that pointer is what the matching WAIT_Pop
// takes. The pops must run in the reverse order of the pushes, which is why each result is kept
// under its own name.
TEST_F(WAITTest, FramesCopyTheirParentAndInheritNonCancellable) {
    WaitFrame outer, middle, inner, other;
    WaitFrame *base = WAIT_Push(&outer, 1, "Loading Images");
    EXPECT_EQ(1, outer.cancellable);
    WAIT_SetRange(0, 100, 8);
    g_now += 11;
    WAIT_Update(3);
    WaitFrame *o = WAIT_Push(&middle, 0, "Formatting plain text");
    EXPECT_EQ(0, middle.cancellable);
    EXPECT_EQ(8, middle.total);  // range and position are copied from the frame below
    EXPECT_EQ(3, middle.current);
    EXPECT_STREQ("Formatting plain text", middle.message);
    WaitFrame *m = WAIT_Push(&inner, 1, "Fetching image: x");
    EXPECT_EQ(0, inner.cancellable) << "a frame over a non-cancellable one stays non-cancellable";
    WAIT_Pop(m);
    WAIT_Pop(o);
    // The top is the cancellable outer frame again, so nothing is inherited here and the argument
    // is stored as given: 7 stays 7 and is not reduced to 1.
    WaitFrame *o2 = WAIT_Push(&other, 7, "Reformatting text");
    EXPECT_EQ(7, other.cancellable);
    WAIT_Pop(o2);
    WAIT_Pop(base);
    EXPECT_EQ(WAIT_Top()->cancellable, 1);
}

TEST_F(WAITTest, PoppingToAnInnerFrameShowsItAgain) {
    WaitFrame outer, inner;
    WaitFrame *base = WAIT_Push(&outer, 1, "Loading Images");
    WAIT_SetRange(0, 100, 4);
    g_now += 11;
    WAIT_Update(1);
    WaitFrame *o = WAIT_Push(&inner, 1, "Fetching image: a.gif");
    WAIT_SetRange(0, 100, 10);
    g_now += 11;
    WAIT_Update(9);
    g_log.clear();
    // The clock has not moved since the last pump, so this redraw does not depend on the throttle.
    // The gauge returns to the outer frame's own position, 1 of 4, untouched by the inner frame's
    // 9 of 10. No end is logged because a frame is still pushed.
    WAIT_Pop(o);
    const std::vector<std::string> want = {"text:Loading Images", "gauge:25"};
    EXPECT_EQ(want, g_log);
    EXPECT_TRUE(WAIT_IsBusy());
    WAIT_Pop(base);
}

TEST_F(WAITTest, PushWhileBusyShowsItsMessageAtOnce) {
    WaitFrame outer, inner;
    WaitFrame *base = WAIT_Push(&outer, 1, "Accessing URL: u");
    g_log.clear();
    // No time has passed since the first push, yet the text appears: messages are not throttled.
    // The exact list also shows that a nested push does not call begin or set the wait cursor
    // again.
    WaitFrame *o = WAIT_Push(&inner, 1, "Connecting to HTTP server...");
    EXPECT_EQ(std::vector<std::string>{"text:Connecting to HTTP server..."}, g_log);
    g_log.clear();
    WAIT_SetMessage("Sending command");
    EXPECT_EQ(std::vector<std::string>{"text:Sending command"}, g_log);
    EXPECT_STREQ("Sending command", inner.message);
    WAIT_Pop(o);
    WAIT_Pop(base);
}

TEST_F(WAITTest, CancelHoldsUntilTheOutermostPopThenClears) {
    WaitFrame outer, inner, next;
    WaitFrame *base = WAIT_Push(&outer, 1, "Accessing URL: u");
    g_now += 11;
    g_cancelOnPump = 1;
    // The pump reports the gesture in this update, and the same update already returns non-zero,
    // so a caller can stop without waiting for its next one.
    EXPECT_NE(0, WAIT_Update(-1));
    g_log.clear();
    // Everything after the cancel returns at once: no pump, no drawing, whatever the time.
    WaitFrame *o = WAIT_Push(&inner, 1, "Fetching image: x");
    for (int i = 0; i < 3; ++i) {
        g_now += 50;
        EXPECT_NE(0, WAIT_Update(i));
        // Reaching the total normally gets past the throttle, so it is tried separately: a
        // cancelled busy state must not pump or draw through that path either.
        EXPECT_NE(0, WAIT_Update(inner.total));
    }
    WAIT_SetRange(0, 100, 10);
    EXPECT_NE(0, WAIT_Update(10));
    EXPECT_EQ(0, Count("pump"));
    EXPECT_EQ(0, Count("gauge:100"));
    WAIT_Pop(o);
    EXPECT_NE(0, WAIT_Update(-1)) << "still cancelled after an inner pop";
    EXPECT_NE(0, WAIT_Cancelled());
    // The outermost pop ends the busy state but leaves the cancelled mark readable. It is the next
    // push that clears it.
    WAIT_Pop(base);
    EXPECT_FALSE(WAIT_IsBusy());
    // The caller that reports a failure after the pop can still tell it was a cancel.
    EXPECT_NE(0, WAIT_Cancelled());

    g_log.clear();
    WaitFrame *again = WAIT_Push(&next, 1, "Accessing URL: v");
    g_now += 11;
    EXPECT_EQ(0, WAIT_Update(-1)) << "the next busy period starts uncancelled";
    EXPECT_EQ(0, WAIT_Cancelled());
    EXPECT_EQ(1, Count("pump"));
    WAIT_Pop(again);
    EXPECT_EQ(0, WAIT_Cancelled()) << "a busy period that ends normally was no cancel";
}

TEST_F(WAITTest, PrintJobPumpsThroughItsAbortProcedure) {
    WaitFrame frame;
    WaitFrame *previous = WAIT_Push(&frame, 1, "Printing");
    // During a print job the abort procedure takes the place of the pump, under the same throttle.
    // The exact lists show that one update calls one or the other, not both, and that the ordinary
    // pump returns as soon as printing ends.
    g_printing = 1;
    g_now += 11;
    g_log.clear();
    EXPECT_EQ(0, WAIT_Update(-1));
    EXPECT_EQ(std::vector<std::string>{"print abort"}, g_log);
    g_printing = 0;
    g_now += 11;
    g_log.clear();
    WAIT_Update(-1);
    EXPECT_EQ(std::vector<std::string>{"pump"}, g_log);
    WAIT_Pop(previous);
}

TEST_F(WAITTest, BusyBeginsAtAnyFirstUpdate) {
    // The range call alone has to start the busy state, so begin is not tied to WAIT_Push.
    WAIT_SetRange(0, 100, 100);  // no frame pushed: acts on the base frame
    EXPECT_TRUE(WAIT_IsBusy());
    EXPECT_EQ(1, Count("text:Working..."));
    // With no frame pushed this changes the base frame itself. Its message, its total of 100 and
    // its position of 50 must all be undone at the end, or the next busy period would start with
    // them.
    WAIT_SetMessage("stale text owned by someone else");
    g_now += 11;
    WAIT_Update(50);
    EXPECT_EQ(1, Count("gauge:50"));
    // The return value tells whether there was a busy state to end: 1 here, 0 when idle.
    EXPECT_EQ(1, WAIT_AfterMessage());
    EXPECT_FALSE(WAIT_IsBusy());
    // The base frame comes back as it was for the next busy period.
    const WaitFrame *base = WAIT_Top();
    EXPECT_STREQ("Working...", base->message);
    EXPECT_EQ(0, base->low);
    EXPECT_EQ(100, base->high);
    EXPECT_EQ(1, base->total);
    EXPECT_EQ(0, base->current);
    EXPECT_EQ(1, base->cancellable);
}

TEST_F(WAITTest, SafetyNetEndsABusyStateLeftOpen) {
    EXPECT_EQ(0, WAIT_AfterMessage()) << "idle: nothing to end";
    EXPECT_TRUE(g_log.empty());
    {
        // A handler that forgot to pop: its frame storage is gone when the main loop runs.
        WaitFrame frame;
        // The returned pointer is dropped on purpose, so no pop can follow. After the block the
        // top frame's storage no longer exists, and WAIT_AfterMessage must get back to the base
        // frame without relying on its contents.
        WAIT_Push(&frame, 1, "Accessing URL: u");
    }
    g_log.clear();
    EXPECT_EQ(1, WAIT_AfterMessage());
    EXPECT_FALSE(WAIT_IsBusy());
    EXPECT_EQ(1, Count("end busy=0"));
    EXPECT_STREQ("Working...", WAIT_Top()->message);
}

TEST_F(WAITTest, GuardPopsOnEveryWayOut) {
    auto work = [](bool early) {
        WaitFrameGuard outer(1, "Loading Images");
        {
            WaitFrameGuard inner(1, "Fetching image: a");
            // The return expression is evaluated before the guards are destroyed, so the inner
            // message is still on top when it is read. The inner guard is then destroyed before
            // the outer one, which gives the same order of pops as the normal way out.
            if (early) return WAIT_Top()->message;
        }
        return WAIT_Top()->message;
    };
    for (bool early : {true, false}) {
        g_log.clear();
        EXPECT_STREQ(early ? "Fetching image: a" : "Loading Images", work(early));
        EXPECT_FALSE(WAIT_IsBusy());
        EXPECT_EQ(1, Count("end busy=0"));
        EXPECT_EQ(2, Count("text:Loading Images")) << "shown at the begin and after the inner pop";
    }
}

// Uses TEST and not the fixture, so neither the recorder hooks nor the fake clock are installed.
TEST(WAITWithoutHooks, RunsHarmlesslyOnTheRealClock) {
    {
        WaitFrameGuard frame(1, "Loading");
        WAIT_SetRange(0, 100, 10);
        // Counting up to and including 10 reaches the total. That update is never throttled, so
        // the pump path runs however little real time the loop takes.
        for (int i = 0; i <= 10; ++i) EXPECT_EQ(0, WAIT_Update(i));
        WAIT_SetMessage("Connected...");
        EXPECT_TRUE(WAIT_IsBusy());
    }
    EXPECT_FALSE(WAIT_IsBusy());
}
