// HTLayout.cpp — lays a document out line by line for a width and keeps the window's scroll
// ranges in step with it.
//
// A line takes elements until one ends it (a break, a list mark, a vertical space) or does not
// fit; a text run that does not fit is split after its last space that does. The break search
// asks the measurer how many characters fit and looks left from there, so a long run costs
// what its lines cost, not its length per line. Splitting may move the element array, so
// everything here holds element indices, never element addresses, across a split. Vertical
// positions are kept in 64 bits and saturate when stored, so an enormous page ends at the
// bottom of the coordinate range instead of wrapping to the top.

#include "HTLayout.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "DocWindow.h"
#include "ERR.h"
#include "HTDraw.h"
#include "HTForm.h"
#include "HTFormat.h"
#include "ImageView.h"
#include "Measurer.h"
#include "Prefs.h"
#include "StyleSheet.h"
#include "WAIT.h"

struct HTLineIndex {
    HTLine *lines;
    int32_t count, capacity;
    int32_t *order;           // list position of every element slot
    int32_t order_capacity;
    int32_t element_count;    // the document's count the index describes; -1: it describes nothing

    // While the page arrives, lines are added as the page completes them ("live"); the order
    // of a slot not yet in a line is INT32_MAX, and every slot below order_capacity has one.
    bool live;
    bool shown;               // the window shows the arriving page
    int32_t live_width;       // the layout width the live lines are for
    uint32_t began;           // tick of the first live pass
    int32_t after;            // the last element of the last complete line, -1 before the first
    int64_t y, height;        // where the next line begins; the bottom of the last one
    int64_t indent_level;
    int32_t blank_applied;
    int32_t position;         // list positions given so far
    int32_t width;            // the largest right edge so far, -1 if none
};

