// Plan.h — the record behind a document window.
//
// A Plan owns its three requests, its history strings and every document in its cache. The
// record is portable: the window and the paint context are opaque handles here, filled by the
// Win32 shell; pxdump and the tests use a Plan with no window at all.
#pragma once

#include <cstdint>

#include "DocWindow.h"  // HTML_LayoutRect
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

// A new zero-filled record at the front of the window list; for PLAN_KIND_HTML with an empty
// history, an empty document cache and its three requests, each with the library's conversions
// (HTFormat_initRequest): the page request ("www/present"), the image request
// ("www/inline_image") and the post request (POST, "application/x-www-form-urlencoded", shown
// as a page). Null when out of memory (reported).
Plan *Plan_new(int kind);
// The newest record of the window list, or null; the rest follow through next.
Plan *Plan_first(void);
// The portable part of closing: unlinks the record, takes it off its document, deletes its
// three requests, frees every history string, every cached document and the cache, then the
// record. The shell destroys the window first.
void Plan_free(Plan *plan);
