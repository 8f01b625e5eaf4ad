// Print.cpp — the printable area, the cutting of a laid-out document into pages, and the
// header and footer templates.
//
// A page break never cuts through a line: the page ends above any element that would cross
// its bottom edge. The one exception keeps the page loop finite: an element that begins at or
// above the top of the page and still crosses its bottom is taller than the printable height,
// and moving the break above it would leave a page of no height, so it is cut through instead.

#include "Print.h"

#include <cmath>

#include "HTBounded.h"

namespace {

// Pixels of a margin: the product truncated, or -1 when it does not fit the page at all.
int64_t MarginPixels(float inches, int32_t dpi, int32_t extent) {
    if (!(inches > 0.0f)) return 0;  // negative, zero or not a number
    double pixels = std::floor(double(inches) * double(dpi));
    return pixels > double(extent) ? -1 : int64_t(pixels);
}

// One dimension of the printable area: low and high edges inside extent.
void Span(int32_t extent, int32_t dpi, float lowMargin, float highMargin, int32_t *low, int32_t *high) {
    if (extent < 0) extent = 0;
    int64_t a = MarginPixels(lowMargin, dpi, extent), b = MarginPixels(highMargin, dpi, extent);
    int64_t lo = a, hi = int64_t(extent) - b;
    if (a < 0 || b < 0 || hi - lo <= 0) {
        lo = 0;
        hi = extent;
    }
    *low = int32_t(lo);
    *high = int32_t(hi);
}

const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";

// The month abbreviation, the space-padded day and the year of the English calendar text.
void DateParts(const struct tm *t, char month[4], char day[3], char year[5]) {
    int m = t->tm_mon >= 0 && t->tm_mon < 12 ? t->tm_mon : 0;
    HTBoundedCopyN(month, 4, kMonths + 3 * m, 3);
    int d = t->tm_mday >= 1 && t->tm_mday <= 31 ? t->tm_mday : 1;
    HTBoundedFormat(day, 3, "%2d", d);
    int y = t->tm_year + 1900;
    HTBoundedFormat(year, 5, "%04d", y >= 0 && y <= 9999 ? y : 0);
}

// Appends text to out while there is room; false once out is full.
struct Output {
    char *out;
    size_t size, used;
    bool Put(const char *text) {
        for (; text && *text; ++text)
            if (!Put(*text)) return false;
        return true;
    }
    bool Put(char c) {
        if (used + 1 >= size) return false;
        out[used++] = c;
        return true;
    }
};

}  // namespace

PrintArea Print_Area(int32_t horizontal, int32_t vertical, int32_t dpiX, int32_t dpiY, float left, float top,
                     float right, float bottom) {
    PrintArea a{};
    Span(horizontal, dpiX > 0 ? dpiX : 72, left, right, &a.left, &a.right);
    Span(vertical, dpiY > 0 ? dpiY : 72, top, bottom, &a.top, &a.bottom);
    return a;
}

int32_t Print_PageHeight(const HTDocument *d, int64_t offset, const PrintArea &area, int32_t *limit) {
    int64_t end = area.bottom;
    // Moving the break up can bring it inside an element seen before, so the walk repeats
    // until no element crosses it.
    for (bool moved = d && d->count > 0; moved;) {
        moved = false;
        for (int32_t i = 0, seen = 0; i >= 0 && i < d->count && seen < d->count; i = d->elements[i].next, ++seen) {
            const HTRect &box = d->elements[i].box;
            int64_t top = box.top + offset, bottom = box.bottom + offset;
            if (top > area.top && top < end && end < bottom) {
                end = top;
                moved = true;
            }
        }
    }
    if (end <= area.top) end = area.bottom;  // only for an area without height
    if (limit) *limit = int32_t(end);
    return int32_t(end - area.top);
}

int32_t Print_CountPages(const HTDocument *d, const PrintArea &area) {
    if (!d || area.bottom - area.top <= 0) return 1;
    int64_t offset = area.top;
    int32_t pages = 0;
    while (int64_t(d->height) - (area.top - offset) > 0 && pages < INT32_MAX) {
        offset -= Print_PageHeight(d, offset, area, nullptr);
        ++pages;
    }
    return pages > 0 ? pages : 1;
}

size_t Print_ExpandText(const PrintFields *f, const char *text, char *out, size_t size) {
    if (!out || size == 0) return 0;
    Output o{out, size, 0};
    char number[16], month[4], day[3], year[5], clock[16];
    bool room = true;
    for (const char *s = text ? text : ""; *s && room; ++s) {
        if (*s != '&' || !s[1]) {
            room = o.Put(*s);
            continue;
        }
        char code = *++s;
        switch (code) {
        case '&': room = o.Put('&'); break;
        case 'p':
        case 'P':
            HTBoundedFormat(number, sizeof number, "%d", static_cast<int>(f ? (code == 'p' ? f->page : f->total) : 0));
            room = o.Put(number);
            break;
        case 'w':
        case 'W': room = o.Put(f ? f->title : nullptr); break;
        case 'u':
        case 'U': room = o.Put(f ? f->address : nullptr); break;
        case 'd':
        case 'D':
            if (!f || !f->now) break;
            DateParts(f->now, month, day, year);
            if (code == 'd') HTBoundedFormat(clock, sizeof clock, "%s %s %s", month, day, year);
            else HTBoundedFormat(clock, sizeof clock, "%s %s %s", day, month, year);
            room = o.Put(clock);
            break;
        case 't':
        case 'T':
            if (!f || !f->now) break;
            if (code == 't') {
                int hour = f->now->tm_hour % 12;
                HTBoundedFormat(clock, sizeof clock, "%02d:%02d %s", hour ? hour : 12, f->now->tm_min,
                                f->now->tm_hour < 12 ? "AM" : "PM");
            } else {
                HTBoundedFormat(clock, sizeof clock, "%02d:%02d", f->now->tm_hour, f->now->tm_min);
            }
            room = o.Put(clock);
            break;
        default:
            room = o.Put('&') && o.Put(code);
            break;
        }
    }
    out[o.used] = '\0';
    return o.used;
}
