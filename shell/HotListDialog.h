// HotListDialog.h — dialog 656, which shows the hotlist or the global history: go to an entry,
// delete it, add the current document or every link of it, export the list as a page.
// Exports HotList_Dialog and HotList_AddCurrent.
#pragma once

#include <windows.h>

#include "Plan.h"

// The two modes of the dialog.
enum { HOTLIST_MODE_HOTLIST = 0, HOTLIST_MODE_HISTORY = 1 };

// Runs the dialog over owner in mode, for the document window window (null: none). An entry
// chosen with Goto is loaded into that window, recording history, or into a new window when
// there is none. In hotlist mode the hotlist is saved when the dialog closes. A dialog that
// cannot be made is reported (internal error 65289, "HotList").
void HotList_Dialog(HWND owner, int mode, Plan *window);

// Adds the document the window shows to the hotlist under its title (its address when it has
// none), saved at once (HotList_Add). Returns 0, or -1 when there is no document or the title
// is in the hotlist already.
int HotList_AddCurrent(Plan *window);
