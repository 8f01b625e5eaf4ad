// HTDocument.cpp — the formatted document: the blocks its text and elements live in, and the
// queries and release of a finished document.
//
// The blocks only ever grow, and the size alone tells which kind a block is, so a block is
// freed without remembering how it was made.

#include "HTDocument.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ByteBuffer.h"
#include "HTDocBuilder.h"
#include "HTForm.h"
#include "HTLayout.h"
#include "ImageView.h"
#include "Memory.h"

namespace {

// Whether a block of this size is a large block.
bool IsLarge(size_t bytes) { return bytes >= PL_LARGE_BLOCK_MIN; }

}  // namespace

namespace docbuild {

void *BlockAlloc(size_t bytes) { return IsLarge(bytes) ? PL_LargeAlloc(bytes) : calloc(bytes, 1); }

void *BlockGrow(void *block, size_t oldBytes, size_t newBytes) {
    if (IsLarge(oldBytes)) return PL_LargeRealloc(block, oldBytes, newBytes);
    if (IsLarge(newBytes)) {
        void *grown = PL_LargeAlloc(newBytes);
        if (!grown) return nullptr;
        memcpy(grown, block, oldBytes);
        free(block);
        return grown;
    }
    char *grown = static_cast<char *>(realloc(block, newBytes));
    if (grown) memset(grown + oldBytes, 0, newBytes - oldBytes);
    return grown;
}

void BlockFree(void *block, size_t bytes) {
    if (IsLarge(bytes))
        PL_LargeFree(block, bytes);
    else
        free(block);
}

bool GrowElementArray(HTDocument *d) {
    int64_t capacity = d->capacity > 0 ? int64_t(d->capacity) * 2 : 16;
    HTElement *elements = nullptr;
    if (capacity <= INT32_MAX && uint64_t(capacity) <= SIZE_MAX / sizeof(HTElement))
        elements = static_cast<HTElement *>(BlockGrow(d->elements, size_t(d->capacity) * sizeof(HTElement),
                                                      size_t(capacity) * sizeof(HTElement)));
    if (!elements) return false;
    d->elements = elements;
    d->capacity = int32_t(capacity);
    return true;
}

}  // namespace docbuild

// ---- Queries and maintenance ----

int HTDocument_growElements(HTDocument *document) {
    if (!document) return -1;
    if (document->count < document->capacity) return 0;
    return docbuild::GrowElementArray(document) ? 0 : -1;
}

int32_t HTDocument_findName(const HTDocument *document, const char *name) {
    if (!document || document->count <= 0 || !name) return 0;
    size_t n = strlen(name);
    for (int32_t i = 0; i >= 0; i = document->elements[i].next) {
        const HTElement &e = document->elements[i];
        if (e.has_name && e.name_length == n && memcmp(document->text + e.name_offset, name, n) == 0) return i;
    }
    return 0;
}

int HTDocument_hasControls(const HTDocument *document) {
    // Every control takes the next identifier, and only a control with one gets a window.
    return document && document->next_control_id != docbuild::FIRST_CONTROL_ID;
}

int HTDocument_hasDelayedImages(const HTDocument *document) {
    const ImageView_Hooks &images = ImageView_hooks();
    if (!document || !images.isDelayed) return 0;
    for (int32_t i = 0; i < document->count; ++i) {
        const HTElement &e = document->elements[i];
        if ((e.kind == ELEMENT_IMAGE || e.kind == ELEMENT_IMAGE_BUTTON) && e.image && images.isDelayed(e.image))
            return 1;
    }
    return 0;
}

void HTDocument_free(Plan *window, HTDocument *document) {
    if (!document) return;
    docbuild::Forget(document);
    if (window && window->document == document) window->document = nullptr;
    const FormControl_Hooks &hooks = FormControl_hooks();
    const ImageView_Hooks &images = ImageView_hooks();
    for (int32_t i = 0; i < document->count; ++i) {
        HTElement &e = document->elements[i];
        if ((e.kind == ELEMENT_IMAGE || e.kind == ELEMENT_IMAGE_BUTTON) && e.image && images.reference)
            images.reference(e.image, -1);
        if (FormControl *c = e.control) {
            // Without the window its child controls went with it.
            if (c->window && window && window->window && hooks.destroy) hooks.destroy(c->window);
            free(c->options);
            free(c);
        }
    }
    HTLayout_releaseIndex(document);
    if (document->elements) docbuild::BlockFree(document->elements, size_t(document->capacity) * sizeof(HTElement));
    if (document->text) docbuild::BlockFree(document->text, size_t(document->text_capacity));
    ByteBuffer_free(document->source);
    memset(document, 0, sizeof *document);
}
