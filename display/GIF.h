// GIF.h — the GIF87a/GIF89a decoder behind inline images.
//
// The GIF sink collects a whole file and, when its stream ends, saves the raw copy that
// image-capture mode asks for (ImageGrab_save) and calls GIF_decode on everything it
// received. Only the first image of the file counts; extensions are skipped.
#pragma once

#include <cstddef>

#include "ImageData.h"

// Decodes the first image of the length bytes at buffer into 8-bit palette indices, rows
// bottom-up and padded to 4 bytes, with a 256-entry palette: the image's local colour table,
// else the global one, then black. The result's state tells loaded, partial (truncated or
// corrupt LZW data: the rows decoded so far on a zero-filled picture), failed (not a GIF, no
// image, a zero or oversized image) or out of memory. The buffer is only read.
DecodedImage GIF_decode(const unsigned char *buffer, size_t length);
