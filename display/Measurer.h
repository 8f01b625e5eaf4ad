// Measurer.h — how layout measures: the one seam between the portable layout and a device.
//
// Layout asks the style sheet for the font variant of a run's style and format
// (StyleSheet_getFont), makes it current here, and measures the run in it. The program measures
// with GDI on the window's or the printer's device context; the native tests and benchmarks
// with FixedMeasurer, a deterministic fixed-advance font. Extents must never shrink as
// characters are added to a text: the break search relies on it.
#pragma once

#include <cstdint>

#include "StyleSheet.h"

struct HTDocument;

class Measurer {
  public:
    virtual ~Measurer() = default;

    // Makes variant's font current for the following measurements. Callers pass only variants
    // that exist; a font that could not be made leaves the current one in place.
    virtual void select(const FontVariant *variant) = 0;

    // The metrics of the current font (at first the device's system font).
    virtual const FontMetrics &metrics() const = 0;

    // Width and height of the first length characters of text in the current font.
    virtual void extent(const char *text, int32_t length, int32_t *width, int32_t *height) = 0;

    // The largest n ≤ length whose extent is at most max_width (max_width ≥ 0): where a line
    // of max_width pixels must end; *width gets the extent of those n characters. Costs about
    // as much as measuring them.
    virtual int32_t fit(const char *text, int32_t length, int32_t max_width, int32_t *width) = 0;

    // The current size of the control window of the form field at element, in device pixels;
    // false when the field has none.
    virtual bool controlSize(const HTDocument *document, int32_t element, int32_t *width, int32_t *height) = 0;
};
