// FontsWin.cpp — GDI fonts for the style sheets and the GDI measurer of layout.
//
// A font is made once per sheet, style and format and measured on the screen's device context
// when it is made (the display's metrics, whichever window shows it later), so layout and
// drawing only ever select it. When it is made, the advance of every code-page character is
// read too, and checked against GDI's extent of a text of all 256 characters and of each of
// its prefixes: a font that passes is measured from its advances from then on, without a GDI
// call (and without selecting it, which costs far more than the measuring under Wine); one
// that does not is measured by GDI like any other. The measurer's break search asks how many
// characters fit a width; GDI answers that for a whole string, so long runs are asked in
// growing pieces and the answer is checked against single extents, which is what the rest of
// layout measures with.

#include "FontsWin.h"

#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include "HTDocument.h"
#include "HTForm.h"
#include "HTBounded.h"

namespace {

// The advances of every font the hooks made whose extents are sums of them; an entry lives as
// long as its font.
std::unordered_map<HFONT, std::unique_ptr<FontAdvances>> g_advances;
bool g_useAdvances = true;

// Reads the advances of the font selected into dc and checks them against the extents GDI
// gives: the whole code page as one text, every prefix of it, and no text at all. Null when
// they differ anywhere (or cannot be read).
std::unique_ptr<FontAdvances> ReadAdvances(HDC dc, const LogFont &logfont, const TEXTMETRICA &tm) {
    std::unique_ptr<FontAdvances> a(new (std::nothrow) FontAdvances);
    if (!a) return nullptr;
    a->logfont = logfont;
    a->overhang = tm.tmOverhang;
    INT widths[256];
    if (!GetCharWidth32A(dc, 0, 255, widths)) return nullptr;
    char all[256];
    INT partial[256];
    for (int c = 0; c < 256; ++c) {
        all[c] = char(c);
        a->advance[c] = widths[c];
    }
    SIZE size;
    if (!GetTextExtentExPointA(dc, all, 256, 0, nullptr, partial, &size)) return nullptr;
    int64_t sum = 0;
    for (int c = 0; c < 256; ++c) {
        sum += widths[c];
        if (widths[c] < 0 || partial[c] != sum + a->overhang) return nullptr;
    }
    if (size.cx != sum + a->overhang || size.cy != tm.tmHeight) return nullptr;
    SIZE whole, none;
    if (!GetTextExtentPoint32A(dc, all, 256, &whole) || whole.cx != size.cx || whole.cy != size.cy) return nullptr;
    // An empty text measures as GDI measures it (nothing at all, under Wine).
    if (GetTextExtentPoint32A(dc, all, 0, &none))
        a->empty = SIZE{none.cx, none.cy};
    else
        a->empty = SIZE{0, tm.tmHeight};
    return a;
}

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
    std::unique_ptr<FontAdvances> advances;
    if (measured) advances = ReadAdvances(dc, variant->logfont, tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    if (!measured) {
        DeleteObject(font);
        return -1;
    }
    variant->font = font;
    variant->metrics = FontsWin_metrics(tm);
    if (advances) {
        try {
            g_advances[font] = std::move(advances);
        } catch (const std::bad_alloc &) {
            // Without its advances the font is measured by GDI: slower, the same widths.
        }
    }
    return 0;
}

void DeleteGdiFont(void *font) {
    g_advances.erase(static_cast<HFONT>(font));
    DeleteObject(static_cast<HFONT>(font));
}

// Win32s on Windows 3.x reports itself as not NT with a major version below 4; its text
// extents are measured with DrawText instead.
bool MeasuresWithDrawText() {
    DWORD version = GetVersion();
    return (version & 0x80000000u) && LOBYTE(LOWORD(version)) < 4;
}

// The advances were read on the display in text mapping with no extra space between
// characters; a printer, another mapping or character spacing measures otherwise.
bool AdvancesHoldOn(HDC dc) {
    return dc && GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY && GetMapMode(dc) == MM_TEXT &&
           GetTextCharacterExtra(dc) == 0;
}

}  // namespace

const FontAdvances *FontsWin_advances(const FontVariant *variant) {
    if (!variant || !variant->font) return nullptr;
    auto found = g_advances.find(static_cast<HFONT>(variant->font));
    if (found == g_advances.end()) return nullptr;
    // A handle is only ever in the table while its font lives; the record check guards against
    // a font deleted behind the hooks' back whose handle was given to another.
    const FontAdvances *a = found->second.get();
    return memcmp(&a->logfont, &variant->logfont, sizeof a->logfont) == 0 ? a : nullptr;
}