namespace {

const char kModule[] = "HTLayout";

// Set on the elements the current pass gave a box; alignment moves only those.
const uint32_t FLAG_PLACED = ELEMENT_FLAG_PLACED;

const int32_t kRunLengthMax = 0xFFFF;  // what an element's 16-bit text length holds

int32_t Clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

int64_t Max(int64_t a, int64_t b) { return a > b ? a : b; }
int64_t Min(int64_t a, int64_t b) { return a < b ? a : b; }

bool IsControl(int kind) {
    return (kind >= ELEMENT_TEXT_FIELD && kind <= ELEMENT_TEXTAREA) || kind == ELEMENT_MULTI_LISTBOX;
}

// What one element does to the line being laid out.
enum Next { GO_ON, END_HERE, END_BEFORE };

struct Pass {
    HTDocument *doc;
    bool arriving;  // the page is still arriving: a line must not reach what may still change
    StyleSheet *sheet;
    Measurer *m;
    int anchor_bits;
    int64_t indent_level;
    int32_t blank_applied;  // blank lines added since the last content; each pass starts afresh
    int64_t done;
    bool split_failed;  // reported once per pass
    int32_t *order;  // the line index's list positions, or null when it has none
    int32_t width;   // the largest right edge of the elements the lines took
};

struct Line {
    int32_t first, last;
    int64_t left, right;  // the margins: rules span them whatever the indent
    int64_t y, bottom;
    int64_t start_x, x;
    int64_t baseline;
    bool has_baseline;
    int32_t leading;  // -1 until a font is used
    int64_t extra;    // blank lines added inside the line
    int32_t placed;   // elements that take room in the line
    bool needs_align;
};

StyleSheet *SheetFor(HTDocument *d) {
    if (d->style_sheet) return d->style_sheet;
    StyleSheet *sheet = StyleSheet_find(gPrefs.defaultStyleSheet);
    return sheet ? sheet : StyleSheet_find(STYLESHEET_DEFAULT_NAME);
}

// A size at the sheet's resolution: screen sizes times resolution ÷ 72, the factor held in
// single precision as the sheet's own lengths were scaled, truncated.
int64_t AtResolution(const StyleSheet *sheet, int64_t v) {
    if (sheet->resolution == 72) return v;
    double product = double(v) * double(float(sheet->resolution) / 72.0f);
    return product >= 2147483647.0 ? INT32_MAX : product <= -2147483647.0 ? -INT32_MAX : int64_t(product);
}

void SetBox(HTElement &e, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    e.box = HTRect{Clamp32(left), Clamp32(top), Clamp32(right), Clamp32(bottom)};
    e.flags |= FLAG_PLACED;
}

void Move(HTElement &e, int64_t dy) {
    if (dy == 0) return;
    e.box.top = Clamp32(e.box.top + dy);
    e.box.bottom = Clamp32(e.box.bottom + dy);
    e.baseline = Clamp32(e.baseline + dy);
}

// Something visible took room in the line: blank lines count again from here.
void Content(Pass &p, Line &l) {
    ++l.placed;
    p.blank_applied = 0;
}

void Place(Pass &p, Line &l, int32_t i, int32_t w, int32_t h, int32_t ascent) {
    HTElement &e = p.doc->elements[i];
    SetBox(e, l.x, l.y, l.x + w, l.y + h);
    int64_t baseline = l.y + ascent;
    e.baseline = Clamp32(baseline);
    l.x += w;
    l.bottom = Max(l.bottom, l.y + h);
    if (!l.has_baseline) {
        l.baseline = baseline;
        l.has_baseline = true;
    } else if (baseline != l.baseline) {
        l.needs_align = true;
        l.baseline = Max(l.baseline, baseline);
    }
    Content(p, l);
}

void PlaceWhole(Pass &p, Line &l, int32_t i, const char *text, int32_t len) {
    int32_t w = 0, h = 0;
    p.m->extent(text, len, &w, &h);
    Place(p, l, i, w, h, p.m->metrics().ascent);
}

bool IsPiece(const HTElement &e) { return e.kind == ELEMENT_TEXT && (e.flags & ELEMENT_FLAG_CONTINUED); }

// A piece that an earlier pass split off and this one joined to the run before it again.
bool IsEmptyPiece(const HTElement &e) { return IsPiece(e) && e.text_length == 0; }

// Joins the pieces split off the run at i back to it, leaving them empty, so the run breaks as
// it would have the first time whatever width it was laid out for before.
void Rejoin(HTDocument *d, int32_t i) {
    HTElement *el = d->elements;
    for (int32_t j = el[i].next; j >= 0 && IsPiece(el[j]); j = el[j].next) {
        // The pieces of a run hold its text back to back and never more than the run held, so
        // a join never stops short and every piece after an empty one is empty too: stopping
        // there keeps a relayout of a long run linear rather than walking its emptied tail again
        // at every line.
        if (el[j].text_length == 0) break;
        if (el[j].text_offset != el[i].text_offset + el[i].text_length ||
            int32_t(el[i].text_length) + el[j].text_length > kRunLengthMax)
            break;
        el[i].text_length = uint16_t(el[i].text_length + el[j].text_length);
        el[j].text_length = 0;
    }
}

// Splits the run at i after q characters: the rest goes into the (empty) piece that follows it,
// or into a new slot linked in after it.
bool Split(Pass &p, int32_t i, int32_t q) {
    HTDocument *d = p.doc;
    int32_t n = d->elements[i].next;
    const bool reuse = n >= 0 && IsEmptyPiece(d->elements[n]);
    if (!reuse) {
        if (HTDocument_growElements(d) != 0) {
            if (!p.split_failed) ERR_OutOfMemory(kModule, "HTDocument_splitElement");
            p.split_failed = true;
            return false;
        }
        n = d->count++;
    }
    HTElement &first = d->elements[i];
    HTElement &rest = d->elements[n];
    const int32_t after = reuse ? rest.next : first.next;
    rest = first;
    rest.next = after;
    first.next = n;
    if (d->last == i) d->last = n;
    rest.text_length = uint16_t(first.text_length - q);
    rest.text_offset = first.text_offset + uint32_t(q);
    rest.flags = (rest.flags & ~FLAG_PLACED) | ELEMENT_FLAG_CONTINUED;
    first.text_length = uint16_t(q);
    return true;
}

// The first space that follows a non-space character, or -1.
int32_t FirstWordEnd(const char *text, int32_t len) {
    bool word = false;
    for (int32_t j = 0; j < len; ++j) {
        if (text[j] != ' ')
            word = true;
        else if (word)
            return j;
    }
    return -1;
}

Next LayoutText(Pass &p, Line &l, int32_t i) {
    HTDocument *d = p.doc;
    if (IsEmptyPiece(d->elements[i])) {
        // Nothing of the run is left for it: it takes no room and has no box of its own.
        HTElement &empty = d->elements[i];
        empty.box = HTRect{Clamp32(l.x), Clamp32(l.y), Clamp32(l.x), Clamp32(l.y)};
        empty.baseline = Clamp32(l.y);
        return GO_ON;
    }
    Rejoin(d, i);
    const HTElement &e = d->elements[i];
    HTElement_prefetchText(d, &e);
    int format = e.format | (e.in_anchor ? p.anchor_bits : 0);
    if (const FontVariant *v = StyleSheet_getFont(p.sheet, e.style, format)) p.m->select(v);
    if (l.leading == -1) l.leading = p.m->metrics().external_leading;
    const char *text = d->text + e.text_offset;
    const int32_t len = e.text_length;
    if (!StyleSheet_wrap(p.sheet, e.style)) {
        PlaceWhole(p, l, i, text, len);
        return GO_ON;
    }

    // Characters whose prefix fits: extents only grow, so the rightmost space at or before
    // that count is the rightmost space whose prefix fits.
    const int64_t avail = l.right - l.x;
    int32_t fits = -1;  // not even an empty prefix fits when the line is already past its end
    if (avail >= 0) {
        int32_t w = 0;
        fits = p.m->fit(text, len, Clamp32(avail), &w);
        if (fits >= len) {
            Place(p, l, i, w, p.m->metrics().height, p.m->metrics().ascent);
            return GO_ON;
        }
    }
    int32_t space = -1;
    for (int32_t j = fits < len - 1 ? fits : len - 1; j >= 0; --j) {
        if (text[j] == ' ') {
            space = j;
            break;
        }
    }

    int32_t cut = -1;  // keep this many characters and split, or -1: no split
    if (space >= 0) {
        const int32_t q = space + 1;
        if (q > 1 && q < len) {
            cut = q;
        } else if (q < len && l.placed > 0) {
            return END_BEFORE;
        } else if (q == 1 && q < len) {
            // Only the leading space fits on an empty line: end the line after the first word
            // rather than put the whole rest of the run on it.
            int32_t s = FirstWordEnd(text, len);
            if (s >= 0 && s + 1 < len) cut = s + 1;
        }
    } else {
        if (l.placed > 0) return END_BEFORE;
        const char *found = static_cast<const char *>(memchr(text, ' ', size_t(len)));
        int32_t s = found ? int32_t(found - text) : -1;
        if (s == 0) s = FirstWordEnd(text, len);
        if (s >= 0 && s + 1 < len) cut = s + 1;
    }
    if (cut < 0) {
        PlaceWhole(p, l, i, text, len);
        return END_HERE;
    }
    int32_t w = 0, h = 0;
    p.m->extent(text, cut - 1, &w, &h);  // the kept space takes no room at the line's end
    const int32_t ascent = p.m->metrics().ascent;
    if (!Split(p, i, cut)) {
        PlaceWhole(p, l, i, text, len);
        return END_HERE;
    }
    Place(p, l, i, w, h, ascent);
    return END_HERE;
}

// The natural size of an image element before scaling: the picture, its ALT text with room
// for a frame, or the placeholder of its state.
void ImageSize(Pass &p, const HTElement &e, int64_t *w, int64_t *h) {
    ImageView view = ImageView_of(e.image);
    if (view.state == IMAGE_LOADED) {
        *w = view.width;
        *h = view.height;
        return;
    }
    if (e.text_length > 0) {
        if (const FontVariant *v = StyleSheet_getFont(p.sheet, STYLE_NORMAL, 0)) p.m->select(v);
        int32_t tw = 0, th = 0;
        p.m->extent(p.doc->text + e.text_offset, e.text_length, &tw, &th);
        *w = tw + 4 * int64_t(p.sheet->image_border);
        *h = th + 4 * int64_t(p.sheet->image_border);
        return;
    }
    ImageView placeholder;
    if (ImageView_placeholder(view.state, &placeholder)) {
        *w = placeholder.width;
        *h = placeholder.height;
    } else {
        *w = PLACEHOLDER_WIDTH;
        *h = PLACEHOLDER_HEIGHT;
    }
}

// The size an image element takes in a line: scaled to the sheet, framed inside an anchor.
void ImageBoxSize(Pass &p, const HTElement &e, int64_t *w, int64_t *h) {
    ImageSize(p, e, w, h);
    *w = AtResolution(p.sheet, *w);
    *h = AtResolution(p.sheet, *h);
    if (e.in_anchor) {
        *w += 2 * int64_t(p.sheet->image_border);
        *h += 2 * int64_t(p.sheet->image_border);
    }
}

Next LayoutImage(Pass &p, Line &l, int32_t i) {
    if (!p.doc->elements[i].image) return GO_ON;
    int64_t w = 0, h = 0;
    ImageBoxSize(p, p.doc->elements[i], &w, &h);
    if (l.placed > 0 && l.x + w > l.right) return END_BEFORE;
    HTElement &e = p.doc->elements[i];
    SetBox(e, l.x, l.y, l.x + w, l.y + h);
    l.x += w + p.sheet->image_gap;
    l.bottom = Max(l.bottom, l.y + h);
    l.needs_align = true;
    Content(p, l);
    return GO_ON;
}

Next LayoutControl(Pass &p, Line &l, int32_t i) {
    int32_t cw = 0, ch = 0;
    if (!p.m->controlSize(p.doc, i, &cw, &ch)) return GO_ON;
    int64_t w = AtResolution(p.sheet, cw), h = AtResolution(p.sheet, ch);
    if (l.placed > 0 && l.x + w > l.right) return END_BEFORE;
    HTElement &e = p.doc->elements[i];
    const bool check = e.kind == ELEMENT_CHECKBOX || e.kind == ELEMENT_RADIO;
    const int64_t left = l.x + (check ? 4 : 0);
    SetBox(e, left, l.y, left + w, l.y + h);
    switch (e.kind) {
    case ELEMENT_LISTBOX:
    case ELEMENT_MULTI_LISTBOX:
    case ELEMENT_CHECKBOX:
    case ELEMENT_RADIO:
    case ELEMENT_SUBMIT:
    case ELEMENT_RESET:
        e.align = ALIGN_MIDDLE;
        break;
    default:
        e.align = ALIGN_BOTTOM;
        break;
    }
    l.x += w + (check ? 8 : p.sheet->control_gap);
    l.bottom = Max(l.bottom, l.y + h);
    l.needs_align = true;
    Content(p, l);
    return GO_ON;
}

Next LayoutElement(Pass &p, Line &l, int32_t i) {
    HTElement &e = p.doc->elements[i];
    const StyleSheet *sheet = p.sheet;
    switch (e.kind) {
    case ELEMENT_TEXT:
        return LayoutText(p, l, i);
    case ELEMENT_IMAGE:
    case ELEMENT_IMAGE_BUTTON:
        return LayoutImage(p, l, i);
    case ELEMENT_VSPACE: {
        if (l.placed > 0) p.blank_applied = 0;
        int32_t n = int32_t(e.space_count) - p.blank_applied;
        if (n <= 0) return GO_ON;
        int64_t add = int64_t(n) * sheet->blank_line;
        l.bottom += add;
        l.extra += add;
        p.blank_applied += n;
        return END_HERE;
    }
    case ELEMENT_RULE:
        if (l.placed > 0) return END_BEFORE;
        SetBox(e, l.left, l.y, l.right, l.y + sheet->rule_height);
        l.bottom = Max(l.bottom, l.y + sheet->rule_height);
        p.blank_applied = 0;
        return END_HERE;
    case ELEMENT_BREAK:
        if (l.placed > 0) return END_HERE;
        if (StyleSheet_flow(sheet, e.style)) return GO_ON;
        l.bottom += sheet->blank_line;
        l.extra = Max(l.extra, sheet->blank_line);
        return END_HERE;
    case ELEMENT_LIST_BEGIN:
    case ELEMENT_DEF_BEGIN:
        ++p.indent_level;
        return END_HERE;
    case ELEMENT_LIST_END:
    case ELEMENT_DEF_END:
    case ELEMENT_ITEM_END:
        if (p.indent_level > 0) --p.indent_level;
        return END_HERE;
    case ELEMENT_ITEM_BEGIN:
        ++p.indent_level;  // from the next line on: wrapped lines hang under the item's text
        return GO_ON;
    case ELEMENT_TAB:
        if (sheet->indent > 0) {
            // In flowing text the stop is at least a quarter of the interval away, so that the
            // text of two table cells never touches however long the first one is.
            int64_t gap = StyleSheet_flow(sheet, e.style) ? sheet->indent / 4 : 0;
            l.x = l.start_x + ((l.x - l.start_x + gap) / sheet->indent + 1) * sheet->indent;
        }
        Content(p, l);
        return GO_ON;
    default:
        if (IsControl(e.kind)) return LayoutControl(p, l, i);
        return GO_ON;  // form begin and end, hidden fields
    }
}

// Counts the element at i as taken by a line: its list position and the width over every
// element are noted while it is in the cache.
void Took(Pass &p, int32_t i) {
    if (p.order) p.order[i] = int32_t(p.done);
    const int32_t right = p.doc->elements[i].box.right;
    if (right > p.width) p.width = right;
    ++p.done;
}

// A line that ends where a run was split before takes the emptied pieces that follow it, so
// that no line of them alone is made.
void TakeEmptyPieces(Pass &p, Line &l) {
    HTElement *el = p.doc->elements;
    for (int32_t n = el[l.last].next; n >= 0 && IsEmptyPiece(el[n]); n = el[n].next) {
        el[n].flags &= ~FLAG_PLACED;
        el[n].box = HTRect{Clamp32(l.x), Clamp32(l.y), Clamp32(l.x), Clamp32(l.y)};
        el[n].baseline = Clamp32(l.y);
        Took(p, n);
        l.last = n;
    }
}

// Lays out the line that begins at l.first. False, for an arriving page, when the line reached
// an element the builder may still change or the end of what has arrived: then it is not
// complete, and nothing of it counts.
bool LayoutLine(Pass &p, Line &l) {
    l.bottom = l.y;
    l.last = l.first;
    l.has_baseline = false;
    l.baseline = 0;
    l.leading = -1;
    l.extra = 0;
    l.placed = 0;
    l.needs_align = false;
    l.x = l.start_x;
    int32_t previous = -1;
    for (int32_t i = l.first; i >= 0;) {
        if (p.arriving && HTDocument_mayChange(p.doc, i)) return false;
        HTElement_prefetch(p.doc, i);
        p.doc->elements[i].flags &= ~FLAG_PLACED;
        Next next = LayoutElement(p, l, i);
        if (next == END_BEFORE && previous >= 0) {
            l.last = previous;
            return true;
        }
        Took(p, i);
        l.last = i;
        if (next != GO_ON) {
            TakeEmptyPieces(p, l);
            return true;
        }
        previous = i;
        i = p.doc->elements[i].next;
    }
    return !p.arriving;
}

bool TakesPart(const HTElement &e) {
    if (!(e.flags & FLAG_PLACED)) return false;
    return e.kind == ELEMENT_TEXT || e.kind == ELEMENT_IMAGE || e.kind == ELEMENT_IMAGE_BUTTON || IsControl(e.kind);
}

void AlignLine(Pass &p, Line &l) {
    HTElement *elements = p.doc->elements;
    const int64_t gap = p.sheet->control_gap;

    // Text baselines meet.
    bool text = false;
    int64_t top = l.y, bottom = l.y;
    for (int32_t i = l.first; i >= 0; i = elements[i].next) {
        HTElement &e = elements[i];
        if (TakesPart(e) && e.kind == ELEMENT_TEXT) {
            Move(e, l.baseline - e.baseline);
            top = text ? Min(top, e.box.top) : e.box.top;
            bottom = text ? Max(bottom, e.box.bottom) : e.box.bottom;
            text = true;
        }
        if (i == l.last) break;
    }

    // Pictures and controls against the text.
    int64_t new_top = top, new_bottom = bottom;
    for (int32_t i = l.first; i >= 0; i = elements[i].next) {
        HTElement &e = elements[i];
        if (TakesPart(e) && e.kind != ELEMENT_TEXT && e.align != ALIGN_BASELINE) {
            int64_t dy = 0;
            if (e.align == ALIGN_TOP) {
                dy = top - e.box.top;
                new_top = Min(new_top, top);
            } else {
                if (e.align == ALIGN_MIDDLE)
                    dy = ((top + bottom) - (int64_t(e.box.top) + e.box.bottom)) / 2;
                else
                    dy = bottom - e.box.bottom;
                new_top = Min(new_top, e.box.top + dy - gap);
            }
            Move(e, dy);
            new_bottom = Max(new_bottom, e.box.bottom + gap);
        }
        if (i == l.last) break;
    }

    const int64_t shift = l.y - new_top;
    if (shift != 0) {
        for (int32_t i = l.first; i >= 0; i = elements[i].next) {
            if (TakesPart(elements[i])) Move(elements[i], shift);
            if (i == l.last) break;
        }
    }
    l.bottom = l.extra + shift + new_bottom;
}

// ---- The line index ----

HTLineIndex *ResetIndex(HTDocument *d) {
    if (!d->line_index) {
        d->line_index = static_cast<HTLineIndex *>(calloc(1, sizeof(HTLineIndex)));
        if (!d->line_index) return nullptr;
    }
    d->line_index->count = 0;
    d->line_index->element_count = -1;
    d->line_index->live = false;
    d->line_index->shown = false;
    return d->line_index;
}

bool AddLine(HTLineIndex *ix, const Line &l) {
    if (ix->count == ix->capacity) {
        int64_t capacity = ix->capacity ? int64_t(ix->capacity) * 2 : 256;
        HTLine *grown = nullptr;
        if (capacity <= INT32_MAX && uint64_t(capacity) <= SIZE_MAX / sizeof(HTLine))
            grown = static_cast<HTLine *>(realloc(ix->lines, size_t(capacity) * sizeof(HTLine)));
        if (!grown) return false;
        ix->lines = grown;
        ix->capacity = int32_t(capacity);
    }
    ix->lines[ix->count++] = HTLine{l.first, l.last, Clamp32(l.y), Clamp32(l.bottom)};
    return true;
}

// Room in the list positions for count slots.
bool SizeOrder(HTLineIndex *ix, int32_t count) {
    if (count <= ix->order_capacity) return true;
    if (uint64_t(count) > SIZE_MAX / sizeof(int32_t)) return false;
    auto *grown = static_cast<int32_t *>(realloc(ix->order, size_t(count) * sizeof(int32_t)));
    if (!grown) return false;
    ix->order = grown;
    ix->order_capacity = count;
    return true;
}

// Live lines: room in the order for every slot of the element array, the new ones not yet
// in any line. The array only doubles, so this costs what the elements cost.
bool SizeLiveOrder(HTLineIndex *ix, const HTDocument *d, bool reset) {
    const int32_t old = reset ? 0 : ix->order_capacity;
    if (!SizeOrder(ix, d->capacity > ix->order_capacity ? d->capacity : ix->order_capacity)) return false;
    for (int32_t i = old; i < ix->order_capacity; ++i) ix->order[i] = INT32_MAX;
    return true;
}

// Moves a selection position that lies at or past the end of its text run on through the
// runs that follow it, as splitting cut the run it named.
void NormalisePosition(const HTDocument *d, int32_t *element, int32_t *offset) {
    int32_t i = *element;
    if (i < 0 || i >= d->count || *offset < 0 || d->elements[i].kind != ELEMENT_TEXT) return;
    int32_t o = *offset;
    while (o >= d->elements[i].text_length) {
        int32_t next = d->elements[i].next;
        if (next < 0 || next >= d->count || d->elements[next].kind != ELEMENT_TEXT) {
            o = d->elements[i].text_length;
            break;
        }
        o -= d->elements[i].text_length;
        i = next;
    }
    *element = i;
    *offset = o;
}

// A selection end as a place in the text. The pieces of a split run lie back to back there, so
// the place names the same character whichever piece holds it after a pass joined and split
// them again. An end just past its run is the place of the run's last character, "after" it.
struct TextPlace {
    int64_t at;  // -1: the end is not inside a text run, and stays as it is
    bool after;
};

TextPlace TextPlaceOf(const HTDocument *d, int32_t element, int32_t offset) {
    if (element < 0 || element >= d->count || offset < 0 || d->elements[element].kind != ELEMENT_TEXT) return {-1, false};
    const HTElement &e = d->elements[element];
    if (offset < e.text_length) return {int64_t(e.text_offset) + offset, false};
    if (offset == e.text_length && offset > 0) return {int64_t(e.text_offset) + offset - 1, true};
    return {-1, false};
}

// Puts a selection end at the piece that now holds its place (NormalisePosition then moves an
// end past its piece on, as before).
void RelocatePosition(const HTDocument *d, TextPlace place, int32_t *element, int32_t *offset) {
    if (place.at < 0) return;
    for (int32_t i = 0; i >= 0; i = d->elements[i].next) {
        const HTElement &e = d->elements[i];
        if (e.kind == ELEMENT_TEXT && place.at >= e.text_offset && place.at < int64_t(e.text_offset) + e.text_length) {
            *element = i;
            *offset = int32_t(place.at - e.text_offset) + (place.after ? 1 : 0);
            return;
        }
    }
}

void MoveControl(Plan *window, const HTElement &e) {
    DocWindow_hooks().moveControl(window, &e, Clamp32(int64_t(e.box.left) - window->scroll_x),
                                  Clamp32(int64_t(e.box.top) - window->scroll_y));
}

void MoveControls(Plan *window) {
    HTDocument *d = window->document;
    // A page without form fields is not walked: on a page of megabytes the walk costs more
    // than a line of layout.
    if (!HTDocument_hasControls(d) || WAIT_printHooks().printing()) return;
    for (int32_t i = 0; i < d->count; ++i) {
        const HTElement &e = d->elements[i];
        if (IsControl(e.kind) && e.control && e.control->window) MoveControl(window, e);
    }
}

// The scroll ranges of the window from its document's laid-out size, the position clamped.
void SetScrollRanges(Plan *window) {
    HTDocument *d = window->document;
    const StyleSheet *sheet = SheetFor(d);
    const int64_t top_margin = sheet ? sheet->top_margin : 0;
    const int64_t left_margin = sheet ? sheet->left_margin : 0;
    const DocWindow_Hooks &hooks = DocWindow_hooks();
    HTRect client{0, 0, 0, 0};
    hooks.clientRect(window, &client);

    int32_t vertical = Clamp32(Max(0, int64_t(d->height) + client.top + top_margin - client.bottom));
    hooks.setScrollRange(window, 1, vertical);
    window->scroll_y = window->scroll_y < 0 ? 0 : window->scroll_y > vertical ? vertical : window->scroll_y;
    hooks.setScrollPos(window, 1, window->scroll_y);

    int32_t horizontal = Clamp32(Max(0, int64_t(d->width) + client.left + left_margin - client.right));
    hooks.setScrollRange(window, 0, horizontal);
    window->scroll_x = window->scroll_x < 0 ? 0 : window->scroll_x > horizontal ? horizontal : window->scroll_x;
    hooks.setScrollPos(window, 0, window->scroll_x);

    d->vscroll_range = vertical;
    d->hscroll_range = horizontal;
}

// ---- Layout while the page arrives ----

// Adds the lines the arriving page has completed since the last pass, from where the last
// complete line ended; a new layout width starts again from the top. Returns the number of
// lines added (*first: the index of the first), or -1 when no layout can be made. *restarted
// tells that the lines before *first are new as well.
int32_t LayoutArrived(Plan *window, HTDocument *d, const HTRect &rect, uint32_t now, int32_t *first, bool *restarted) {
    *first = 0;
    *restarted = false;
    StyleSheet *sheet = SheetFor(d);
    const StyleSheet_FontHooks &fonts = StyleSheet_fontHooks();
    if (!sheet || !fonts.openMeasurer) return -1;
    d->style_sheet = sheet;

    const int32_t width = rect.right - rect.left;
    HTLineIndex *ix = d->line_index;
    if (!ix || !ix->live || ix->live_width != width) {
        const bool again = ix && ix->live;
        const bool shown = again && ix->shown;
        const uint32_t began = again ? ix->began : now;
        ix = ResetIndex(d);
        if (!ix || !SizeLiveOrder(ix, d, true)) return -1;
        ix->live = true;
        ix->shown = shown;
        ix->began = began;
        ix->live_width = width;
        ix->after = -1;
        ix->y = ix->height = sheet->top_margin;
        ix->indent_level = 0;
        ix->blank_applied = 0;
        ix->position = 0;
        ix->width = -1;
        *restarted = again;
    }
    if (!SizeLiveOrder(ix, d, false)) return -1;
    *first = ix->count;
    if (d->count <= 0) return 0;

    Measurer *m = fonts.openMeasurer(window);
    if (!m) return -1;
    Pass p{};
    p.doc = d;
    p.arriving = HTDocument_building(nullptr) == d;
    p.sheet = sheet;
    p.m = m;
    p.anchor_bits = (gPrefs.flags & PREFS_ANCHOR_UNDERLINE) ? FORMAT_UNDERLINE : 0;
    p.indent_level = ix->indent_level;
    p.blank_applied = ix->blank_applied;

    const int64_t left = sheet->left_margin;
    const int64_t right = int64_t(width) - sheet->left_margin;
    for (int32_t element = ix->after < 0 ? 0 : d->elements[ix->after].next; element >= 0;) {
        Line l{};
        l.first = element;
        l.left = left;
        l.right = right;
        l.y = ix->y;
        l.start_x = int64_t(sheet->indent) * p.indent_level + left;
        const int64_t indent = p.indent_level;
        const int32_t blank = p.blank_applied;
        if (!LayoutLine(p, l)) {
            p.indent_level = indent;
            p.blank_applied = blank;
            break;
        }
        if (l.needs_align) AlignLine(p, l);
        if (l.leading < 0) l.leading = 0;
        // A split may have grown the array: every slot needs its order entry.
        if (!SizeLiveOrder(ix, d, false) || !AddLine(ix, l)) {
            p.indent_level = indent;
            p.blank_applied = blank;
            break;  // out of memory: the line is tried again next time
        }
        for (int32_t i = l.first; i >= 0; i = d->elements[i].next) {
            ix->order[i] = ix->position++;
            if (d->elements[i].box.right > ix->width) ix->width = d->elements[i].box.right;
            if (i == l.last) break;
        }
        ix->after = l.last;
        ix->height = l.bottom;
        ix->y = l.bottom + l.leading;
        element = d->elements[l.last].next;
    }
    ix->indent_level = p.indent_level;
    ix->blank_applied = p.blank_applied;
    if (fonts.closeMeasurer) fonts.closeMeasurer(window, m);
    d->height = Clamp32(ix->height);
    d->width = ix->width;
    return ix->count - *first;
}

// Moves the form controls of lines from first on to their boxes and shows them.
void ShowControls(Plan *window, const HTDocument *d, const HTLineIndex *ix, int32_t first) {
    const FormControl_Hooks &controls = FormControl_hooks();
    if (!HTDocument_hasControls(d) || WAIT_printHooks().printing()) return;
    for (int32_t l = first; l < ix->count; ++l) {
        for (int32_t i = ix->lines[l].first; i >= 0; i = d->elements[i].next) {
            const HTElement &e = d->elements[i];
            if (IsControl(e.kind) && e.control && e.control->window) {
                MoveControl(window, e);
                if (controls.show) controls.show(e.control->window, FORM_SW_SHOW);
            }
            if (i == ix->lines[l].last) break;
        }
    }
}

}  // namespace

