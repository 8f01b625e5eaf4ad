// HTDocBuilder.cpp — the builder that fills a document while its page arrives: text runs,
// anchors, images, lists and glossaries (the form fields are HTForm.cpp's), and the target a
// load builds for.
//
// One document is built at a time, so the builder's state is module-level. A text run grows in
// place at the end of the text buffer; everything else that stores text (HREFs, NAMEs, ALT
// texts, field values) first ends the open run, which keeps every run's bytes contiguous. An
// HREF or NAME is stored once, when its anchor begins, and every element inside it points at
// that copy. Element addresses move when the array grows; growth only happens when an element
// is made, which also ends the run; the open run is always the last element, found by index each
// time, so no element address is kept across a point where layout may grow the array (while a
// page arrives, the window lays out what has come between the builder's operations).

#include "HTDocBuilder.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "ByteBuffer.h"
#include "ERR.h"
#include "HTAccess.h"
#include "HTFormat.h"
#include "HTMLDTD.h"
#include "HTString.h"
#include "ImageSink.h"
#include "ImageView.h"
#include "Memory.h"
#include "Prefs.h"
#include "StyleSheet.h"
#include "TextScan.h"

namespace docbuild {

Builder g = [] {
    Builder b{};
    b.form = b.select = b.textarea = -1;
    return b;
}();

}  // namespace docbuild

using namespace docbuild;

