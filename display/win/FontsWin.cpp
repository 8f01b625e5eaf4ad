// FontsWin.cpp — GDI fonts for the style sheets and the GDI measurer of layout.
//
// A font is made once per sheet, style and format and measured on the screen's device context
// when it is made (the display's metrics, whichever window shows it later), so layout and
// drawing only ever select it. The measurer's break
// search asks how many characters fit a width; GDI answers that for a whole string, so long
// runs are asked in growing pieces and the answer is checked against single extents, which is
// what the rest of layout measures with.

#include "FontsWin.h"

#include <cstring>

#include "HTDocument.h"
#include "HTForm.h"
#include "HTBounded.h"

namespace {

int MakeGdiFont(FontVariant *variant) {
    LOGFONTA lf = FontsWin_logFont(variant->logfont);
    HFONT font = CreateFontIndirectA(&lf);
    if (!font) return -1;
    HDC dc = GetDC(nullptr);
    if (!dc) {
        DeleteObject(font);
        return -1;
    }
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm;
    BOOL measured = GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    if (!measured) {
        DeleteObject(font);
        return -1;
    }
    variant->font = font;
    variant->metrics = FontsWin_metrics(tm);
    return 0;
}

void DeleteGdiFont(void *font) { DeleteObject(static_cast<HFONT>(font)); }

// Win32s on Windows 3.x reports itself as not NT with a major version below 4; its text
// extents are measured with DrawText instead.
bool MeasuresWithDrawText() {
    DWORD version = GetVersion();
    return (version & 0x80000000u) && LOBYTE(LOWORD(version)) < 4;
}

}  // namespace

StyleSheet_FontHooks FontsWin_Hooks(void) {
    StyleSheet_FontHooks fonts{};
    fonts.create = MakeGdiFont;
    fonts.destroy = DeleteGdiFont;
    return fonts;
}

LOGFONTA FontsWin_logFont(const LogFont &font) {
    LOGFONTA lf;
    memset(&lf, 0, sizeof lf);
    lf.lfHeight = font.height;
    lf.lfWidth = font.width;
    lf.lfEscapement = font.escapement;
    lf.lfOrientation = font.orientation;
    lf.lfWeight = font.weight;
    lf.lfItalic = font.italic;
    lf.lfUnderline = font.underline;
    lf.lfStrikeOut = font.strike_out;
    lf.lfCharSet = font.char_set;
    lf.lfOutPrecision = font.out_precision;
    lf.lfClipPrecision = font.clip_precision;
    lf.lfQuality = font.quality;
    lf.lfPitchAndFamily = font.pitch_and_family;
    HTBoundedCopyN(lf.lfFaceName, sizeof lf.lfFaceName, font.face, sizeof font.face);
    return lf;
}

FontMetrics FontsWin_metrics(const TEXTMETRICA &tm) {
    FontMetrics m;
    m.height = tm.tmHeight;
    m.ascent = tm.tmAscent;
    m.descent = tm.tmDescent;
    m.internal_leading = tm.tmInternalLeading;
    m.external_leading = tm.tmExternalLeading;
    m.ave_char_width = tm.tmAveCharWidth;
    m.max_char_width = tm.tmMaxCharWidth;
    return m;
}

GdiMeasurer::GdiMeasurer(HDC dc) : dc_(dc), current_(), drawText_(MeasuresWithDrawText()) {
    TEXTMETRICA tm;
    if (dc_ && GetTextMetricsA(dc_, &tm)) current_ = FontsWin_metrics(tm);
}

void GdiMeasurer::select(const FontVariant *variant) {
    if (!variant || !variant->font) return;
    SelectObject(dc_, static_cast<HFONT>(variant->font));
    current_ = variant->metrics;
}

void GdiMeasurer::extent(const char *text, int32_t length, int32_t *width, int32_t *height) {
    *width = 0;
    *height = current_.height;
    if (drawText_) {
        RECT r = {0, 0, 0, 0};
        int h = DrawTextA(dc_, text, length, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
        *width = r.right;
        *height = h;
        return;
    }
    SIZE size;
    if (GetTextExtentPoint32A(dc_, text, length, &size)) {
        *width = size.cx;
        *height = size.cy;
    }
}

int32_t GdiMeasurer::width(const char *text, int32_t length) {
    int32_t w = 0, h = 0;
    extent(text, length, &w, &h);
    return w;
}

int32_t GdiMeasurer::fit(const char *text, int32_t length, int32_t max_width, int32_t *fitted_width) {
    *fitted_width = 0;
    if (length <= 0 || max_width < 0) return 0;
    // Ask about a piece somewhat longer than the width can hold, growing it while it all fits:
    // the cost follows the answer, not the run's length.
    int32_t average = current_.ave_char_width > 0 ? current_.ave_char_width : 1;
    int64_t piece = int64_t(max_width) / average * 2 + 16;
    int32_t n = 0;
    for (;;) {
        int32_t asked = piece >= length ? length : int32_t(piece);
        INT fitted = 0;
        SIZE size;
        if (drawText_ || !GetTextExtentExPointA(dc_, text, asked, max_width, &fitted, nullptr, &size)) {
            // No answer: count up with single extents.
            fitted = 0;
            while (fitted < asked && width(text, fitted + 1) <= max_width) ++fitted;
        } else if (fitted == length && size.cx <= max_width) {
            // The whole text fits, and the one call measured it.
            *fitted_width = size.cx;
            return length;
        }
        n = fitted;
        if (n < asked || asked == length) break;
        piece *= 2;
    }
    // Make the answer agree with the extents layout places by.
    int32_t w = width(text, n);
    while (n > 0 && w > max_width) w = width(text, --n);
    while (n < length) {
        int32_t wider = width(text, n + 1);
        if (wider > max_width) break;
        ++n;
        w = wider;
    }
    *fitted_width = w;
    return n;
}

bool GdiMeasurer::controlSize(const HTDocument *document, int32_t element, int32_t *width, int32_t *height) {
    if (!document || element < 0 || element >= document->count) return false;
    const FormControl *c = document->elements[element].control;
    RECT r;
    if (!c || !c->window || !GetWindowRect(static_cast<HWND>(c->window), &r)) return false;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return true;
}
