// App.h — the program's life cycle: start-up, the main loop, shutdown, and the process-wide
// values read once at start-up.
// Exports App_ and Splash_.
//
// App_Main runs the whole life: start-up in a fixed order, the main loop, then shutdown, which
// runs whether or not start-up got through. The pieces are public so that the tests under Wine
// can build the same user interface in their own process.
#pragma once

#include <windows.h>

// The program name of window classes ("%s_Frame" ...) and message boxes, and the vendor.
extern const char APP_NAME[];    // "Vorlan"
extern const char APP_VENDOR[];  // "Pelorix"

// The instance whose resources the windows load (the program's own module until set).
HINSTANCE App_Instance(void);
void App_SetInstance(HINSTANCE instance);

// The border unit: GetSystemMetrics(SM_CYBORDER), at least 1. Bevels and spacings of the
// status bar, toolbar and buttons are multiples of it.
int App_BorderUnit(void);
// Nonzero when the screen is at most 800 pixels wide (smaller status font and gauge).
int App_SmallScreen(void);
// The Win32s flag (top bit of GetVersion) and the major version (its low byte).
int App_Win32s(void);
int App_MajorVersion(void);
// Reads the border unit, the small-screen flag, the Win32s flag and the major version.
void App_ReadSystemValues(void);

// Registers a clean-up function; shutdown runs them last registered first. Returns 0, or -1
// when out of memory (reported).
int App_AtExit(void (*cleanup)(void));
// Runs and forgets every registered clean-up function, last registered first.
void App_RunAtExit(void);

// Adds a file to those deleted at exit. Only when "Use_Temporary_Files" is set does the list
// exist; otherwise the call does nothing. Returns 0, or -1 when the name was not recorded.
int App_RegisterTempFile(const char *path);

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

// Saves the global history beside the program. Shutdown and the end of the Windows session
// call it. A history that was never loaded is never saved, so it cannot empty the file.
void App_SaveGlobalHistory(void);

// Shutdown after the main loop, in its fixed order.
void App_Shutdown(void);

// The whole life of the program. Returns the exit code (0 when start-up stopped early).
int App_Main(HINSTANCE instance, HINSTANCE previous, const char *args, int show);

// The splash window: the splash picture in a top-most pop-up, centred, which its own 3000 ms
// timer removes. Returns the window, or null when it could not be shown.
HWND Splash_Show(HINSTANCE instance);
