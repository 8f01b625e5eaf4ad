// HTLayout.h — layout of a document for a width, the window's scroll ranges, and the index of
// laid-out lines that painting and hit testing use.
// Exports HTLayout_ and the HTDocument_ operations of layout.
//
// Layout runs as one pass from the first element to the last, a line at a time, measuring
// through the Measurer the platform opens on the window's device context (the fonts group of
// the front-end table). Everything it touches of the window (the client rectangle, scroll bars,
// form controls, repainting) goes through the window group (DocWindow.h), so the pass itself is
// portable and runs natively with the fixed-advance font. Layout creates no elements other than by splitting text runs;
// a split keeps the first part in its slot and puts the rest in a new slot at the end of the
// array, linked in right after it and marked ELEMENT_FLAG_CONTINUED. A later pass joins such
// pieces again before it breaks the run, reusing them for its own split, so the boxes of a
// pass are those a first layout at its width would give.
#pragma once

#include <cstdint>

#include "HTDocument.h"

class Measurer;
struct Plan;

// Lays the window's document out for the width of rect (right - left), under the progress
// frame "Reformatting text", which the user may cancel: the lines after the current one then
// keep their previous boxes. Returns 0 when laid out, -1 when refused: the window is loading,
// shows no document, the document has no elements, no style sheet, or no measurer can be had.
int HTDocument_reformat(Plan *window, const HTRect *rect);

// 1 when some element shows a loaded image whose size (with twice the image border inside an
// anchor) differs from its box: the document must be laid out again. 0 otherwise.
int HTDocument_needsReformat(const HTDocument *document);

// Sets the window's scroll ranges from the laid-out size and its client rectangle, clamps its
// scroll position to them, stores the ranges in the document, moves the form controls to their
// boxes (not while printing) and clears the document's needs-reformat flag.
void HTDocument_updateScrollBars(Plan *window);

// While a page arrives into window (the builder's target, and the document it shows), lays out
// the lines the page has completed since the last call, continuing from the last complete line
// (a new layout width starts from the top), so a whole page costs what one layout costs. The
// new page is shown once it fills the window or HTLAYOUT_SHOW_AFTER_MS after its first pass;
// until then the window keeps what it showed. Once shown, the scroll ranges follow the page,
// the controls of the new lines are placed and shown, and the window is invalidated when new
// lines fall inside it. Pumps nothing and reports nothing; now is a millisecond tick. Returns
// 1 when the window changed, 0 otherwise (also when no page arrives into window).
enum { HTLAYOUT_SHOW_AFTER_MS = 1000 };
int HTDocument_showArrived(Plan *window, uint32_t now);

// 1 while the document is an arriving page that its window shows (painting goes ahead during
// the load), 0 otherwise.
int HTLayout_showsArrived(const HTDocument *document);

// Scrolls so the element's top (the document's top for element 0) is at the window's top, as
// far as the vertical range allows; then invalidates the window and lets it clear its status.
void HTDocument_scrollToElement(Plan *window, int32_t element);

// One laid-out line: its first and last element in list order and its vertical extent. Every
// element of the line lies between top and bottom, and lines follow each other downwards.
struct HTLine {
    int32_t first, last;
    int32_t top, bottom;
};

// The lines of the document's last layout pass, while they still describe it: null when the
// pass was cancelled, ran out of memory, or elements were added since; while a page arrives,
// the lines complete so far (the order of a slot in none of them is INT32_MAX). *count gets
// the number of lines; *order, when asked for, the position in list order of every slot.
const HTLine *HTLayout_lines(const HTDocument *document, int32_t *count, const int32_t **order);

// Frees the document's line index (HTDocument_free does).
void HTLayout_releaseIndex(HTDocument *document);
