// XBM.h — the X bitmap decoder behind inline images.
//
// An X bitmap is C source text: "#define" lines for the width and height, then a static array
// of hexadecimal values, one bit per pixel. The XBM sink collects the text like the GIF sink,
// saves the raw copy of image-capture mode (ImageGrab_save) and calls XBM_decode.
#pragma once

#include <cstddef>

#include "ImageData.h"

// Decodes the text (length bytes, or up to a NUL byte before that) into a monochrome picture:
// rows of 1 bit per pixel, leftmost pixel in the most significant bit, 1 = black, bottom-up,
// padded with zero bytes to a multiple of 4. The palette is white, black. Loaded; partial when
// the values stop early (the missing ones are 0, white); failed when the text is not a bitmap,
// a dimension is missing, 0 or too large. Never reads beyond length.
DecodedImage XBM_decode(const char *text, size_t length);
