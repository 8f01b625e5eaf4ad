// HTDraw.cpp — which elements a paint meets, the selection over them, visited marks and hit
// testing.
//
// With the layout's line index the walk starts at the first line that reaches below the top
// of the rectangle and stops at the first line that starts below its bottom; lines never
// overlap and every element lies inside its line, so nothing the full walk would draw is
// skipped. The selection state at the first drawn element is worked out from the elements'
// list positions instead of by walking everything above it.

#include "HTDraw.h"

#include "HTLayout.h"
#include "StyleSheet.h"

namespace {

HTDraw_HistoryHooks g_history{};

bool Meets(const HTRect &a, const HTRect &b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Holds(const HTRect &box, int32_t x, int32_t y) {
    return box.left <= x && x < box.right && box.top <= y && y < box.bottom;
}

// The first line whose bottom lies below y: lines above it end at or above y.
int32_t FirstLineBelow(const HTLine *lines, int32_t count, int32_t y) {
    int32_t lo = 0, hi = count;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (lines[mid].bottom <= y)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

struct Selection {
    int32_t start, end;
    bool inside;

    // Tracks the selection over element i and says what of it to draw.
    void step(int32_t i, HTPaintItem &item, const HTDocument *d) {
        bool boundary = false;
        item.selection = HTDRAW_SELECTION_NONE;
        item.from = item.to = -1;
        if (i == start) {
            inside = true;
            boundary = true;
            if (d->sel_start_offset > 0) item.from = d->sel_start_offset;
        }
        if (i == end) {
            inside = false;
            boundary = true;
            item.to = d->sel_end_offset < 0 ? 0 : d->sel_end_offset;
        }
        if (boundary)
            item.selection = HTDRAW_SELECTION_PART;
        else if (inside)
            item.selection = HTDRAW_SELECTION_WHOLE;
    }
};

bool ValidIndex(const HTDocument *d, int32_t i) { return i >= 0 && i < d->count; }

}  // namespace

void HTDraw_setHistoryHooks(const HTDraw_HistoryHooks *hooks) { g_history = hooks ? *hooks : HTDraw_HistoryHooks{}; }

const HTDraw_HistoryHooks &HTDraw_historyHooks(void) { return g_history; }

void HTDocument_refreshVisited(HTDocument *document) {
    if (!document || !g_history.isVisited) return;
    for (int32_t i = 0; i < document->count; ++i) {
        HTElement &e = document->elements[i];
        if (e.in_anchor && !(e.flags & ELEMENT_FLAG_VISITED) && g_history.isVisited(document, i))
            document->elements[i].flags |= ELEMENT_FLAG_VISITED;
    }
}

int32_t HTDocument_paintWalk(const HTDocument *d, const HTRect &rect, HTDraw_ItemFn draw, void *context) {
    if (!d || d->count <= 0 || !draw) return -1;
    Selection sel{d->sel_start_element, d->sel_end_element, false};
    int32_t first_met = -1;
    HTPaintItem item{};
    auto visit = [&](int32_t i) {
        sel.step(i, item, d);
        if (!Meets(d->elements[i].box, rect)) return;
        if (first_met < 0) first_met = i;
        item.element = i;
        draw(context, item);
    };

    int32_t count = 0;
    const int32_t *order = nullptr;
    const HTLine *lines = HTLayout_lines(d, &count, &order);
    if (!lines) {
        for (int32_t i = 0; i >= 0; i = d->elements[i].next) visit(i);
        return first_met;
    }

    int32_t l = FirstLineBelow(lines, count, rect.top);
    if (l >= count) return -1;
    // The selection state before the line's first element: set by the start element when it
    // came earlier, unless the end element came after it (or with it) and before this line.
    const int32_t here = order[lines[l].first];
    const int32_t s = ValidIndex(d, sel.start) ? order[sel.start] : -1;
    const int32_t e = ValidIndex(d, sel.end) ? order[sel.end] : -1;
    sel.inside = s >= 0 && s < here && !(e >= s && e < here);
    for (; l < count && lines[l].top < rect.bottom; ++l) {
        for (int32_t i = lines[l].first; i >= 0; i = d->elements[i].next) {
            visit(i);
            if (i == lines[l].last) break;
        }
    }
    return first_met;
}

int32_t HTDocument_elementAt(const HTDocument *d, int32_t x, int32_t y, int32_t from, int anchors_only) {
    if (!d || d->count <= 0) return -1;
    if (!ValidIndex(d, from)) from = 0;
    auto hit = [&](int32_t i) {
        const HTElement &e = d->elements[i];
        return Holds(e.box, x, y) && (!anchors_only || e.in_anchor);
    };

    int32_t count = 0;
    const int32_t *order = nullptr;
    const HTLine *lines = HTLayout_lines(d, &count, &order);
    if (!lines) {
        for (int32_t i = from; i >= 0; i = d->elements[i].next)
            if (hit(i)) return i;
        return -1;
    }
    const int32_t start = order[from];
    for (int32_t l = FirstLineBelow(lines, count, y); l < count && lines[l].top <= y; ++l) {
        for (int32_t i = lines[l].first; i >= 0; i = d->elements[i].next) {
            if (order[i] >= start && hit(i)) return i;
            if (i == lines[l].last) break;
        }
    }
    return -1;
}

void HTDocument_imagePoint(const HTDocument *d, int32_t element, int32_t x, int32_t y, int32_t *px, int32_t *py) {
    int32_t left = 0, top = 0, border = 0;
    if (d && ValidIndex(d, element)) {
        const HTElement &e = d->elements[element];
        left = e.box.left;
        top = e.box.top;
        if (e.in_anchor && d->style_sheet) border = d->style_sheet->image_border;
    }
    if (px) *px = x - left - border;
    if (py) *py = y - top - border;
}
