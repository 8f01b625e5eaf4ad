// ImageData.h — the decoded picture that the image decoders hand to the image cache.
//
// A decoder turns the bytes a sink collected into one DecodedImage. Its state says plainly
// what the bytes gave, so a caller never infers success from a width: only a loaded or
// partial image carries pixels, and only they (and a picture whose memory could not be had)
// carry a size. Sizes come from outside data, so every decoder checks them here, in 64 bits
// and against one pixel cap, before it allocates anything.
#pragma once

#include <cstddef>
#include <memory>

enum ImageDecodeState {
    IMAGE_DECODE_LOADED = 0,     // every pixel decoded
    IMAGE_DECODE_PARTIAL = 1,    // data ended early or was corrupt: the rows decoded so far,
                                 // every other pixel 0
    IMAGE_DECODE_FAILED = 2,     // no picture: not this format, no image, a refused size
    IMAGE_DECODE_NO_MEMORY = 3,  // size known, pixel memory not available: lay out, draw nothing
};

// The largest picture a decoder accepts, in pixels (width × height): 32 Mi pixels, far beyond
// any inline image, small enough that a hostile header cannot make us allocate gigabytes.
enum { IMAGE_MAX_PIXELS = 32 * 1024 * 1024 };

// Frees pixel memory that ImageData_allocPixels gave.
struct ImagePixelsFree {
    size_t large = 0;  // the size of a large block (Memory.h); 0: an ordinary array
    void operator()(unsigned char *pixels) const;
};
using ImagePixels = std::unique_ptr<unsigned char[], ImagePixelsFree>;

// size bytes of zeroed pixel memory, or null when it cannot be had (not reported). A large
// picture gets a large block, whose pages cost one fault per 2 MB to fill instead of one per
// 4 KB: for a picture of megabytes, as much as decoding it.
ImagePixels ImageData_allocPixels(size_t size);

struct ImageColour {
    unsigned char red, green, blue;
};

struct DecodedImage {
    ImageDecodeState state = IMAGE_DECODE_FAILED;
    const char *error = nullptr;  // static text saying what went wrong; null when loaded
    int width = 0;                // pixels; 0 when failed
    int height = 0;
    int monochrome = 0;  // 1: one bit per pixel, most significant bit leftmost, 1 = black;
                         // 0: one byte per pixel, an index into the palette
    size_t stride = 0;   // bytes per row, a multiple of 4
    // stride × height bytes, rows bottom-up (the last row of the picture first), pad bytes 0:
    // the layout of a device-independent bitmap. Null unless loaded or partial; the owner
    // moves it on (the allocation may be a few bytes longer than stride × height).
    ImagePixels pixels;
    // GIF: the colour table the image used, then black up to 256. XBM: white, black.
    ImageColour palette[256] = {};
    int paletteUsed = 0;   // entries that came from the file's colour table (2 for XBM)
    int transparent = -1;  // GIF89a transparent index of the image, -1 when none; kept for
                           // the record only: transparent pixels show in their palette colour
};

// Checks a picture size from outside data and gives its row stride: width × bitsPerPixel bits
// rounded up to whole bytes and then to a multiple of 4. False, with error set, when a
// dimension is zero or negative or width × height exceeds IMAGE_MAX_PIXELS.
bool ImageData_checkSize(long long width, long long height, int bitsPerPixel, size_t *stride,
                         const char **error);
