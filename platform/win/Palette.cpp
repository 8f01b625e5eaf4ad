// Palette.cpp — GDI logical palettes (version 0x300) for decoded pictures.
#include "Palette.h"

#include <windows.h>

#include <cstdlib>

void *PL_CreatePalette(const uint8_t *rgb, int count) {
    if (!rgb || count < 1 || count > 256) return nullptr;
    // LOGPALETTE declares one entry; the rest follow it.
    size_t size = sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(count - 1);
    LOGPALETTE *logical = static_cast<LOGPALETTE *>(calloc(1, size));
    if (!logical) return nullptr;
    logical->palVersion = 0x300;
    logical->palNumEntries = WORD(count);
    for (int i = 0; i < count; ++i)
        logical->palPalEntry[i] = PALETTEENTRY{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 0};
    HPALETTE palette = CreatePalette(logical);
    free(logical);
    return palette;
}

void PL_DeletePalette(void *palette) {
    if (palette) DeleteObject(static_cast<HPALETTE>(palette));
}
