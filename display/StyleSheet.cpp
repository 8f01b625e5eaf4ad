// StyleSheet.cpp — style sheets: their defaults, font descriptions, the registry of named
// sheets, the fonts of each style, printer copies and the [Styles] section of the settings.
//
// The registry keeps registration order and owns its sheets (and through them every font
// handle) until StyleSheet_freeAll. Fonts are made lazily through the fonts group of the
// front-end table, once per sheet, style and format, and reused by every run that asks for them.

#include "StyleSheet.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "ERR.h"
#include "HTBounded.h"
#include "HTDocument.h"
#include "HTString.h"
#include "Prefs.h"
#include "Profile.h"

// Font descriptions pass from text to font records and back here, and layout gets its fonts and
// spacing from the result. StyleSheet_loadAll builds each sheet from the built-in table, overlays
// the fonts found in the settings and registers it. StyleSheet_getFont then derives variants from
// a style's variant 0, and StyleSheet_forPrinter clones a registered sheet at another resolution.
// The registry and the font hooks are process-wide state: install the hooks before the first font
// is requested, and keep destroy installed until the sheets are freed.
const char STYLESHEET_DEFAULT_NAME[] = "MixedMedium";

// Rows are indexed by the STYLE_ constants, so their order must match that enum. The numbers are
// space before, space after, flow and wrap: XMP keeps its white space (flow 0) yet still breaks
// long lines (wrap 1). The names are part of the settings keys, so renaming one disconnects the
// fonts already saved under it.
const StyleDefault STYLE_DEFAULTS[STYLE_COUNT] = {
    {"Normal", "Times New Roman,NoBold,12,NoItalic,NoUnderline", 0, 0, 1, 1},
    {"H1", "Times New Roman,Bold,18,NoItalic,NoUnderline", 0, 1, 1, 1},
    {"H2", "Times New Roman,Bold,16,NoItalic,NoUnderline", 1, 1, 1, 1},
    {"H3", "Times New Roman,NoBold,16,NoItalic,NoUnderline", 0, 0, 1, 1},
    {"H4", "Times New Roman,Bold,14,NoItalic,NoUnderline", 0, 0, 1, 1},
    {"H5", "Times New Roman,NoBold,14,NoItalic,NoUnderline", 0, 1, 1, 1},
    {"H6", "Times New Roman,Bold,14,NoItalic,NoUnderline", 0, 1, 1, 1},
    {"H7", "Times New Roman,NoBold,14,NoItalic,NoUnderline", 0, 0, 1, 1},
    {"Listing", "Courier New,NoBold,12,NoItalic,NoUnderline", 0, 0, 0, 0},
    {"XMP", "Times New Roman,NoBold,12,NoItalic,NoUnderline", 0, 0, 0, 1},
    {"PlainText", "Times New Roman,NoBold,12,NoItalic,NoUnderline", 0, 0, 0, 1},
    {"Pre", "Courier New,NoBold,12,NoItalic,NoUnderline", 0, 0, 0, 0},
    {"Address", "Times New Roman,NoBold,12,Italic,NoUnderline", 0, 0, 1, 1},
    {"BlockQuote", "Times New Roman,NoBold,12,Italic,NoUnderline", 0, 0, 1, 1},
};