int HTDocument_reformat(Plan *window, const HTRect *rect) {
    if (!window || window->loading || !rect) return -1;
    HTDocument *d = window->document;
    if (!d || d->count <= 0 || d->reformatting) return -1;
    StyleSheet *sheet = SheetFor(d);
    const StyleSheet_FontHooks &fonts = StyleSheet_fontHooks();
    if (!sheet || !fonts.openMeasurer) return -1;
    d->style_sheet = sheet;

    HTInterrupted = 0;
    d->reformatting = 1;
    const TextPlace start_at = TextPlaceOf(d, d->sel_start_element, d->sel_start_offset);
    const TextPlace end_at = TextPlaceOf(d, d->sel_end_element, d->sel_end_offset);
    int64_t height = sheet->top_margin;
    bool complete = true;
    bool indexed = true;
    {
        WaitFrameGuard frame(1, "Reformatting text");
        Measurer *m = fonts.openMeasurer(window);
        if (!m) {
            d->reformatting = 0;
            return -1;
        }
        WAIT_SetRange(0, 100, 100);

        Pass p{};
        p.width = -1;
        p.doc = d;
        p.sheet = sheet;
        p.m = m;
        p.anchor_bits = (gPrefs.flags & PREFS_ANCHOR_UNDERLINE) ? FORMAT_UNDERLINE : 0;
        HTLineIndex *ix = ResetIndex(d);
        indexed = ix != nullptr;

        const int64_t left = sheet->left_margin;
        const int64_t right = int64_t(rect->right) - rect->left - sheet->left_margin;
        int64_t y = sheet->top_margin;
        // The width over every element and the index's list positions are taken as the lines
        // take their elements, while those are in the cache: on a page of megabytes a walk of
        // the whole array afterwards costs a good part of the layout again. They count only
        // when the lines took every slot (they always do when the pass completes).
        p.order = indexed && SizeOrder(ix, d->capacity) ? ix->order : nullptr;
        for (int32_t element = 0; element >= 0;) {
            Line l{};
            l.first = element;
            l.left = left;
            l.right = right;
            l.y = y;
            l.start_x = int64_t(sheet->indent) * p.indent_level + left;
            if (p.order && !SizeOrder(ix, d->capacity)) p.order = nullptr;
            if (p.order) p.order = ix->order;  // it may have moved
            LayoutLine(p, l);  // always complete: the page is not arriving
            if (l.needs_align) AlignLine(p, l);
            if (l.leading < 0) l.leading = 0;
            if (indexed && !AddLine(ix, l)) indexed = false;
            height = l.bottom;
            y = l.bottom + l.leading;
            element = d->elements[l.last].next;
            if (WAIT_Update(int(p.done * 100 / d->count))) {
                complete = element < 0;
                break;
            }
        }
        MoveControls(window);
        if (fonts.closeMeasurer) fonts.closeMeasurer(window, m);

        d->height = Clamp32(height);
        d->needs_reformat = 0;
        int32_t width = p.width;
        const bool whole = complete && p.done == d->count;
        if (whole && indexed && p.order) ix->element_count = d->count;
        if (!whole) {
            width = -1;
            for (int32_t i = 0; i < d->count; ++i)
                if (d->elements[i].box.right > width) width = d->elements[i].box.right;
        }
        d->width = width;
    }
    HTDocument_refreshVisited(d);
    RelocatePosition(d, start_at, &d->sel_start_element, &d->sel_start_offset);
    RelocatePosition(d, end_at, &d->sel_end_element, &d->sel_end_offset);
    NormalisePosition(d, &d->sel_start_element, &d->sel_start_offset);
    NormalisePosition(d, &d->sel_end_element, &d->sel_end_offset);
    d->reformatting = 0;
    HTInterrupted = 0;
    return 0;
}

