// HTDocument.h — the formatted document and its builder: the records and the queries
// (HTDocument.cpp), the builder (HTDocBuilder.cpp) and its form fields (HTForm.cpp). The window
// a document is shown in and its cache of documents are DocWindow.h's.
// Exports HTDocument_ and HTElement_.
//
// A document is a flat list of elements (text runs, images, rules, breaks, list and form
// markers) whose text lives back to back in one buffer. Exactly one document is built at a
// time: the builder's state is module-level, and the handle HTDocument_new returns is only a
// token. Element indices stay valid when the element array grows; element addresses do not,
// so code that may grow the array holds indices across the call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "HTAnchor.h"
#include "HTBuilder.h"

struct ByteBuffer;
struct HTRequest;
struct InlineImage;
struct FormControl;
struct StyleSheet;
struct Plan;
struct HTLineIndex;

// A rectangle in device or document pixels; the same layout as the platform's RECT.
struct HTRect {
    int32_t left, top, right, bottom;
};

// Element kinds.
enum {
    ELEMENT_TEXT = 1,
    ELEMENT_IMAGE = 2,
    ELEMENT_VSPACE = 3,
    ELEMENT_RULE = 4,
    ELEMENT_BREAK = 5,
    ELEMENT_LIST_BEGIN = 6,
    ELEMENT_LIST_END = 7,
    ELEMENT_TEXT_FIELD = 9,
    ELEMENT_PASSWORD = 10,
    ELEMENT_CHECKBOX = 11,
    ELEMENT_RADIO = 12,
    ELEMENT_SUBMIT = 13,
    ELEMENT_RESET = 14,
    ELEMENT_DROPDOWN = 15,
    ELEMENT_LISTBOX = 16,
    ELEMENT_TEXTAREA = 17,
    ELEMENT_DEF_BEGIN = 18,
    ELEMENT_DEF_END = 19,
    ELEMENT_FORM_BEGIN = 20,
    ELEMENT_FORM_END = 21,
    ELEMENT_MULTI_LISTBOX = 22,
    ELEMENT_HIDDEN = 23,
    ELEMENT_TAB = 24,
    ELEMENT_ITEM_BEGIN = 25,
    ELEMENT_ITEM_END = 26,
    ELEMENT_IMAGE_BUTTON = 27,
};

// Character format bits.
enum { FORMAT_BOLD = 1, FORMAT_ITALIC = 2, FORMAT_UNDERLINE = 4, FORMAT_FIXED = 8 };

// Vertical alignment of images and controls in their line.
enum { ALIGN_BASELINE = 0, ALIGN_TOP = 1, ALIGN_MIDDLE = 2, ALIGN_BOTTOM = 3 };

// Element flags.
enum {
    ELEMENT_FLAG_VISITED = 1,
    ELEMENT_FLAG_PLACED = 2,  // layout's own mark: its current pass gave the element a box
    // Layout's own mark: the slot holds the rest of the text run before it in list order, split
    // off at a line's end (its text follows that run's directly). Layout joins such pieces
    // again before it breaks the run, so a page's boxes never depend on an earlier width.
    ELEMENT_FLAG_CONTINUED = 4,
};

struct HTElement {
    HTRect box;               // document coordinates, set by layout
    int32_t baseline;         // text runs: top + font ascent, set by layout
    uint8_t kind;
    uint8_t style;            // paragraph style 0..13 when made
    uint8_t format;           // FORMAT_ bits when made
    uint8_t space_count;      // vertical space: blank lines requested
    uint32_t text_offset;     // text, ALT text, option or field value
    uint32_t href_offset;     // HREF inside an anchor; a form's ACTION on form begin
    uint16_t text_length;     // a longer text run continues in the next run
    uint16_t href_length;     // an HREF that does not fit makes no link at all
    int32_t name_offset;      // anchor NAME (text, image) or field NAME; -1 when absent
    InlineImage *image;       // images and image buttons: one counted reference
    uint8_t in_anchor;
    uint8_t has_name;
    uint8_t is_map;
    uint8_t align;            // ALIGN_
    uint32_t flags;           // ELEMENT_FLAG_
    uint16_t name_length;     // a NAME that does not fit names no place
    uint8_t form_method;      // form begin: METHOD_GET or METHOD_POST
    FormControl *control;     // form fields; owned
    int32_t next;             // next element in list order, -1 at the end
};