namespace {

int g_token;  // what a handle points at; the builder has only one state to refer to

// Stops building; the half-built document stays in the cache until the load gives it up. The
// load stops too: a builder that takes nothing more must not have the rest of the page read.
void Stop() {
    g.doc = nullptr;
    g.run_open = false;
    g.select = g.textarea = -1;
    UpdateMode();
    HTInterrupted = 1;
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

bool GrowElements() {
    int64_t more = (g.doc->capacity > 0 ? int64_t(g.doc->capacity) : 16) * int64_t(sizeof(HTElement));
    if (!MayGrow(more)) return false;
    if (GrowElementArray(g.doc)) return true;
    Fail("HTDocument_makeElement");
    return false;
}

bool OpenRun() {
    int32_t i = MakeElement(ELEMENT_TEXT);
    if (i < 0) return false;
    g.doc->elements[i].text_offset = uint32_t(g.doc->text_used);
    g.run_open = true;
    return true;
}

// Appends one byte to the open run; a full run is continued in a new one.
inline void PutRunChar(char c) {
    if (Run()->text_length == RUN_MAX && !OpenRun()) return;
    HTDocument *d = g.doc;
    if (d->text_used + 1 >= d->text_capacity && !GrowText(1, "HTDocument_appendCharacter")) return;
    d->text[d->text_used++] = c;
    Run()->text_length++;
}

void ScratchRelease(Scratch &s) {
    free(s.data);
    s = Scratch{};
}

void MakeVerticalSpace(int lines) {
    int32_t i = MakeElement(ELEMENT_VSPACE);
    if (i >= 0) g.doc->elements[i].space_count = uint8_t(lines > 255 ? 255 : lines);
}

void ResetBuilder() {
    g.run_open = false;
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
    g.run_open = false;
    g.select = g.textarea = -1;
    ScratchRelease(g.label);
    ScratchRelease(g.area);
    UpdateMode();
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

namespace docbuild {

void UpdateMode() {
    if (!g.doc)
        g.mode = MODE_IDLE;
    else if (g.select >= 0 || g.textarea >= 0)
        g.mode = MODE_DIVERT;
    else
        g.mode = MODE_BUILD;
}

// Memory ran out: report once and stop building and loading. The half-built document stays
// in the cache.
void Fail(const char *operation) {
    ERR_OutOfMemory(kModule, operation);
    Stop();
}

// Stores n bytes at the end of the text buffer and gives their offset. Ends the open run.
bool StoreText(const char *s, int64_t n, uint32_t *offset, const char *operation) {
    HTDocument *d = g.doc;
    if (!d) return false;
    g.run_open = false;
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
    g.run_open = false;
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

uint8_t AlignOf(const char *align) {
    if (align && strcasecomp(align, "top") == 0) return ALIGN_TOP;
    if (align && strcasecomp(align, "middle") == 0) return ALIGN_MIDDLE;
    return ALIGN_BOTTOM;
}

// The image record of src through the image cache, with one reference taken, or null.
InlineImage *GetImage(const char *src) {
    const ImageView_Hooks &images = ImageView_hooks();
    if (!images.get) return nullptr;
    HTDocument *d = g.doc;
    HTRequest *request = g.window ? g.window->image_request : nullptr;
    InlineImage *image = images.get(g.window, src, d->anchor, request, 1);
    // The fetch keeps the interface alive; if the document went meanwhile, take no reference.
    if (!image || g.doc != d) return nullptr;
    if (images.reference) images.reference(image, +1);
    return image;
}

HTElement *Element(int32_t i) { return &g.doc->elements[i]; }


void Forget(const HTDocument *document) {
    if (document == g.doc) EndBuild();
    if (document == g.completed) g.completed = nullptr;
}

}  // namespace docbuild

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

HTDocument *HTDocument_building(Plan **window) {
    if (window) *window = g.doc ? g.window : nullptr;
    return g.doc;
}

int HTDocument_mayChange(const HTDocument *document, int32_t element) {
    if (!document || document != g.doc) return 0;
    return element == document->last || element == g.select || element == g.textarea;
}

void HTDocument_clearCompleted() { g.completed = nullptr; }

// ---- The builder ----

HTDocHandle HTDocument_new(HTDocAnchor *anchor, HTRequest *request) {
    (void)request;
    EndBuild();
    ResetBuilder();
    Plan *window = g.target;
    if (!window) return nullptr;

    HTDocument *previous = window->document;
    DocWindow_detach(window);
    HTDocument *d = CreateDocument(anchor);
    if (!d) return nullptr;
    d->source = g.source;
    if (DocWindow_cacheDocument(window, d, previous, g.address && *g.address ? g.address : "") != 0) {
        d->source = nullptr;  // not taken: the window still owns it
        HTDocument_free(window, d);
        free(d);
        return nullptr;
    }
    g.source = nullptr;
    DocWindow_attach(window, d);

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
    g.run_open = false;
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
            if (!g.line_start && (g.prev != ' ' || !g.run_open)) {
                if (!g.run_open && !OpenRun()) return;
                PutRunChar(' ');
            }
            g.prev = ' ';
            return;
        }
        if (!g.run_open && !OpenRun()) return;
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
    if (!g.run_open && !OpenRun()) return;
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
    if (!g.run_open && !OpenRun()) return false;
    while (n > 0) {
        if (Run()->text_length == RUN_MAX && !OpenRun()) return false;
        size_t take = size_t(RUN_MAX - Run()->text_length);
        if (take > n) take = n;
        HTDocument *d = g.doc;
        if (int64_t(d->text_used) + int64_t(take) >= d->text_capacity &&
            !GrowText(int64_t(take), "HTDocument_appendCharacter"))
            return false;
        memcpy(d->text + d->text_used, p, take);
        d->text_used += int32_t(take);
        Run()->text_length = uint16_t(Run()->text_length + take);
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
            bool written = !g.line_start && (g.prev != ' ' || !g.run_open);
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
        if (remap) textscan::BreaksToSpaces(g.doc->text + start, g.doc->text + g.doc->text_used);
        if (g.flow) g.line_start = false;
        g.prev = special[static_cast<unsigned char>(q[-1])] ? ' ' : static_cast<unsigned char>(q[-1]);
        p = q;
    }
}

void HTDocument_appendText(HTDocHandle h, const char *text) {
    g.run_open = false;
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
    if (href || name) g.run_open = false;
}

void HTDocument_endAnchor(HTDocHandle) {
    if (!g.in_href) return;
    g.in_href = g.href_link = false;
    g.href_length = 0;
    g.name_length = 0;
    g.run_open = false;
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
    if (g.flow && g.run_open && Run()->text_length > 0 && g.doc->text[g.doc->text_used - 1] == ' ') {
        --Run()->text_length;
        --g.doc->text_used;
    }
    MakeElement(ELEMENT_TAB);
    if (g.flow) {
        g.line_start = true;
        g.prev = ' ';
    }
}

void HTDocument_beginBold(HTDocHandle) { g.format |= FORMAT_BOLD; g.run_open = false; }
void HTDocument_endBold(HTDocHandle) { g.format &= ~FORMAT_BOLD; g.run_open = false; }
void HTDocument_beginItalic(HTDocHandle) { g.format |= FORMAT_ITALIC; g.run_open = false; }
void HTDocument_endItalic(HTDocHandle) { g.format &= ~FORMAT_ITALIC; g.run_open = false; }
void HTDocument_beginUnderline(HTDocHandle) { g.format |= FORMAT_UNDERLINE; g.run_open = false; }
void HTDocument_endUnderline(HTDocHandle) { g.format &= ~FORMAT_UNDERLINE; g.run_open = false; }
void HTDocument_beginFixed(HTDocHandle) { g.format |= FORMAT_FIXED; g.run_open = false; }
void HTDocument_endFixed(HTDocHandle) { g.format &= ~FORMAT_FIXED; g.run_open = false; }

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
        // Not a formatted print: one per item cost more than the rest of the item.
        char number[24];
        *std::to_chars(number, number + sizeof number - 1, top.counter).ptr = '\0';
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

// ---- The builder as the library reaches it ----

HTBuilder_Hooks HTDocument_builderHooks(void) {
    HTBuilder_Hooks h{};
    h.create = HTDocument_new;
    h.beginAppend = HTDocument_beginAppend;
    h.setStyle = HTDocument_setStyle;
    h.appendCharacter = HTDocument_appendCharacter;
    h.appendBlock = HTDocument_appendBlock;
    h.appendText = HTDocument_appendText;
    h.beginAnchor = HTDocument_beginAnchor;
    h.endAnchor = HTDocument_endAnchor;
    h.appendImage = HTDocument_appendImage;
    h.appendRule = HTDocument_appendRule;
    h.lineBreak = HTDocument_lineBreak;
    h.paragraph = HTDocument_paragraph;
    h.appendTab = HTDocument_appendTab;
    h.beginBold = HTDocument_beginBold;
    h.endBold = HTDocument_endBold;
    h.beginItalic = HTDocument_beginItalic;
    h.endItalic = HTDocument_endItalic;
    h.beginUnderline = HTDocument_beginUnderline;
    h.endUnderline = HTDocument_endUnderline;
    h.beginFixed = HTDocument_beginFixed;
    h.endFixed = HTDocument_endFixed;
    h.beginList = HTDocument_beginList;
    h.endList = HTDocument_endList;
    h.listItem = HTDocument_listItem;
    h.beginGlossary = HTDocument_beginGlossary;
    h.endGlossary = HTDocument_endGlossary;
    h.glossaryTerm = HTDocument_glossaryTerm;
    h.glossaryDefinition = HTDocument_glossaryDefinition;
    h.beginForm = HTDocument_beginForm;
    h.endForm = HTDocument_endForm;
    h.appendInput = HTDocument_appendInput;
    h.beginSelect = HTDocument_beginSelect;
    h.appendOption = HTDocument_appendOption;
    h.endSelect = HTDocument_endSelect;
    h.beginTextArea = HTDocument_beginTextArea;
    h.endTextArea = HTDocument_endTextArea;
    h.appendIndexPrompt = HTDocument_appendIndexPrompt;
    h.endAppend = HTDocument_endAppend;
    h.abort = HTDocument_abort;
    h.gifToInlineImage = GIFToInlineImage;
    h.xbmToInlineImage = XBMToInlineImage;
    h.gifToPage = GIFToPage;
    h.xbmToPage = XBMToPage;
    return h;
}

