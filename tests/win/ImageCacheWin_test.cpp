// The Win32 side of inline images: placeholder pictures made from the program's bitmaps,
// the palettes of decoded pictures, and the shared palette of 256-colour displays (none on
// the test display, which has 24 bits a pixel).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../common/SharedFiles.h"
#include "../common/TestFrontEnd.h"
#include "../unit/ImageFixtures.h"
#include "ERR.h"
#include "HTAccess.h"
#include "HTFormat.h"
#include "ImageCache.h"
#include "ImageCacheWin.h"
#include "Load.h"
#include "Plan.h"
#include "Prefs.h"

namespace {

// A 24-bit bottom-up BMP file as rows of RGB, top row first.
struct Bmp {
    // Both stay 0 when ReadBmp turns a file down, so comparing them with a real picture's size
    // fails.
    int width = 0, height = 0;
    std::string rgb;
};

// Reads the header fields by byte offset and returns an empty Bmp for a file that is too short,
// lacks the BM mark or is not 24 bits a pixel. The minimum of 54 bytes covers the 14-byte file
// header and the 40-byte info header.
Bmp ReadBmp(const std::string &path) {
    Bmp bmp;
    std::string bytes = shared::ReadAll(path);
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return bmp;
    // Assembles little-endian numbers. Each byte passes through uint8_t first, as a negative char
    // would otherwise spread its sign over the higher bits.
    auto u32 = [&](size_t at) { return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
                                       uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24; };
    const uint32_t offset = u32(10);
    const int w = int(u32(18)), h = int(u32(22));
    if (uint8_t(bytes[28]) != 24) return bmp;
    // Rows are padded to a multiple of four bytes: a width of 10 takes 30 bytes of pixels and a
    // stride of 32.
    const size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
    if (bytes.size() < offset + stride * size_t(h)) return bmp;
    bmp.width = w;
    bmp.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The file holds the bottom row first, so row 0 of the result is read from row h - 1.
            // Each pixel is stored blue, green, red, hence the reversed order of the three
            // appends.
            const char *p = &bytes[offset + size_t(h - 1 - y) * stride + size_t(x) * 3];
            bmp.rgb += p[2];
            bmp.rgb += p[1];
            bmp.rgb += p[0];
        }
    return bmp;
}

std::string ArtPath(const char *name) {
    std::string path = std::string(VORLAN_SOURCE_DIR) + "/shell/res/art/" + name;
    // Wine maps drive Z: to the root of the host's file system, which makes the source folder's
    // path usable here.
    return "Z:" + path;
}

class WinImageCache : public ::testing::Test {
  protected:
    void SetUp() override {
        Prefs_SetDefaults();
        TestFrontEnd_change([](FrontEnd &t) {
            // The hook is a lambda without captures, so it reaches the list through the static
            // Reports().
            t.errors.showBox = [](const ERR_Box *box) { Reports().push_back(box->text); };
            t.images = ImageCacheWin_Hooks();
        });
        Reports().clear();
    }
    void TearDown() override {
        // Palettes, placeholders and cached images are released while the image hooks are still
        // installed; only then is the front end reset.
        GlobalPalette_free();
        Placeholders_free();
        ImageCache_freeAll();
        TestFrontEnd_reset();
        Prefs_SetDefaults();
    }
    static std::vector<std::string> &Reports() {
        static std::vector<std::string> texts;
        return texts;
    }
};

}  // namespace

TEST_F(WinImageCache, PlaceholdersAreEightBitCopiesOfTheirBitmaps) {
    ASSERT_EQ(0, Placeholders_load());
    struct Case { int state; const char *art; };
    const Case cases[] = {
        {IMAGE_FAILED, "placeholder-failed.bmp"},
        {IMAGE_NO_SOURCE, "placeholder-no-source.bmp"},
        {IMAGE_DELAYED, "placeholder-delayed.bmp"},
    };
    for (const Case &c : cases) {
        const InlineImage *p = ImageCache_placeholder(c.state);
        ASSERT_NE(nullptr, p) << c.art;
        EXPECT_EQ(IMAGE_LOADED, p->state);
        EXPECT_EQ(32000, p->references);
        EXPECT_EQ(PLACEHOLDER_WIDTH, p->width);
        EXPECT_EQ(PLACEHOLDER_HEIGHT, p->height);
        // One byte a pixel, padded to a multiple of four: 44 fits any width from 41 to 44.
        EXPECT_EQ(44u, p->stride);
        ASSERT_NE(nullptr, p->bitmap_info);
        EXPECT_EQ(8, p->bitmap_info->bit_count);
        EXPECT_EQ(256u, p->bitmap_info->colours_used);
        EXPECT_EQ(PLACEHOLDER_WIDTH, p->bitmap_info->width);

        // The 8-bit copy shows the art: every pixel near its original colour.
        Bmp art = ReadBmp(ArtPath(c.art));
        ASSERT_EQ(p->width, art.width) << c.art;
        ASSERT_EQ(p->height, art.height) << c.art;
        int distant = 0;
        for (int y = 0; y < p->height; ++y)
            for (int x = 0; x < p->width; ++x) {
                // The bits are palette indices with the bottom row first, whereas the art was
                // turned top row first, so only this side flips y.
                const ImageColour &got = p->colours[p->bits[size_t(p->height - 1 - y) * p->stride + size_t(x)]];
                const unsigned char *want = reinterpret_cast<const unsigned char *>(&art.rgb[(size_t(y) * art.width + x) * 3]);
                // Adds 1 when the three channel differences together exceed 96: 30 + 30 + 36 still
                // passes, one more does not.
                distant += abs(got.red - want[0]) + abs(got.green - want[1]) + abs(got.blue - want[2]) > 96;
            }
        // Fewer than one pixel in fifty may be off, which allows for colours that an 8-bit palette
        // cannot match closely.
        EXPECT_LT(distant, p->width * p->height / 50) << c.art;
    }
    ImageView view{};
    EXPECT_TRUE(ImageView_placeholder(IMAGE_DELAYED, &view)) << "layout and drawing see them";
    Placeholders_free();
    // Freeing must clear both ways of asking, the direct lookup and the view used by layout and
    // drawing.
    EXPECT_EQ(nullptr, ImageCache_placeholder(IMAGE_FAILED));
    EXPECT_FALSE(ImageView_placeholder(IMAGE_DELAYED, &view));
}

