// FontsWin.h — the style sheets' fonts as GDI fonts, and the GDI measurer of layout.
#pragma once

#include <windows.h>

#include "Measurer.h"

// The font entries of the fonts group: each variant becomes a GDI font made from its record,
// measured on the screen's device context.
StyleSheet_FontHooks FontsWin_Hooks(void);

// The platform font record of a portable one.
LOGFONTA FontsWin_logFont(const LogFont &font);

// What layout reads of a GDI font's text metrics.
FontMetrics FontsWin_metrics(const TEXTMETRICA &tm);

// The advances of a font's code-page characters, read once when the style sheets' hooks made
// the font: the width GDI gives a text in that font is the sum of its characters' advances
// plus the overhang (of synthesized bold and italic), as unkerned TextOut places them.
struct FontAdvances {
    LogFont logfont;       // the record the font was made from
    int32_t advance[256];  // by character code
    int32_t overhang;      // added once to any text of at least one character
    SIZE empty;            // the extent of no text
};

// The advances of variant's font, or null when its widths are not sums of advances to the
// pixel (checked when the font was made) or the font was not made by these hooks: its texts
// are then measured by GDI.
const FontAdvances *FontsWin_advances(const FontVariant *variant);

// Whether measurers made from now on may measure from the advances (the default) or ask GDI
// for every text. Returns the setting before. Only tests and benchmarks turn it off, to compare.
bool FontsWin_useAdvances(bool on);

// Measures on a device context. Texts in a font with advances are measured from them on a
// display device context; any other text (a printer, the system font, a font whose advances
// are not exact, Win32s) is measured by GDI with the variant's font selected.
class GdiMeasurer : public Measurer {
  public:
    // Starts with the metrics of the font dc has selected.
    explicit GdiMeasurer(HDC dc);
    void select(const FontVariant *variant) override;
    const FontMetrics &metrics() const override { return current_; }
    void extent(const char *text, int32_t length, int32_t *width, int32_t *height) override;
    int32_t fit(const char *text, int32_t length, int32_t max_width, int32_t *width) override;
    bool controlSize(const HTDocument *document, int32_t element, int32_t *width, int32_t *height) override;

    HDC dc() const { return dc_; }

  private:
    int32_t width(const char *text, int32_t length);
    int64_t Sum(const char *text, int32_t length) const;  // of the current advances
    void selectCurrent();

    HDC dc_;
    FontMetrics current_;
    bool drawText_;                // Win32s on Windows 3.x measures with DrawText
    bool tablesAllowed_;           // a display context in text mapping: advances are exact here
    const FontAdvances *advances_;  // of the current font, or null: measure with GDI
    HFONT font_;                   // the current font; null: the one dc had
    HFONT selected_;               // what was selected into dc last; null: the one it had

    // The advances of the last few variants selected: runs switch among a handful of fonts,
    // and finding a font's advances costs more than measuring a run with them.
    struct Recent {
        const FontVariant *variant;
        HFONT font;
        const FontAdvances *advances;
    };
    Recent recent_[8];
    unsigned next_;  // the entry to replace next

    // The text fit measured last from advances and the sum of the advances of its fitCount_
    // first characters: the break search measures a prefix of it right after, whose sum is that
    // less a short tail. Any other call forgets it.
    const char *fitText_;
    const FontAdvances *fitAdvances_;
    int32_t fitCount_;
    int64_t fitSum_;
};
