// ImageCache.cpp — inline image records, the process-wide image cache, and what decides when
// an image is fetched.
//
// Local images are fetched while the page is parsed, remote ones once the page is complete
// (or on request), so the cache is mostly filled from HTDocument_loadImages. A fetch is a load
// of its own, possibly inside a page load: it runs with no load context, so a redirection or a
// content length of the image never reaches the page. Only one fetch runs at a time; the
// record being loaded is the one the sinks deliver to.

#include "ImageCache.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "DocWindow.h"
#include "ERR.h"
#include "HTAccess.h"
#include "HTAnchor.h"
#include "HTDocument.h"
#include "HTFormat.h"
#include "HTParse.h"
#include "HTString.h"
#include "ImageGrab.h"
#include "Palette.h"
#include "Prefs.h"
#include "WAIT.h"

static_assert(sizeof(ImageColour) == 3, "colours are packed red, green, blue");

namespace {

// The records in cache order (owned) and an index by address.
std::vector<InlineImage *> g_order;
std::unordered_map<std::string, InlineImage *> g_index;

InlineImage *g_loading = nullptr;  // the record a fetch is filling
bool g_delivered = false;          // whether a sink delivered to it
const InlineImage *g_placeholders[3] = {};  // failed, no source, delayed

int PlaceholderSlot(int state) {
    switch (ImageView_placeholderState(state)) {
    case IMAGE_DELAYED: return 2;
    case IMAGE_NO_SOURCE: return 1;
    default: return 0;
    }
}

// SRC made absolute against the anchor's address, without its fragment. False without memory.
bool AbsoluteAddress(const char *src, HTDocAnchor *anchor, std::string *url, bool *empty) {
    char *copy = nullptr;
    if (!HTSACopy(&copy, src ? src : "")) return false;
    char *stripped = HTStrip(copy);
    *empty = !stripped || !*stripped;
    char *base = anchor ? HTAnchor_address(anchor) : nullptr;
    char *parsed = HTParse(stripped ? stripped : "", base ? base : "",
                           PART_ACCESS | PART_HOST | PART_PATH | PART_PUNCTUATION);
    free(base);
    free(copy);
    if (!parsed) return false;
    bool ok = true;
    try {
        *url = parsed;
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    free(parsed);
    return ok;
}

// Puts a new record at the end of the cache after the oldest unreferenced record has made room
// for it. False without memory (the record is not in the cache then).
bool Add(InlineImage *record) {
    const int32_t limit = gPrefs.imageCacheSize;
    if (int64_t(g_order.size()) >= int64_t(limit)) {
        for (size_t i = 0; i < g_order.size(); ++i) {
            InlineImage *old = g_order[i];
            if (old->references != 0) continue;
            g_index.erase(old->address);
            g_order.erase(g_order.begin() + long(i));
            InlineImage_free(old);
            break;
        }
    }
    try {
        g_order.reserve(g_order.size() + 1);
        g_index.emplace(record->address, record);
        g_order.push_back(record);
    } catch (const std::bad_alloc &) {
        g_index.erase(record->address);
        return false;
    }
    return true;
}

// Runs the load of the record's address through request and settles the record's state.
void Fetch(InlineImage *record, const std::string &url, HTRequest *request) {
    // Shown as delayed while the fetch runs, should the window paint meanwhile.
    record->state = IMAGE_DELAYED;
    std::string message;
    try {
        message = "Fetching image: " + url;
    } catch (const std::bad_alloc &) {
        message.clear();
    }
    HTLoadContext *context = HTLoadContext_get();
    const int64_t pageLength = HTContentLength;
    HTLoadContext_set(nullptr);
    g_delivered = false;
    InlineImage *previous = InlineImage_setLoading(record);
    bool cancelled;
    {
        WaitFrameGuard frame(1, message.empty() ? "Fetching image: " : message.c_str());
        HTLoadAbsolute(url.c_str(), request);
        // The library raises HTInterrupted for more than a cancel (a type it cannot convert, a
        // connection that gave nothing), so only the progress routine can tell a user's cancel.
        cancelled = WAIT_Update(-1) != 0;
    }
    InlineImage_setLoading(previous);
    HTLoadContext_set(context);
    HTContentLength = pageLength;

    if (!g_delivered) {
        // Nothing reached a decoder: no such file, an error status, a type without a decoder;
        // or the user cancelled before anything arrived, and it may be fetched again.
        record->state = cancelled ? IMAGE_DELAYED : IMAGE_FAILED;
    }
    g_delivered = false;
    // A cancel ends the caller's run too; the library's own stop signals end with this fetch.
    HTInterrupted = cancelled ? 1 : 0;
}

bool IsImage(const HTElement &e) { return (e.kind == ELEMENT_IMAGE || e.kind == ELEMENT_IMAGE_BUTTON) && e.image; }

// ---- The images group's entries, through which the builder, layout and drawing reach the records ----

InlineImage *GetHook(Plan *window, const char *src, HTDocAnchor *anchor, HTRequest *request, int delay) {
    return ImageCache_get(window, src, anchor, request, delay);
}

void ReferenceHook(InlineImage *image, int delta) {
    if (!image) return;
    int64_t n = int64_t(image->references) + delta;
    image->references = n < 0 ? 0 : n > INT32_MAX ? INT32_MAX : int32_t(n);
}

int IsDelayedHook(const InlineImage *image) { return image && (image->state & IMAGE_DELAYED) ? 1 : 0; }

int ViewHook(const InlineImage *image, ImageView *view) {
    view->state = image->state;
    view->width = image->width;
    view->height = image->height;
    view->bitmap_info = image->bitmap_info.get();
    view->bits = image->bits.get();
    view->palette = image->palette;
    return 0;
}

const InlineImage *PlaceholderHook(int state) { return ImageCache_placeholder(state); }

}  // namespace

InlineImage *InlineImage_new(const char *address) {
    InlineImage *image = new (std::nothrow) InlineImage;
    if (!image) {
        ERR_OutOfMemory("ImageCache", "InlineImage_new");
        return nullptr;
    }
    try {
        image->address = address ? address : "";
    } catch (const std::bad_alloc &) {
        delete image;
        ERR_OutOfMemory("ImageCache", "InlineImage_new");
        return nullptr;
    }
    return image;
}

void InlineImage_free(InlineImage *image) {
    if (!image) return;
    if (g_loading == image) g_loading = nullptr;
    PL_DeletePalette(image->palette);
    delete image;
}

void InlineImage_clear(InlineImage *image) {
    if (!image) return;
    PL_DeletePalette(image->palette);
    image->palette = nullptr;
    image->bitmap_info.reset();
    image->bits.reset();
    image->width = image->height = 0;
    image->state = IMAGE_DELAYED;
    image->monochrome = 0;
    image->stride = 0;
    memset(image->colours, 0, sizeof image->colours);
    image->colours_used = 0;
    image->decoded = IMAGE_DECODE_FAILED;
    image->decode_error = nullptr;
}

InlineImage *InlineImage_setLoading(InlineImage *image) {
    InlineImage *before = g_loading;
    g_loading = image;
    return before;
}

void InlineImage_deliver(int state, DecodedImage *image, void *palette) {
    InlineImage *record = g_loading;
    if (!record) {
        PL_DeletePalette(palette);
        return;
    }
    InlineImage_clear(record);
    g_delivered = true;
    if (image) {
        record->decoded = image->state;
        record->decode_error = image->error;
    }
    if (state == IMAGE_LOADED && (!image || image->width <= 0 || image->height <= 0)) state = IMAGE_FAILED;
    if (state != IMAGE_LOADED) {
        PL_DeletePalette(palette);
        record->state = state == IMAGE_DELAYED ? IMAGE_DELAYED : IMAGE_FAILED;
        return;
    }
    record->state = IMAGE_LOADED;
    record->width = image->width;
    record->height = image->height;
    record->monochrome = image->monochrome;
    record->stride = image->stride;
    record->bits = std::move(image->pixels);
    memcpy(record->colours, image->palette, sizeof record->colours);
    record->colours_used = image->paletteUsed;
    record->palette = palette;
    record->bitmap_info.reset(
        ImageCache_makeBitmapInfo(record->width, record->height, record->colours, record->monochrome));
}

InlineImage *ImageCache_get(Plan *window, const char *src, HTDocAnchor *anchor, HTRequest *request, int delay) {
    (void)window;
    std::string url;
    bool empty = true;
    if (!AbsoluteAddress(src, anchor, &url, &empty)) {
        ERR_OutOfMemory("ImageCache", "ImageCache_get");
        return nullptr;
    }
    auto found = g_index.find(url);
    InlineImage *record = found == g_index.end() ? nullptr : found->second;
    const int asked = delay;
    if (delay && url.compare(0, 8, "file:///") == 0) delay = 0;  // local images never wait
    // A fetch already running (a page repainted in the middle of one, say) gets no second one.
    const bool fetch = !HTInterrupted && !delay && !empty && request && !g_loading;
    // A delayed image is fetched once it need not wait. A failed one only when a caller asks
    // for it undelayed: the right click on it (loading runs pass only delayed images).
    const bool refetch =
        record && fetch && ((record->state & IMAGE_DELAYED) || (record->state == IMAGE_FAILED && !asked));
    if (record && !refetch) return record;

    ImageGrab_noteAddress(url.c_str());
    if (refetch) {
        InlineImage_clear(record);
    } else if (!(record = InlineImage_new(url.c_str()))) {
        return nullptr;
    }
    if (fetch)
        Fetch(record, url, request);
    else
        record->state = empty ? IMAGE_NO_SOURCE : IMAGE_DELAYED;

    if (!refetch && !Add(record)) {
        InlineImage_free(record);
        ERR_OutOfMemory("ImageCache", "ImageCache_get");
        return nullptr;
    }
    return record;
}

InlineImage *ImageCache_record(const char *address) {
    if (!address) return nullptr;
    if (InlineImage *found = ImageCache_find(address)) return found;
    InlineImage *record = InlineImage_new(address);
    if (record && !Add(record)) {
        InlineImage_free(record);
        ERR_OutOfMemory("ImageCache", "ImageCache_record");
        return nullptr;
    }
    return record;
}

int HTDocument_loadImages(Plan *window, int delay) {
    HTDocument *d = window ? window->document : nullptr;
    if (!d) return 0;
    HTInterrupted = 0;
    int changed = 0;
    bool kept = true;  // the window still shows d
    {
        WaitFrameGuard frame(1, "Loading Images");
        for (int32_t i = 0; i < d->count && !HTInterrupted; ++i) {
            InlineImage *image = d->elements[i].image;
            if (!IsImage(d->elements[i]) || !(image->state & IMAGE_DELAYED)) continue;
            // The address is copied: the record is cleared when its fetch begins.
            std::string address;
            try {
                address = image->address;
            } catch (const std::bad_alloc &) {
                ERR_OutOfMemory("ImageCache", "HTDocument_loadImages");
                break;
            }
            ImageCache_get(window, address.c_str(), d->anchor, window->image_request, delay);
            if (!(image->state & IMAGE_DELAYED)) changed = 1;
            // A fetch pumps messages; should the window have lost its document meanwhile, stop.
            if (window->document != d) {
                kept = false;
                break;
            }
        }
        if (changed && kept) {
            d->needs_reformat = 1;
            d->has_delayed_images = HTDocument_hasDelayedImages(d);
        }
        HTInterrupted = 0;
    }
    return changed;
}

int HTDocument_unloadImages(HTDocument *document) {
    if (!document) return 0;
    const char *own = document->anchor ? document->anchor->address : nullptr;
    int changed = 0;
    for (int32_t i = 0; i < document->count; ++i) {
        InlineImage *image = document->elements[i].image;
        // A missing SRC has nothing to fetch: fetching its address would load the page itself.
        if (!IsImage(document->elements[i]) || (image->state & (IMAGE_DELAYED | IMAGE_NO_SOURCE))) continue;
        // The picture of a picture opened as a page came with the page, just now.
        if (own && image->address == own) continue;
        InlineImage_clear(image);
        changed = 1;
    }
    if (changed) document->needs_reformat = 1;
    return changed;
}

ImageBitmapInfo *ImageCache_makeBitmapInfo(int width, int height, const ImageColour *palette, int monochrome) {
    ImageBitmapInfo *info = new (std::nothrow) ImageBitmapInfo();
    if (!info) {
        ERR_OutOfMemory("ImageCache", "ImageCache_makeBitmapInfo");
        return nullptr;
    }
    info->size = 40;
    info->width = monochrome ? int32_t((int64_t(width) + 15) / 16 * 16) : width;
    info->height = height;
    info->planes = 1;
    info->bit_count = monochrome ? 1 : 8;
    info->compression = 0;
    info->colours_used = monochrome ? 2 : 256;
    if (palette)
        for (uint32_t i = 0; i < info->colours_used; ++i)
            info->colours[i] = ImageRGBQuad{palette[i].blue, palette[i].green, palette[i].red, 0};
    return info;
}

void ImageCache_freeAll(void) {
    std::vector<InlineImage *> order;
    order.swap(g_order);
    g_index.clear();
    for (InlineImage *image : order) InlineImage_free(image);
}

ImageView_Hooks ImageCache_hooks(void) {
    ImageView_Hooks images{};
    images.get = GetHook;
    images.reference = ReferenceHook;
    images.isDelayed = IsDelayedHook;
    images.view = ViewHook;
    images.placeholder = PlaceholderHook;
    return images;
}

void ImageCache_setPlaceholder(int state, InlineImage *record) { g_placeholders[PlaceholderSlot(state)] = record; }

const InlineImage *ImageCache_placeholder(int state) { return g_placeholders[PlaceholderSlot(state)]; }

int ImageCache_count(void) { return int(g_order.size()); }

InlineImage *ImageCache_at(int index) {
    return index >= 0 && size_t(index) < g_order.size() ? g_order[size_t(index)] : nullptr;
}

InlineImage *ImageCache_find(const char *address) {
    if (!address) return nullptr;
    auto found = g_index.find(address);
    return found == g_index.end() ? nullptr : found->second;
}

void ImageCache_sharedPaletteColours(ImageColour colours[SHARED_PALETTE_SIZE]) {
    static const unsigned char kCube[6] = {255, 204, 153, 102, 51, 0};
    static const unsigned char kRamp[10] = {238, 221, 187, 170, 136, 119, 85, 68, 34, 17};
    int n = 0;
    for (unsigned char r : kCube)
        for (unsigned char g : kCube)
            for (unsigned char b : kCube) {
                if ((r == 255 && g == 255 && b == 255) || (r == 0 && g == 0 && b == 0)) continue;
                colours[n++] = ImageColour{r, g, b};
            }
    for (unsigned char v : kRamp) colours[n++] = ImageColour{v, 0, 0};
    for (unsigned char v : kRamp) colours[n++] = ImageColour{0, v, 0};
    for (unsigned char v : kRamp) colours[n++] = ImageColour{0, 0, v};
    for (unsigned char v : kRamp) colours[n++] = ImageColour{v, v, v};
}
