// StyleSheet.h — named sets of fourteen paragraph styles with the page metrics of layout.
//
// Sheets are registered by name in one process-wide list that owns them; documents keep a
// plain pointer to theirs. This half is portable: each style keeps its font description as the
// text of the settings file and as a portable font record. The platform font code fills the
// sixteen font variants of a style on first use, and the settings and printer code read, write
// and scale sheets; those halves live beside the platform code.
#pragma once

#include <cstddef>
#include <cstdint>

// <windows.h> brings in imm.h, whose macro of this name would replace the enumerator below in
// every Win32 file that includes both.
#ifdef STYLE_DESCRIPTION_SIZE
#undef STYLE_DESCRIPTION_SIZE
#endif

enum {
    STYLE_COUNT = 14,            // paragraph styles per sheet
    STYLE_VARIANTS = 16,         // font variants per style, one per combination of format bits
    STYLESHEET_NAME_SIZE = 256,  // room for a sheet name, terminating NUL included
    STYLE_FACE_SIZE = 32,        // room for a face name, as the platform's font record has
    STYLE_DESCRIPTION_SIZE = 256,  // room for a font description
};

// Style indices; the HTML stream selects them by element.
enum {
    STYLE_NORMAL = 0, STYLE_H1 = 1, STYLE_H2 = 2, STYLE_H3 = 3, STYLE_H4 = 4, STYLE_H5 = 5,
    STYLE_H6 = 6, STYLE_H7 = 7, STYLE_LISTING = 8, STYLE_XMP = 9, STYLE_PLAINTEXT = 10,
    STYLE_PRE = 11, STYLE_ADDRESS = 12, STYLE_BLOCKQUOTE = 13,
};

// A font as a description names it: "face,weight,size,slant,underline".
struct StyleFont {
    char face[STYLE_FACE_SIZE];
    int32_t points;     // size in points (the platform height is -points at 72 pixels per inch)
    int32_t bold;       // 1 when the weight field begins with "Bold"
    int32_t italic;     // 1 when the slant field begins with "Italic"
    int32_t underline;  // 1 when the underline field begins with "Underline"
};

// The platform's font for one format combination (font record, handle, metrics); defined by the
// platform font code, which allocates a style's STYLE_VARIANTS of them on first use.
struct FontVariant;

struct ParagraphStyle {
    char description[STYLE_DESCRIPTION_SIZE];  // the font description, as the settings file has it
    StyleFont font;           // the base font, parsed from the description
    FontVariant *variants;    // platform fonts by format bits; null until the font code makes them
    int32_t wrap;             // long lines break at spaces
    int32_t flow;             // white space collapses; line breaks at line start are ignored
    int32_t space_before;     // blank lines before a paragraph of this style
    int32_t space_after;      // blank lines after it
};

struct StyleSheet {
    int32_t left_margin;   // x of a line at indent level 0; also the right margin
    int32_t top_margin;    // y of the first line
    int32_t image_gap;     // horizontal space after an image
    int32_t control_gap;   // space after a form control; slack around aligned images and controls
    int32_t blank_line;    // height of one blank line
    int32_t indent;        // indent per list level; also the tab stop interval
    int32_t rule_height;   // height of the line box of a horizontal rule
    int32_t image_border;  // frame width around an image inside an anchor
    int32_t resolution;    // device pixels per inch the lengths are for; 72 on the screen
    char name[STYLESHEET_NAME_SIZE];
    ParagraphStyle *styles[STYLE_COUNT];  // owned
};

// The built-in defaults of one style: its name (the settings-file key part), font description,
// spacing and white-space flags.
struct StyleDefault {
    const char *name;
    const char *font;
    int32_t space_before;
    int32_t space_after;
    int32_t flow;
    int32_t wrap;
};
extern const StyleDefault STYLE_DEFAULTS[STYLE_COUNT];

// The sheet every document falls back on and the start-up code always registers.
extern const char STYLESHEET_DEFAULT_NAME[];  // "MixedMedium"

// Fills font from a description: fields split at commas (empty fields skipped), taken in order
// until one is missing; face cut to STYLE_FACE_SIZE - 1 characters, everything not given 0.
void StyleFont_parse(const char *text, StyleFont *font);

// A new zero-filled sheet, or null (reported) when out of memory. Free it with StyleSheet_free
// unless it was registered.
StyleSheet *StyleSheet_new(void);

// Fills a zeroed sheet with the default metrics and fourteen new default styles. Returns 0, or
// -1 (reported) when out of memory, with every style made so far freed again.
int StyleSheet_initDefault(StyleSheet *sheet);

// Frees a sheet that is not registered, with its styles. Null is fine.
void StyleSheet_free(StyleSheet *sheet);

// Copies name into the sheet (cut to 255 characters) and appends (name, sheet) to the registry,
// which owns the sheet from then on. Returns 0, or -1 (reported) when out of memory; the sheet
// then stays the caller's.
int StyleSheet_register(const char *name, StyleSheet *sheet);

// The first registered sheet of exactly this name (letter case counts), or null.
StyleSheet *StyleSheet_find(const char *name);

// Frees every registered sheet and empties the registry.
void StyleSheet_freeAll(void);

// The registered sheets in registration order: how many, and the one at index (null outside
// 0..count - 1). The registry owns them; its name is sheet->name.
int StyleSheet_count(void);
StyleSheet *StyleSheet_at(int index);

// What the builder, layout and export read of a style. A null sheet, a missing style or an
// index outside 0..13 gives the built-in default of the style (of Normal for a bad index).
int StyleSheet_flow(const StyleSheet *sheet, int style);
int StyleSheet_wrap(const StyleSheet *sheet, int style);
int StyleSheet_spaceBefore(const StyleSheet *sheet, int style);
int StyleSheet_spaceAfter(const StyleSheet *sheet, int style);
