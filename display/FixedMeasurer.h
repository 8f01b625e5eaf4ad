// FixedMeasurer.h — a deterministic fixed-advance font, for native tests and benchmarks.
// Exports FixedMeasurer and FixedFont_.
//
// A font whose record has height h (its absolute value, in pixels) has ascent h, descent h/4,
// external leading h/6 and every character h/2 pixels wide, one more when the weight is bold;
// the system font is 16 pixels high. Controls are sized from their field records as the
// program sizes its control windows: text fields average width × columns by height × rows
// + 10, check boxes and radio buttons 20 × 14, buttons their caption + (10, 7), drop-down
// lists 160 × (height + 6), list boxes maximum width × 20 by height × rows, text areas
// average width × columns by height × rows + 26, all in the Normal style's fixed font.
#pragma once

#include "Measurer.h"

// The fixed metrics of a font record.
FontMetrics FixedFont_metrics(const LogFont &font);

// A fonts group of fixed fonts (every create succeeds) and fixed measurers (new FixedMeasurer,
// deleted when closed), for a front-end table.
StyleSheet_FontHooks FixedFont_hooks(void);

class FixedMeasurer : public Measurer {
  public:
    FixedMeasurer();
    void select(const FontVariant *variant) override;
    const FontMetrics &metrics() const override { return current_; }
    void extent(const char *text, int32_t length, int32_t *width, int32_t *height) override;
    int32_t fit(const char *text, int32_t length, int32_t max_width, int32_t *width) override;
    bool controlSize(const HTDocument *document, int32_t element, int32_t *width, int32_t *height) override;

    // How many extent and fit calls were made, and over how many characters in all.
    int64_t calls() const { return calls_; }
    int64_t measured() const { return measured_; }

  private:
    FontMetrics current_;
    int64_t calls_ = 0;
    int64_t measured_ = 0;
};
