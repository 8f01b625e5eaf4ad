// ShellWindows.h — the few windows that the busy state and the error boxes must know.
//
// The frame window owns every message box and bounds the busy cursor; the active toolbar
// panel hears when the busy state begins and ends. The windows that create them say so here.
#pragma once

#include <windows.h>

void Shell_SetFrameWindow(HWND frame);
// The frame window, or null before it exists.
HWND Shell_FrameWindow(void);

void Shell_SetActivePanel(HWND panel);
// The toolbar panel shown for the active document window, or null when none is shown.
HWND Shell_ActivePanel(void);