struct HTDocument {
    HTDocAnchor *anchor;      // not owned
    char *text;               // all element text, HREFs and NAMEs, back to back, unterminated
    int32_t text_capacity;
    int32_t text_used;
    int32_t hscroll_range;    // document width - window width, at least 0
    int32_t vscroll_range;    // document height - window height, at least 0
    int32_t width;            // largest right edge after layout, -1 if none
    int32_t height;           // bottom of the last laid-out line
    int32_t count;            // elements in use
    int32_t capacity;         // element slots
    int32_t last;             // last element in list order, -1 while empty
    HTElement *elements;
    int32_t needs_reformat;
    int32_t reformatting;
    int32_t sel_start_element, sel_start_offset;  // -1, -1 when no selection
    int32_t sel_end_element, sel_end_offset;
    int32_t next_control_id;  // from 8192
    int32_t window_references;
    ByteBuffer *source;       // the raw page as read; owned
    int32_t has_delayed_images;
    int32_t first_visible;
    HTRect laid_out_rect;
    int32_t element_under_mouse;  // -1 none
    int32_t saved_scroll_x, saved_scroll_y;
    StyleSheet *style_sheet;
    HTLineIndex *line_index;  // the lines of the last layout pass, for painting; owned (HTLayout.h)
    // How the page came: 0 in the clear, 1 over a checked secure connection, 2 over a secure
    // connection whose certificate failed its check and the user went on (HTSecure.h).
    int32_t secure;
};

// The builder. Every operation takes the handle HTDocument_new returned and ignores it, except
// HTDocument_endAppend and HTDocument_abort, which free it. HTDocument_new returns null when it
// makes no document (no target window, or no memory: error 1 is reported). When memory runs out
// while building, error 1 is reported once, every later operation does nothing and
// HTDocument_endAppend completes nothing, so the load ends as a failure; the half-built document
// stays in the window's cache, as after HTDocument_abort. The library's streams reach these
// operations through HTBuilder.h, whose table HTDocument_builderHooks fills.

// The builder operations below and the picture converters of ImageSink.h, as the library's
// table of them (HTBuilder.h). FrontEnd_register installs it.
HTBuilder_Hooks HTDocument_builderHooks(void);

// Before a load: the window whose cache receives the new document, the address it is cached
// under (copied) and a fresh source buffer (owned by the document once created). Null window:
// no target; HTDocument_new then makes nothing.
void HTDocument_setTarget(Plan *window, const char *address, ByteBuffer *source);
// The builder's copy of the target address: the current-address buffer of the load, which a
// redirection may rewrite (size bytes, at least 1025) before the document is created under it.
char *HTDocument_targetAddress(size_t *size);
// After a load: the document HTDocument_endAppend completed, or null. Cleared before a load.
HTDocument *HTDocument_completed();
void HTDocument_clearCompleted();
// While a page arrives: the document being built and the window it is built for (null, null
// while the builder is idle).
HTDocument *HTDocument_building(Plan **window);
// 1 when the builder may still change element of document: the last element made (an open
// text run grows, a new element is still being filled in) and an open SELECT or TEXTAREA.
// Everything before the first such element in list order is final. 0 for any element of a
// document that is not being built.
int HTDocument_mayChange(const HTDocument *document, int32_t element);

