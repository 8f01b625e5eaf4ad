// HTDraw.h — the portable half of drawing and hit testing: which elements a paint meets and in
// which order, how much of each the selection covers, the visited marks of links, and the
// element under a point.
// Exports HTDraw_ and the HTDocument_ operations of drawing.
//
// The platform's HTDocument_paint draws what HTDocument_paintWalk hands it. The walk visits
// only the lines that meet the rectangle when the layout's line index describes the document,
// and every element otherwise; both give the same elements, in list order, with the same
// selection, so a window-full costs the same on a long page as on a short one.
#pragma once

#include <cstdint>
#include <ctime>

#include "HTDocument.h"

// The history group of the front-end table (FrontEnd.h): the visited test of links and the
// global history behind it. Every entry is optional: without isVisited no link is ever marked,
// without lastVisit no address was ever visited, without recordVisit visits are not kept.
struct HTDraw_HistoryHooks {
    // 1 when the link of the element counts as visited (the document window's HTML_IsVisited).
    int (*isVisited)(HTDocument *document, int32_t element);
    // The global history: when address was last visited. Returns 1 and sets *when, or 0 when
    // it was never visited.
    int (*lastVisit)(const char *address, time_t *when);
    // Records a visit in the global history (the address comes without a password).
    void (*recordVisit)(const char *address, const char *title, time_t when);
};
// Installs the group (FrontEnd_register does; null: none of them). The group in force is
// HTDraw_historyHooks().
void HTDraw_setHistoryHooks(const HTDraw_HistoryHooks *hooks);
const HTDraw_HistoryHooks &HTDraw_historyHooks(void);

// Sets the visited bit of every element inside an anchor whose bit is clear and whose link the
// window's test calls visited. Bits are never cleared.
void HTDocument_refreshVisited(HTDocument *document);

enum { HTDRAW_SELECTION_NONE = 0, HTDRAW_SELECTION_WHOLE = 1, HTDRAW_SELECTION_PART = 2 };

// One element to draw.
struct HTPaintItem {
    int32_t element;
    int selection;  // HTDRAW_SELECTION_: nothing, the whole box, or part of a text run
    // PART: the inverted part runs from the width of the first `from` characters to the width
    // of the first `to` characters; -1 means the box's left (from) or right (to) edge.
    int32_t from, to;
};
typedef void (*HTDraw_ItemFn)(void *context, const HTPaintItem &item);

// Calls draw for every element whose box meets rect (document coordinates; boxes and rect
// meet when they overlap by at least one pixel), in list order. The selection runs from the
// selection start element to the selection end element; those two are its boundaries. Returns
// the first element met, or -1.
int32_t HTDocument_paintWalk(const HTDocument *document, const HTRect &rect, HTDraw_ItemFn draw, void *context);

// The first element in list order, from element from on (0: from the start), whose box holds
// the point: left <= x < right and top <= y < bottom, in document coordinates (a window point
// plus the scroll position). With anchors_only, only elements inside an anchor with an HREF
// count. -1 when none.
int32_t HTDocument_elementAt(const HTDocument *document, int32_t x, int32_t y, int32_t from, int anchors_only);

// A document point relative to the picture of an image element: inside an anchor the picture
// lies within a frame of the sheet's image border. For image maps and image buttons.
void HTDocument_imagePoint(const HTDocument *document, int32_t element, int32_t x, int32_t y, int32_t *px,
                           int32_t *py);
