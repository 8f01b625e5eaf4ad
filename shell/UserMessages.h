// UserMessages.h — the browser's private window messages, all WM_USER + n.
//
// The frame, the toolbar, its panels and the document windows talk through these. Where a
// message names a document window in its second parameter, that is the window's Plan pointer.
#pragma once

#include <windows.h>

// To the frame: it becomes the command window again; no document window is active.
#define UM_RESETCOMMANDWINDOW (WM_USER + 300)
// To a document window: have the MDI client destroy this window.
#define UM_MDIDESTROYSELF (WM_USER + 301)
// To the frame: lay the children out again; to a panel: centre itself in the toolbar.
#define UM_RELAYOUT (WM_USER + 304)
// To a toolbar panel: hide; show for the Plan in lParam; refresh for the Plan in lParam.
#define UM_PANELHIDE (WM_USER + 305)
#define UM_PANELSHOW (WM_USER + 306)
#define UM_PANELUPDATE (WM_USER + 307)
// From a toolbar field to the toolbar (and on to the panel); wParam is the field.
#define UM_FIELDTAB (WM_USER + 308)
#define UM_FIELDESCAPE (WM_USER + 309)
#define UM_FIELDENTER (WM_USER + 310)
#define UM_FIELDSETFOCUS (WM_USER + 311)
#define UM_FIELDKILLFOCUS (WM_USER + 312)  // lParam: the window that gets the focus
// To a panel: open the typed address; show the active document's address again.
#define UM_PANELGO (WM_USER + 313)
#define UM_PANELRESET (WM_USER + 314)
// From a document window to the toolbar: focus the panel's first field.
#define UM_TOOLBARFOCUS (WM_USER + 316)
// To a document window: vertical scroll with the scroll-bar code in wParam.
#define UM_SCROLLCMD (WM_USER + 320)
// To a panel: a menu is about to open (wParam: the menu).
#define UM_PANELINITMENU (WM_USER + 322)
// To every document window: the system colours changed.
#define UM_SYSCOLORCHANGE (WM_USER + 327)
// The busy state began or ended; sent to the active toolbar panel, whose logo turns meanwhile.
#define UM_BUSYBEGIN (WM_USER + 328)
#define UM_BUSYEND (WM_USER + 329)
