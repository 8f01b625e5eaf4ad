// FixedMeasurer.cpp — the fixed-advance font of the native tests and benchmarks.
//
// Every number here follows from the font record alone, so a test can work out any box by
// hand: a 12-pixel Normal run of n characters is 6n wide and 15 high, its baseline 12 down.

#include "FixedMeasurer.h"

#include "HTDocument.h"
#include "HTForm.h"

namespace {

int g_token;  // what every fixed font handle points at

// Cannot fail: the metrics come from arithmetic on the record, and all variants share one handle,
// so nothing is allocated per font.
int CreateFixed(FontVariant *variant) {
    variant->metrics = FixedFont_metrics(variant->logfont);
    variant->font = &g_token;
    return 0;
}

// Nothing to release, since the handle is the address of a static.
void DestroyFixed(void *) {}

Measurer *OpenFixed(Plan *) { return new FixedMeasurer; }
void CloseFixed(Plan *, Measurer *m) { delete m; }

// Height 12 gives ascent 12, descent 3, height 15 and average width 6; controlSize uses these
// whatever font is selected.
FontMetrics NormalMetrics() {
    LogFont normal{};
    normal.height = -12;
    normal.weight = FONT_WEIGHT_NORMAL;
    return FixedFont_metrics(normal);
}

}  // namespace

// Divisions truncate: height -13 gives descent 3, external leading 2 and width 6, or 7 in bold.
// The line height leaves out the external leading.
FontMetrics FixedFont_metrics(const LogFont &font) {
    int32_t h = font.height < 0 ? -font.height : font.height;
    FontMetrics m{};
    m.ascent = h;
    m.descent = h / 4;
    m.height = m.ascent + m.descent;
    m.internal_leading = 0;
    m.external_leading = h / 6;
    m.ave_char_width = h / 2 + (font.weight >= FONT_WEIGHT_BOLD ? 1 : 0);
    m.max_char_width = m.ave_char_width;
    return m;
}

StyleSheet_FontHooks FixedFont_hooks(void) {
    StyleSheet_FontHooks fonts{};
    fonts.create = CreateFixed;
    fonts.destroy = DestroyFixed;
    fonts.openMeasurer = OpenFixed;
    fonts.closeMeasurer = CloseFixed;
    return fonts;
}

// Until the first select, text measures 8 wide per character and 20 high.
FixedMeasurer::FixedMeasurer() {
    LogFont system{};
    system.height = -16;
    system.weight = FONT_WEIGHT_NORMAL;
    current_ = FixedFont_metrics(system);
}

// Copies the metrics, so the variant is not needed afterwards; null keeps the current font.
void FixedMeasurer::select(const FontVariant *variant) {
    if (variant) current_ = variant->metrics;
}

// The text is never read; only its length counts.
void FixedMeasurer::extent(const char *, int32_t length, int32_t *width, int32_t *height) {
    ++calls_;
    measured_ += length;
    *width = length * current_.ave_char_width;
    *height = current_.height;
}

int32_t FixedMeasurer::fit(const char *, int32_t length, int32_t max_width, int32_t *width) {
    ++calls_;
    int32_t advance = current_.ave_char_width;
    // A non-bold record of height 0 or 1 has advance 0, which must not be divided by; everything
    // then fits. With advance 6, max_width 40 and length 10, n is 6 and the width 36.
    int32_t n = advance > 0 ? max_width / advance : length;
    if (n > length) n = length;
    // A negative max_width gives a negative quotient, which must not reach measured_ or the width.
    if (n < 0) n = 0;
    // Counts only the characters that fit, where extent counts the full length.
    measured_ += n;
    *width = n * advance;
    return n;
}

// On false, width and height are left untouched.
bool FixedMeasurer::controlSize(const HTDocument *document, int32_t element, int32_t *width, int32_t *height) {
    if (!document || element < 0 || element >= document->count) return false;
    const HTElement &e = document->elements[element];
    const FormControl *c = e.control;
    if (!c) return false;
    const FontMetrics m = NormalMetrics();
    switch (e.kind) {
    case ELEMENT_TEXT_FIELD:
    case ELEMENT_PASSWORD:
        *width = m.ave_char_width * c->columns;
        *height = m.height * c->rows + 10;
        return true;
    case ELEMENT_CHECKBOX:
    case ELEMENT_RADIO:
        *width = 20;
        *height = 14;
        return true;
    // A six-character caption gives 46 × 22.
    case ELEMENT_SUBMIT:
    case ELEMENT_RESET:
        *width = int32_t(c->caption_length) * m.ave_char_width + 10;
        *height = m.height + 7;
        return true;
    case ELEMENT_DROPDOWN:
        *width = 160;
        *height = m.height + 6;
        return true;
    case ELEMENT_LISTBOX:
    case ELEMENT_MULTI_LISTBOX:
        *width = m.max_char_width * 20;
        *height = m.height * c->rows;
        return true;
    case ELEMENT_TEXTAREA:
        *width = m.ave_char_width * c->columns;
        *height = m.height * c->rows + 26;
        return true;
    default:
        return false;
    }
}
