// StyleSheet.h — named sets of fourteen paragraph styles with their fonts and the page metrics
// of layout.
// Exports StyleSheet_ and FontDesc_.
//
// Sheets are registered by name in one process-wide list that owns them; documents keep a
// plain pointer to theirs. Each style has sixteen font variants, one per combination of the
// character format bits; variant 0's font record is the style's base font, the others are
// derived from it on first use. The records are portable: the platform makes the real fonts
// through StyleSheet_FontHooks and keeps their handles and metrics in the variants.
#pragma once

#include <cstddef>
#include <cstdint>

class Measurer;
struct Plan;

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
    FONT_DESC_SIZE = 96,         // room for any description FontDesc_format writes
    STYLESHEET_MAX_READ = 1024,  // sheets read from the settings file at most
};

// Style indices; the HTML stream selects them by element.
enum {
    STYLE_NORMAL = 0, STYLE_H1 = 1, STYLE_H2 = 2, STYLE_H3 = 3, STYLE_H4 = 4, STYLE_H5 = 5,
    STYLE_H6 = 6, STYLE_H7 = 7, STYLE_LISTING = 8, STYLE_XMP = 9, STYLE_PLAINTEXT = 10,
    STYLE_PRE = 11, STYLE_ADDRESS = 12, STYLE_BLOCKQUOTE = 13,
};

// Values of the font record, as the platform defines them.
enum {
    FONT_WEIGHT_NORMAL = 400,
    FONT_WEIGHT_BOLD = 700,
    FONT_FIXED_PITCH = 0x01,
    FONT_FAMILY_MODERN = 0x30,
};

// The platform's logical font record, member for member (LOGFONTA).
struct LogFont {
    int32_t height;  // negative: character height in pixels; positive: cell height
    int32_t width;
    int32_t escapement;
    int32_t orientation;
    int32_t weight;
    uint8_t italic;
    uint8_t underline;
    uint8_t strike_out;
    uint8_t char_set;
    uint8_t out_precision;
    uint8_t clip_precision;
    uint8_t quality;
    uint8_t pitch_and_family;
    char face[STYLE_FACE_SIZE];  // always terminated: at most 31 characters
};

// What layout reads of a font, measured once when the font is made.
struct FontMetrics {
    int32_t height;  // ascent + descent
    int32_t ascent;
    int32_t descent;
    int32_t internal_leading;
    int32_t external_leading;
    int32_t ave_char_width;
    int32_t max_char_width;
};

// One font of a style: the record it is made from, the platform's handle (null until first
// use) and its metrics.
struct FontVariant {
    LogFont logfont;
    void *font;  // HFONT
    FontMetrics metrics;
};

