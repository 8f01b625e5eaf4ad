// Load.h — one load into a document window's record, and one download, as every platform
// runs them around the library.
// Exports Load_ and the address helpers HTML_NormalizeAddress and HTML_PathToAddress.
//
// The document window's load routine decides first whether anything must be fetched at all
// (a fragment of the shown page, a cached document); when it must, it calls Load_Document,
// which does what lies between the window and the library: the load context, the builder's
// target, the cancellable progress frame, the library load with the window's request, and the
// clean-up and the one report of a load that failed. Scrolling, history, inline images,
// layout and painting stay with the window; pxdump uses the same routine with no window.
#pragma once

#include <cstddef>

#include "HTAnchor.h"

struct Plan;

enum { LOAD_ADDRESS_SIZE = 1024 };  // room of the address buffers, terminating NUL included

// Outcomes of Load_Document.
enum {
    LOAD_FAILED = -1,   // reported as error 13; the window shows what it showed before
    LOAD_SHOWN = 0,     // a new document was completed and the window shows it
    LOAD_ELSEWHERE = 1  // the library delivered the content elsewhere (saved, or a viewer started)
};

// Normalizes an address in place (size bytes of room): its first four characters in lower
// case, and "/" appended to an "http://" address with no "/" after the host.
void HTML_NormalizeAddress(char *address, size_t size);

// The address a person meant by what they typed into the URL field or Open URL (size bytes of
// room in out; the result is cut to fit): surrounding blanks dropped; "C:\dir\x.htm" and
// "\\server\share\x.htm" become file: addresses; "example.org/x", "127.0.0.1:8080/x",
// "localhost/x" and www. names get "http://"; anything else, an address with its scheme
// included, stays as typed.
void HTML_TypedAddress(const char *typed, char *out, size_t size);

// Every ':' becomes '|' and every backslash '/', in place: a local path made fit for
// "file:///" + path.
void HTML_PathToAddress(char *path);

// How Load_Document loads (bits).
enum {
    LOAD_USE_POST = 1,        // the window's post request instead of its page request
    LOAD_FORCE_RELOAD = 2,    // a cached copy of the document is freed first and fetched again
    LOAD_WITHOUT_SOURCE = 4,  // no page-source buffer: for a caller that never shows the source
};

// Loads the document of anchor into window with the window's page (or post) request. The
// window's loading mark is set for the load; on success it stays set for the caller's
// after-load work (history, images), which clears it before layout; on failure it is cleared
// here. The transfer-interrupted flag is cleared before the load and after it. A load the
// user interrupted, or one that began a document but did not complete it, counts as failed:
// the half-built document leaves the cache, the window goes back to the document it showed
// before, and error 13 "The attempt to load '%s' failed." is reported once with the document's
// address (a password in it masked, as in the progress text), unless the load failed because
// the user cancelled the save dialog, which ends it without a message. The builder's target and the
// load context are cleared in every case. Returns LOAD_SHOWN, LOAD_ELSEWHERE or LOAD_FAILED
// (also for a null window or anchor, unreported).
int Load_Document(Plan *window, HTDocAnchor *anchor, unsigned flags);

// Loads address to disk through a request of its own with output format "www/unknown", which
// sends any content to the save-to-disk converter; no window, history or cache changes. A null
// or empty address reports error 15; a failed load reports error 13, a cancelled save dialog
// nothing. Returns 0 or -1.
int Load_Download(const char *address);
