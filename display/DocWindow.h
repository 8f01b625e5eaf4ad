// DocWindow.h — the window a document is shown in, as the display code and the browser core
// see it: its record (Plan), and what they ask of the real window (its title, repainting,
// status text and URL bar, its layout and client rectangles, its scroll bars and the places of
// its form controls), and its cache of the documents it has shown. Exports Plan, DocWindow_ and
// HTML_LayoutRect.
//
// A Plan owns its three requests, its history strings and every document in its cache; the
// browser core makes and frees it (Plan.h). The record is portable: the window and the paint
// context are opaque handles here, filled by the Win32 shell. What is asked of the window is
// the window group of the front-end table (FrontEnd.h): the Win32 program answers with the
// document window; pxdump and most tests have no window, and every entry has a default that
// does nothing or answers "no window".
#pragma once

#include <cstdint>

#include "HTDocument.h"
#include "HTList.h"
#include "StringTable.h"

struct HTRequest;

enum { PLAN_KIND_HTML = 1 };

struct Plan {
    int16_t kind;
    int32_t scroll_x;
    int32_t scroll_y;
    void *window;              // the MDI child (HWND); null after it is destroyed or without one
    void *paint_context;       // the device context (HDC) while painting or printing
    const void *kind_descriptor;
    HTRequest *page_request;   // "www/present"
    HTRequest *image_request;  // "www/inline_image"
    HTRequest *post_request;   // POST, "application/x-www-form-urlencoded"
    HTList *history;           // address strings, most recent first, owned
    int32_t history_index;     // 0 = most recent
    int32_t loading;           // a load into this window is running
    StringTable document_cache;  // key: address, no value, tag: HTDocument*; oldest first; owns
    HTDocument *document;      // the one shown, or null; always one of the cached documents
    Plan *next;
};

// The window group of the front-end table.
struct DocWindow_Hooks {
    void (*setTitle)(Plan *window, const char *title);  // the window's caption
    void (*invalidate)(Plan *window);                   // repaint the whole window
    void (*clearStatus)(void);                          // empty the status text
    void (*refreshPanel)(Plan *window);                 // the URL bar, if window is the active one
    // After layout scrolled to an element: the document window clears its status and refreshes
    // the frame's controls for the window.
    void (*scrolled)(Plan *window);
    // The layout rectangle; default (0, 0, 0, 0).
    void (*layoutRect)(Plan *window, HTRect *rect);
    // The client rectangle; nonzero when the window has one (default: none).
    int (*clientRect)(Plan *window, HTRect *rect);
    // Sets a scroll bar (vertical nonzero: the vertical one) to the range 0..range without
    // redrawing it.
    void (*setScrollRange)(Plan *window, int vertical, int32_t range);
    // Moves a scroll bar's thumb to position, redrawing it.
    void (*setScrollPos)(Plan *window, int vertical, int32_t position);
    // Moves the control window of a form field to (x, y) in window coordinates, keeping its size.
    void (*moveControl)(Plan *window, const HTElement *element, int32_t x, int32_t y);
};

// Installs the group (FrontEnd_register does; a null entry takes its default; null: all
// defaults). The group in force, every entry set, is DocWindow_hooks().
void DocWindow_setHooks(const DocWindow_Hooks *hooks);
const DocWindow_Hooks &DocWindow_hooks(void);

// Enters document into the window's cache under address (none: a key no address has), making
// room first: a document of the same address that no window shows is freed, one still shown
// moves to a key of its own, and the oldest document no window shows is evicted when the cache
// is full ("Document Caching"); previous, the one the window showed until now, is never evicted
// here, since a failed load goes back to it. Returns 0, or -1 when it could not (reported).
int DocWindow_cacheDocument(Plan *window, HTDocument *document, HTDocument *previous, const char *address);

// Takes the window off the document it shows: the document remembers the window's scroll
// position and layout rectangle, hides its controls and loses one window reference; the window
// then shows none. Nothing happens when it shows none.
void DocWindow_detach(Plan *window);
// Puts the window on document (one of its cached documents): one more reference, the window's
// scroll position becomes the document's saved one, its controls are shown.
void DocWindow_attach(Plan *window, HTDocument *document);

// The window's layout rectangle, as the window group answers it: the Win32 program answers
// (0, 0, outer width - 20, outer height) of the window, a tool may answer a page width of its
// own. Without an answer or a record: (0, 0, 0, 0).
void HTML_LayoutRect(Plan *window, HTRect *rect);
