// HTLayout.h — layout of a document for a width, the window's scroll ranges, and the index of
// laid-out lines that painting and hit testing use.
//
// Layout runs as one pass from the first element to the last, a line at a time, measuring
// through the Measurer the platform opens on the window's device context. Everything it
// touches of the window (the device context, the client rectangle, scroll bars, form controls,
// repainting) goes through HTLayout_Hooks, so the pass itself is portable and runs natively
// with the fixed-advance font. Layout creates no elements other than by splitting text runs;
// a split keeps the first part in its slot and puts the rest in a new slot at the end of the
// array, linked in right after it.
#pragma once

#include <cstdint>

#include "HTDocument.h"

class Measurer;
struct Plan;

// What layout needs of the window and the platform. A null entry does nothing.
struct HTLayout_Hooks {
    // A measurer on the window's device context (its paint context while it has one) with the
    // system font selected; null when there is none, which refuses the layout.
    Measurer *(*openMeasurer)(Plan *window);
    // Restores the device context's font and releases what openMeasurer took.
    void (*closeMeasurer)(Plan *window, Measurer *measurer);
    // The window's client rectangle; nonzero when it has one.
    int (*clientRect)(Plan *window, HTRect *rect);
    // Sets a scroll bar (vertical nonzero: the vertical one) to the range 0..range without
    // redrawing it.
    void (*setScrollRange)(Plan *window, int vertical, int32_t range);
    // Moves a scroll bar's thumb to position, redrawing it.
    void (*setScrollPos)(Plan *window, int vertical, int32_t position);
    // Moves the control window of a form field to (x, y) in window coordinates, keeping its size.
    void (*moveControl)(Plan *window, const HTElement *element, int32_t x, int32_t y);
    // Invalidates the whole window.
    void (*invalidate)(Plan *window);
    // After a scroll to an element: clears the status text and refreshes the frame's controls
    // for the window (the document window's part).
    void (*scrolled)(Plan *window);
    // Nonzero while a print job runs: form controls then stay where they are.
    int (*printing)(void);
};
// Installs hooks (copied; null removes them all). Returns the hooks installed before.
HTLayout_Hooks HTLayout_setHooks(const HTLayout_Hooks *hooks);
const HTLayout_Hooks &HTLayout_hooks(void);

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
// pass was cancelled, ran out of memory, or elements were added since. *count gets the number
// of lines; *order, when asked for, the position in list order of every element slot.
const HTLine *HTLayout_lines(const HTDocument *document, int32_t *count, const int32_t **order);

// Frees the document's line index (HTDocument_free does).
void HTLayout_releaseIndex(HTDocument *document);
