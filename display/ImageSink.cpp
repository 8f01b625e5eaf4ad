// ImageSink.cpp — the buffering sinks of inline images: collect the file, decode it at the end,
// deliver the picture to the image being loaded.
//
// The buffer grows geometrically, so a file of n bytes arriving in small pieces is copied O(n)
// times in all, and every size is checked before it is allocated. A length announced by the
// peer only sizes the first allocation, and only up to a cap: the peer may lie. When memory
// runs out the bytes are let go and only counting goes on; the end then delivers "delayed", so
// the image can be fetched again later.

#include "ImageSink.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "ERR.h"
#include "GIF.h"
#include "HTAccess.h"
#include "HTAnchor.h"
#include "HTDocument.h"
#include "ImageCache.h"
#include "ImageGrab.h"
#include "Memory.h"
#include "Palette.h"
#include "WAIT.h"
#include "XBM.h"

namespace {

struct ImageSink : HTSink {
    ImageGrabKind kind;
    int64_t length;     // bytes received
    int64_t expected;   // announced length, 0 when unknown
    size_t capacity;    // bytes allocated at buffer
    unsigned char *buffer;  // the bytes received; null once let go
    bool tooLarge;      // let go because the file passed IMAGE_SINK_MAX_BYTES
    bool noMemory;      // let go, or never had, because memory ran out (reported)
};

int Clamp(int64_t n) { return n > INT_MAX ? INT_MAX : n < 0 ? 0 : int(n); }

// A buffer of megabytes is a large block (Memory.h): filling it then costs one page fault per
// 2 MB rather than one per 4 KB, and growing it moves no bytes. Smaller ones are ordinary.
unsigned char *Allocate(size_t size) {
    return static_cast<unsigned char *>(size >= PL_LARGE_BLOCK_MIN ? PL_LargeAlloc(size) : malloc(size));
}

unsigned char *Reallocate(unsigned char *buffer, size_t size, size_t grown) {
    if (size >= PL_LARGE_BLOCK_MIN) return static_cast<unsigned char *>(PL_LargeRealloc(buffer, size, grown));
    if (grown < PL_LARGE_BLOCK_MIN) return static_cast<unsigned char *>(realloc(buffer, grown));
    unsigned char *large = Allocate(grown);
    if (large) {
        memcpy(large, buffer, size);
        free(buffer);
    }
    return large;
}

void LetGo(ImageSink *me) {
    if (me->capacity >= PL_LARGE_BLOCK_MIN)
        PL_LargeFree(me->buffer, me->capacity);
    else
        free(me->buffer);
    me->buffer = nullptr;
    me->capacity = 0;
}

// Makes room for needed bytes in all: double the capacity, or needed when that is more, never
// past the limit. False when the bytes had to be let go.
bool Grow(ImageSink *me, uint64_t needed) {
    if (needed > IMAGE_SINK_MAX_BYTES) {
        LetGo(me);
        me->tooLarge = true;
        return false;
    }
    uint64_t room = uint64_t(me->capacity) * 2;
    if (room < needed) room = needed;
    if (room > IMAGE_SINK_MAX_BYTES) room = IMAGE_SINK_MAX_BYTES;
    unsigned char *grown = Reallocate(me->buffer, me->capacity, size_t(room));
    if (!grown) {
        LetGo(me);
        me->noMemory = true;
        ERR_OutOfMemory("ImageSink", "put_block");
        return false;
    }
    me->buffer = grown;
    me->capacity = size_t(room);
    return true;
}

void Progress(ImageSink *me) {
    if (!HTInterrupted && WAIT_Update(me->expected ? Clamp(me->length) : -1)) HTInterrupted = 1;
}

void PutCharacter(HTSink *sink, char c) {
    ImageSink *me = static_cast<ImageSink *>(sink);
    if (me->buffer && (uint64_t(me->length) < me->capacity || Grow(me, uint64_t(me->length) + 1)))
        me->buffer[me->length] = static_cast<unsigned char>(c);
    me->length++;
    Progress(me);
}

void PutString(HTSink *, const char *) {}

void PutBlock(HTSink *sink, const char *b, int len) {
    ImageSink *me = static_cast<ImageSink *>(sink);
    if (len <= 0 || !b) return;
    const uint64_t end = uint64_t(me->length) + uint64_t(len);
    if (me->buffer && (end <= me->capacity || Grow(me, end))) memcpy(me->buffer + me->length, b, size_t(len));
    me->length += len;
    Progress(me);
}

void Release(ImageSink *me) {
    LetGo(me);
    free(me);
}

// Decodes what arrived and delivers it with its state.
void Deliver(ImageSink *me) {
    if (!me->buffer) {
        InlineImage_deliver(me->tooLarge ? IMAGE_FAILED : IMAGE_DELAYED, nullptr, nullptr);
        return;
    }
    const size_t length = size_t(me->length);
    ImageGrab_save(me->kind, me->buffer, length);
    DecodedImage image = me->kind == IMAGE_GRAB_GIF ? GIF_decode(me->buffer, length)
                                                    : XBM_decode(reinterpret_cast<const char *>(me->buffer), length);
    LetGo(me);
    int state = IMAGE_FAILED;
    switch (image.state) {
    case IMAGE_DECODE_LOADED:
    case IMAGE_DECODE_PARTIAL:
        state = IMAGE_LOADED;
        break;
    case IMAGE_DECODE_NO_MEMORY:
        // A GIF of known size is laid out at that size with nothing drawn in it; a bitmap fails.
        state = me->kind == IMAGE_GRAB_GIF ? IMAGE_LOADED : IMAGE_FAILED;
        break;
    case IMAGE_DECODE_FAILED:
        break;
    }
    void *palette = nullptr;
    if (state == IMAGE_LOADED)
        palette = PL_CreatePalette(&image.palette[0].red, me->kind == IMAGE_GRAB_GIF ? 256 : 2);
    InlineImage_deliver(state, &image, palette);
}

void Free(HTSink *sink) {
    ImageSink *me = static_cast<ImageSink *>(sink);
    Deliver(me);
    Release(me);
}

// A cancelled or broken transfer: nothing is decoded, and the image may be fetched again.
void Abort(HTSink *sink, int) {
    ImageSink *me = static_cast<ImageSink *>(sink);
    LetGo(me);
    InlineImage_deliver(IMAGE_DELAYED, nullptr, nullptr);
    Release(me);
}

const HTSinkClass kGIFClass = {"GIF", Free, Abort, PutCharacter, PutString, PutBlock};
const HTSinkClass kXBMClass = {"XBM", Free, Abort, PutCharacter, PutString, PutBlock};

HTSink *NewSink(ImageGrabKind kind, const char *operation) {
    ImageSink *me = static_cast<ImageSink *>(calloc(1, sizeof(ImageSink)));
    if (!me) {
        ERR_OutOfMemory("ImageSink", operation);
        return nullptr;
    }
    me->isa = kind == IMAGE_GRAB_GIF ? &kGIFClass : &kXBMClass;
    me->kind = kind;
    me->expected = HTContentLength > 0 ? HTContentLength : 0;
    uint64_t first = IMAGE_SINK_FIRST_UNKNOWN;
    if (me->expected) {
        WAIT_SetRange(0, 100, Clamp(me->expected));
        first = uint64_t(me->expected) < IMAGE_SINK_FIRST_MAX ? uint64_t(me->expected) + 1 : uint64_t(IMAGE_SINK_FIRST_MAX);
    }
    me->buffer = Allocate(size_t(first));
    if (me->buffer) {
        me->capacity = size_t(first);
    } else {
        me->noMemory = true;
        ERR_OutOfMemory("ImageSink", operation);
    }
    return me;
}

// A picture loaded as a page: the file goes through an image sink of its kind, whose picture
// is delivered to the image record of the page's own address; the document made at the end
// holds that one image, which is then loaded already and never fetched again.
struct PageSink : HTSink {
    HTSink *image;    // the image sink collecting the file
    HTRequest *request;
    HTSink *target;   // ended with the sink; null for documents on screen
};

void PagePutCharacter(HTSink *sink, char c) {
    HTSink *image = static_cast<PageSink *>(sink)->image;
    image->isa->put_character(image, c);
}

void PagePutString(HTSink *sink, const char *s) {
    HTSink *image = static_cast<PageSink *>(sink)->image;
    image->isa->put_string(image, s);
}

void PagePutBlock(HTSink *sink, const char *b, int len) {
    HTSink *image = static_cast<PageSink *>(sink)->image;
    image->isa->put_block(image, b, len);
}

// Ends the image sink with nothing being loaded, so what it delivers goes nowhere, and the
// target with it.
void PageAbandon(PageSink *me, int error) {
    InlineImage *previous = InlineImage_setLoading(nullptr);
    me->image->isa->abort(me->image, error);
    InlineImage_setLoading(previous);
    if (me->target) me->target->isa->abort(me->target, error);
    free(me);
}

// A picture whose bytes memory could not hold, or whose page could not be made, is no page:
// the load fails as any page's does when memory runs out, and the window keeps what it showed.
void PageFree(HTSink *sink) {
    PageSink *me = static_cast<PageSink *>(sink);
    HTDocAnchor *anchor = me->request ? me->request->anchor : nullptr;
    // The anchor's address is where the picture came from, after any redirection.
    char *address = anchor ? HTAnchor_address(anchor) : nullptr;
    InlineImage *record = address ? ImageCache_record(address) : nullptr;
    if (anchor && (!record || static_cast<ImageSink *>(me->image)->noMemory)) {
        if (!record) ERR_OutOfMemory("ImageSink", "PageFree");  // a load tells it once
        free(address);
        PageAbandon(me, 0);
        HTInterrupted = 1;
        return;
    }
    InlineImage *previous = InlineImage_setLoading(record);
    me->image->isa->free(me->image);
    InlineImage_setLoading(previous);
    if (record) {
        HTDocHandle document = HTDocument_new(anchor, me->request);
        if (document) {
            HTDocument_beginAppend(document);
            HTDocument_appendImage(document, address, nullptr, 0, nullptr);
            HTDocument_endAppend(document);
        } else {
            HTInterrupted = 1;  // the builder said why
        }
    }
    free(address);
    if (me->target) me->target->isa->free(me->target);
    free(me);
}

void PageAbort(HTSink *sink, int error) { PageAbandon(static_cast<PageSink *>(sink), error); }

const HTSinkClass kPageClass = {"ImagePage", PageFree, PageAbort, PagePutCharacter, PagePutString, PagePutBlock};

HTSink *NewPageSink(ImageGrabKind kind, HTRequest *request, HTSink *target, const char *operation) {
    PageSink *me = static_cast<PageSink *>(calloc(1, sizeof(PageSink)));
    HTSink *image = me ? NewSink(kind, operation) : nullptr;
    if (!image) {
        if (!me) ERR_OutOfMemory("ImageSink", operation);
        free(me);
        return nullptr;
    }
    me->isa = &kPageClass;
    me->image = image;
    me->request = request;
    me->target = target;
    return me;
}

}  // namespace

HTSink *GIFToPage(HTRequest *request, const char *, HTFormat, HTFormat, HTSink *target) {
    return NewPageSink(IMAGE_GRAB_GIF, request, target, "GIFToPage");
}

HTSink *XBMToPage(HTRequest *request, const char *, HTFormat, HTFormat, HTSink *target) {
    return NewPageSink(IMAGE_GRAB_XBM, request, target, "XBMToPage");
}

HTSink *GIFToInlineImage(HTRequest *, const char *, HTFormat, HTFormat, HTSink *) {
    return NewSink(IMAGE_GRAB_GIF, "GIFToInlineImage");
}

HTSink *XBMToInlineImage(HTRequest *, const char *, HTFormat, HTFormat, HTSink *) {
    return NewSink(IMAGE_GRAB_XBM, "XBMToInlineImage");
}

ImageSinkState ImageSink_state(const HTSink *sink) {
    const ImageSink *me = static_cast<const ImageSink *>(sink);
    return ImageSinkState{me->length, me->capacity};
}