namespace {

const char kModule[] = "StyleSheet";
const char kSection[] = "Styles";
const char kFixedFace[] = "Courier New";

// Room for a key "<sheet>_<style>_font" or a registry name "<sheet>_Printer_<dpi>".
enum { KEY_SIZE = STYLESHEET_NAME_SIZE + 48 };

// The full name is kept beside the sheet because sheet->name is cut to its array size, while
// StyleSheet_find compares whole names.
struct Registered {
    char *name;  // the full name it was registered under
    StyleSheet *sheet;
};

// Entries 0 to g_count-1 are valid. Null with both counters at 0 is the empty state, from which
// the first registration allocates.
Registered *g_registry = nullptr;
int g_count = 0;
int g_capacity = 0;

StyleSheet_FontHooks g_fonts{};

// Handles go to whichever destroy hook is installed at this moment. Clearing each one keeps a
// later pass from deleting it twice.
void ReleaseFonts(ParagraphStyle *style) {
    for (FontVariant &v : style->variants) {
        if (v.font && g_fonts.destroy) g_fonts.destroy(v.font);
        v.font = nullptr;
    }
}

// Iterates by reference so that the slots themselves become null. A sheet emptied here can still
// be passed to StyleSheet_free, as callers do after a failed StyleSheet_initDefault.
void FreeStyles(StyleSheet *sheet) {
    for (ParagraphStyle *&style : sheet->styles) {
        if (style) ReleaseFonts(style);
        free(style);
        style = nullptr;
    }
}

// The next field of a description: skips empty fields, returns its length (0 at the end).
size_t NextField(const char *&p, const char *&field) {
    while (*p == ',') ++p;
    // The field points into the description and is not terminated, so callers need the returned
    // length. p stops on the comma or the final NUL, ready for the next call.
    field = p;
    while (*p && *p != ',') ++p;
    return static_cast<size_t>(p - field);
}

// Matching starts at the field's first letter, which is why "NoBold" does not count as "Bold"
// while "boldface" does.
bool BeginsWith(const char *field, size_t length, const char *word) {
    size_t n = strlen(word);
    return length >= n && strncasecomp(field, word, n) == 0;
}

// Also keeps the division in FontDesc_format away from zero.
int ResolutionOf(int resolution) { return resolution > 0 ? resolution : 72; }

const StyleDefault &DefaultOf(int style) {
    return STYLE_DEFAULTS[style >= 0 && style < STYLE_COUNT ? style : STYLE_NORMAL];
}

// Gives null for a bad index as well as for an absent style, so the accessors at the end need a
// single test before using the defaults.
const ParagraphStyle *StyleOf(const StyleSheet *sheet, int style) {
    if (!sheet || style < 0 || style >= STYLE_COUNT) return nullptr;
    return sheet->styles[style];
}

// A length times a single-precision factor, truncated toward zero. The product is taken in
// double precision, as the factor's users always have: 12 × 4.1666665f is 49.999998, not 50.
int32_t Scale(int32_t value, float factor) {
    double product = double(value) * double(factor);
    // Clamped before the cast, because converting an out-of-range double to an integer is
    // undefined in C++.
    if (product >= 2147483647.0) return INT32_MAX;
    if (product <= -2147483647.0) return -INT32_MAX;
    return static_cast<int32_t>(product);
}

// Saves only the name and the base font of each style; metrics, spacing and flags are not written,
// and loading takes them from the defaults again. number counts from 1, as StyleSheet_loadAll
// reads it.
bool WriteSheet(const StyleSheet *sheet, int number) {
    char key[KEY_SIZE];
    char value[FONT_DESC_SIZE];
    bool ok = true;
    HTBoundedFormat(key, sizeof key, "StyleSheet_Name_%d", number);
    // The write stands to the left of "&& ok" so that it still runs after an earlier failure; one
    // bad key does not stop the rest.
    ok = PL_WriteProfileString(kSection, key, sheet->name, gApp.settingsFile) == 0 && ok;
    for (int i = 0; i < STYLE_COUNT; ++i) {
        if (!sheet->styles[i]) continue;
        HTBoundedFormat(key, sizeof key, "%s_%s_font", sheet->name, STYLE_DEFAULTS[i].name);
        FontDesc_format(&sheet->styles[i]->variants[0].logfont, value, sizeof value, 72);
        ok = PL_WriteProfileString(kSection, key, value, gApp.settingsFile) == 0 && ok;
    }
    return ok;
}

// A default sheet registered under name; false when it could not be made (reported).
bool RegisterDefault(const char *name) {
    StyleSheet *sheet = StyleSheet_new();
    if (!sheet) return false;
    // Registration is tried only after the styles exist. Whichever step fails, the sheet still
    // belongs to this function and must be freed here.
    if (StyleSheet_initDefault(sheet) != 0 || StyleSheet_register(name, sheet) != 0) {
        StyleSheet_free(sheet);
        return false;
    }
    return true;
}

}  // namespace

// Each early return keeps what was read so far: "Arial,Bold" gives weight 700 and height 0.
// Skipped empty fields shift the later ones, so in "Arial,,12" the 12 is taken as the weight and
// no size is found.
void FontDesc_parse(const char *text, LogFont *font, int resolution) {
    if (!font) return;
    memset(font, 0, sizeof *font);
    font->weight = FONT_WEIGHT_NORMAL;
    const char *p = text ? text : "";
    const char *field = nullptr;
    size_t n = NextField(p, field);
    if (n == 0) return;
    HTBoundedCopyN(font->face, sizeof font->face, field, n);
    if ((n = NextField(p, field)) == 0) return;
    font->weight = BeginsWith(field, n, "Bold") ? FONT_WEIGHT_BOLD : FONT_WEIGHT_NORMAL;
    if ((n = NextField(p, field)) == 0) return;
    long points = strtol(field, nullptr, 10);  // stops at the comma
    // strtol can return far larger values, and 0 for text that is no number; the limit keeps the
    // 64-bit product below from overflowing.
    if (points > 32767) points = 32767;
    if (points < -32767) points = -32767;
    // Dividing by -72 yields the negative height that means character height: 12 points give 864 /
    // -72 = -12 at 72 pixels per inch and 3600 / -72 = -50 at 300.
    font->height = static_cast<int32_t>(int64_t(ResolutionOf(resolution)) * points / -72);
    if ((n = NextField(p, field)) == 0) return;
    font->italic = BeginsWith(field, n, "Italic") ? 1 : 0;
    if ((n = NextField(p, field)) == 0) return;
    font->underline = BeginsWith(field, n, "Underline") ? 1 : 0;
}

