// Print.h — the portable half of printing: where the printable area of a page lies, where a
// laid-out document is cut into pages, and the expansion of the page header and footer
// templates. The print job itself, its dialogs and the printer's device context belong to the
// Win32 program (shell/PrintWin.h).
//
// Every position here is in device pixels of the printer. The page loop keeps an offset, the
// device y at which document y 0 lies on the current page: it starts at the top of the
// printable area and drops by each page's height.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "HTDocument.h"

// The printable area of a page: the device rectangle inside the margins.
struct PrintArea {
    int32_t left, top, right, bottom;
};

// The printable area of a page of horizontal x vertical pixels at dpiX x dpiY pixels per
// inch with margins in inches (products truncated). A resolution of 0 or less counts as 72; a
// negative or unreadable margin counts as 0; margins that leave no room in one dimension give
// that dimension the whole page. Never divides by zero.
PrintArea Print_Area(int32_t horizontal, int32_t vertical, int32_t dpiX, int32_t dpiY, float left, float top,
                     float right, float bottom);

// The page that begins at device y area.top when document y 0 lies at device y offset: its
// height, and in *limit the device y where it ends. A page ends above every element whose box
// crosses its bottom edge, so no line is cut; an element taller than the printable height that
// starts at the top of a page is cut across pages instead, so the page always has a height of
// at least 1 (for an area of at least one pixel).
int32_t Print_PageHeight(const HTDocument *document, int64_t offset, const PrintArea &area, int32_t *limit);

// How many pages the laid-out document fills in area: the page loop above run until the
// document's height is covered. At least 1.
int32_t Print_CountPages(const HTDocument *document, const PrintArea &area);

// What the header and footer templates may show of the job.
struct PrintFields {
    const char *title;    // the window's title (null: none)
    const char *address;  // the document's address (null: none)
    int32_t page;         // the current page number
    int32_t total;        // the total page count
    const struct tm *now; // local time of the job (null: the fields of time print nothing)
};

// The expansion buffer's size, terminator included.
enum { PRINT_EXPANSION_SIZE = 513 };

// Copies text into out (size bytes, always terminated) replacing "&&" by "&", "&p" and "&P" by
// the page number and total, "&w"/"&W" by the title, "&u"/"&U" by the address, "&d" by the date
// as "Dec 15 2026" and "&D" as "15 Dec 2026" (English month, day padded to two characters with
// a space), "&t" by the 12-hour time "02:40 PM" and "&T" by "14:40". Any other "&" stays, with
// the character after it. Stops when out is full. Returns the length written.
size_t Print_ExpandText(const PrintFields *fields, const char *text, char *out, size_t size);