struct ParagraphStyle {
    FontVariant variants[STYLE_VARIANTS];  // by format bits; variants[0].logfont is the base font
    int32_t wrap;          // long lines break at spaces
    int32_t flow;          // white space collapses; line breaks at line start are ignored
    int32_t space_before;  // blank lines before a paragraph of this style
    int32_t space_after;   // blank lines after it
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

// Fills font from a description "face,weight,size,slant,underline" (e.g. "Times New
// Roman,NoBold,12,NoItalic,NoUnderline"): an all-zero record with weight 400, then the fields
// split at commas (empty fields skipped) taken in order until one is missing. The face is cut
// to 31 characters; a weight beginning with "Bold", a slant beginning with "Italic" and an
// underline field beginning with "Underline" (any letter case) set bold, italic, underline;
// the size in points becomes the height resolution × size ÷ −72. Null text gives the zero
// record; a resolution of 0 or less counts as 72.
void FontDesc_parse(const char *text, LogFont *font, int resolution);

// Writes the description of font into buffer (size bytes, always terminated): face, "Bold," or
// "NoBold," (bold only at weight 700 exactly), the size in whole points rounded up and ",",
// "Italic," or "NoItalic,", "Underline" or "NoUnderline". Returns its length.
size_t FontDesc_format(const LogFont *font, char *buffer, size_t size, int resolution);

// The fonts group of the front-end table (FrontEnd.h): the platform's fonts and measurers.
// Every entry is optional; without create no font is made, without openMeasurer layout is
// refused. Registration insists on the partner of each given entry (destroy with create,
// closeMeasurer with openMeasurer), since what one makes the other must release.
struct StyleSheet_FontHooks {
    // Makes the font of variant->logfont, storing its handle in variant->font and its metrics
    // in variant->metrics. Returns 0, or -1 when the font cannot be made.
    int (*create)(FontVariant *variant);
    // Deletes a font handle create stored.
    void (*destroy)(void *font);
    // A measurer on the window's device context (its paint context while it has one) with the
    // system font selected; null when there is none, which refuses the layout.
    Measurer *(*openMeasurer)(Plan *window);
    // Restores the device context's font and releases what openMeasurer took.
    void (*closeMeasurer)(Plan *window, Measurer *measurer);
};
// Installs the group (FrontEnd_register does; null: none of them). The group in force is
// StyleSheet_fontHooks().
void StyleSheet_setFontHooks(const StyleSheet_FontHooks *hooks);
const StyleSheet_FontHooks &StyleSheet_fontHooks(void);

// A new zero-filled sheet, or null (reported) when out of memory. Free it with StyleSheet_free
// unless it was registered.
StyleSheet *StyleSheet_new(void);

// Fills a zeroed sheet with the default metrics and fourteen new default styles. Returns 0, or
// -1 (reported) when out of memory, with every style made so far freed again.
int StyleSheet_initDefault(StyleSheet *sheet);

// Frees a sheet that is not registered, with its styles and their fonts. Null is fine.
void StyleSheet_free(StyleSheet *sheet);

// Copies name into the sheet (cut to 255 characters) and appends (name, sheet) to the registry,
// which owns the sheet from then on. Returns 0, or -1 (reported) when out of memory; the sheet
// then stays the caller's.
int StyleSheet_register(const char *name, StyleSheet *sheet);

// The first registered sheet of exactly this name (letter case counts), or null.
StyleSheet *StyleSheet_find(const char *name);

// The registered sheets in registration order, for lists of sheet names: how many there are,
// and the one at index (null outside 0..count-1).
int StyleSheet_count(void);
StyleSheet *StyleSheet_at(int index);

// Deletes every font handle, frees every registered sheet and empties the registry.
void StyleSheet_freeAll(void);

// The font variant of style (0..13) and format bits (FORMAT_ bits of HTDocument.h) in sheet,
// made on first use from the base font: bold sets weight 700, italic and underline set theirs,
// fixed pitch makes it "Courier New" with a fixed pitch and modern family. Bits only add. Null
// when the font cannot be made (or no sheet, or a bad index); the caller then keeps the font
// it had.
FontVariant *StyleSheet_getFont(StyleSheet *sheet, int style, int format);

// The sheet name scaled to resolution pixels per inch, registered as "<name>_Printer_<dpi>"
// the first time it is asked for and found there afterwards. Lengths and base font heights
// are multiplied by resolution ÷ 72 held in single precision and truncated, so 300 dots per
// inch give a left margin of 41 and a rule height of 124. Null when no sheet has that name
// (or out of memory, reported).
StyleSheet *StyleSheet_forPrinter(const char *name, int resolution);

// Start-up: empties the registry and registers the sheets the [Styles] section of the settings
// file (gApp.settingsFile) names, each with the default metrics and the fonts of its
// "<sheet>_<style>_font" keys; then "MixedMedium" and the Default_Style_Sheet name when
// missing, and in that case writes the registry back to the section. Returns 0, or -1 when
// writing back failed.
int StyleSheet_loadAll(void);

// What the builder, layout and export read of a style. A null sheet, a missing style or an
// index outside 0..13 gives the built-in default of the style (of Normal for a bad index).
int StyleSheet_flow(const StyleSheet *sheet, int style);
int StyleSheet_wrap(const StyleSheet *sheet, int style);
int StyleSheet_spaceBefore(const StyleSheet *sheet, int style);
int StyleSheet_spaceAfter(const StyleSheet *sheet, int style);