size_t FontDesc_format(const LogFont *font, char *buffer, size_t size, int resolution) {
    if (!buffer || size == 0) return 0;
    if (!font) {
        buffer[0] = '\0';
        return 0;
    }
    int64_t r = ResolutionOf(resolution);
    // Widened before negating, since the lowest 32-bit value has no positive counterpart in 32
    // bits.
    int64_t height = font->height < 0 ? -int64_t(font->height) : font->height;
    // Rounding up undoes the truncation in FontDesc_parse. At 96 pixels per inch, 10 points become
    // height -13, and (13 * 72 + 95) / 96 gives 10 again, where plain division would give 9.
    int64_t points = (height * 72 + r - 1) / r;
    if (points > INT32_MAX) points = INT32_MAX;
    char face[STYLE_FACE_SIZE];
    HTBoundedCopyN(face, sizeof face, font->face, sizeof font->face);  // terminated whatever it holds
    return HTBoundedFormat(buffer, size, "%s,%s,%d,%s,%s", face,
                           font->weight == FONT_WEIGHT_BOLD ? "Bold" : "NoBold", static_cast<int>(points),
                           font->italic ? "Italic" : "NoItalic", font->underline ? "Underline" : "NoUnderline");
}

// The table is copied, so the caller's structure need not outlive the call.
void StyleSheet_setFontHooks(const StyleSheet_FontHooks *hooks) { g_fonts = hooks ? *hooks : StyleSheet_FontHooks{}; }

const StyleSheet_FontHooks &StyleSheet_fontHooks(void) { return g_fonts; }

StyleSheet *StyleSheet_new(void) {
    // Zero filling makes every style pointer null, so StyleSheet_free works on the sheet however
    // little of it has been filled in.
    auto *sheet = static_cast<StyleSheet *>(calloc(1, sizeof(StyleSheet)));
    if (!sheet) ERR_OutOfMemory(kModule, "StyleSheet_new");
    return sheet;
}

// Style pointers are overwritten without being freed, so the sheet must not hold any styles yet.
// On failure the sheet itself remains the caller's.
int StyleSheet_initDefault(StyleSheet *sheet) {
    if (!sheet) return -1;
    sheet->left_margin = 10;
    sheet->top_margin = 20;
    sheet->image_gap = 4;
    sheet->control_gap = 4;
    sheet->blank_line = 12;
    sheet->indent = 20;
    sheet->rule_height = 30;
    sheet->image_border = 2;
    sheet->resolution = 72;
    for (int i = 0; i < STYLE_COUNT; ++i) {
        auto *style = static_cast<ParagraphStyle *>(calloc(1, sizeof(ParagraphStyle)));
        if (!style) {
            FreeStyles(sheet);
            ERR_OutOfMemory(kModule, "StyleSheet_initDefault");
            return -1;
        }
        const StyleDefault &d = STYLE_DEFAULTS[i];
        // Only variant 0 gets a record; the other fifteen stay zero until StyleSheet_getFont
        // derives them.
        FontDesc_parse(d.font, &style->variants[0].logfont, 72);
        style->wrap = d.wrap;
        style->flow = d.flow;
        style->space_before = d.space_before;
        style->space_after = d.space_after;
        sheet->styles[i] = style;
    }
    return 0;
}

void StyleSheet_free(StyleSheet *sheet) {
    if (!sheet) return;
    FreeStyles(sheet);
    free(sheet);
}

// Duplicate names are not rejected: a second sheet would be owned and counted, but StyleSheet_find
// would keep returning the first. Callers here look the name up beforehand.
int StyleSheet_register(const char *name, StyleSheet *sheet) {
    if (!sheet) return -1;
    if (!name) name = "";
    if (g_count == g_capacity) {
        int capacity = g_capacity ? g_capacity * 2 : 8;
        auto *grown = static_cast<Registered *>(realloc(g_registry, sizeof(Registered) * capacity));
        // A failed realloc leaves the old array intact, so the registry is still valid when this
        // returns.
        if (!grown) {
            ERR_OutOfMemory(kModule, "StyleSheet_register");
            return -1;
        }
        g_registry = grown;
        g_capacity = capacity;
    }
    char *copy = nullptr;
    // The name is copied before the sheet or the count is touched, so a failure adds no entry and
    // ownership does not move.
    if (!HTSACopy(&copy, name)) return -1;  // reported
    HTBoundedCopy(sheet->name, sizeof sheet->name, name);
    g_registry[g_count++] = Registered{copy, sheet};
    return 0;
}

