// HTMLWin.h — the document windows as the frame, the toolbar and the dialogs reach them.
// Exports HTML_ and Plan_ (the window's own operations) and HTMLWin_ (its front-end entries).
//
// Every document window is an MDI child of class "Vorlan_HTML" whose record is a Plan
// (Plan.h); private messages name a window by its Plan pointer. The frame forwards document
// commands to the active window with WM_COMMAND (see Frame.h); the URL bar and the dialogs open
// addresses through the entries below. How a window moves between documents is Navigate.h's.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "DocWindow.h"
#include "HTDraw.h"
#include "Navigate.h"
#include "Plan.h"

// Registers the document window class "Vorlan_HTML". Returns 0, or -1 (not reported).
int HTML_RegisterClass(HINSTANCE instance);

// The window group of the program's front-end table: what navigation, layout and painting need
// of document windows (title, repaint, status text, the URL bar, the layout rectangle, and the
// client rectangle, scroll bars and controls of LayoutWin.h).
DocWindow_Hooks HTMLWin_WindowHooks(void);
// The history group: the visited test of links (HTML_IsVisited) against the global history
// (HTGlobalHistory.h), which keeps every visit.
HTDraw_HistoryHooks HTMLWin_HistoryHooks(void);
// Posts the closes that waited for the busy state to end; the program's table calls it whenever
// the busy state has ended.
void HTMLWin_FlushPendingCloses(void);

// Lays out and shows what has arrived of a page loading into a document window, at most a few
// times a second: the busy pump calls it on every pass.
void HTMLWin_ShowArrived(void);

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

// Closes a document window: destroys the window and frees the record with everything it owns.
// While the program is busy (a load or a layout runs, possibly in this very window) the close
// is put off instead: the running operation is asked to stop, and the window closes once the
// busy state has ended.
void Plan_close(Plan *plan);

// Closes every document window (those busy at the time close once the busy state ends).
// Returns 0.
int Plan_closeAll(void);

// Whether a close of the frame must wait for the busy state to end; the frame then asks the
// running operation to stop and is closed again, by a posted WM_CLOSE, once it has.
int HTML_DeferFrameClose(HWND frame);

// The newest document window's record, the head of the list that Plan::next links; null when
// there is none.
Plan *HTML_WindowList(void);

// The record of a document window, or null (another window, or one whose record is gone).
Plan *HTML_PlanOf(HWND window);

// The layout rectangle of a document window: (0, 0, client width less the vertical scroll
// bar's room, client height).
void HTML_WindowLayoutRect(Plan *window, HTRect *rect);

// Sends a mouse-wheel message to the document window under the mouse pointer (as the wheel
// scrolls what it points at), when there is one; other messages are left alone.
void HTML_RouteWheel(MSG *msg);

// The address of a name given as a start address or a new window's address (null: the start
// address): an address as it is, a local name as a file: address, relative to the program
// directory unless it holds a backslash.
std::string HTML_StartTarget(const char *address);

// Loads the home page (the "Home Page" setting, or the bundled start page) into the active document window, or into a new one when there is
// none. Returns the load's result.
int32_t HTML_OpenHome(void);

// Scrolls the window vertically so the element's box is wholly visible, with 2 pixels to spare.
void HTML_ScrollIntoView(Plan *window, int32_t element);

// The document-window commands and their menu state.
void HTML_OnCommand(Plan *window, int command, HWND control, UINT notification);
void HTML_OnInitMenu(Plan *window, HMENU menu);
