// fuzz_gif.cpp — any bytes through the GIF decoder. A picture it gives must be one the image
// cache can draw: its size within the pixel cap, its rows where its stride says, and partial
// or loaded only with pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "GIF.h"

volatile unsigned g_sink;  // keeps the reads of every pixel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    DecodedImage image = GIF_decode(data, size);
    bool drawable = image.state == IMAGE_DECODE_LOADED || image.state == IMAGE_DECODE_PARTIAL;
    if (drawable != (image.pixels != nullptr)) abort();
    if (drawable) {
        if (image.width <= 0 || image.height <= 0) abort();
        if (int64_t(image.width) * image.height > IMAGE_MAX_PIXELS) abort();
        if (image.stride % 4 != 0 || image.stride < size_t(image.width)) abort();
        // Every byte of the picture is readable: the sanitizer sees an overrun of the rows.
        unsigned sum = 0;
        for (size_t i = 0; i < image.stride * size_t(image.height); ++i) sum += image.pixels[i];
        g_sink = sum;
        if (image.paletteUsed < 0 || image.paletteUsed > 256) abort();
    }
    return 0;
}
