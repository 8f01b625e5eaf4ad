// HTDocument.cpp — the formatted document, its window cache and the builder that fills it.
//
// One document is built at a time, so the builder's state is module-level. A text run grows in
// place at the end of the text buffer; everything else that stores text (HREFs, NAMEs, ALT
// texts, field values) first ends the open run, which keeps every run's bytes contiguous. An
// HREF or NAME is stored once, when its anchor begins, and every element inside it points at
// that copy. Element addresses move when the array grows; growth only happens when an element
// is made, which also ends the run, so the open run's address is the only one kept.

#include "HTDocument.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "ByteBuffer.h"
#include "ERR.h"
#include "HTAccess.h"
#include "HTForm.h"
#include "HTLayout.h"
#include "HTMLDTD.h"
#include "HTString.h"
#include "Memory.h"
#include "Plan.h"
#include "Prefs.h"
#include "StringTable.h"
#include "StyleSheet.h"
#include "TextScan.h"

namespace {

const char kModule[] = "HTDocument";

enum { TEXT_START = 16384, ELEMENTS_START = 1024, LIST_DEPTH = 32, FIRST_CONTROL_ID = 8192 };

const uint16_t RUN_MAX = 0xFFFF;   // the most an element's 16-bit text length holds
const size_t ADDRESS_SIZE = 1025;  // the current-address buffer: 1024 characters and the NUL

// The largest text buffer: offsets, lengths and the doubled capacity all stay within int32_t.
const int64_t kTextLimit = int64_t(1) << 30;
// The most room reserved ahead from an announced length, and the bytes of content counted for
// one element. An announced length is the server's word: the room beyond this is only taken
// as the content arrives, so a length that lies costs no more than these.
const int64_t kTextReserveMax = int64_t(2) << 20;
const int64_t kElementReserveMax = (int64_t(2) << 20) / int64_t(sizeof(HTElement));
const int64_t kBytesPerElement = 16;

// How HTDocument_appendCharacter routes a byte.
enum Mode { MODE_IDLE, MODE_BUILD, MODE_DIVERT };

struct ListEntry {
    int kind;      // element number of DIR, MENU, OL, UL or DL
    long counter;  // items so far
};

// A byte collector the builder keeps between documents (option labels, text-area text).
struct Scratch {
    char *data;
    int64_t length;
    int64_t capacity;
};

struct Builder {
    // Targets, given by the window before a load.
    Plan *target;
    char *address;  // the current-address buffer
    size_t address_size;
    ByteBuffer *source;
    HTDocument *completed;

    // The document being built.
    Mode mode;
    Plan *window;
    HTDocument *doc;    // null while idle and after a failure
    HTElement *run;     // the open text run, or null
    bool line_start;
    unsigned char prev;  // the last character taken, after white-space mapping
    uint8_t style;
    uint8_t format;
    bool flow;  // the current style collapses white space

    // The pending anchor; its texts are already in the document.
    bool in_href;
    bool href_link;  // the HREF fits an element: longer ones make no link rather than a cut one
    uint32_t href_offset, href_length;
    uint32_t name_offset, name_length;  // length 0: no NAME pending

    ListEntry lists[LIST_DEPTH];
    int depth;
    int ignored_depth;  // lists nested past the stack: their begins and ends are left out
    bool in_definition;

