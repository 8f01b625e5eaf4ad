// Plan.h — the life of the record behind a document window: made with its requests, kept in
// the window list, freed with everything it owns.
//
// The record itself (Plan) is declared with the display code that draws into it (DocWindow.h).
// pxdump and the tests use a Plan with no window at all.
#pragma once

#include "DocWindow.h"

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
