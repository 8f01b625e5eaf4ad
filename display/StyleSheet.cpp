// StyleSheet.cpp — the style-sheet records, their defaults and the registry of named sheets.
//
// The registry keeps registration order and owns its sheets until StyleSheet_freeAll. Platform
// fonts are not made here: a style's variants stay null until the font code creates them.

#include "StyleSheet.h"

#include <cstdlib>
#include <cstring>

#include "ERR.h"
#include "HTBounded.h"
#include "HTString.h"

const char STYLESHEET_DEFAULT_NAME[] = "MixedMedium";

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

struct Registered {
    char *name;  // the full name it was registered under
    StyleSheet *sheet;
};

Registered *g_registry = nullptr;
int g_count = 0;
int g_capacity = 0;

void FreeStyles(StyleSheet *sheet) {
    for (ParagraphStyle *&style : sheet->styles) {
        // The variants belong to the platform font code, which releases them before this runs.
        free(style);
        style = nullptr;
    }
}

// The next field of a description: skips empty fields, returns its length (0 at the end).
size_t NextField(const char *&p, const char *&field) {
    while (*p == ',') ++p;
    field = p;
    while (*p && *p != ',') ++p;
    return static_cast<size_t>(p - field);
}

bool BeginsWith(const char *field, size_t length, const char *word) {
    size_t n = strlen(word);
    return length >= n && strncasecomp(field, word, n) == 0;
}

const StyleDefault &DefaultOf(int style) {
    return STYLE_DEFAULTS[style >= 0 && style < STYLE_COUNT ? style : STYLE_NORMAL];
}

const ParagraphStyle *StyleOf(const StyleSheet *sheet, int style) {
    if (!sheet || style < 0 || style >= STYLE_COUNT) return nullptr;
    return sheet->styles[style];
}

}  // namespace

void StyleFont_parse(const char *text, StyleFont *font) {
    if (!font) return;
    memset(font, 0, sizeof *font);
    const char *p = text ? text : "";
    const char *field = nullptr;
    size_t n = NextField(p, field);
    if (n == 0) return;
    HTBoundedCopyN(font->face, sizeof font->face, field, n);
    if ((n = NextField(p, field)) == 0) return;
    font->bold = BeginsWith(field, n, "Bold");
    if ((n = NextField(p, field)) == 0) return;
    long points = strtol(field, nullptr, 10);  // stops at the comma
    font->points = points > 32767 ? 32767 : points < -32767 ? -32767 : static_cast<int32_t>(points);
    if ((n = NextField(p, field)) == 0) return;
    font->italic = BeginsWith(field, n, "Italic");
    if ((n = NextField(p, field)) == 0) return;
    font->underline = BeginsWith(field, n, "Underline");
}

StyleSheet *StyleSheet_new(void) {
    auto *sheet = static_cast<StyleSheet *>(calloc(1, sizeof(StyleSheet)));
    if (!sheet) ERR_OutOfMemory(kModule, "StyleSheet_new");
    return sheet;
}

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
        HTBoundedCopy(style->description, sizeof style->description, d.font);
        StyleFont_parse(d.font, &style->font);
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

int StyleSheet_register(const char *name, StyleSheet *sheet) {
    if (!sheet) return -1;
    if (!name) name = "";
    if (g_count == g_capacity) {
        int capacity = g_capacity ? g_capacity * 2 : 8;
        auto *grown = static_cast<Registered *>(realloc(g_registry, sizeof(Registered) * capacity));
        if (!grown) {
            ERR_OutOfMemory(kModule, "StyleSheet_register");
            return -1;
        }
        g_registry = grown;
        g_capacity = capacity;
    }
    char *copy = nullptr;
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

void StyleSheet_freeAll(void) {
    for (int i = 0; i < g_count; ++i) {
        StyleSheet_free(g_registry[i].sheet);
        free(g_registry[i].name);
    }
    free(g_registry);
    g_registry = nullptr;
    g_count = g_capacity = 0;
}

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
