// HTDocBuilder.h — what the parts of the document module share, inside display/ only: the
// builder's state and helpers, used by the builder (HTDocBuilder.cpp) and its form fields
// (HTForm.cpp), and the storage of the text and element blocks (HTDocument.cpp).
//
// One document is built at a time, so the builder's state is one record, docbuild::g.
#pragma once

#include <cstddef>
#include <cstdint>

#include "DocWindow.h"
#include "HTDocument.h"

struct ByteBuffer;
struct InlineImage;

namespace docbuild {

constexpr char kModule[] = "HTDocument";  // the module named in out-of-memory reports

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
    bool run_open;      // the last element is the open text run, still growing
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

extern Builder g;

// ---- The builder's helpers (HTDocBuilder.cpp) ----

// Which way HTDocument_appendCharacter sends a byte, from the builder's state.
void UpdateMode();
// Memory ran out: reports error 1 for operation once and stops building. The half-built
// document stays in the cache.
void Fail(const char *operation);
// Stores n bytes (a string) at the end of the text buffer and gives their offset (and length).
// Ends the open run. False when building has stopped.
bool StoreText(const char *s, int64_t n, uint32_t *offset, const char *operation);
bool StoreString(const char *s, uint32_t *offset, uint32_t *length, const char *operation);
// Makes a new element at the end of the list, as every builder operation does. Returns its
// index, or -1 while a SELECT is open (no element is made then) or when memory ran out.
int32_t MakeElement(int kind);
// Element i of the document being built. The address is good until the array next grows.
HTElement *Element(int32_t i);
// The open text run: the last element (only while run_open).
inline HTElement *Run() { return &g.doc->elements[g.doc->last]; }
// Appends n bytes to a collector; false when memory ran out (then building has stopped).
bool ScratchPut(Scratch &s, const char *bytes, int64_t n);
// The vertical alignment an ALIGN value names (bottom when none).
uint8_t AlignOf(const char *align);
// The image record of src through the images group, with one reference taken, or null.
InlineImage *GetImage(const char *src);
// The builder lets go of a document that is being freed.
void Forget(const HTDocument *document);

// ---- Form fields (HTForm.cpp) ----

// A character inside a SELECT (an option label) or a TEXTAREA (its text), where no text runs
// are made.
void Divert(char c);

// ---- Storage (HTDocument.cpp) ----

// The text buffer and the element array are blocks: of PL_LARGE_BLOCK_MIN bytes and more large
// blocks (Memory.h), the others ordinary allocations. Every block is zero-filled, its growth
// too. BlockGrow returns null (the block unchanged) when memory runs out.
void *BlockAlloc(size_t bytes);
void *BlockGrow(void *block, size_t oldBytes, size_t newBytes);
void BlockFree(void *block, size_t bytes);
// Doubles the element array of d (16 slots for one that has none), the new slots zero-filled.
bool GrowElementArray(HTDocument *d);

}  // namespace docbuild
