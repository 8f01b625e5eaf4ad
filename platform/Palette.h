// Palette.h — logical colour palettes for the pictures that the image decoders deliver.
//
// A decoded picture carries its own colours; on a display with 256 colours the system needs a
// palette object to show them, which the picture's record owns. Where the platform has no such
// object (natively), no palette is made and the colours stay in the record alone.
#pragma once

#include <cstdint>

// A new palette of count entries (1..256), each three bytes red, green, blue, with no flags;
// null when none can be made (or the platform has none). Free it with PL_DeletePalette.
void *PL_CreatePalette(const uint8_t *rgb, int count);

// Frees a palette of PL_CreatePalette; null does nothing.
void PL_DeletePalette(void *palette);
