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

// Measures on a device context: the font a variant names is selected into it.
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

    HDC dc_;
    FontMetrics current_;
    bool drawText_;  // Win32s on Windows 3.x measures with DrawText
};
