// ImageCacheWin.h — the Win32 side of inline images: the placeholder pictures drawn for images
// that are not loaded, and the shared palette of 256-colour displays.
// Exports ImageCacheWin_, Placeholders_ and GlobalPalette_.
#pragma once

#include <windows.h>

#include "ImageView.h"

// Makes the three placeholder records from the program's bitmap resources 321 (failed), 322
// (no source) and 323 (delayed): 8-bit device-independent copies read through the screen,
// reference count 32000, loaded. Returns 0, or -1 when any is missing (it is then not drawn).
int Placeholders_load(void);
// Frees them; the image code then draws no placeholder.
void Placeholders_free(void);

// The images group of the program's front-end table: the image cache's records
// (ImageCache_hooks) and the shared palette, selected while it exists (GlobalPalette_select).
ImageView_Hooks ImageCacheWin_Hooks(void);

// On a display of exactly 8 bits a pixel, makes the shared palette of 254 colours
// (ImageCache_sharedPaletteColours), which painting then selects. Returns 1 when it was made,
// 0 on any other display or when it could not be made (a failed allocation is reported).
int GlobalPalette_create(void);
// The same for a display of bitsPerPixel bits, for tests.
int GlobalPalette_createFor(int bitsPerPixel);
// When "Use_Global_Palette" is on and the shared palette exists: selects it into dc as the
// foreground palette and realises it. A failure to select is reported. Returns 1 when realised.
int GlobalPalette_select(HDC dc);
// Frees the shared palette.
void GlobalPalette_free(void);
// The shared palette, or null.
HPALETTE GlobalPalette_handle(void);
