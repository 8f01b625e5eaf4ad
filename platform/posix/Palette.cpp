// Palette.cpp — there are no palette objects natively: decoded pictures keep their colours in
// their records only.
#include "Palette.h"

void *PL_CreatePalette(const uint8_t *, int) { return nullptr; }

void PL_DeletePalette(void *) {}
