// ImageData.cpp — size checks and pixel memory shared by the image decoders.
//
// All arithmetic is done in 64 bits on values already known to be small, so nothing here can
// wrap, whatever the header said.

#include "ImageData.h"

#include <new>

#include "Memory.h"

void ImagePixelsFree::operator()(unsigned char *pixels) const {
    if (large)
        PL_LargeFree(pixels, large);
    else
        delete[] pixels;
}

ImagePixels ImageData_allocPixels(size_t size) {
    if (size >= PL_LARGE_BLOCK_MIN)
        return ImagePixels(static_cast<unsigned char *>(PL_LargeAlloc(size)), ImagePixelsFree{size});
    return ImagePixels(new (std::nothrow) unsigned char[size ? size : 1](), ImagePixelsFree{});
}

bool ImageData_checkSize(long long width, long long height, int bitsPerPixel, size_t *stride,
                         const char **error) {
    if (width <= 0 || height <= 0) {
        *error = "the image has no pixels (a width or height of 0)";
        return false;
    }
    if (width > IMAGE_MAX_PIXELS || height > IMAGE_MAX_PIXELS ||
        width * height > (long long)IMAGE_MAX_PIXELS) {
        *error = "the image is too large";
        return false;
    }
    unsigned long long rowBytes = ((unsigned long long)width * (unsigned)bitsPerPixel + 7) / 8;
    *stride = (size_t)((rowBytes + 3) & ~3ull);
    return true;
}
