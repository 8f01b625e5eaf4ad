// HTDrawWin.cpp — GDI drawing of a laid-out document and the still pictures of its controls.
//
// The portable walk (HTDraw.h) says which elements meet the rectangle and what of each the
// selection covers; this file only draws. Everything is placed from document coordinates minus
// the scroll position, so the pixels of an element do not depend on where the window was
// scrolled from: a partial repaint after scrolling gives the picture of a full one. Fonts,
// palettes and bitmaps are made elsewhere and only selected here.

#include "HTDrawWin.h"

#include <windows.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "DocWindow.h"
#include "HTDraw.h"
#include "HTForm.h"
#include "HTLayout.h"
#include "ImageView.h"
#include "Prefs.h"
#include "StyleSheet.h"

namespace {

// Saturates instead of wrapping: 2147483647 + 100 computed in 64 bits comes back as 2147483647,
// where a plain cast would give a negative coordinate. The sum or difference must already be
// 64-bit when it gets here, so callers widen one operand first.
LONG Clamp(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : LONG(v); }

// The top byte is cleared because GDI reads it as a flag that turns a COLORREF into a palette
// index or palette-relative colour.
COLORREF Colour(uint32_t rgb) { return COLORREF(rgb & 0xFFFFFF); }

// The state of one paint call. HTDocument_paint fills it on its stack and the walk hands it back
// to DrawItem as an untyped context pointer. The helpers assume dc already has the text colour,
// background mode and alignment set there.
struct Painter {
    HTDocument *doc;
    // Can be null when no style sheet is found; DrawImage then takes the border as 0.
    StyleSheet *sheet;
    HDC dc;
    int32_t sx, sy;
    int printing;
    int anchor_bits;
    // The colour of text outside links, which DrawRun puts back after a link.
    COLORREF text;

