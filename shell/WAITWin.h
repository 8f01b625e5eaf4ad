// WAITWin.h — the Win32 side of the busy state: the busy pump, the wait cursor, the toolbar
// panel's busy messages and the print job's pump.
#pragma once

#include <windows.h>

#include "WAIT.h"

// The progress group of the program's front-end table (see WAIT.h). The frame window and the
// active panel are read from ShellWindows.h each time, so they may be set before or after.
WAIT_Hooks WAITWin_Hooks(void);
// The printing group: the print job set with WAITWin_SetPrintJob.
WAIT_PrintHooks WAITWin_PrintHooks(void);

// The status bar's text and gauge drawers (BHBar_SetText, BHBar_SetGauge); null draws nothing.
void WAITWin_SetStatusBar(void (*setText)(const char *text), void (*setGauge)(int percent));

// While a print job runs, its abort procedure (called with dc and 0) pumps instead of the
// busy pump. A null procedure ends the job's turn.
void WAITWin_SetPrintJob(ABORTPROC abortProc, HDC dc);

// One pass of the busy pump: dispatches queued messages until the queue is empty, throwing
// user input away. Returns nonzero when it consumed a cancel gesture (Esc key-down or right
// button-down while the top frame is cancellable); the messages after it stay queued.
int WAITWin_Pump(void);

// Asks the running operation to stop, as Esc would: the next pump pass reports a cancel when
// the top frame is cancellable. For a window closed while its load runs.
void WAITWin_RequestCancel(void);
