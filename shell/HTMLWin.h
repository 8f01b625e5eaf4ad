// HTMLWin.h — the document windows as the frame, the toolbar and the dialogs reach them.
//
// Every document window is an MDI child of class "Vorlan_HTML" whose record is a Plan
// (Plan.h); private messages name a window by its Plan pointer. The frame forwards document
// commands to the active window with WM_COMMAND (see Frame.h); the URL bar and the dialogs open
// addresses through the entries below.
#pragma once

#include <windows.h>

#include <cstdint>

#include "Navigate.h"
#include "Plan.h"

// Registers the document window class "Vorlan_HTML". Returns 0, or -1 (not reported).
int HTML_RegisterClass(HINSTANCE instance);

// Opens address (null: the start address, taken as a local file name) in a new document
// window; a load that fails closes the window again. Returns the load's result.
int32_t HTML_OpenNewWindow(const char *address);

// Loads address into the active document window, recording history; with none, opens a new
// window. Returns 0, or -1 on failure.
int32_t HTML_OpenAddress(const char *address);

// Opens a local file as "file:///" + the path with ':' as '|' and '\' as '/'.
int32_t HTML_OpenLocalFile(const char *path);

// Loads address to disk. Returns 0, or -1 on failure (reported).
int HTML_DownloadAddress(const char *address);

// Closes every document window. Returns 0.
int Plan_closeAll(void);

// The newest document window's record, the head of the list that Plan::next links; null when
// there is none.
Plan *HTML_WindowList(void);
