// FindDialog.h — Find ("&Find...", Ctrl+F) and Find Again (Ctrl+G) in a document window.
// Exports the Find_ commands of the document window; the matching rules, the search text and
// the match-case flag are Find.h's.
//
// A match becomes the document's selection, drawn inverted, and the window scrolls so the
// element holding its start is at the top. Nothing found: error 21 ("The text '%s' was not
// found.") and the selection stays as it was.
#pragma once

#include "Plan.h"

// Runs the Find dialog (1104) over the window: the last search text and match case, and "Start
// From Top" checked every time. OK keeps the text and the flag, clears the selection when
// "Start From Top" is checked, and searches; Cancel changes nothing. A dialog that cannot be
// started is reported (65289 "Find").
void Find_RunDialog(Plan *window);

// Searches from the window's selection for the last search text: 1 when found (selected and
// scrolled to), 0 otherwise (a beep for an empty search text, error 21 when not found, nothing
// for a window without a document).
int Find_Next(Plan *window);

// Find Again: Find_Next, with the previous selection put back when nothing was found.
void Find_Again(Plan *window);
