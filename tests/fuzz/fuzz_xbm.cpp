// fuzz_xbm.cpp — any text through the X bitmap decoder. A picture it gives is monochrome with
// its size within the pixel cap and its rows where its stride says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "XBM.h"

volatile unsigned g_sink;  // keeps the reads of every pixel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    DecodedImage image = XBM_decode(reinterpret_cast<const char *>(data), size);
    bool drawable = image.state == IMAGE_DECODE_LOADED || image.state == IMAGE_DECODE_PARTIAL;
    if (drawable != (image.pixels != nullptr)) abort();
    if (drawable) {
        if (!image.monochrome || image.width <= 0 || image.height <= 0) abort();
        if (int64_t(image.width) * image.height > IMAGE_MAX_PIXELS) abort();
        if (image.stride % 4 != 0 || image.stride * 8 < size_t(image.width)) abort();
        unsigned sum = 0;
        for (size_t i = 0; i < image.stride * size_t(image.height); ++i) sum += image.pixels[i];
        g_sink = sum;
    }
    return 0;
}