StyleSheet *StyleSheet_find(const char *name) {
    if (!name) return nullptr;
    for (int i = 0; i < g_count; ++i)
        if (strcmp(g_registry[i].name, name) == 0) return g_registry[i].sheet;
    return nullptr;
}

int StyleSheet_count(void) { return g_count; }

StyleSheet *StyleSheet_at(int index) { return index >= 0 && index < g_count ? g_registry[index].sheet : nullptr; }

// Sheet and FontVariant pointers obtained earlier dangle after this call. Resetting the counters
// along with the array lets registration start afresh.
void StyleSheet_freeAll(void) {
    for (int i = 0; i < g_count; ++i) {
        StyleSheet_free(g_registry[i].sheet);
        free(g_registry[i].name);
    }
    free(g_registry);
    g_registry = nullptr;
    g_count = g_capacity = 0;
}

FontVariant *StyleSheet_getFont(StyleSheet *sheet, int style, int format) {
    if (!sheet || style < 0 || style >= STYLE_COUNT || !sheet->styles[style]) return nullptr;
    ParagraphStyle *s = sheet->styles[style];
    // Works as a mask because STYLE_VARIANTS is a power of two: bits above the lowest four are
    // dropped and the index stays within 0 to 15.
    format &= STYLE_VARIANTS - 1;
    FontVariant *v = &s->variants[format];
    if (v->font) return v;
    // Starts from a copy of the base record, so attributes the base already has survive. For
    // format 0 the same record is simply written back.
    LogFont font = s->variants[0].logfont;
    if (format & FORMAT_BOLD) font.weight = FONT_WEIGHT_BOLD;
    if (format & FORMAT_UNDERLINE) font.underline = 1;
    if (format & FORMAT_ITALIC) font.italic = 1;
    if (format & FORMAT_FIXED) {
        font.pitch_and_family = FONT_FAMILY_MODERN | FONT_FIXED_PITCH;
        HTBoundedCopy(font.face, sizeof font.face, kFixedFace);
    }
    v->logfont = font;
    memset(&v->metrics, 0, sizeof v->metrics);
    // Success without a stored handle counts as failure too. The handle is left null, so the next
    // request tries again instead of returning an unusable variant.
    if (!g_fonts.create || g_fonts.create(v) != 0 || !v->font) {
        v->font = nullptr;
        return nullptr;
    }
    return v;
}

StyleSheet *StyleSheet_forPrinter(const char *name, int resolution) {
    if (!name) return nullptr;
    char printerName[KEY_SIZE];
    HTBoundedFormat(printerName, sizeof printerName, "%s_Printer_%d", name, resolution);
    // Looking first means one copy per name and resolution, with its fonts reused. Later changes
    // to the source sheet do not reach a copy already made.
    if (StyleSheet *known = StyleSheet_find(printerName)) return known;
    const StyleSheet *source = StyleSheet_find(name);
    if (!source) return nullptr;

    StyleSheet *copy = StyleSheet_new();
    if (!copy) return nullptr;
    for (int i = 0; i < STYLE_COUNT; ++i) {
        if (!source->styles[i]) continue;
        auto *style = static_cast<ParagraphStyle *>(malloc(sizeof(ParagraphStyle)));
        if (!style) {
            ERR_OutOfMemory(kModule, "StyleSheet_forPrinter");
            StyleSheet_free(copy);
            return nullptr;
        }
        // Brings over flags, spacing and records together with the source's handles. These must be
        // cleared next, or both sheets would destroy the same font.
        memcpy(style, source->styles[i], sizeof *style);
        for (FontVariant &v : style->variants) v.font = nullptr;  // the handles stay the screen's
        copy->styles[i] = style;
    }

    const float factor = static_cast<float>(resolution) / 72.0f;
    copy->left_margin = Scale(source->left_margin, factor);
    copy->top_margin = Scale(source->top_margin, factor);
    copy->image_gap = Scale(source->image_gap, factor);
    copy->control_gap = Scale(source->control_gap, factor);
    copy->blank_line = Scale(source->blank_line, factor);
    copy->indent = Scale(source->indent, factor);
    copy->rule_height = Scale(source->rule_height, factor);
    copy->image_border = Scale(source->image_border, factor);
    copy->resolution = resolution;
    for (ParagraphStyle *style : copy->styles) {
        if (!style) continue;
        // Scaling variant 0 is enough, since StyleSheet_getFont rebuilds the others from it. At
        // 300 pixels per inch a height of -12 becomes -49, one less than the -50 FontDesc_parse
        // computes with integers.
        style->variants[0].logfont.height = Scale(style->variants[0].logfont.height, factor);
    }
    if (StyleSheet_register(printerName, copy) != 0) {
        StyleSheet_free(copy);
        return nullptr;
    }
    return copy;
}

