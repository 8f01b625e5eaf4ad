// ImageSink.h — the sinks that turn a GIF file or an X bitmap arriving through the stream stack
// into the picture of the image being loaded (ImageCache.h).
//
// Both collect the whole file in memory, then decode it when the stream ends and deliver the
// result with its state: loaded, failed (not a picture the decoder takes), or delayed (the
// transfer was cancelled or broke off, or the bytes could not be kept: it may be fetched
// again). They are the converters of "image/gif" and "image/x-xbitmap" to "www/inline_image".
#pragma once

#include <cstddef>
#include <cstdint>

#include "HTFormat.h"

// Converters (HTFormat.h signature; every argument is ignored): a new sink of class "GIF" or
// "XBM", or null when no memory can be had (reported). The length announced for the transfer
// (HTContentLength) sets the progress range and the first allocation, which is capped: a
// length from outside is never trusted with memory.
HTSink *GIFToInlineImage(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target);
HTSink *XBMToInlineImage(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target);

// Converters of the same files to "www/present": a picture loaded as a page (typed, or a link
// to it) becomes a document holding that one image, whose record (the image cache's, for the
// page's address) receives the picture as it is decoded. A new sink of class "ImagePage", or
// null when no memory can be had (reported).
HTSink *GIFToPage(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target);
HTSink *XBMToPage(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target);

// Limits of the buffer. The first allocation is the announced length plus 1 up to
// IMAGE_SINK_FIRST_MAX, else IMAGE_SINK_FIRST_UNKNOWN; the buffer then grows geometrically.
// A file larger than IMAGE_SINK_MAX_BYTES is not kept: it is delivered as failed.
enum : uint32_t {
    IMAGE_SINK_FIRST_UNKNOWN = 32768,
    IMAGE_SINK_FIRST_MAX = 4u << 20,
    IMAGE_SINK_MAX_BYTES = 64u << 20,
};

// What a sink holds, for tests: bytes received, bytes allocated (0 once the buffer is gone).
struct ImageSinkState {
    int64_t length;
    size_t capacity;
};
ImageSinkState ImageSink_state(const HTSink *sink);
