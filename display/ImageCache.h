// ImageCache.h — inline image records, the process-wide image cache, and the delivery of the
// pictures that the image sinks decode.
// Exports ImageCache_, InlineImage_ and the HTDocument_ image operations.
//
// Every image element of every document points at the one InlineImage of its absolute address
// and holds one reference on it; records live in the cache, in the order they were added, until
// an unreferenced one is evicted to make room or the program ends. A fetch fills one record at
// a time: the record being loaded, to which the sinks deliver. Every record keeps its state
// explicitly (ImageView.h: loaded, failed, no source, delayed); only a loaded record has a size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ImageData.h"
#include "ImageView.h"

struct Plan;
struct HTDocAnchor;
struct HTRequest;
struct HTDocument;

// A device-independent bitmap header followed by its colour table: the layout of the
// platform's BITMAPINFO with room for 256 colours, so the drawing code hands it over as it is.
struct ImageRGBQuad {
    uint8_t blue, green, red, reserved;
};
struct ImageBitmapInfo {
    uint32_t size;         // of the header alone: 40
    int32_t width;         // pixels; a monochrome picture's rounded up to a multiple of 16
    int32_t height;        // positive: rows bottom-up
    uint16_t planes;       // 1
    uint16_t bit_count;    // 8, or 1 for monochrome
    uint32_t compression;  // 0: none
    uint32_t size_image;   // 0: computed by the system
    int32_t x_pixels_per_metre, y_pixels_per_metre;
    uint32_t colours_used;  // 256, or 2 for monochrome
    uint32_t colours_important;
    ImageRGBQuad colours[256];
};
static_assert(offsetof(ImageBitmapInfo, colours) == 40, "the header is 40 bytes");

// One decoded picture of one absolute address.
struct InlineImage {
    int32_t references = 0;  // image elements pointing here; the placeholders hold 32000
    int32_t width = 0;       // pixels; nonzero only when loaded
    int32_t height = 0;
    int32_t state = IMAGE_DELAYED;  // IMAGE_LOADED, _FAILED, _NO_SOURCE or _DELAYED
    std::string address;            // the absolute address, whole; the cache key
    void *palette = nullptr;        // platform palette of the picture's colours (Palette.h); owned
    int32_t monochrome = 0;         // 1: one bit per pixel; 0: one byte per pixel
    std::unique_ptr<ImageBitmapInfo> bitmap_info;  // for drawing; null until made
    ImagePixels bits;                              // pixel rows bottom-up, stride bytes each
    size_t stride = 0;                             // bytes per row, a multiple of 4
    ImageColour colours[256] = {};                 // the picture's colours, black after the last
    int32_t colours_used = 0;                      // entries that came from the file
    // What the decoder made of the data: loaded, partial (the rows decoded so far), failed or
    // out of memory, with its static text; for diagnosis (pximg says it).
    ImageDecodeState decoded = IMAGE_DECODE_FAILED;
    const char *decode_error = nullptr;
};

// The record for src (relative to anchor's address; null counts as empty), fetched now through
// request unless it need not be:
// - the address is src made absolute without its fragment; it names one record;
// - an existing record is returned as it is, unless no cancel is pending and it is delayed
//   with delay 0, or failed with delay 0 asked for (a right click on it): then it is fetched
//   again, keeping its references;
// - a new record for an empty src gets state no source and is never fetched; a pending cancel
//   or delay 1 (not for "file:///" addresses, which always load at once) leaves it delayed;
// - otherwise it is fetched under a cancellable "Fetching image: " frame; a fetch the user
//   cancels leaves it delayed, any other fetch that delivers no picture leaves it failed.
// A new record joins the cache (Image Caching Number) after the oldest unreferenced record
// has made room. Null only when no memory can be had (reported).
InlineImage *ImageCache_get(Plan *window, const char *src, HTDocAnchor *anchor, HTRequest *request, int delay);

// The record of an absolute address as it stands, or, when there is none, a new delayed one
// added to the cache without a fetch: for a picture that arrives by other ways than a fetch
// (loaded as a page). Null only when no memory can be had (reported).
InlineImage *ImageCache_record(const char *address);

// What a sink delivers to the record being loaded when its stream ends. state IMAGE_LOADED
// with image: the record takes its pixels, size and colours and palette (owned from now on)
// and gets its bitmap header for drawing;
// a loaded delivery without a positive size counts as failed. IMAGE_FAILED or IMAGE_DELAYED:
// no picture (image may be null, or say why). With no record being loaded the delivery is
// dropped and the palette freed.
void InlineImage_deliver(int state, DecodedImage *image, void *palette);

// The record deliveries go to while a fetch runs; null drops them. Returns the one before.
// ImageCache_get sets it around its fetch; a tool decoding one file sets its own record.
InlineImage *InlineImage_setLoading(InlineImage *image);

// Fetches every delayed image of the window's document, in element order, with delay as
// ImageCache_get takes it, under a cancellable "Loading Images" frame; a cancel ends the run.
// When any image changed, the document needs a new layout and its delayed-images flag is
// recomputed. Returns 1 when any changed, else 0.
int HTDocument_loadImages(Plan *window, int delay);

// Gives back the pictures of every loaded or failed image of the document: each becomes
// delayed without a picture, to be fetched again. No-source images stay as they are, and so
// does an image at the document's own address (a picture opened as a page, which its page
// load brings). Marks the document for a new layout when any changed. Returns 1 when any
// changed, else 0.
int HTDocument_unloadImages(HTDocument *document);

// A bitmap header for a picture of width × height: 8 bits a pixel with 256 colours from
// palette, or, with monochrome, 1 bit a pixel, the width rounded up to a multiple of 16 and 2
// colours. New (the caller owns it); null when no memory can be had (reported).
ImageBitmapInfo *ImageCache_makeBitmapInfo(int width, int height, const ImageColour *palette, int monochrome);

// Frees every record of the cache; the records being referenced go too, so only at the end.
void ImageCache_freeAll(void);

// The cache's entries of the images group of the front-end table (ImageView.h): records for the
// builder's image elements, their views and placeholders for layout and drawing. The shared
// palette is the platform's (ImageCacheWin.h).
ImageView_Hooks ImageCache_hooks(void);

// Records outside the cache: the placeholders, and a tool's own picture.
InlineImage *InlineImage_new(const char *address);  // delayed, no picture; null without memory
void InlineImage_free(InlineImage *image);           // its palette too; null does nothing
// Frees the picture (palette, bits, header) and zeroes the record but for its references and
// address; the state becomes delayed.
void InlineImage_clear(InlineImage *image);

// The placeholder record drawn for an image that is not loaded: state IMAGE_FAILED,
// IMAGE_NO_SOURCE or IMAGE_DELAYED. Set by the platform at start-up (not owned); null clears.
void ImageCache_setPlaceholder(int state, InlineImage *record);
const InlineImage *ImageCache_placeholder(int state);

// The cache as it stands, in cache order; for diagnosis and tests.
int ImageCache_count(void);
InlineImage *ImageCache_at(int index);               // null outside 0..count-1
InlineImage *ImageCache_find(const char *address);   // the record of an absolute address, or null

// The colours of the shared palette for 256-colour displays, in order: the 6×6×6 cube of the
// levels 255, 204, 153, 102, 51, 0 (red outermost) without white and black, then ramps of red,
// green, blue and grey through 238, 221, 187, 170, 136, 119, 85, 68, 34, 17.
enum { SHARED_PALETTE_SIZE = 254 };
void ImageCache_sharedPaletteColours(ImageColour colours[SHARED_PALETTE_SIZE]);