int HTDocument_needsReformat(const HTDocument *document) {
    if (!document) return 0;
    StyleSheet *sheet = SheetFor(const_cast<HTDocument *>(document));
    if (!sheet) return 0;
    for (int32_t i = 0; i < document->count; ++i) {
        const HTElement &e = document->elements[i];
        if ((e.kind != ELEMENT_IMAGE && e.kind != ELEMENT_IMAGE_BUTTON) || !e.image) continue;
        ImageView view = ImageView_of(e.image);
        if (view.state != IMAGE_LOADED) continue;
        int64_t w = AtResolution(sheet, view.width), h = AtResolution(sheet, view.height);
        if (e.in_anchor) {
            w += 2 * int64_t(sheet->image_border);
            h += 2 * int64_t(sheet->image_border);
        }
        if (w != int64_t(e.box.right) - e.box.left || h != int64_t(e.box.bottom) - e.box.top) return 1;
    }
    return 0;
}

void HTDocument_updateScrollBars(Plan *window) {
    if (!window || !window->document) return;
    SetScrollRanges(window);
    MoveControls(window);
    window->document->needs_reformat = 0;
}

int HTDocument_showArrived(Plan *window, uint32_t now) {
    static bool running = false;  // the pass pumps nothing, but a report it makes could
    Plan *building = nullptr;
    HTDocument *d = HTDocument_building(&building);
    if (running || !window || !d || building != window || window->document != d || d->reformatting) return 0;
    HTRect rect;
    HTML_LayoutRect(window, &rect);
    running = true;
    int32_t first = 0;
    bool restarted = false;
    const int32_t added = LayoutArrived(window, d, rect, now, &first, &restarted);
    running = false;
    HTLineIndex *ix = d->line_index;
    if (added < 0 || !ix) return 0;

    const DocWindow_Hooks &hooks = DocWindow_hooks();
    HTRect client{0, 0, 0, 0};
    hooks.clientRect(window, &client);
    const int64_t screen = int64_t(client.bottom) - client.top;
    if (!ix->shown) {
        // The page shown before stays until the new one fills the window, or has kept the
        // person waiting long enough that a part of it is better than the old page.
        if (ix->count == 0 || (d->height < screen && now - ix->began < HTLAYOUT_SHOW_AFTER_MS)) return 0;
        ix->shown = true;
        first = 0;
        restarted = true;
    } else if (added == 0 && !restarted) {
        return 0;
    }
    SetScrollRanges(window);
    ShowControls(window, d, ix, restarted ? 0 : first);
    // Lines below the window change only the scroll bar.
    if (restarted || (first < ix->count && int64_t(ix->lines[first].top) - window->scroll_y < screen))
        hooks.invalidate(window);
    return 1;
}

