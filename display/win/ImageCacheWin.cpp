// ImageCacheWin.cpp — placeholder pictures and the shared palette.
//
// The placeholders are drawn exactly like fetched pictures, so they are kept the same way: an
// 8-bit device-independent bitmap with its own header, rows padded to 4 bytes (stride × height
// bytes, whatever the width). The shared palette only matters on 256-colour displays; on any
// other there is none and selecting it does nothing.

#include "ImageCacheWin.h"

#include <cstdlib>
#include <new>

#include "ERR.h"
#include "ImageCache.h"
#include "PlaceholderIds.h"
#include "Prefs.h"

namespace {

// Ties a bitmap resource to the image state under which its picture is registered with the image
// cache.
struct PlaceholderResource {
    int id;
    int state;
};
// Same order as g_placeholders: loading and freeing use one index for both arrays.
const PlaceholderResource kPlaceholders[3] = {
    {IDB_PLACEHOLDER_FAILED, IMAGE_FAILED},
    {IDB_PLACEHOLDER_NO_SOURCE, IMAGE_NO_SOURCE},
    {IDB_PLACEHOLDER_DELAYED, IMAGE_DELAYED},
};
// These records are owned here; the image cache is given their pointers, and null where a picture
// failed to load.
InlineImage *g_placeholders[3] = {};

HPALETTE g_palette = nullptr;

// The bitmap resource id as an 8-bit picture record, or null.
InlineImage *LoadPlaceholder(HINSTANCE instance, int id) {
    HBITMAP bitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(id));
    if (!bitmap) return nullptr;
    BITMAP bm{};
    InlineImage *image = nullptr;
    // The record is allocated last, once the bitmap's size is known to be usable, so the earlier
    // failures have nothing but the bitmap to release.
    if (GetObjectA(bitmap, sizeof bm, &bm) && bm.bmWidth > 0 && bm.bmHeight > 0 && (image = InlineImage_new(""))) {
        // BITMAPINFO declares room for one colour, but GetDIBits writes a full table of 256 for
        // 8-bit output, so the header is followed by space for all of them.
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colours[256];
        } info{};
        info.header.biSize = sizeof info.header;
        info.header.biWidth = bm.bmWidth;
        info.header.biHeight = bm.bmHeight;
        info.header.biPlanes = 1;
        info.header.biBitCount = 8;
        info.header.biCompression = BI_RGB;
        info.header.biClrUsed = 256;
        // Rounds up to a multiple of 4, as GDI lays out its rows: a width of 33 gives 36, and a
        // width of 36 stays 36.
        const size_t stride = (size_t(bm.bmWidth) + 3) & ~size_t(3);
        image->bits = ImageData_allocPixels(stride * size_t(bm.bmHeight));
        HDC screen = GetDC(nullptr);
        // Succeeds only if every row was copied; a partial read is treated as a failure.
        const bool read = image->bits && screen &&
                          GetDIBits(screen, bitmap, 0, UINT(bm.bmHeight), image->bits.get(),
                                    reinterpret_cast<BITMAPINFO *>(&info), DIB_RGB_COLORS) == bm.bmHeight;
        if (screen) ReleaseDC(nullptr, screen);
        if (read) {
            // Copied by field name because RGBQUAD stores blue first.
            for (int i = 0; i < 256; ++i)
                image->colours[i] = ImageColour{info.colours[i].rgbRed, info.colours[i].rgbGreen, info.colours[i].rgbBlue};
            image->colours_used = 256;
            image->bitmap_info.reset(ImageCache_makeBitmapInfo(bm.bmWidth, bm.bmHeight, image->colours, 0));
        }
        // Any failure after the record was made ends here, and freeing it also gives up the
        // pixels. Only a failed pixel allocation is reported; other failures show just as a null
        // result.
        if (!read || !image->bitmap_info) {
            if (!image->bits) ERR_OutOfMemory("ImageCacheWin", "Placeholders_load");
            InlineImage_free(image);
            image = nullptr;
        } else {
            image->width = bm.bmWidth;
            image->height = bm.bmHeight;
            image->stride = stride;
            image->state = IMAGE_LOADED;
            image->references = 32000;
        }
    }
    // The record holds its own copy of the pixels, so the resource bitmap goes on success and
    // failure alike.
    DeleteObject(bitmap);
    return image;
}

