// Navigate.h — how a document window moves between documents: the load routine that every
// navigation goes through (links, the URL bar, Back, Forward, Reload, form submission), the
// window's back/forward history, scrolling arithmetic and the visited test of links.
// Exports HTML_ (the document window's load routine, history and visited test) and Navigate_.
//
// The routine first decides whether anything must be fetched at all: a "#name" of the shown
// page only scrolls, and a document in the window's cache is shown again at once. Only then
// does it call the load core (Load.h). What it does to the window itself (title, repaint,
// status text, the URL bar) goes through the window group of the front-end table (DocWindow.h),
// and the global history through its history group (HTDraw.h), so the same code runs under the
// Win32 shell and in native tests.
#pragma once

#include <cstdint>
#include <ctime>

#include "HTDocument.h"

struct Plan;

// The load routine of a document window: shows address in window, recording it in the
// history when recordHistory is set, with the window's post request when usePost is set,
// fetching it again even when cached when forceReload is set. reloadImages asks for the
// inline images again. A failure is reported once (error 15 for no address, 13 for a failed
// load) and the window keeps the document it showed. Returns 0 when a document is shown
// after a successful load, else -1.
int HTML_LoadAddress(Plan *window, const char *address, int recordHistory, int usePost, int forceReload,
                     int reloadImages);

// Makes address the current history entry: drops the entries newer than the current one
// (left there by Back), then adds a copy at the front unless it equals the newest entry.
void HTML_HistoryAdd(Plan *window, const char *address);

// Whether the history has an entry behind (Back) or ahead of (Forward) the current one.
int Navigate_CanGoBack(const Plan *window);
int Navigate_CanGoForward(const Plan *window);

enum { NAVIGATE_NO_HISTORY_ENTRY = -2 };
// Back (step 1) or Forward (step -1): loads the history entry there without recording
// history. When that load fails the index goes back to where it was, so the history keeps
// pointing at the document still shown. Returns NAVIGATE_NO_HISTORY_ENTRY when there is no entry
// that way (nothing happens), else what HTML_LoadAddress returned.
int Navigate_HistoryGo(Plan *window, int step);

// Reload: the shown document's address (with none, the current history entry), fetched
// again with its images and without recording history. Returns HTML_LoadAddress's result,
// or -1 when there is nothing to reload.
int Navigate_Reload(Plan *window);

// The visited test of the element's link, for the visited colour: 0 when the horizon
// ("Anchor_Visitation_Horizon") is 0 or less and for image maps; 1 for a "#name" link;
// otherwise whether the global history saw the address (without its "#name") within the
// horizon.
int HTML_IsVisited(HTDocument *document, int32_t element);
// The day arithmetic of the visited test: days are 365 × years since 1900 + day of the year
// in local time (leap days not counted); a visit counts when 0 <= today - visit day <
// horizon, so a visit that seems to lie in the future does not.
int Navigate_VisitedWithin(time_t visit, time_t now, int32_t horizon);

// Scroll-bar codes, as the platform numbers them.
enum {
    NAVIGATE_SB_LINEUP = 0,
    NAVIGATE_SB_LINEDOWN = 1,
    NAVIGATE_SB_PAGEUP = 2,
    NAVIGATE_SB_PAGEDOWN = 3,
    NAVIGATE_SB_THUMBPOSITION = 4,
    NAVIGATE_SB_THUMBTRACK = 5,
    NAVIGATE_SB_TOP = 6,
    NAVIGATE_SB_BOTTOM = 7,
};
// The new scroll position for a scroll-bar code: a line is an eighth of the visible extent
// (client extent + 1), a page the rest; thumb codes go to thumb, top to 0, bottom to range;
// the result is clamped to 0..range. Other codes leave current as it is.
int32_t Navigate_ScrollTarget(int32_t current, int code, int32_t thumb, int32_t clientExtent, int32_t range);