bool FontsWin_useAdvances(bool on) {
    bool before = g_useAdvances;
    g_useAdvances = on;
    return before;
}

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

GdiMeasurer::GdiMeasurer(HDC dc)
    : dc_(dc), current_(), drawText_(MeasuresWithDrawText()), tablesAllowed_(false), advances_(nullptr),
      font_(nullptr), selected_(nullptr), recent_(), next_(0), fitText_(nullptr), fitAdvances_(nullptr), fitCount_(0),
      fitSum_(0) {
    TEXTMETRICA tm;
    if (dc_ && GetTextMetricsA(dc_, &tm)) current_ = FontsWin_metrics(tm);
    tablesAllowed_ = g_useAdvances && !drawText_ && AdvancesHoldOn(dc_);
}

void GdiMeasurer::select(const FontVariant *variant) {
    fitText_ = nullptr;
    if (!variant || !variant->font) return;
    font_ = static_cast<HFONT>(variant->font);
    current_ = variant->metrics;
    advances_ = nullptr;
    if (!tablesAllowed_) return;
    for (const Recent &r : recent_) {
        if (r.variant == variant && r.font == font_) {
            advances_ = r.advances;
            return;
        }
    }
    advances_ = FontsWin_advances(variant);
    recent_[next_] = Recent{variant, font_, advances_};
    next_ = (next_ + 1) % (sizeof recent_ / sizeof recent_[0]);
}

// GDI measures in the font selected into the device context: select the current font only
// when GDI is about to measure.
void GdiMeasurer::selectCurrent() {
    if (font_ == selected_) return;
    SelectObject(dc_, font_);
    selected_ = font_;
}

void GdiMeasurer::extent(const char *text, int32_t length, int32_t *width, int32_t *height) {
    if (advances_ && length >= 0) {
        // Any text is the sum of its advances and the overhang, one line high.
        if (length == 0) {
            *width = advances_->empty.cx;
            *height = advances_->empty.cy;
            return;
        }
        int64_t w;
        if (text == fitText_ && advances_ == fitAdvances_ && length <= fitCount_ && fitCount_ - length < length)
            w = fitSum_ - Sum(text + length, fitCount_ - length);  // the break search's prefix
        else
            w = Sum(text, length);
        fitText_ = nullptr;
        w += advances_->overhang;
        *width = w > INT32_MAX ? INT32_MAX : int32_t(w);
        *height = current_.height;
        return;
    }
    selectCurrent();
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

int64_t GdiMeasurer::Sum(const char *text, int32_t length) const {
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    const int32_t *advance = advances_->advance;
    int64_t a = 0, b = 0, c = 0, d = 0;
    int32_t i = 0;
    for (; length - i >= 4; i += 4) {
        a += advance[s[i]];
        b += advance[s[i + 1]];
        c += advance[s[i + 2]];
        d += advance[s[i + 3]];
    }
    for (; i < length; ++i) a += advance[s[i]];
    return a + b + c + d;
}

int32_t GdiMeasurer::width(const char *text, int32_t length) {
    int32_t w = 0, h = 0;
    extent(text, length, &w, &h);
    return w;
}

int32_t GdiMeasurer::fit(const char *text, int32_t length, int32_t max_width, int32_t *fitted_width) {
    *fitted_width = 0;
    if (length <= 0 || max_width < 0) return 0;
    if (advances_) {
        // Add advances while the text with its overhang still fits: eight at a time while all
        // eight do (no advance is negative, so every shorter prefix fits too), then one by one.
        const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
        const int32_t *advance = advances_->advance;
        const int64_t overhang = advances_->overhang;
        int64_t w = 0;
        int32_t n = 0;
        while (length - n >= 8) {
            const int64_t eight = int64_t(advance[s[n]]) + advance[s[n + 1]] + advance[s[n + 2]] + advance[s[n + 3]] +
                                  advance[s[n + 4]] + advance[s[n + 5]] + advance[s[n + 6]] + advance[s[n + 7]];
            if (overhang + w + eight > max_width) break;
            w += eight;
            n += 8;
        }
        while (n < length && overhang + w + advance[s[n]] <= max_width) w += advance[s[n++]];
        fitText_ = text;
        fitAdvances_ = advances_;
        fitCount_ = n;
        fitSum_ = w;
        *fitted_width = n > 0 ? int32_t(overhang + w) : 0;
        return n;
    }
    selectCurrent();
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