// Adapts GlobalPalette_select to the hook's untyped context parameter.
int SelectGlobalPalette(void *dc) { return GlobalPalette_select(static_cast<HDC>(dc)); }

}  // namespace

int Placeholders_load(void) {
    // Makes a repeated call replace the earlier records instead of leaking them.
    Placeholders_free();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    int result = 0;
    for (int i = 0; i < 3; ++i) {
        g_placeholders[i] = LoadPlaceholder(instance, kPlaceholders[i].id);
        // One missing picture does not stop the loop; the others are still loaded and registered.
        if (!g_placeholders[i]) result = -1;
        ImageCache_setPlaceholder(kPlaceholders[i].state, g_placeholders[i]);
    }
    return result;
}

void Placeholders_free(void) {
    for (int i = 0; i < 3; ++i) {
        // Unregistered before it is freed, so the cache is not left with a pointer to a freed
        // record.
        ImageCache_setPlaceholder(kPlaceholders[i].state, nullptr);
        InlineImage_free(g_placeholders[i]);
        g_placeholders[i] = nullptr;
    }
}

int GlobalPalette_create(void) {
    HDC screen = GetDC(nullptr);
    if (!screen) return 0;
    // Colour depth is bits per pixel times planes: 1 bit on 4 planes is 4-bit colour, while 8 bits
    // on 1 plane qualifies for the palette.
    int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return GlobalPalette_createFor(bits);
}

int GlobalPalette_createFor(int bitsPerPixel) {
    if (bitsPerPixel != 8) return 0;
    GlobalPalette_free();
    // LOGPALETTE already contains one entry, hence the minus one: 254 colours need 253 more.
    const size_t size = sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * (SHARED_PALETTE_SIZE - 1);
    LOGPALETTE *logical = static_cast<LOGPALETTE *>(calloc(1, size));
    if (!logical) {
        ERR_Internal(0, 65288, unsigned(size));
        return 0;
    }
    ImageColour colours[SHARED_PALETTE_SIZE];
    ImageCache_sharedPaletteColours(colours);
    // The version number GDI expects in a LOGPALETTE.
    logical->palVersion = 0x300;
    logical->palNumEntries = SHARED_PALETTE_SIZE;
    for (int i = 0; i < SHARED_PALETTE_SIZE; ++i)
        logical->palPalEntry[i] = PALETTEENTRY{colours[i].red, colours[i].green, colours[i].blue, 0};
    g_palette = CreatePalette(logical);
    // CreatePalette keeps its own copy of the entries, so the description can go whether or not it
    // succeeded.
    free(logical);
    return g_palette ? 1 : 0;
}

int GlobalPalette_select(HDC dc) {
    if (!gPrefs.useGlobalPalette || !g_palette || !dc) return 0;
    if (!SelectPalette(dc, g_palette, FALSE)) {
        ERR_Internal(GetLastError(), 65291);
        return 0;
    }
    // RealizePalette returns how many entries it remapped, so 0 is still a success; only GDI_ERROR
    // means failure.
    return RealizePalette(dc) != GDI_ERROR ? 1 : 0;
}

void GlobalPalette_free(void) {
    if (!g_palette) return;
    DeleteObject(g_palette);
    // Clearing the handle makes a second call harmless and stops GlobalPalette_select from using a
    // deleted palette.
    g_palette = nullptr;
}

HPALETTE GlobalPalette_handle(void) { return g_palette; }

// Starts from the cache's own hooks and replaces just the palette one, which HTDocument_paint
// calls before drawing.
ImageView_Hooks ImageCacheWin_Hooks(void) {
    ImageView_Hooks images = ImageCache_hooks();
    images.selectGlobalPalette = SelectGlobalPalette;
    return images;
}
