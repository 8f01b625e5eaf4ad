// PrefsDialog.h — the Preferences dialog: four settings edited and written back.
#pragma once

#include <windows.h>

// Runs dialog 1088 over owner. On OK the settings record takes the four values, the settings
// file gets exactly those four keys (Prefs_Write), the document windows are repainted, the
// status text is cleared and the URL bar refreshed. Cancel changes and writes nothing.
// Returns 1 when OK was chosen, else 0 (also when the dialog could not start: 65289).
int Prefs_RunDialog(HWND owner);
