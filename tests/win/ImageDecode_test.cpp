// The image decoders as the Windows build runs them: fixtures decode to their sources, and
// capture mode writes its copies through the Windows C runtime.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "../unit/ImageFixtures.h"
#include "GIF.h"
#include "ImageGrab.h"
#include "Prefs.h"
#include "XBM.h"

// Decodes image fixtures and compares every pixel with a source picture, then captures an image to
// disk and reads the files back. GIF pixels go from index through the palette to a colour, while
// bitmap pixels are compared as plain values. Capture depends on the shared directory setting and
// the gApp.grab switch, which the second test sets and puts back.
TEST(WinImageDecode, GifAndBitmapFixturesDecodeToTheirSources) {
    for (const char *name : {"plain.gif", "interlaced-wide.gif"}) {
        SourcePicture source = ReadSourcePicture(name[0] == 'p' ? "plain.ppm" : "wide.ppm");
        std::string file = ReadImageFixture(name);
        DecodedImage image = GIF_decode((const unsigned char *)file.data(), file.size());
        ASSERT_EQ(IMAGE_DECODE_LOADED, image.state) << name;
        ASSERT_EQ(source.width, image.width);
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++) {
                const ImageColour &got = image.palette[ImagePixelAt(image, x, y)];
                const unsigned char *want = &source.samples[3 * ((size_t)y * source.width + x)];
                ASSERT_TRUE(got.red == want[0] && got.green == want[1] && got.blue == want[2]);
            }
    }
    SourcePicture bits = ReadSourcePicture("bitmap-37x11.pbm");
    std::string text = ReadImageFixture("bitmap-37x11.xbm");
    DecodedImage bitmap = XBM_decode(text.data(), text.size());
    ASSERT_EQ(IMAGE_DECODE_LOADED, bitmap.state);
    // At 37 pixels a row the last byte holds just 5, so this also covers the unused bits at the
    // end of each row.
    for (int y = 0; y < bitmap.height; y++)
        for (int x = 0; x < bitmap.width; x++)
            ASSERT_EQ(bits.samples[(size_t)y * bits.width + x], ImagePixelAt(bitmap, x, y));
}

TEST(WinImageDecode, CaptureModeWritesItsCopies) {
    char temp[MAX_PATH];
    ASSERT_NE(0u, GetTempPathA(MAX_PATH, temp));
    // The process number in the name keeps runs at the same time out of each other's folder.
    std::string dir = std::string(temp) + "vorlan-grab-" + std::to_string(GetCurrentProcessId()) + "\\";
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    ImageGrab_setDirectory(dir.c_str());
    gApp.grab = 1;
    // The length is given because the data contains a NUL.
    const std::string data("GIF89a\r\n\0\x1a", 10);  // bytes a text-mode write would change
    EXPECT_EQ(0, ImageGrab_save(IMAGE_GRAB_GIF, (const unsigned char *)data.data(), data.size()));
    gApp.grab = 0;
    ImageGrab_setDirectory("c:\\temp\\");
    EXPECT_EQ(data, ReadWholeFile(dir + "img0.gif"));
    // The list of names is text and ends its line with CR LF, unlike the image, which is kept byte
    // for byte.
    EXPECT_EQ("img0.gif\r\n", ReadWholeFile(dir + "images.txt"));
    DeleteFileA((dir + "img0.gif").c_str());
    DeleteFileA((dir + "images.txt").c_str());
    // RemoveDirectoryA removes only an empty folder, so both files go first.
    RemoveDirectoryA(dir.c_str());
}
