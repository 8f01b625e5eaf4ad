// Frame.h — the frame window: menu, accelerators, command dispatch, the MDI client, and the
// toolbar and status bar around it.
// Exports Frame_ and CC_ (the frame's commands).
//
// Menu commands 1..30 run through one table: a handler of the frame, "forward" to the active
// document window (WM_COMMAND with the command, handled there), or empty (no command is today),
// which grays the item and reports "Feature not implemented" if the command still arrives. The command window is
// the window whose menu state is in force: the active document window, else the frame.
#pragma once

#include <windows.h>

// Registers "Vorlan_Frame" and loads the accelerator table 32513. Returns 0, or -1 (reported).
int Frame_RegisterClass(HINSTANCE instance);
// Creates the frame, titled "Pelorix Vorlan", with its toolbar, status bar and MDI client, and
// records it as the frame window. Null on failure (reported).
HWND Frame_Create(HINSTANCE instance);

HWND CC_MDIClient(void);
HACCEL CC_Accelerators(void);
HWND CC_CommandWindow(void);
// Makes window (null: the frame) the command window.
void CC_SetCommandWindow(HWND window);

// Runs menu command (1..30 through the table; others go to default frame processing, which
// activates MDI windows from the window list).
void CC_OnCommand(HWND frame, int command, HWND control, UINT notification);
// Sends command to the active document window; with none, an internal error.
void CC_Forward(int command);

// Menu state when no document window is active, and the menu help of WM_MENUSELECT; the frame
// window procedure calls them, tests may too.
void CC_OnInitMenu(HWND frame, HMENU menu);
void CC_OnMenuSelect(UINT item, UINT flags, HMENU menu);