    // Document to window coordinates: a left edge of 10 with sx 40 becomes -30, which GDI clips.
    RECT Box(const HTElement &e) const {
        return RECT{Clamp(int64_t(e.box.left) - sx), Clamp(int64_t(e.box.top) - sy), Clamp(int64_t(e.box.right) - sx),
                    Clamp(int64_t(e.box.bottom) - sy)};
    }
    COLORREF LinkColour(const HTElement &e) const {
        return Colour((e.flags & ELEMENT_FLAG_VISITED) ? gPrefs.anchorColorVisited : gPrefs.anchorColor);
    }
    // Measures in whatever font dc has selected, so the element's font must be selected first.
    // Empty text and a failed measurement both give 0.
    int Width(const char *s, int n) const {
        SIZE size;
        return n > 0 && GetTextExtentPoint32A(dc, s, n, &size) ? size.cx : 0;
    }
    // Without a matching variant the font already selected stays. The previous font is not kept
    // here; HTDocument_paint saves one font before the walk and restores it at the end.
    void SelectFont(int style, int format) const {
        if (const FontVariant *v = StyleSheet_getFont(sheet, style, format)) SelectObject(dc, static_cast<HFONT>(v->font));
    }
};

void Fill(HDC dc, const RECT &r, COLORREF colour) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// A frame width pixels wide just inside r: four filled strips.
void Frame(HDC dc, const RECT &r, int width, COLORREF colour) {
    // A style sheet border of 0 therefore draws no frame. With width 2 and a box from 0 to 100,
    // the side strips cover 0 to 2 and 98 to 100; the corners are filled twice in the same colour.
    if (width <= 0) return;
    Fill(dc, RECT{r.left, r.top, r.left + width, r.bottom}, colour);
    Fill(dc, RECT{r.right - width, r.top, r.right, r.bottom}, colour);
    Fill(dc, RECT{r.left, r.top, r.right, r.top + width}, colour);
    Fill(dc, RECT{r.left, r.bottom - width, r.right, r.bottom}, colour);
}

RECT Inset(const RECT &r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// Scales the whole bitmap to r. A view lacking its header, bits or a positive size draws nothing,
// so callers need not check for that.
void Stretch(HDC dc, const ImageView &view, const RECT &r) {
    if (!view.bitmap_info || !view.bits || view.width <= 0 || view.height <= 0) return;
    StretchDIBits(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, view.width, view.height, view.bits,
                  static_cast<const BITMAPINFO *>(view.bitmap_info), DIB_RGB_COLORS, SRCCOPY);
}

// LineTo leaves out the end point, so callers that need the last pixel aim one past it.
void Line(HDC dc, int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// Puts every character of a run where measuring put it. GDI under Wine draws some fonts a
// little wider than it measures them, and over a long run the difference would carry the text
// into the next run (a bold word drawn over the end of the plain text before it); placed by
// the measured extents, a run ends exactly where its box does.
void DrawMeasured(HDC dc, int x, int y, const char *text, int length) {
    if (length <= 0) return;
    std::vector<INT> ends(static_cast<size_t>(length));
    SIZE size;
    // With INT_MAX as the limit and no fit count wanted, GDI fills in the running extent up to
    // each character. If that fails, the run is still drawn, with GDI's own spacing.
    if (!GetTextExtentExPointA(dc, text, length, INT_MAX, nullptr, ends.data(), &size)) {
        TextOutA(dc, x, y, text, length);
        return;
    }
    std::vector<INT> advances(static_cast<size_t>(length));
    // Turns running extents into single advances: ends of 7, 12 and 20 become 7, 5 and 8, which
    // add up to the measured width again.
    for (int i = 0; i < length; ++i) advances[size_t(i)] = ends[size_t(i)] - (i > 0 ? ends[size_t(i) - 1] : 0);
    ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(length), advances.data());
}

// The text is drawn before the selection is inverted, because InvertRect flips the pixels already
// there; the other order would leave the characters uninverted.
void DrawRun(const Painter &p, const HTElement &e, const HTPaintItem &item) {
    const RECT box = p.Box(e);
    const char *text = p.doc->text + e.text_offset;
    const int length = e.text_length;
    if (e.in_anchor) SetTextColor(p.dc, p.LinkColour(e));
    DrawMeasured(p.dc, box.left, box.top, text, length);
    if (item.selection == HTDRAW_SELECTION_WHOLE) {
        InvertRect(p.dc, &box);
    } else if (item.selection == HTDRAW_SELECTION_PART) {
        // A negative from or to leaves that side at the edge of the box, and a value beyond the
        // run is cut to its length. In a run of 5 characters, from 2 and to -1 invert from the end
        // of the second character to the box's right edge; a to of 9 measures all 5.
        RECT part = box;
        if (item.from >= 0) part.left = box.left + p.Width(text, item.from < length ? item.from : length);
        if (item.to >= 0) part.right = box.left + p.Width(text, item.to < length ? item.to : length);
        if (part.right > part.left) InvertRect(p.dc, &part);
    }
    // Later runs outside links set no colour of their own, so they rely on this.
    if (e.in_anchor) SetTextColor(p.dc, p.text);
}

// Three cases, tried in order: a loaded picture, a placeholder when there is no ALT text, and
// otherwise the ALT text in a frame. In a link, the border lies inside the element's box in each
// case.
void DrawImage(const Painter &p, const HTElement &e) {
    const RECT box = p.Box(e);
    const int b = p.sheet ? p.sheet->image_border : 0;
    const ImageView view = ImageView_of(e.image);
    if (view.state == IMAGE_LOADED) {
        // The picture's own palette must be realised before the pixels are copied, as the copy
        // maps colours through it. TRUE selects it as a background palette, matched to colours
        // already in the system palette. With the global palette on, the one HTDocument_paint had
        // selected is kept.
        if (view.palette && !gPrefs.useGlobalPalette) {
            SelectPalette(p.dc, static_cast<HPALETTE>(view.palette), TRUE);
            RealizePalette(p.dc);
        }
        // The picture gives up the border's width on each side so that the frame does not cover
        // it: with b = 2, a box from 0 to 104 leaves 2 to 102 for the picture.
        Stretch(p.dc, view, e.in_anchor ? Inset(box, b) : box);
        if (e.in_anchor) Frame(p.dc, box, b, p.LinkColour(e));
        return;
    }
    if (e.text_length == 0) {
        ImageView placeholder;
        if (ImageView_placeholder(view.state, &placeholder)) Stretch(p.dc, placeholder, e.in_anchor ? Inset(box, b) : box);
        if (e.in_anchor) Frame(p.dc, box, b, p.LinkColour(e));
        return;
    }
    Frame(p.dc, box, b, e.in_anchor ? p.LinkColour(e) : RGB(0, 0, 0));
    // Replaces the element's font that DrawItem selected. Nothing needs undoing, since DrawItem
    // selects a font again for the next item.
    p.SelectFont(STYLE_NORMAL, 0);
    TextOutA(p.dc, box.left + 2 * b, box.top + 2 * b, p.doc->text + e.text_offset, e.text_length);
    // The state is tested as a bit. A delayed image keeps its frame and text but gets no cross.
    if (!(view.state & IMAGE_DELAYED)) {
        HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
        HGDIOBJ old = SelectObject(p.dc, red);
        // The extra pixel beyond b keeps the cross clear of the frame.
        Line(p.dc, box.left + b + 1, box.top + b + 1, box.right - b - 1, box.bottom - b - 1);
        Line(p.dc, box.right - b - 1, box.top + b + 1, box.left + b + 1, box.bottom - b - 1);
        // The pen has to leave the device context before it is deleted, as GDI objects must not be
        // deleted while selected.
        SelectObject(p.dc, old);
        DeleteObject(red);
    }
}

// ---- Still pictures of the controls, for printing ----

// A window's text in a buffer of its own; null when it has none or no memory can be had.
char *WindowText(HWND window, int *length) {
    // GetWindowTextLengthA may report more than the text really holds, so it only sizes the
    // buffer; the length handed back is the count GetWindowTextA copied. The caller frees the
    // buffer.
    int n = GetWindowTextLengthA(window);
    char *text = static_cast<char *>(malloc(size_t(n) + 1));
    if (!text) return nullptr;
    *length = n > 0 ? GetWindowTextA(window, text, n + 1) : 0;
    text[*length] = '\0';
    return text;
}

// Serves list boxes and drop-downs alike, since their length and text messages take the same
// arguments. A negative length means an error and gives null; a failed read gives an empty string.
// The caller frees the result.
char *ItemText(HWND window, UINT lengthMessage, UINT textMessage, WPARAM item) {
    LRESULT n = SendMessageA(window, lengthMessage, item, 0);
    if (n < 0) return nullptr;
    char *text = static_cast<char *>(calloc(size_t(n) + 1, 1));
    if (text && SendMessageA(window, textMessage, item, reinterpret_cast<LPARAM>(text)) < 0) text[0] = '\0';
    return text;
}

void Outline(HDC dc, const RECT &r) { Rectangle(dc, r.left, r.top, r.right, r.bottom); }

// Null text draws nothing, so callers can pass on a failed WindowText or ItemText directly.
// DT_NOPREFIX keeps an ampersand as a character instead of underlining the next one. A length of
// -1 means the text ends at its zero byte.
void DrawLabel(HDC dc, const char *text, int length, RECT r, UINT format) {
    if (text) DrawTextA(dc, text, length, &r, format | DT_NOPREFIX);
}

// Scales the control's rows to the paper: a window 64 pixels high with 16-pixel items has 4 rows,
// so a printed box 400 units high gets rows of 100.
void DrawListPicture(HDC dc, HWND control, const RECT &box) {
    const int height = box.bottom - box.top;
    RECT window;
    LRESULT item = SendMessageA(control, LB_GETITEMHEIGHT, 0, 0);
    if (item <= 0 || !GetWindowRect(control, &window)) return;
    // A control shorter than one item still shows one row.
    LONG rows = (window.bottom - window.top) / LONG(item);
    if (rows < 1) rows = 1;
    const int row = height / rows;
    // A box with fewer units than rows would give a row height of 0 and a division by zero just
    // below.
    if (row <= 0) return;
    // Rounding down can make room for more rows than the window shows: height 11 over 4 rows gives
    // a row height of 2 and 5 visible rows. The outline then ends at the last whole row, 10 units
    // down.
    const int visible = height / row;
    const int bottom = box.top + visible * row;
    Outline(dc, RECT{box.left, box.top, box.right, bottom});
    // The second outline sets off a column one row wide at the right, which the cells below stay
    // out of.
    Outline(dc, RECT{box.left, box.top, box.right - row, bottom});
    LRESULT count = SendMessageA(control, LB_GETCOUNT, 0, 0);
    LRESULT top = SendMessageA(control, LB_GETTOPINDEX, 0, 0);
    // Starts at the item scrolled to the top, so the print shows the list as it stands on screen.
    // The tests on top and count also end the loop at once when either message returned an error,
    // which is negative.
    for (int k = 0; k < visible && top >= 0 && top + k < count; ++k) {
        RECT cell{box.left + 1, box.top + k * row + 1, box.right - row, box.top + (k + 1) * row};
        char *text = ItemText(control, LB_GETTEXTLEN, LB_GETTEXT, WPARAM(top + k));
        // LB_GETSEL returns a negative value on error, which counts as not selected.
        bool selected = SendMessageA(control, LB_GETSEL, WPARAM(top + k), 0) > 0;
        if (selected) Fill(dc, cell, RGB(0, 0, 0));
        // The label is white on the black fill of a selected row; the old colour goes back after
        // each row.
        COLORREF old = SetTextColor(dc, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
        RECT label{box.left + 1 + row / 8, cell.top, cell.right, cell.bottom - 1};
        DrawLabel(dc, text, -1, label, DT_SINGLELINE | DT_BOTTOM);
        SetTextColor(dc, old);
        free(text);
    }
}

// Reads text and check marks from the live control window, so a printed form shows what the user
// has entered. Without a window nothing is drawn. The cases leave by break, not return, because
// the pen, brush and colour are restored after the switch.
void DrawControlPicture(const Painter &p, const HTElement &e) {
    HWND control = e.control ? static_cast<HWND>(e.control->window) : nullptr;
    if (!control) return;
    const RECT box = p.Box(e);
    const int h = box.bottom - box.top;
    HDC dc = p.dc;
    // With no brush, the outlines and ellipses leave their interiors unpainted.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    int length = 0;
    switch (e.kind) {
    case ELEMENT_TEXT_FIELD:
    case ELEMENT_PASSWORD:
    case ELEMENT_TEXTAREA: {
        char *text = WindowText(control, &length);
        if (!text) break;
        // Masks the copy before it is drawn, keeping the number of characters; the control's own
        // text is untouched.
        if (e.kind == ELEMENT_PASSWORD)
            for (int i = 0; i < length; ++i) text[i] = '*';
        Outline(dc, box);
        if (e.kind == ELEMENT_TEXTAREA || e.control->multi_line)
            DrawLabel(dc, text, length, Inset(box, 2), DT_WORDBREAK);
        else
            DrawLabel(dc, text, length, RECT{box.left + h / 8, box.top, box.right, box.bottom},
                      DT_SINGLELINE | DT_VCENTER);
        free(text);
        break;
    }
    case ELEMENT_CHECKBOX:
        // The box height h also serves as the width, giving a square at the left edge of the
        // element.
        Outline(dc, RECT{box.left, box.top, box.left + h, box.bottom});
        if (SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED) {
            Line(dc, box.left, box.top, box.left + h, box.bottom);
            // Ends at left - 1 because LineTo omits its end point; the stroke thus reaches the
            // leftmost column.
            Line(dc, box.left + h - 1, box.top, box.left - 1, box.bottom);
        }
        break;
    case ELEMENT_RADIO:
        Ellipse(dc, box.left, box.top, box.left + h, box.bottom);
        if (SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED) {
            SelectObject(dc, GetStockObject(BLACK_BRUSH));
            // The dot is inset by a fifth of the height: with h = 20 it runs from 4 to 16. The
            // brush is black only while the dot is drawn.
            Ellipse(dc, box.left + h / 5, box.top + h / 5, box.left + h - h / 5, box.bottom - h / 5);
            SelectObject(dc, GetStockObject(NULL_BRUSH));
        }
        break;
    case ELEMENT_SUBMIT:
    case ELEMENT_RESET: {
        RoundRect(dc, box.left, box.top, box.right, box.bottom, h / 3, h / 3);
        char *text = WindowText(control, &length);
        DrawLabel(dc, text, length, box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        free(text);
        break;
    }
    case ELEMENT_DROPDOWN: {
        Outline(dc, box);
        // Leaves a square as wide as the box is high at the right end, and the selected item's
        // text stops before it.
        Outline(dc, RECT{box.left, box.top, box.right - h, box.bottom});
        LRESULT selected = SendMessageA(control, CB_GETCURSEL, 0, 0);
        // With nothing selected, just the two outlines are drawn.
        if (selected != CB_ERR) {
            char *text = ItemText(control, CB_GETLBTEXTLEN, CB_GETLBTEXT, WPARAM(selected));
            DrawLabel(dc, text, -1, RECT{box.left + h / 8, box.top, box.right - h, box.bottom}, DT_SINGLELINE | DT_VCENTER);
            free(text);
        }
        break;
    }
    case ELEMENT_LISTBOX:
    case ELEMENT_MULTI_LISTBOX:
        DrawListPicture(dc, control, box);
        break;
    default:
        break;
    }
    SetTextColor(dc, oldText);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

// Called by HTDocument_paintWalk for an element to draw; context is the Painter passed to the
// walk. The font is chosen here once per item, so DrawRun measures and draws with the same one.
// Links add the underline bit when the preference is on.
void DrawItem(void *context, const HTPaintItem &item) {
    const Painter &p = *static_cast<const Painter *>(context);
    const HTElement &e = p.doc->elements[item.element];
    p.SelectFont(e.style, e.format | (e.in_anchor ? p.anchor_bits : 0));
    switch (e.kind) {
    case ELEMENT_TEXT:
        DrawRun(p, e, item);
        break;
    case ELEMENT_IMAGE:
    case ELEMENT_IMAGE_BUTTON:
        if (e.image) DrawImage(p, e);
        break;
    case ELEMENT_RULE: {
        // The middle in document coordinates, so it is the same row whatever the scroll position.
        LONG middle = Clamp((int64_t(e.box.top) + e.box.bottom) / 2 - p.sy);
        Line(p.dc, Clamp(int64_t(e.box.left) - p.sx), middle, Clamp(int64_t(e.box.right) - p.sx), middle);
        break;
    }
    default:
        // On screen a control's own window shows it, so pictures are drawn just for printing.
        if (p.printing && e.control) DrawControlPicture(p, e);
        break;
    }
}

// Falls back from the document's own sheet to the preferred one and then to the built-in name; the
// result is null if none of them is found.
StyleSheet *SheetOf(HTDocument *d) {
    if (d->style_sheet) return d->style_sheet;
    StyleSheet *sheet = StyleSheet_find(gPrefs.defaultStyleSheet);
    return sheet ? sheet : StyleSheet_find(STYLESHEET_DEFAULT_NAME);
}

}  // namespace

void HTDocument_paint(Plan *window, const HTRect *rect, int printing) {
    if (!window || !window->document || !rect) return;
    // During a load only an arriving page the window already shows is painted, as laid out
    // so far; the layout of the whole page waits for the load's end.
    if (window->loading && !HTLayout_showsArrived(window->document)) return;
    HTDocument *d = window->document;
    HDC dc = static_cast<HDC>(window->paint_context);
    if (d->reformatting || !dc) return;
    // Layout has to come before the walk and before the scroll position is copied into the
    // Painter, since the walk reads the element boxes it produces.
    if (d->needs_reformat && !window->loading) {
        HTDocument_reformat(window, rect);
        HTDocument_updateScrollBars(window);
    }
    // Must precede the drawing, because DrawImage selects no palette of its own while this
    // preference is on. The hook is optional.
    if (gPrefs.useGlobalPalette && ImageView_hooks().selectGlobalPalette) ImageView_hooks().selectGlobalPalette(dc);

    Painter p{};
    p.doc = d;
    p.sheet = SheetOf(d);
    p.dc = dc;
    p.sx = window->scroll_x;
    p.sy = window->scroll_y;
    p.printing = printing;
    p.anchor_bits = (gPrefs.flags & PREFS_ANCHOR_UNDERLINE) ? FORMAT_UNDERLINE : 0;
    p.text = GetSysColor(COLOR_WINDOWTEXT);

    // The context belongs to the window, so what is changed here is saved and put back at the end.
    // TA_NOUPDATECP makes text output use the coordinates it is given, not the current position.
    COLORREF oldText = SetTextColor(dc, p.text);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    UINT oldAlign = SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
    HGDIOBJ oldFont = GetCurrentObject(dc, OBJ_FONT);

    // The reverse of Painter::Box: a window rectangle from 0 to 300 at scroll_y 500 asks the walk
    // for document rows 500 to 800.
    HTRect r{Clamp(int64_t(rect->left) + p.sx), Clamp(int64_t(rect->top) + p.sy), Clamp(int64_t(rect->right) + p.sx),
             Clamp(int64_t(rect->bottom) + p.sy)};
    int32_t first = HTDocument_paintWalk(d, r, DrawItem, &p);
    // At the very top the first visible element is 0 whatever the walk returned.
    d->first_visible = window->scroll_y == 0 ? 0 : first;

    // Takes the style sheet's last font out of the context; a font still selected there could not
    // be deleted properly.
    SelectObject(dc, oldFont);
    SetTextAlign(dc, oldAlign);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldText);
}