TEST_F(WinImageCache, DecodedPicturesCarryAPaletteOfTheirColours) {
    shared::TempFolder folder;
    ASSERT_TRUE(folder.ok());
    for (const char *name : {"colours-16.gif", "bitmap-10x4.xbm"})
        ASSERT_TRUE(shared::WriteAll(folder.File(name), ReadImageFixture(name)));
    Plan *plan = Plan_new(PLAN_KIND_HTML);
    ASSERT_NE(nullptr, plan);
    struct Case { const char *name; int entries; };
    for (const Case &c : {Case{"colours-16.gif", 256}, Case{"bitmap-10x4.xbm", 2}}) {
        std::string path = folder.File(c.name);
        // Rewrites the path inside the string's own buffer, hence the pointer to its first
        // character.
        HTML_PathToAddress(&path[0]);
        InlineImage *image = ImageCache_get(plan, ("file:///" + path).c_str(), nullptr, plan->image_request, 1);
        ASSERT_NE(nullptr, image);
        ASSERT_EQ(IMAGE_LOADED, image->state) << c.name;
        ASSERT_NE(nullptr, image->palette) << c.name;
        HPALETTE palette = static_cast<HPALETTE>(image->palette);
        // With no buffer given, GetPaletteEntries returns the number of entries in the palette.
        EXPECT_EQ(UINT(c.entries), GetPaletteEntries(palette, 0, 0, nullptr)) << c.name;
        PALETTEENTRY entries[256];
        ASSERT_EQ(UINT(c.entries), GetPaletteEntries(palette, 0, c.entries, entries));
        for (int i = 0; i < c.entries; ++i) {
            EXPECT_EQ(image->colours[i].red, entries[i].peRed) << c.name << " " << i;
            EXPECT_EQ(image->colours[i].blue, entries[i].peBlue) << c.name << " " << i;
        }
    }
    Plan_free(plan);
}

TEST_F(WinImageCache, TheSharedPaletteExistsOnlyForEightBitDisplays) {
    gPrefs.useGlobalPalette = 1;
    // The preference is on, so the display's depth is what prevents the palette here.
    EXPECT_EQ(0, GlobalPalette_create()) << "the test display has more than 8 bits a pixel";
    EXPECT_EQ(nullptr, GlobalPalette_handle());
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(0, GlobalPalette_select(dc));
    EXPECT_EQ(0, ImageView_hooks().selectGlobalPalette(dc)) << "painting selects no palette";

    // The depth is passed in, so the palette can be built and examined although the display itself
    // is deeper.
    ASSERT_EQ(1, GlobalPalette_createFor(8));
    HPALETTE palette = GlobalPalette_handle();
    ASSERT_NE(nullptr, palette);
    EXPECT_EQ(UINT(SHARED_PALETTE_SIZE), GetPaletteEntries(palette, 0, 0, nullptr));
    PALETTEENTRY first{}, ramp{}, last{};
    GetPaletteEntries(palette, 0, 1, &first);
    GetPaletteEntries(palette, 214, 1, &ramp);
    GetPaletteEntries(palette, SHARED_PALETTE_SIZE - 1, 1, &last);
    EXPECT_EQ(255, first.peRed);
    EXPECT_EQ(204, first.peBlue);
    EXPECT_EQ(238, ramp.peRed);
    EXPECT_EQ(0, ramp.peGreen);
    EXPECT_EQ(17, last.peGreen);

    // Painting selects it through the images group while "Use_Global_Palette" is on.
    EXPECT_EQ(1, ImageView_hooks().selectGlobalPalette(dc));
    EXPECT_EQ(palette, GetCurrentObject(dc, OBJ_PAL));
    // The palette still exists at this point; switching the preference off is enough to stop its
    // selection.
    gPrefs.useGlobalPalette = 0;
    EXPECT_EQ(0, GlobalPalette_select(dc));
    // Puts the stock palette back so that the shared one is no longer selected in a device context
    // when it is freed below.
    SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteDC(dc);

    GlobalPalette_free();
    EXPECT_EQ(nullptr, GlobalPalette_handle());
    // With the preference on again, a result of 0 can only come from the missing palette.
    gPrefs.useGlobalPalette = 1;
    dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(0, ImageView_hooks().selectGlobalPalette(dc)) << "a freed palette is selected no more";
    DeleteDC(dc);
    EXPECT_TRUE(Reports().empty());
}
