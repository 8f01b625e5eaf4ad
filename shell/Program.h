// Program.h — what every window of the program needs from the process: its instance and name,
// the system values read once at start-up, the clean-up list, the temporary files deleted at
// exit, and the saving of the global history.
// Exports App_ and the program's name.
//
// These live apart from start-up and shutdown (App.h), so that the windows and dialogs depend
// on this small module and not, through App.cpp, on every other window of the shell.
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

// Starts the list of temporary files deleted at exit (start-up does, when
// "Use_Temporary_Files" is set). Returns 0, or -1 when it could not be made.
int App_KeepTempFiles(void);
// Adds a file to those deleted at exit. Only when the list was started does it exist;
// otherwise the call does nothing. Returns 0, or -1 when the name was not recorded.
int App_RegisterTempFile(const char *path);
// Deletes every file of the list and ends it (shutdown).
void App_DeleteTempFiles(void);

// Saves the global history beside the program. Shutdown and the end of the Windows session
// call it. A history that was never loaded is never saved, so it cannot empty the file.
void App_SaveGlobalHistory(void);
