// App.h — the program's life cycle: start-up, the main loop and shutdown.
// Exports App_ and Splash_.
//
// App_Main runs the whole life: start-up in a fixed order, the main loop, then shutdown, which
// runs whether or not start-up got through. The pieces are public so that the tests under Wine
// can build the same user interface in their own process.
#pragma once

#include <windows.h>

#include "Program.h"  // the process-wide values, which start-up sets

// The user-interface steps of start-up, each of which must succeed: the status-bar font, the
// button-face brush, the classes of the frame (and its accelerators), the panel, the toolbar,
// the status bar, the document window, the push button and the logo. Returns 0, or -1 after
// the first step that failed (reported).
int App_InitUserInterface(HINSTANCE instance);

// Offers msg to the MDI client's system keys and the frame's accelerators, as the main loop
// does. Returns nonzero when one of them took it (it must then not be dispatched).
int App_TranslateMessage(MSG *msg);

// The main loop: until WM_QUIT, each message goes to App_TranslateMessage or is translated and
// dispatched; a busy state left open ends after every message. Returns WM_QUIT's code.
int App_RunMainLoop(void);

// Shutdown after the main loop, in its fixed order.
void App_Shutdown(void);

// The whole life of the program. Returns the exit code (0 when start-up stopped early).
int App_Main(HINSTANCE instance, HINSTANCE previous, const char *args, int show);

// The splash window: the splash picture in a top-most pop-up, centred, which its own 3000 ms
// timer removes. Returns the window, or null when it could not be shown.
HWND Splash_Show(HINSTANCE instance);
