// WAIT.h — progress frames, the application's busy state and cooperative yielding.
//
// One thread does all the work, so a long operation keeps the interface alive by calling
// WAIT_Update often; at most every 10 ms that moves the gauge and pumps the message queue
// (painting and timers pass, user input is thrown away, Esc or a right click cancels).
// Operations nest as a stack of frames whose storage the callers own: WAIT_Push returns the
// previous top, which the caller hands back to WAIT_Pop. The busy state begins with the first
// update after a push and ends when the stack is popped back to its base.
//
// Everything the platform does (status text, gauge, toolbar panel, cursor, message pump,
// print job) goes through the progress and printing groups of the front-end table; with their
// entries missing the module only keeps its state, which is what the command-line tools and the
// unit tests use.
#pragma once

#include <cstdint>

// One progress frame. The caller keeps message alive until it pops the frame.
struct WaitFrame {
    int32_t low;          // gauge percentage where this frame's work begins, 0..99
    int32_t high;         // gauge percentage where it ends, low..100
    int32_t total;        // work units of this frame, at least 1
    int32_t current;      // units done so far
    const char *message;  // status text while this frame is on top (not owned)
    int32_t cancellable;  // nonzero when the user may cancel while this frame is on top
};

// Pushes frame (storage owned by the caller) as a copy of the current top with its own
// message. The frame is cancellable only if the caller asks for it and the frame below is.
// Shows the message at once when already busy, then runs WAIT_Update(0), which may begin the
// busy state. Returns the previous top, to be handed back to WAIT_Pop.
WaitFrame *WAIT_Push(WaitFrame *frame, int cancellable, const char *message);

// Makes previous (null: the base frame) the top again. Reaching the base ends the busy state;
// otherwise previous's message and gauge are shown again.
void WAIT_Pop(WaitFrame *previous);

// Sets the top frame's range: low clamped to 0..99, high below low or above 100 becomes 100,
// total below 1 becomes 1; current becomes 0, then WAIT_Update(0) runs.
void WAIT_SetRange(int low, int high, int total);

// Reports progress on the top frame: current units done, or -1 for "only keep alive".
// Returns nonzero once the operation has been cancelled (until the busy state ends).
int WAIT_Update(int current);

// WAIT_Update for count bytes of a transfer announced as expected bytes (0 or less: unknown,
// only kept alive). The progress routine pumps on every call at or beyond its total, and an
// announced length may be too short, so the full length is reported once, then only kept
// alive; *fullReported holds that state between calls. Returns WAIT_Update's answer.
int WAIT_UpdateCount(int64_t count, int64_t expected, bool *fullReported);

// Replaces the top frame's message (not owned) and shows it at once.
void WAIT_SetMessage(const char *message);

// Nonzero while the application is busy (the frame window shows the wait cursor then).
int WAIT_IsBusy(void);

// Nonzero when the user cancelled: while busy, the running operation; afterwards, the busy
// period that ended last (until the next one begins). A cancelled load is no failure to report.
int WAIT_Cancelled(void);

// The top frame (the base frame before the first push). For the pump and for tests.
const WaitFrame *WAIT_Top(void);

// The gauge percentage of a frame: low + (high - low) * current / total, truncated.
int WAIT_GaugeValue(const WaitFrame *frame);

// The main loop's safety net, run after every dispatched message: ends a busy state that a
// handler left open (WAIT_Pop(null)). Returns nonzero when there was one to end.
int WAIT_AfterMessage(void);

// The progress group of the front-end table (FrontEnd.h): what the platform does for the busy
// state. Every entry is optional; a missing one does nothing (pump: never a cancel).
struct WAIT_Hooks {
    void (*showText)(const char *text);  // status-bar text
    void (*showGauge)(int percent);      // status-bar gauge; negative clears it
    void (*busyBegin)(void);             // tell the active toolbar panel the busy state began
    void (*busyEnd)(void);               // ... and that it ended
    void (*waitCursor)(void);            // show the system wait cursor
    void (*refreshCursor)(void);         // let the window under the mouse set its cursor again
    int (*pump)(void);                   // one busy-pump pass; nonzero when it saw a cancel
};

// The printing group of the front-end table: the running print job, whose abort procedure pumps
// instead of the busy pump, and during which layout leaves form controls where they are. Both
// optional: without them no print job ever runs.
struct WAIT_PrintHooks {
    int (*printing)(void);    // nonzero while a print job runs ...
    void (*printAbort)(void); // ... whose abort procedure then pumps instead
};

// Install the groups (FrontEnd_register does; a null entry does nothing; null: all defaults).
// The groups in force, every entry set, are WAIT_hooks() and WAIT_printHooks().
void WAIT_setHooks(const WAIT_Hooks *hooks);
const WAIT_Hooks &WAIT_hooks(void);
void WAIT_setPrintHooks(const WAIT_PrintHooks *hooks);
const WAIT_PrintHooks &WAIT_printHooks(void);

// Replaces the millisecond tick source of the throttle (null: PL_TickCount). For tests.
typedef uint32_t (*WAIT_ClockFn)(void);
WAIT_ClockFn WAIT_SetClock(WAIT_ClockFn clock);

// Pushes a frame for the lifetime of a scope and pops it on every way out of it.
class WaitFrameGuard {
  public:
    WaitFrameGuard(int cancellable, const char *message)
        : frame_(), previous_(WAIT_Push(&frame_, cancellable, message)) {}
    ~WaitFrameGuard() { WAIT_Pop(previous_); }
    WaitFrameGuard(const WaitFrameGuard &) = delete;
    WaitFrameGuard &operator=(const WaitFrameGuard &) = delete;

  private:
    WaitFrame frame_;  // declared first: WAIT_Push fills it before previous_ is set
    WaitFrame *previous_;
};