int StyleSheet_loadAll(void) {
    // Emptying the registry first also means that only sheets loaded or added below can be written
    // back, not printer copies.
    StyleSheet_freeAll();
    const char *file = gApp.settingsFile;
    char key[KEY_SIZE];
    char name[STYLESHEET_NAME_SIZE];
    char def[FONT_DESC_SIZE];
    char value[FONT_DESC_SIZE];

    int count = PL_GetProfileInt(kSection, "Count_Style_Sheets", 0, file);
    // A count far past any real list would only make start-up read the file for ever.
    if (count > STYLESHEET_MAX_READ) count = STYLESHEET_MAX_READ;
    for (int i = 1; i <= count; ++i) {
        HTBoundedFormat(key, sizeof key, "StyleSheet_Name_%d", i);
        PL_GetProfileString(kSection, key, "", name, sizeof name, file);
        // A missing number or a repeated name is passed over and reading goes on, so the first
        // entry of a name wins.
        if (!name[0] || StyleSheet_find(name)) continue;
        StyleSheet *sheet = StyleSheet_new();
        if (!sheet) continue;
        if (StyleSheet_initDefault(sheet) != 0) {
            StyleSheet_free(sheet);
            continue;
        }
        for (int s = 0; s < STYLE_COUNT; ++s) {
            LogFont &font = sheet->styles[s]->variants[0].logfont;
            HTBoundedFormat(key, sizeof key, "%s_%s_font", name, STYLE_DEFAULTS[s].name);
            // The built-in font serves as the fallback text for an absent key. It survives the
            // round trip: height -18 is written as 18 and parsed back to -18.
            FontDesc_format(&font, def, sizeof def, 72);
            PL_GetProfileString(kSection, key, def, value, sizeof value, file);
            FontDesc_parse(value, &font, 72);
        }
        if (StyleSheet_register(name, sheet) != 0) StyleSheet_free(sheet);
    }

    bool changed = false;
    if (!StyleSheet_find(STYLESHEET_DEFAULT_NAME) && RegisterDefault(STYLESHEET_DEFAULT_NAME)) changed = true;
    // An empty default name names no sheet: documents then fall back on MixedMedium.
    const char *wanted = gPrefs.defaultStyleSheet;
    // Runs after the built-in sheet is ensured, so a preference naming that same sheet finds it
    // and adds no duplicate.
    if (wanted[0] && !StyleSheet_find(wanted) && RegisterDefault(wanted)) changed = true;
    // When nothing had to be added, the settings file is left untouched.
    if (!changed) return 0;

    bool ok = true;
    char number[16];
    HTBoundedFormat(number, sizeof number, "%d", g_count);
    ok = PL_WriteProfileString(kSection, "Count_Style_Sheets", number, file) == 0 && ok;
    // Sheets are numbered afresh from 1 in registry order, matching the count just written and
    // closing gaps left by skipped entries.
    for (int i = 0; i < g_count; ++i) ok = WriteSheet(g_registry[i].sheet, i + 1) && ok;
    return ok ? 0 : -1;
}

// The style's own value wins even when it is 0; the built-in table is consulted only when there is
// no style record. The three accessors below work the same way.
int StyleSheet_flow(const StyleSheet *sheet, int style) {
    const ParagraphStyle *s = StyleOf(sheet, style);
    return s ? s->flow : DefaultOf(style).flow;
}

int StyleSheet_wrap(const StyleSheet *sheet, int style) {
    const ParagraphStyle *s = StyleOf(sheet, style);
    return s ? s->wrap : DefaultOf(style).wrap;
}

int StyleSheet_spaceBefore(const StyleSheet *sheet, int style) {
    const ParagraphStyle *s = StyleOf(sheet, style);
    return s ? s->space_before : DefaultOf(style).space_before;
}

int StyleSheet_spaceAfter(const StyleSheet *sheet, int style) {
    const ParagraphStyle *s = StyleOf(sheet, style);
    return s ? s->space_after : DefaultOf(style).space_after;
}