HTDocHandle HTDocument_new(HTDocAnchor *anchor, HTRequest *request);
void HTDocument_beginAppend(HTDocHandle h);
void HTDocument_setStyle(HTDocHandle h, int style);
void HTDocument_appendCharacter(HTDocHandle h, char c);
// The same as HTDocument_appendCharacter for each of n bytes, in one call; with
// newlinesAsSpaces every LF is taken as a space first.
void HTDocument_appendBlock(HTDocHandle h, const char *bytes, size_t n, int newlinesAsSpaces);
void HTDocument_appendText(HTDocHandle h, const char *text);
void HTDocument_beginAnchor(HTDocHandle h, const char *href, const char *name);
void HTDocument_endAnchor(HTDocHandle h);
void HTDocument_appendImage(HTDocHandle h, const char *src, const char *align, int ismap, const char *alt);
void HTDocument_appendRule(HTDocHandle h);
void HTDocument_lineBreak(HTDocHandle h);
void HTDocument_paragraph(HTDocHandle h);
// A tab element: what follows goes on at the next tab stop (table cells in flowing text). In a
// flowing style a space right before it is dropped, and white space right after it makes
// nothing, as at the start of a line.
void HTDocument_appendTab(HTDocHandle h);
void HTDocument_beginBold(HTDocHandle h);
void HTDocument_endBold(HTDocHandle h);
void HTDocument_beginItalic(HTDocHandle h);
void HTDocument_endItalic(HTDocHandle h);
void HTDocument_beginUnderline(HTDocHandle h);
void HTDocument_endUnderline(HTDocHandle h);
void HTDocument_beginFixed(HTDocHandle h);
void HTDocument_endFixed(HTDocHandle h);
void HTDocument_beginList(HTDocHandle h, int list_kind);  // element number of DIR, MENU, OL, UL
void HTDocument_endList(HTDocHandle h);
void HTDocument_listItem(HTDocHandle h);
void HTDocument_beginGlossary(HTDocHandle h);
void HTDocument_endGlossary(HTDocHandle h);
void HTDocument_glossaryTerm(HTDocHandle h);
void HTDocument_glossaryDefinition(HTDocHandle h);
void HTDocument_beginForm(HTDocHandle h, const char *action, const char *method);
void HTDocument_endForm(HTDocHandle h);
void HTDocument_appendInput(HTDocHandle h, int checked, int disabled, const char *max, const char *min,
                            const char *name, const char *size, const char *type, const char *value,
                            const char *maxlength, const char *align, const char *src);
void HTDocument_beginSelect(HTDocHandle h, const char *name, int multiple, const char *size);
void HTDocument_appendOption(HTDocHandle h, int selected, const char *value);
void HTDocument_endSelect(HTDocHandle h);
void HTDocument_beginTextArea(HTDocHandle h, const char *cols, const char *name, const char *rows);
void HTDocument_endTextArea(HTDocHandle h);
void HTDocument_appendIndexPrompt(HTDocHandle h, const char *action);
void HTDocument_endAppend(HTDocHandle h);
void HTDocument_abort(HTDocHandle h, int error);

// Queries and maintenance.

// Room for one more element in document: a full array doubles, the new slots zero-filled.
// Returns 0, or -1 when memory runs out (nothing changed, nothing reported). The array's storage
// may be a large block (Memory.h), so nothing else reallocates or frees it.
int HTDocument_growElements(HTDocument *document);
int32_t HTDocument_findName(const HTDocument *document, const char *name);  // 0 when none
int HTDocument_hasDelayedImages(const HTDocument *document);

// 1 when the builder gave some form field of document a control, which alone may have a
// window of its own to move; 0 otherwise.
int HTDocument_hasControls(const HTDocument *document);
// Frees the contents (image references given back, control windows destroyed while the window
// exists, control records, elements, text, source) and zero-fills the record; the caller frees
// the record and removes its cache entry. A window showing it then shows none.
void HTDocument_free(Plan *window, HTDocument *document);

// Text of an element's fields (pointers into document->text; not terminated).
inline const char *HTElement_text(const HTDocument *d, const HTElement *e) { return d->text + e->text_offset; }
inline const char *HTElement_href(const HTDocument *d, const HTElement *e) { return d->text + e->href_offset; }
inline const char *HTElement_name(const HTDocument *d, const HTElement *e) { return d->text + e->name_offset; }

// Hints for the walks of a whole document in list order (layout, export). The list runs
// through the slots in order (the rests of split runs in a second stretch at the end, also in
// order) and the runs' text comes in the order of the list; on a page larger than the cache,
// and without large pages, the processor's own fetching ahead stops at every page. So a walk
// asks for the element a dozen slots on, and for the text a kilobyte past the run's.
inline void HTElement_prefetch(const HTDocument *d, int32_t i) {
#if defined(__GNUC__)
    if (i < d->count - 12) __builtin_prefetch(d->elements + i + 12, 1);
#else
    (void)d;
    (void)i;
#endif
}
inline void HTElement_prefetchText(const HTDocument *d, const HTElement *e) {
#if defined(__GNUC__)
    const int64_t ahead = int64_t(e->text_offset) + e->text_length + 1024;
    if (ahead < d->text_used) __builtin_prefetch(d->text + ahead);
#else
    (void)d;
    (void)e;
#endif
}