    int32_t form;    // the last form-begin element of this document, -1 none
    int32_t select;  // the open SELECT element, -1 none; its options collect labels
    bool option_selected;
    uint32_t option_value_offset, option_value_length;
    Scratch label;
    int32_t textarea;  // the open TEXTAREA element, -1 none
    bool area_cr;      // the text area's last character was CR
    Scratch area;
};

Builder g = [] {
    Builder b{};
    b.form = b.select = b.textarea = -1;
    return b;
}();

int g_token;  // what a handle points at; the builder has only one state to refer to

HTDocument_ImageHooks g_images{};

void UpdateMode() {
    if (!g.doc)
        g.mode = MODE_IDLE;
    else if (g.select >= 0 || g.textarea >= 0)
        g.mode = MODE_DIVERT;
    else
        g.mode = MODE_BUILD;
}

// The text buffer and the element array: blocks of PL_LARGE_BLOCK_MIN bytes and more are large
// blocks (Memory.h), the others ordinary allocations; the size alone tells which, and sizes
// only grow. Every block is zero-filled, its growth too.
bool IsLarge(size_t bytes) { return bytes >= PL_LARGE_BLOCK_MIN; }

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

// Stops building; the half-built document stays in the cache until the load gives it up. The
// load stops too: a builder that takes nothing more must not have the rest of the page read.
void Stop() {
    g.doc = nullptr;
    g.run = nullptr;
    g.select = g.textarea = -1;
    UpdateMode();
    HTInterrupted = 1;
}

// Memory ran out: report once and stop.
void Fail(const char *operation) {
    ERR_OutOfMemory(kModule, operation);
    Stop();
}

// The memory the document being built holds: its text buffer, its element array, its page
// source and the builder's collectors of option labels and text-area text.
int64_t HeldBytes(const HTDocument *d) {
    return int64_t(d->text_capacity) + int64_t(d->capacity) * int64_t(sizeof(HTElement)) +
           (d->source ? int64_t(d->source->capacity) : 0) + g.label.capacity + g.area.capacity;
}

// Whether the document being built may take more bytes within the document size limit; when
// not, the load stops with the limit's message.
bool MayGrow(int64_t more) {
    if (HeldBytes(g.doc) + more <= HTDocumentSizeLimit()) return true;
    HTStopLargeDocument();
    Stop();
    return false;
}

bool GrowText(int64_t n, const char *operation) {
    HTDocument *d = g.doc;
    int64_t needed = int64_t(d->text_used) + n;
    int64_t capacity = d->text_capacity;
    while (needed >= capacity) capacity *= 2;
    if (!MayGrow(capacity - d->text_capacity)) return false;
    char *text = capacity <= kTextLimit
                     ? static_cast<char *>(BlockGrow(d->text, size_t(d->text_capacity), size_t(capacity)))
                     : nullptr;
    if (!text) {
        Fail(operation);
        return false;
    }
    d->text = text;
    d->text_capacity = int32_t(capacity);
    return true;
}

// Stores n bytes at the end of the text buffer and gives their offset. Ends the open run.
bool StoreText(const char *s, int64_t n, uint32_t *offset, const char *operation) {
    HTDocument *d = g.doc;
    if (!d) return false;
    g.run = nullptr;
    if (int64_t(d->text_used) + n >= d->text_capacity && !GrowText(n, operation)) return false;
    if (n > 0) memcpy(d->text + d->text_used, s, size_t(n));
    *offset = uint32_t(d->text_used);
    d->text_used += int32_t(n);
    return true;
}

bool StoreString(const char *s, uint32_t *offset, uint32_t *length, const char *operation) {
    size_t n = s ? strlen(s) : 0;
    if (int64_t(n) >= kTextLimit) {
        Fail(operation);
        return false;
    }
    if (!StoreText(s, int64_t(n), offset, operation)) return false;
    *length = uint32_t(n);
    return true;
}

// Doubles the element array of d (16 slots for one that has none), the new slots zero-filled.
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

bool GrowElements() {
    int64_t more = (g.doc->capacity > 0 ? int64_t(g.doc->capacity) : 16) * int64_t(sizeof(HTElement));
    if (!MayGrow(more)) return false;
    if (GrowElementArray(g.doc)) return true;
    Fail("HTDocument_makeElement");
    return false;
}

// Makes a new element at the end of the list, as every builder operation does. Returns its
// index, or -1 while a SELECT is open (no element is made then) or when memory ran out.
int32_t MakeElement(int kind) {
    HTDocument *d = g.doc;
    if (!d || g.select >= 0) return -1;
    if (d->count == d->capacity && !GrowElements()) return -1;
    int32_t i = d->count++;
    HTElement *e = &d->elements[i];
    memset(e, 0, sizeof *e);
    e->kind = uint8_t(kind);
    e->style = g.style;
    e->format = g.format;
    e->name_offset = -1;
    e->next = -1;
    if (d->last >= 0) d->elements[d->last].next = i;
    d->last = i;
    g.run = nullptr;
    if (g.in_href && g.href_link) {
        e->in_anchor = 1;
        e->href_offset = g.href_offset;
        e->href_length = uint16_t(g.href_length);
    }
    if ((kind == ELEMENT_TEXT || kind == ELEMENT_IMAGE) && g.name_length > 0) {
        e->has_name = 1;
        e->name_offset = int32_t(g.name_offset);
        e->name_length = uint16_t(g.name_length);
    }
    return i;
}

bool OpenRun() {
    int32_t i = MakeElement(ELEMENT_TEXT);
    if (i < 0) return false;
    HTElement *e = &g.doc->elements[i];
    e->text_offset = uint32_t(g.doc->text_used);
    g.run = e;
    return true;
}

// Appends one byte to the open run; a full run is continued in a new one.
inline void PutRunChar(char c) {
    if (g.run->text_length == RUN_MAX && !OpenRun()) return;
    HTDocument *d = g.doc;
    if (d->text_used + 1 >= d->text_capacity && !GrowText(1, "HTDocument_appendCharacter")) return;
    d->text[d->text_used++] = c;
    g.run->text_length++;
}

bool ScratchPut(Scratch &s, const char *bytes, int64_t n) {
    if (s.length + n > s.capacity) {
        int64_t capacity = s.capacity ? s.capacity : 256;
        while (capacity < s.length + n) capacity *= 2;
        if (!MayGrow(capacity - s.capacity)) return false;
        char *data = capacity <= kTextLimit ? static_cast<char *>(realloc(s.data, size_t(capacity))) : nullptr;
        if (!data) {
            Fail("HTDocument_appendCharacter");
            return false;
        }
        s.data = data;
        s.capacity = capacity;
    }
    memcpy(s.data + s.length, bytes, size_t(n));
    s.length += n;
    return true;
}

void ScratchRelease(Scratch &s) {
    free(s.data);
    s = Scratch{};
}

void MakeVerticalSpace(int lines) {
    int32_t i = MakeElement(ELEMENT_VSPACE);
    if (i >= 0) g.doc->elements[i].space_count = uint8_t(lines > 255 ? 255 : lines);
}

uint8_t AlignOf(const char *align) {
    if (align && strcasecomp(align, "top") == 0) return ALIGN_TOP;
    if (align && strcasecomp(align, "middle") == 0) return ALIGN_MIDDLE;
    return ALIGN_BOTTOM;
}

// The image record of src through the image cache, with one reference taken, or null.
InlineImage *GetImage(const char *src) {
    if (!g_images.get) return nullptr;
    HTDocument *d = g.doc;
    HTRequest *request = g.window ? g.window->image_request : nullptr;
    InlineImage *image = g_images.get(g.window, src, d->anchor, request, 1);
    // The fetch keeps the interface alive; if the document went meanwhile, take no reference.
    if (!image || g.doc != d) return nullptr;
    if (g_images.reference) g_images.reference(image, +1);
    return image;
}

// A number of characters or rows from a page: deflt when it does not begin with a number;
// capped, since the platform multiplies it by character sizes. *end: where the number ended.
int32_t ParseSize(const char *text, int32_t deflt, const char **end = nullptr) {
    char *stop = nullptr;
    long v = text ? strtol(text, &stop, 10) : 0;
    if (end) *end = stop;
    if (!text || stop == text) return deflt;
    return v < 0 ? 0 : v > FORM_SIZE_MAX ? FORM_SIZE_MAX : int32_t(v);
}

// Makes a form field with its control record; its NAME is stored. Returns the index or -1.
int32_t MakeField(int kind, const char *name) {
    int32_t i = MakeElement(kind);
    if (i < 0) return -1;
    auto *control = static_cast<FormControl *>(calloc(1, sizeof(FormControl)));
    if (!control) {
        Fail("HTDocument_makeField");
        return -1;
    }
    control->form = g.form;
    control->max_length = -1;
    HTElement *e = &g.doc->elements[i];
    e->control = control;
    if (name) {
        uint32_t offset = 0, length = 0;
        if (!StoreString(name, &offset, &length, "HTDocument_makeField")) return -1;
        control->name_offset = offset;
        control->name_length = length;
        control->has_name = 1;
        // The element holds the NAME when it fits; a longer one only the control keeps.
        if (length <= RUN_MAX) {
            e = &g.doc->elements[i];
            e->name_offset = int32_t(offset);
            e->name_length = uint16_t(length);
        }
    }
    return i;
}

HTElement *Element(int32_t i) { return &g.doc->elements[i]; }

void TakeControlId(int32_t i) { Element(i)->control->id = g.doc->next_control_id++; }

void CreateControl(int32_t i) {
    const FormControl_Hooks &hooks = FormControl_hooks();
    if (hooks.create && g.doc && Element(i)->control->id) hooks.create(g.window, g.doc, i);
}

// Stores a field's initial value: whole in the control, cut to 16 bits in the element's text.
bool StoreValue(int32_t i, const char *bytes, int64_t n, const char *operation) {
    if (n >= kTextLimit) {
        Fail(operation);
        return false;
    }
    uint32_t offset = 0;
    if (!StoreText(bytes, n, &offset, operation)) return false;
    HTElement *e = Element(i);
    e->text_offset = offset;
    e->text_length = uint16_t(n > RUN_MAX ? int64_t(RUN_MAX) : n);
    e->control->value_offset = offset;
    e->control->value_length = uint32_t(n);
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Ends the option collecting its label: an option with a label joins the list.
void EndOption() {
    Scratch &label = g.label;
    while (label.length > 0 && IsBlank(label.data[label.length - 1])) --label.length;
    if (label.length == 0) return;
    int64_t n = label.length;
    label.length = 0;
    uint32_t offset = 0;
    if (n >= kTextLimit || !StoreText(label.data, n, &offset, "HTDocument_appendOption")) {
        if (g.doc) Fail("HTDocument_appendOption");
        return;
    }
    HTElement *e = Element(g.select);
    FormControl *c = e->control;
    if (c->option_count == c->option_capacity) {
        int64_t capacity = c->option_capacity ? int64_t(c->option_capacity) * 2 : 8;
        FormOption *options = nullptr;
        if (capacity <= INT32_MAX && uint64_t(capacity) <= SIZE_MAX / sizeof(FormOption))
            options = static_cast<FormOption *>(realloc(c->options, size_t(capacity) * sizeof(FormOption)));
        if (!options) {
            Fail("HTDocument_appendOption");
            return;
        }
        c->options = options;
        c->option_capacity = int32_t(capacity);
    }
    FormOption &o = c->options[c->option_count++];
    o.label_offset = offset;
    o.label_length = uint32_t(n);
    if (g.option_value_length > 0) {
        o.value_offset = g.option_value_offset;
        o.value_length = g.option_value_length;
    } else {
        o.value_offset = offset;
        o.value_length = uint32_t(n);
    }
    o.selected = g.option_selected ? 1 : 0;
    if (g.option_selected && (e->kind == ELEMENT_DROPDOWN || e->kind == ELEMENT_LISTBOX)) {
        e->text_offset = offset;
        e->text_length = uint16_t(n > RUN_MAX ? int64_t(RUN_MAX) : n);
    }
}

// Characters that do not go into text runs: option labels and text-area text.
void Divert(char c) {
    if (g.select >= 0) {
        if (c == '\r' || c == '\n') return;
        if (c == ' ' && g.label.length == 0) return;
        ScratchPut(g.label, &c, 1);
        return;
    }
    if (g.textarea >= 0) {
        // Every line end becomes CR LF; the LF of a CR LF pair is already written with its CR.
        if (c == '\n' && g.area_cr) {
            g.area_cr = false;
            return;
        }
        g.area_cr = c == '\r';
        if (c == '\r' || c == '\n')
            ScratchPut(g.area, "\r\n", 2);
        else
            ScratchPut(g.area, &c, 1);
    }
}

void ResetBuilder() {
    g.run = nullptr;
    g.line_start = true;
    g.prev = 0;
    g.style = STYLE_NORMAL;
    g.format = 0;
    g.in_href = g.href_link = false;
    g.href_offset = g.href_length = 0;
    g.name_offset = g.name_length = 0;
    memset(g.lists, 0, sizeof g.lists);
    g.depth = g.ignored_depth = 0;
    g.in_definition = false;
    // A field outside any FORM must not reach into another document, so the form starts afresh.
    g.form = g.select = g.textarea = -1;
    g.option_selected = false;
    g.option_value_offset = g.option_value_length = 0;
    g.label.length = g.area.length = 0;
    g.area_cr = false;
}

// The builder goes idle; its collectors give their memory back.
void EndBuild() {
    g.doc = nullptr;
    g.window = nullptr;
    g.run = nullptr;
    g.select = g.textarea = -1;
    ScratchRelease(g.label);
    ScratchRelease(g.area);
    UpdateMode();
}

HTDocument *DocumentAt(const StringTable *cache, int index) {
    intptr_t tag = 0;
    if (StringTable_get(cache, index, nullptr, nullptr, &tag) != 0) return nullptr;
    return reinterpret_cast<HTDocument *>(tag);
}

void FreeCached(Plan *window, int index) {
    HTDocument *d = DocumentAt(&window->document_cache, index);
    StringTable_remove(&window->document_cache, index);
    if (d) {
        HTDocument_free(window, d);
        free(d);
    }
}

// A key no address has: the base behind as many 0x01 bytes as it takes to be unused.
bool UniqueKey(const StringTable *cache, const char *base, char **key) {
    size_t n = strlen(base);
    for (size_t prefix = 1;; ++prefix) {
        char *k = static_cast<char *>(malloc(prefix + n + 1));
        if (!k) return false;
        memset(k, 1, prefix);
        memcpy(k + prefix, base, n + 1);
        if (StringTable_find(cache, k, nullptr, nullptr) < 0) {
            *key = k;
            return true;
        }
        free(k);
    }
}

// Enters d into the window's cache under the target address, making room first. The document
// the window showed until now (previous) is never evicted here: a failed load goes back to it.
bool EnterIntoCache(Plan *window, HTDocument *d, HTDocument *previous) {
    StringTable *cache = &window->document_cache;
    const char *address = g.address && *g.address ? g.address : "";

    // A redirection can lead to an address that is cached already. A document nobody shows is
    // replaced; the one just shown moves to a private key, so it is still freed with the cache.
    intptr_t tag = 0;
    int existing = *address ? StringTable_find(cache, address, nullptr, &tag) : -1;
    if (existing >= 0) {
        auto *old = reinterpret_cast<HTDocument *>(tag);
        if (old != previous && (!old || old->window_references == 0)) {
            FreeCached(window, existing);
        } else {
            char *key = nullptr;
            if (!UniqueKey(cache, address, &key)) {
                ERR_OutOfMemory(kModule, "HTDocument_new");
                return false;
            }
            StringTable_remove(cache, existing);
            int added = StringTable_add(cache, key, nullptr, tag);
            free(key);
            if (added != 0) {
                // The table reported it; keep the document reachable under its address after all.
                StringTable_add(cache, address, nullptr, tag);
                return false;
            }
        }
    }

    if (StringTable_count(cache) >= gPrefs.documentCacheSize) {
        for (int i = 0; i < StringTable_count(cache); ++i) {
            HTDocument *candidate = DocumentAt(cache, i);
            if (candidate && candidate != previous && candidate->window_references == 0) {
                FreeCached(window, i);
                break;
            }
        }
    }

    if (*address) return StringTable_add(cache, address, nullptr, reinterpret_cast<intptr_t>(d)) == 0;
    char *key = nullptr;
    if (!UniqueKey(cache, "", &key)) {
        ERR_OutOfMemory(kModule, "HTDocument_new");
        return false;
    }
    int added = StringTable_add(cache, key, nullptr, reinterpret_cast<intptr_t>(d));
    free(key);
    return added == 0;
}

// Room for the text and the elements of a document whose content has the announced length:
// most of a page's bytes become text, and a page makes about one element per few dozen bytes,
// so reserving that much spares most of the growth on the way. The reservation is capped;
// beyond it the buffers double as the content arrives.
// Each reservation also stays within a quarter of the document size limit.
int64_t TextReserve() {
    int64_t announced = HTContentLength;
    if (announced <= TEXT_START) return TEXT_START;
    int64_t most = std::min(kTextReserveMax, HTDocumentSizeLimit() / 4);
    return announced < most ? announced + 1 : std::max(most, int64_t(TEXT_START));
}

int64_t ElementReserve() {
    int64_t elements = HTContentLength / kBytesPerElement;
    if (elements <= ELEMENTS_START) return ELEMENTS_START;
    int64_t most = std::min(kElementReserveMax, HTDocumentSizeLimit() / 4 / int64_t(sizeof(HTElement)));
    return elements < most ? elements : std::max(most, int64_t(ELEMENTS_START));
}

// Takes a block of the reserved size, or of the smallest size when that cannot be had. A large
// block comes as fresh pages, zero without being touched, so room never used costs nothing.
void *Reserve(int64_t *count, int64_t smallest, size_t size) {
    if (*count > smallest) *count = int64_t(PL_LargeBlockSize(size_t(*count) * size) / size);
    void *block = BlockAlloc(size_t(*count) * size);
    if (!block && *count > smallest) {
        *count = smallest;
        block = BlockAlloc(size_t(smallest) * size);
    }
    return block;
}

HTDocument *CreateDocument(HTDocAnchor *anchor) {
    auto *d = static_cast<HTDocument *>(calloc(1, sizeof(HTDocument)));
    int64_t textCapacity = TextReserve();
    auto *text = static_cast<char *>(Reserve(&textCapacity, TEXT_START, 1));
    int64_t elementCapacity = ElementReserve();
    auto *elements = static_cast<HTElement *>(Reserve(&elementCapacity, ELEMENTS_START, sizeof(HTElement)));
    if (!d || !text || !elements) {
        free(d);
        if (text) BlockFree(text, size_t(textCapacity));
        if (elements) BlockFree(elements, size_t(elementCapacity) * sizeof(HTElement));
        ERR_OutOfMemory(kModule, "HTDocument_new");
        return nullptr;
    }
    d->anchor = anchor;
    d->text = text;
    d->text_capacity = int32_t(textCapacity);
    d->width = -1;
    d->capacity = int32_t(elementCapacity);
    d->last = -1;
    d->elements = elements;
    d->elements[0].next = -1;
    d->sel_start_element = d->sel_start_offset = -1;
    d->sel_end_element = d->sel_end_offset = -1;
    d->next_control_id = FIRST_CONTROL_ID;
    d->element_under_mouse = -1;
    d->style_sheet = StyleSheet_find(gPrefs.defaultStyleSheet);
    if (!d->style_sheet) d->style_sheet = StyleSheet_find(STYLESHEET_DEFAULT_NAME);
    return d;
}

}  // namespace

// ---- Targets and the completed document ----

void HTDocument_setTarget(Plan *window, const char *address, ByteBuffer *source) {
    g.target = window;
    g.source = source;
    size_t n = address ? strlen(address) : 0;
    size_t size = n + 1 > ADDRESS_SIZE ? n + 1 : ADDRESS_SIZE;
    if (size > g.address_size) {
        char *buffer = static_cast<char *>(malloc(size));
        if (!buffer) {
            ERR_OutOfMemory(kModule, "HTDocument_setTarget");
            if (g.address) g.address[0] = '\0';  // no address rather than a wrong one
            return;
        }
        free(g.address);
        g.address = buffer;
        g.address_size = size;
    }
    memcpy(g.address, address ? address : "", n + 1);
}

char *HTDocument_targetAddress(size_t *size) {
    if (!g.address) {
        g.address = static_cast<char *>(calloc(ADDRESS_SIZE, 1));
        g.address_size = g.address ? ADDRESS_SIZE : 0;
        if (!g.address) ERR_OutOfMemory(kModule, "HTDocument_targetAddress");
    }
    if (size) *size = g.address_size;
    return g.address;
}

HTDocument *HTDocument_completed() { return g.completed; }

void HTDocument_clearCompleted() { g.completed = nullptr; }

HTDocument_ImageHooks HTDocument_setImageHooks(const HTDocument_ImageHooks *hooks) {
    HTDocument_ImageHooks before = g_images;
    g_images = hooks ? *hooks : HTDocument_ImageHooks{};
    return before;
}

// ---- Windows and their documents ----

void HTDocument_detach(Plan *window) {
    HTDocument *d = window ? window->document : nullptr;
    if (!d) return;
    d->saved_scroll_x = window->scroll_x;
    d->saved_scroll_y = window->scroll_y;
    HTML_LayoutRect(window, &d->laid_out_rect);
    HTDocument_showControls(d, FORM_SW_HIDE);
    if (d->window_references > 0) d->window_references--;
    window->document = nullptr;
}

void HTDocument_attach(Plan *window, HTDocument *document) {
    if (!window || !document) return;
    if (window->document != document) HTDocument_detach(window);
    window->document = document;
    document->window_references++;
    window->scroll_x = document->saved_scroll_x;
    window->scroll_y = document->saved_scroll_y;
    HTDocument_showControls(document, FORM_SW_SHOW);
}

// ---- The builder ----

HTDocHandle HTDocument_new(HTDocAnchor *anchor, HTRequest *request) {
    (void)request;
    EndBuild();
    ResetBuilder();
    Plan *window = g.target;
    if (!window) return nullptr;

    HTDocument *previous = window->document;
    HTDocument_detach(window);
    HTDocument *d = CreateDocument(anchor);
    if (!d) return nullptr;
    d->source = g.source;
    if (!EnterIntoCache(window, d, previous)) {
        d->source = nullptr;  // not taken: the window still owns it
        HTDocument_free(window, d);
        free(d);
        return nullptr;
    }
    g.source = nullptr;
    HTDocument_attach(window, d);

    g.window = window;
    g.doc = d;
    g.flow = StyleSheet_flow(d->style_sheet, g.style) != 0;
    UpdateMode();
    return &g_token;
}

void HTDocument_beginAppend(HTDocHandle) {}

void HTDocument_setStyle(HTDocHandle h, int style) {
    if (!g.doc) return;
    HTDocument_lineBreak(h);
    int after = StyleSheet_spaceAfter(g.doc->style_sheet, g.style);
    if (after) MakeVerticalSpace(after);
    bool valid = style >= 0 && style < STYLE_COUNT;
    if (valid) {
        int before = StyleSheet_spaceBefore(g.doc->style_sheet, style);
        if (before) MakeVerticalSpace(before);
    }
    if (!g.doc) return;
    // Layout and drawing index the sheet's styles by it, so an unknown style becomes Normal.
    g.style = uint8_t(valid ? style : STYLE_NORMAL);
    g.format = 0;
    g.run = nullptr;
    g.flow = StyleSheet_flow(g.doc->style_sheet, g.style) != 0;
}

void HTDocument_appendCharacter(HTDocHandle, char c) {
    if (g.mode != MODE_BUILD) {
        if (g.mode == MODE_DIVERT) Divert(c);
        return;
    }
    unsigned char u = static_cast<unsigned char>(c);
    if (g.flow) {
        if (u == ' ' || (u >= '\t' && u <= '\r')) {
            // Runs of white space collapse to one space, and none starts a line.
            if (!g.line_start && (g.prev != ' ' || !g.run)) {
                if (!g.run && !OpenRun()) return;
                PutRunChar(' ');
            }
            g.prev = ' ';
            return;
        }
        if (!g.run && !OpenRun()) return;
        g.line_start = false;
        PutRunChar(c);
        g.prev = u;
        return;
    }
    if (u == '\t') {
        MakeElement(ELEMENT_TAB);
        return;
    }
    if (u == '\n' || u == '\f' || u == '\r') {
        if (!(u == '\n' && g.prev == '\r')) HTDocument_lineBreak(nullptr);
        g.prev = u;
        return;
    }
    if (!g.run && !OpenRun()) return;
    PutRunChar(c);
    g.prev = u;
}

namespace {

// Bytes that need the per-byte rules: white space in flowing text, and in preformatted text
// the TAB and the line ends (kSpecial[flow][byte]).
struct SpecialBytes {
    bool table[2][256];
    SpecialBytes() : table() {
        for (int c : {'\t', '\n', '\f', '\r'}) table[0][c] = true;
        for (int c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[1][c] = true;
    }
};
const SpecialBytes kSpecial;

// Appends n ordinary bytes to the open run (opened when there is none), as PutRunChar does one
// by one: a full run continues in a new one. False once building has stopped.
bool AppendSpan(const char *p, size_t n) {
    if (!g.run && !OpenRun()) return false;
    while (n > 0) {
        if (g.run->text_length == RUN_MAX && !OpenRun()) return false;
        size_t take = size_t(RUN_MAX - g.run->text_length);
        if (take > n) take = n;
        HTDocument *d = g.doc;
        if (int64_t(d->text_used) + int64_t(take) >= d->text_capacity &&
            !GrowText(int64_t(take), "HTDocument_appendCharacter"))
            return false;
        memcpy(d->text + d->text_used, p, take);
        d->text_used += int32_t(take);
        g.run->text_length = uint16_t(g.run->text_length + take);
        p += take;
        n -= take;
    }
    return true;
}

}  // namespace

void HTDocument_appendBlock(HTDocHandle h, const char *bytes, size_t n, int newlinesAsSpaces) {
    if (!bytes) return;
    const char *p = bytes, *end = bytes + n;
    while (p < end) {
        if (g.mode != MODE_BUILD) {
            for (; p < end; ++p) HTDocument_appendCharacter(h, newlinesAsSpaces && *p == '\n' ? ' ' : *p);
            return;
        }
        const bool *special = kSpecial.table[g.flow ? 1 : 0];
        bool remap = false;  // white space other than spaces is in the stretch: it becomes spaces
        const char *q;
        if (g.flow) {
            // White space here is written as a space when nothing collapses it: after a word,
            // or where no run is open, but never at the start of a line.
            bool written = !g.line_start && (g.prev != ' ' || !g.run);
            q = textscan::FlowingRun(p, end, written, &remap);
            if (q == p && special[static_cast<unsigned char>(*p)] && !written) {
                // Collapsed: this and the white space right after it make nothing.
                while (p < end && special[static_cast<unsigned char>(*p)]) ++p;
                g.prev = ' ';
                continue;
            }
        } else {
            q = textscan::PreformattedRun(p, end);
        }
        if (q == p) {
            char c = *p++;
            HTDocument_appendCharacter(h, newlinesAsSpaces && c == '\n' ? ' ' : c);
            continue;
        }
        int32_t start = g.doc->text_used;  // the stretch's bytes stay contiguous in the text
        if (!AppendSpan(p, size_t(q - p))) {
            // Building has stopped; the mode says what happens to the rest.
            if (g.mode == MODE_BUILD) p = q;
            continue;
        }
        if (remap) {
            for (char *t = g.doc->text + start, *stop = g.doc->text + g.doc->text_used; t < stop; ++t)
                if (special[static_cast<unsigned char>(*t)]) *t = ' ';
        }
        if (g.flow) g.line_start = false;
        g.prev = special[static_cast<unsigned char>(q[-1])] ? ' ' : static_cast<unsigned char>(q[-1]);
        p = q;
    }
}

void HTDocument_appendText(HTDocHandle h, const char *text) {
    g.run = nullptr;
    if (!text) return;
    for (const char *p = text; *p; ++p) HTDocument_appendCharacter(h, *p);
}

void HTDocument_beginAnchor(HTDocHandle, const char *href, const char *name) {
    if (!g.doc) return;
    if (href) {
        // An HREF longer than an element's length field would be cut into another address, so
        // such an anchor links nowhere; its text is not kept.
        size_t n = strnlen(href, size_t(RUN_MAX) + 1);
        g.in_href = true;
        g.href_link = n <= RUN_MAX;
        g.href_length = 0;
        if (g.href_link && !StoreString(href, &g.href_offset, &g.href_length, "HTDocument_beginAnchor")) return;
    }
    g.name_length = 0;
    if (name && strnlen(name, size_t(RUN_MAX) + 1) <= RUN_MAX &&
        !StoreString(name, &g.name_offset, &g.name_length, "HTDocument_beginAnchor"))
        return;
    if (href || name) g.run = nullptr;
}

void HTDocument_endAnchor(HTDocHandle) {
    if (!g.in_href) return;
    g.in_href = g.href_link = false;
    g.href_length = 0;
    g.name_length = 0;
    g.run = nullptr;
}

void HTDocument_appendImage(HTDocHandle h, const char *src, const char *align, int ismap, const char *alt) {
    if (!g.doc) return;
    if (!src) {
        HTDocument_appendText(h, "<IMAGE>");
        return;
    }
    int32_t i = MakeElement(ELEMENT_IMAGE);
    if (i < 0) return;
    if (alt) {
        // The ALT text is only shown; a longer one is cut to what the element's length holds.
        size_t n = strnlen(alt, RUN_MAX);
        uint32_t offset = 0;
        if (!StoreText(alt, int64_t(n), &offset, "HTDocument_appendImage")) return;
        Element(i)->text_offset = offset;
        Element(i)->text_length = uint16_t(n);
    }
    Element(i)->is_map = ismap ? 1 : 0;
    Element(i)->align = AlignOf(align);
    HTDocument *d = g.doc;
    InlineImage *image = GetImage(src);
    if (g.doc == d) Element(i)->image = image;
}

void HTDocument_appendRule(HTDocHandle) {
    MakeElement(ELEMENT_RULE);
    g.line_start = true;
}

void HTDocument_lineBreak(HTDocHandle) {
    MakeElement(ELEMENT_BREAK);
    g.line_start = true;
}

void HTDocument_paragraph(HTDocHandle) {
    MakeVerticalSpace(1);
    g.line_start = true;
}

void HTDocument_appendTab(HTDocHandle) {
    if (!g.doc) return;
    if (g.flow && g.run && g.run->text_length > 0 && g.doc->text[g.doc->text_used - 1] == ' ') {
        --g.run->text_length;
        --g.doc->text_used;
    }
    MakeElement(ELEMENT_TAB);
    if (g.flow) {
        g.line_start = true;
        g.prev = ' ';
    }
}

void HTDocument_beginBold(HTDocHandle) { g.format |= FORMAT_BOLD; g.run = nullptr; }
void HTDocument_endBold(HTDocHandle) { g.format &= ~FORMAT_BOLD; g.run = nullptr; }
void HTDocument_beginItalic(HTDocHandle) { g.format |= FORMAT_ITALIC; g.run = nullptr; }
void HTDocument_endItalic(HTDocHandle) { g.format &= ~FORMAT_ITALIC; g.run = nullptr; }
void HTDocument_beginUnderline(HTDocHandle) { g.format |= FORMAT_UNDERLINE; g.run = nullptr; }
void HTDocument_endUnderline(HTDocHandle) { g.format &= ~FORMAT_UNDERLINE; g.run = nullptr; }
void HTDocument_beginFixed(HTDocHandle) { g.format |= FORMAT_FIXED; g.run = nullptr; }
void HTDocument_endFixed(HTDocHandle) { g.format &= ~FORMAT_FIXED; g.run = nullptr; }

// Lists nested deeper than the stack are flattened into its deepest level: their begins and
// ends make nothing and are only counted, so every end still meets its own begin.
void HTDocument_beginList(HTDocHandle h, int list_kind) {
    if (!g.doc) return;
    HTDocument_lineBreak(h);
    if (g.depth >= LIST_DEPTH) {
        ++g.ignored_depth;
        return;
    }
    MakeElement(ELEMENT_LIST_BEGIN);
    g.lists[g.depth++] = ListEntry{list_kind, 0};
}

void HTDocument_endList(HTDocHandle h) {
    if (!g.doc) return;
    if (g.ignored_depth > 0) {
        --g.ignored_depth;
        return;
    }
    if (g.depth <= 0) return;
    if (g.lists[g.depth - 1].counter) MakeElement(ELEMENT_ITEM_END);
    HTDocument_lineBreak(h);
    MakeElement(ELEMENT_LIST_END);
    --g.depth;
}

void HTDocument_listItem(HTDocHandle h) {
    if (!g.doc || g.depth <= 0) return;
    HTDocument_lineBreak(h);
    ListEntry &top = g.lists[g.depth - 1];
    if (top.counter) MakeElement(ELEMENT_ITEM_END);
    ++top.counter;
    if (top.kind == HTML_OL) {
        char number[24];
        snprintf(number, sizeof number, "%ld", top.counter);
        HTDocument_appendText(h, number);
    } else if (top.kind == HTML_UL) {
        HTDocument_appendCharacter(h, char(0x95));  // the bullet
    }
    MakeElement(ELEMENT_TAB);
    MakeElement(ELEMENT_ITEM_BEGIN);
    g.line_start = true;
}

void HTDocument_beginGlossary(HTDocHandle) {
    if (!g.doc) return;
    if (g.depth >= LIST_DEPTH) {
        ++g.ignored_depth;
        return;
    }
    MakeElement(ELEMENT_LIST_BEGIN);
    g.lists[g.depth++].kind = HTML_DL;  // the entry's item counter is left as it was
    g.in_definition = false;
}

void HTDocument_endGlossary(HTDocHandle) {
    if (!g.doc) return;
    if (g.ignored_depth > 0) {
        --g.ignored_depth;
        return;
    }
    if (g.depth <= 0) return;
    if (g.in_definition) MakeElement(ELEMENT_DEF_END);
    MakeElement(ELEMENT_LIST_END);
    --g.depth;
}

void HTDocument_glossaryTerm(HTDocHandle h) {
    if (!g.doc) return;
    HTDocument_lineBreak(h);
    if (g.in_definition) {
        MakeElement(ELEMENT_DEF_END);
        g.in_definition = false;
    }
}

void HTDocument_glossaryDefinition(HTDocHandle h) {
    if (!g.doc) return;
    HTDocument_lineBreak(h);
    if (!g.in_definition) {
        MakeElement(ELEMENT_DEF_BEGIN);
        g.in_definition = true;
    }
}

// ---- Forms ----

void HTDocument_beginForm(HTDocHandle, const char *action, const char *method) {
    if (!g.doc) return;
    int32_t i = MakeElement(ELEMENT_FORM_BEGIN);
    if (i < 0) return;
    const char *href = action && *action ? action : (g.doc->anchor && g.doc->anchor->address ? g.doc->anchor->address : "");
    HTElement *e = Element(i);
    e->form_method = uint8_t(method && strcasecomp(method, "post") == 0 ? METHOD_POST : METHOD_GET);
    // An ACTION the element cannot hold whole would send the form elsewhere: its fields then
    // belong to no form, and submitting them does nothing.
    g.form = -1;
    if (strnlen(href, size_t(RUN_MAX) + 1) > RUN_MAX) return;
    uint32_t offset = 0, length = 0;
    if (!StoreString(href, &offset, &length, "HTDocument_beginForm")) return;
    e = Element(i);
    e->href_offset = offset;
    e->href_length = uint16_t(length);
    g.form = i;
}

void HTDocument_endForm(HTDocHandle) { MakeElement(ELEMENT_FORM_END); }

void HTDocument_appendInput(HTDocHandle, int checked, int disabled, const char *max, const char *min,
                            const char *name, const char *size, const char *type, const char *value,
                            const char *maxlength, const char *align, const char *src) {
    (void)disabled, (void)max, (void)min;
    if (!g.doc) return;
    int kind = ELEMENT_TEXT_FIELD;
    if (type) {
        static const struct { const char *type; int kind; } kinds[] = {
            {"text", ELEMENT_TEXT_FIELD}, {"password", ELEMENT_PASSWORD}, {"checkbox", ELEMENT_CHECKBOX},
            {"radio", ELEMENT_RADIO},     {"submit", ELEMENT_SUBMIT},     {"reset", ELEMENT_RESET},
            {"hidden", ELEMENT_HIDDEN},   {"image", ELEMENT_IMAGE_BUTTON},
        };
        for (const auto &k : kinds)
            if (strcasecomp(type, k.type) == 0) kind = k.kind;
    }
    int32_t i = MakeField(kind, name);
    if (i < 0) return;
    const char *op = "HTDocument_appendInput";
    auto store = [&](const char *text) { return StoreValue(i, text, int64_t(strlen(text)), op); };
    switch (kind) {
    case ELEMENT_TEXT_FIELD:
    case ELEMENT_PASSWORD: {
        FormControl *c = Element(i)->control;
        c->columns = 20;
        c->rows = 1;
        if (size) {
            // "columns,rows" for text fields; a password field reads a column count only.
            const char *end = nullptr;
            c->columns = ParseSize(size, c->columns, &end);
            if (kind == ELEMENT_TEXT_FIELD && end != size && *end == ',') c->rows = ParseSize(end + 1, c->rows);
        }
        c->multi_line = c->rows > 1 ? 1 : 0;
        if (maxlength) {
            char *stop = nullptr;
            long v = strtol(maxlength, &stop, 10);
            if (stop != maxlength) c->max_length = v < 0 ? 0 : v > INT32_MAX - 1 ? INT32_MAX - 1 : int32_t(v);
        }
        if (!store(value ? value : "")) return;
        break;
    }
    case ELEMENT_CHECKBOX:
    case ELEMENT_RADIO:
        Element(i)->control->initial_check = checked ? 1 : 0;
        if (!store(value ? value : kind == ELEMENT_CHECKBOX ? "on" : "")) return;
        break;
    case ELEMENT_SUBMIT:
    case ELEMENT_RESET: {
        const char *caption = value ? value : kind == ELEMENT_SUBMIT ? "Submit" : "Reset";
        uint32_t offset = 0, length = 0;
        if (!StoreString(caption, &offset, &length, op)) return;
        Element(i)->control->caption_offset = offset;
        Element(i)->control->caption_length = length;
        break;
    }
    case ELEMENT_HIDDEN:
        if (!store(value ? value : "")) return;
        break;
    case ELEMENT_IMAGE_BUTTON: {
        uint32_t offset = 0, length = 0;
        if (!StoreString("Submit form", &offset, &length, op)) return;
        HTElement *e = Element(i);
        e->align = AlignOf(align);
        e->in_anchor = 1;
        e->is_map = 1;
        e->href_offset = offset;
        e->href_length = uint16_t(length);
        HTDocument *d = g.doc;
        InlineImage *image = GetImage(src ? src : "");
        if (g.doc == d) Element(i)->image = image;
        return;  // no control window
    }
    }
    if (kind == ELEMENT_HIDDEN) return;
    TakeControlId(i);
    CreateControl(i);
}

void HTDocument_beginSelect(HTDocHandle h, const char *name, int multiple, const char *size) {
    if (!g.doc) return;
    if (g.select >= 0) HTDocument_endSelect(h);  // a SELECT inside a SELECT ends the first
    int32_t rows = size ? ParseSize(size, 1) : 1;
    int kind = ELEMENT_DROPDOWN;
    if (multiple) {
        kind = ELEMENT_MULTI_LISTBOX;
        if (rows == 1) rows = 4;
    } else if (rows > 1) {
        kind = ELEMENT_LISTBOX;
    }
    int32_t i = MakeField(kind, name);
    if (i < 0) return;
    FormControl *c = Element(i)->control;
    c->rows = rows;
    c->columns = 20;
    TakeControlId(i);
    g.select = i;
    g.option_selected = false;
    g.option_value_length = 0;
    g.label.length = 0;
    UpdateMode();
}

void HTDocument_appendOption(HTDocHandle, int selected, const char *value) {
    if (!g.doc || g.select < 0) return;
    EndOption();
    if (!g.doc) return;
    g.option_selected = selected != 0;
    g.option_value_length = 0;
    if (value && !StoreString(value, &g.option_value_offset, &g.option_value_length, "HTDocument_appendOption"))
        return;
}

void HTDocument_endSelect(HTDocHandle) {
    if (!g.doc || g.select < 0) return;
    EndOption();
    if (!g.doc) return;
    int32_t i = g.select;
    FormControl *c = Element(i)->control;
    bool any = false;
    for (int32_t k = 0; k < c->option_count; ++k) any = any || c->options[k].selected;
    if (c->option_count > 0 && !any) c->options[0].selected = 1;
    g.select = -1;
    g.label.length = 0;
    UpdateMode();
    CreateControl(i);
}

void HTDocument_beginTextArea(HTDocHandle h, const char *cols, const char *name, const char *rows) {
    if (!g.doc) return;
    if (g.textarea >= 0) HTDocument_endTextArea(h);
    int32_t i = MakeField(ELEMENT_TEXTAREA, name);
    if (i < 0) return;
    FormControl *c = Element(i)->control;
    c->columns = cols ? ParseSize(cols, 40) : 40;
    c->rows = rows ? ParseSize(rows, 4) : 4;
    c->multi_line = 1;
    TakeControlId(i);
    g.textarea = i;
    g.area.length = 0;
    g.area_cr = false;
    UpdateMode();
}

void HTDocument_endTextArea(HTDocHandle) {
    if (!g.doc || g.textarea < 0) return;
    int32_t i = g.textarea;
    g.textarea = -1;
    UpdateMode();
    if (!StoreValue(i, g.area.data, g.area.length, "HTDocument_endTextArea")) return;
    g.area.length = 0;
    CreateControl(i);
}

void HTDocument_appendIndexPrompt(HTDocHandle h, const char *action) {
    HTDocument_appendRule(h);
    HTDocument_appendText(h, "This is a searchable index.  Enter keyword(s): ");
    HTDocument_beginForm(h, action, "GET");
    HTDocument_appendInput(h, 0, 0, nullptr, nullptr, "isindex", nullptr, "text", nullptr, nullptr, nullptr, nullptr);
    HTDocument_endForm(h);
    HTDocument_appendRule(h);
}

void HTDocument_endAppend(HTDocHandle h) {
    // A SELECT or TEXTAREA the page left open still keeps what it collected.
    if (g.select >= 0) HTDocument_endSelect(h);
    if (g.textarea >= 0) HTDocument_endTextArea(h);
    if (g.doc) {
        if (g.window) g.window->scroll_x = g.window->scroll_y = 0;
        g.doc->needs_reformat = 1;
    }
    g.completed = g.doc;  // none after a failure
    EndBuild();
}

void HTDocument_abort(HTDocHandle, int error) {
    (void)error;
    g.completed = nullptr;
    EndBuild();
}

// ---- Queries and maintenance ----

int HTDocument_growElements(HTDocument *document) {
    if (!document) return -1;
    if (document->count < document->capacity) return 0;
    return GrowElementArray(document) ? 0 : -1;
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

int HTDocument_hasDelayedImages(const HTDocument *document) {
    if (!document || !g_images.is_delayed) return 0;
    for (int32_t i = 0; i < document->count; ++i) {
        const HTElement &e = document->elements[i];
        if ((e.kind == ELEMENT_IMAGE || e.kind == ELEMENT_IMAGE_BUTTON) && e.image && g_images.is_delayed(e.image))
            return 1;
    }
    return 0;
}

void HTDocument_free(Plan *window, HTDocument *document) {
    if (!document) return;
    if (document == g.doc) EndBuild();
    if (document == g.completed) g.completed = nullptr;
    if (window && window->document == document) window->document = nullptr;
    const FormControl_Hooks &hooks = FormControl_hooks();
    for (int32_t i = 0; i < document->count; ++i) {
        HTElement &e = document->elements[i];
        if ((e.kind == ELEMENT_IMAGE || e.kind == ELEMENT_IMAGE_BUTTON) && e.image && g_images.reference)
            g_images.reference(e.image, -1);
        if (FormControl *c = e.control) {
            // Without the window its child controls went with it.
            if (c->window && window && window->window && hooks.destroy) hooks.destroy(c->window);
            free(c->options);
            free(c);
        }
    }
    HTLayout_releaseIndex(document);
    if (document->elements) BlockFree(document->elements, size_t(document->capacity) * sizeof(HTElement));
    if (document->text) BlockFree(document->text, size_t(document->text_capacity));
    ByteBuffer_free(document->source);
    memset(document, 0, sizeof *document);
}
