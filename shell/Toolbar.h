// Toolbar.h — the toolbar across the top of the frame and the panel it shows for the active
// document window: the URL bar, with the address field, Back, Forward and the logo.
// Exports Toolbar_, GWC_, Panel_ and URLBar_.
//
// Panel 0 stands for none (the toolbar is then an empty strip), panel 1 is the URL bar. The
// active document window is chosen here, by Panel_Select, which the frame and the document
// windows call whenever the active window changes.
#pragma once

#include <windows.h>

#include "Plan.h"

enum { PANEL_NONE = 0, PANEL_URL = 1, PANEL_COUNT = 2 };
enum { URLBAR_ADDRESS_SIZE = 1024 };

// Registers the generic child class "Vorlan_GWC": the creation parameter of such a window is
// the window procedure it runs. Returns 0, or -1 (reported: 65286).
int GWC_RegisterClass(HINSTANCE instance);
// Measures the URL bar once: the width of "URL:" and the height of a drop-down combo box.
// Returns 0, or -1 (reported: 65285 "COMBOBOX").
int URLBar_ComputeMetrics(void);
// Registers "Vorlan_TBar". Returns 0, or -1 (reported: 65286).
int Toolbar_RegisterClass(HINSTANCE instance);
// Creates the toolbar (child 32627 of the frame) with its URL-bar panel, hidden. Null on
// failure (reported: 65285).
HWND Toolbar_Create(HWND frame);
// The largest panel height + 2 border units.
int Toolbar_Height(void);
HWND Toolbar_Window(void);

// Makes window (null for panel 0) the active document window and shows panel for it; with
// makeCommand the window also becomes the frame's command window.
void Panel_Select(int panel, Plan *window, int makeCommand);
// Refreshes the current panel for window when it is the active document window.
void Panel_Refresh(Plan *window);
// The current panel number, its window (null for none), and the active document window.
int Panel_Current(void);
HWND Panel_Window(int panel);
Plan *Panel_ActiveDocument(void);

// The URL bar's parts, for the frame and for tests.
HWND URLBar_Field(void);
HWND URLBar_BackButton(void);
HWND URLBar_ForwardButton(void);
HWND URLBar_Logo(void);

// The address last typed in the URL bar or the Open URL dialog (1024 bytes, terminated); the
// next Open URL dialog offers it.
char *URLBar_LastTyped(void);