int HTLayout_showsArrived(const HTDocument *document) {
    return document && document->line_index && document->line_index->live && document->line_index->shown;
}

void HTDocument_scrollToElement(Plan *window, int32_t element) {
    if (!window) return;
    HTDocument *d = window->document;
    if (d && d->vscroll_range != 0) {
        int32_t y = 0;
        if (element > 0 && element < d->count) y = d->elements[element].box.top;
        y = y < 0 ? 0 : y > d->vscroll_range ? d->vscroll_range : y;
        window->scroll_y = y;
        DocWindow_hooks().setScrollPos(window, 1, y);
    }
    DocWindow_hooks().invalidate(window);
    DocWindow_hooks().scrolled(window);
}

const HTLine *HTLayout_lines(const HTDocument *document, int32_t *count, const int32_t **order) {
    const HTLineIndex *ix = document ? document->line_index : nullptr;
    if (!ix || ix->count == 0) return nullptr;
    // Live lines hold while every slot has its order entry (the array has not grown since).
    if (ix->live ? ix->order_capacity < document->count
                 : ix->element_count < 0 || ix->element_count != document->count)
        return nullptr;
    if (count) *count = ix->count;
    if (order) *order = ix->order;
    return ix->lines;
}

void HTLayout_releaseIndex(HTDocument *document) {
    if (!document || !document->line_index) return;
    free(document->line_index->lines);
    free(document->line_index->order);
    free(document->line_index);
    document->line_index = nullptr;
}
