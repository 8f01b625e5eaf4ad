// HTML.cpp — the HTML stream: the markup sink that turns parsed HTML into builder calls.
//
// Paragraph styles are requested by elements and applied lazily, at the first character or
// element that needs them, so white space between block elements never makes text and the
// document is created only when something goes into it. An element stack of at most 64
// entries (the base entry included) says how characters are treated and which style an
// element's end restores. The stream keeps no text of its own except the title.
#include "HTML.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ERR.h"
#include "HTAnchor.h"
#include "HTAccess.h"
#include "HTBuilder.h"
#include "HTChunk.h"
#include "HTMLDTD.h"
#include "HTMLGen.h"
#include "HTParse.h"
#include "HTString.h"

namespace {

// The builder of the document layer above (HTBuilder.h).
const HTBuilder_Hooks &Doc() { return HTBuilder_hooks(); }

// Paragraph styles of the builder.
enum {
    STYLE_NORMAL = 0,
    STYLE_H1 = 1,
    STYLE_LISTING = 8,
    STYLE_XMP = 9,
    STYLE_PLAINTEXT = 10,
    STYLE_PRE = 11,
    STYLE_ADDRESS = 12,
    STYLE_BLOCKQUOTE = 13,
};

const int kTitleStep = 128;

struct StackEntry {
    int style;
    int element;  // -1 for the base entry
};

struct HTMLStream : HTMarkupSink {
    HTRequest *request;
    HTDocAnchor *anchor;
    char *base;  // the anchor's address once a link needed it, or null
    HTDocHandle document;
    bool document_made;

    HTSink *target;
    HTSinkClass target_class;

    HTChunk title;
    bool title_lost;  // memory ran out while collecting the title

    const char *prefix;
    const char *suffix;

    bool style_pending;
    int requested_style;
    int style_in_effect;

    StackEntry stack[HTML_MAX_NESTING];
    int depth;    // entries in use, the base entry included
    int refused;  // elements refused at the nesting limit whose end has not come yet
};

// ---- document and styles ----

void MakeDocument(HTMLStream *me) {
    if (me->document_made) return;
    me->document_made = true;
    me->document = Doc().create(me->anchor, me->request);
    Doc().beginAppend(me->document);
    // Creating the document sets the requested style, so it is also applied.
    Doc().setStyle(me->document, me->requested_style);
    me->style_in_effect = me->requested_style;
    me->style_pending = false;
}

void RequestStyle(HTMLStream *me, int style) {
    if (style == me->requested_style) return;
    me->requested_style = style;
    me->style_pending = true;
}

void ApplyStyle(HTMLStream *me) {
    if (!me->style_pending) return;
    if (!me->document_made) {
        MakeDocument(me);
        return;
    }
    Doc().setStyle(me->document, me->requested_style);
    me->style_in_effect = me->requested_style;
    me->style_pending = false;
}

// The document for a handler that applies the pending style first, and for one that does not.
HTDocHandle Applied(HTMLStream *me) {
    ApplyStyle(me);
    MakeDocument(me);
    return me->document;
}

HTDocHandle Document(HTMLStream *me) {
    MakeDocument(me);
    return me->document;
}

// ---- characters ----

enum TextMode { TEXT_FLOWING, TEXT_PREFORMATTED, TEXT_TITLE, TEXT_DROPPED };

TextMode ModeOf(const HTMLStream *me) {
    switch (me->stack[me->depth - 1].element) {
    case HTML_COMMENT:
        return TEXT_DROPPED;
    case HTML_LISTING:
    case HTML_PLAINTEXT:
    case HTML_PRE:
    case HTML_TEXTAREA:
    case HTML_XMP:
        return TEXT_PREFORMATTED;
    case HTML_TITLE:
        return TEXT_TITLE;
    default:
        return TEXT_FLOWING;
    }
}

void TitlePut(HTMLStream *me, char c) {
    if (me->title_lost) return;
    // Grow in proportion for long titles, so a runaway one costs linear time.
    if (me->title.size >= me->title.allocated && me->title.allocated >= 16 * kTitleStep)
        me->title.growby = me->title.allocated;
    int32_t before = me->title.size;
    HTChunkPutc(&me->title, c);
    if (me->title.size == before) me->title_lost = true;  // reported once by the chunk
}

// Runs of text go to the builder in one call, with the same effect as one byte at a time. In
// flowing text a line end counts as a space, and white space before a pending style makes none.
void PutCharacters(HTMLStream *me, const char *b, size_t len) {
    switch (ModeOf(me)) {
    case TEXT_DROPPED:
        return;
    case TEXT_PREFORMATTED:
        Doc().appendBlock(Document(me), b, len, 0);
        return;
    case TEXT_TITLE:
        for (size_t i = 0; i < len; ++i) TitlePut(me, b[i]);
        return;
    case TEXT_FLOWING: {
        size_t i = 0;
        if (me->style_pending) {
            while (i < len && (b[i] == '\n' || b[i] == ' ')) ++i;
            if (i == len) return;
            ApplyStyle(me);
        }
        Doc().appendBlock(Document(me), b + i, len - i, 1);
        return;
    }
    }
}

void StreamPutCharacter(HTSink *sink, char c) { PutCharacters(static_cast<HTMLStream *>(sink), &c, 1); }

void StreamPutString(HTSink *sink, const char *s) {
    if (s) PutCharacters(static_cast<HTMLStream *>(sink), s, strlen(s));
}

void StreamPutBlock(HTSink *sink, const char *b, int len) {
    if (len > 0) PutCharacters(static_cast<HTMLStream *>(sink), b, static_cast<size_t>(len));
}

void StreamPutEntity(HTMarkupSink *sink, int entity_number) {
    if (entity_number < 0 || entity_number >= HTML_ENTITIES) return;
    char c = static_cast<char>(HTML_entityCharacter(entity_number));
    PutCharacters(static_cast<HTMLStream *>(sink), &c, 1);
}

// ---- elements ----

bool Stackable(int element) {
    if (element < 0 || element >= HTML_ELEMENTS) return false;
    SGMLContent contents = HTML_dtd.tags[element].contents;
    return contents != SGML_EMPTY && contents != SGML_CHARACTER;
}

// An address made absolute against the document's own address. New string or null. The
// document's address is taken once: it cannot change while its content streams in.
char *Absolute(HTMLStream *me, const char *address, int parts) {
    if (!me->base) me->base = HTAnchor_address(me->anchor);
    return HTParse(address, me->base ? me->base : "", parts);
}

void StartAnchor(HTMLStream *me, const char *href, const char *name) {
    HTDocHandle document = Applied(me);
    char *absolute = nullptr;
    if (href && href[0] != '#') {
        absolute = Absolute(me, href, PART_ALL);
        href = absolute;
    }
    Doc().beginAnchor(document, href, name);
    free(absolute);
}

void StartForm(HTMLStream *me, const char *action, const char *method) {
    HTDocHandle document = Document(me);
    char *absolute = nullptr;
    char *copy = nullptr;
    if (action && HTSACopy(&copy, action))
        absolute = Absolute(me, HTStrip(copy), PART_ACCESS + PART_HOST + PART_PATH + PART_PUNCTUATION);
    free(copy);
    Doc().beginForm(document, absolute, method);
    free(absolute);
}

void StartIndex(HTMLStream *me, const char *action) {
    HTDocHandle document = Applied(me);
    HTAnchor_setIndex(me->anchor);
    char *absolute = action && *action ? Absolute(me, action, PART_ALL) : nullptr;
    Doc().appendIndexPrompt(document, absolute);
    free(absolute);
}

void StreamStartElement(HTMarkupSink *sink, int element, const char *present, const char *const *value) {
    HTMLStream *me = static_cast<HTMLStream *>(sink);
    // A value counts only when its attribute was present.
    auto has = [present](int i) { return present && present[i] != 0; };
    auto val = [&](int i) { return has(i) && value ? value[i] : nullptr; };

    switch (element) {
    case HTML_A:
        StartAnchor(me, val(HTML_A_HREF), val(HTML_A_NAME));
        break;
    case HTML_ADDRESS:
        RequestStyle(me, STYLE_ADDRESS);
        break;
    case HTML_B:
    case HTML_STRONG:
        Doc().beginBold(Applied(me));
        break;
    case HTML_BLOCKQUOTE:
        RequestStyle(me, STYLE_BLOCKQUOTE);
        break;
    case HTML_BR:
        Doc().lineBreak(Applied(me));
        break;
    case HTML_CITE:
    case HTML_EM:
    case HTML_I:
        Doc().beginItalic(Applied(me));
        break;
    case HTML_CODE:
    case HTML_KBD:
    case HTML_SAMP:
    case HTML_TT:
    case HTML_VAR:
        Doc().beginFixed(Applied(me));
        break;
    case HTML_DD:
        Doc().glossaryDefinition(Document(me));
        break;
    case HTML_DIR:
    case HTML_MENU:
    case HTML_OL:
    case HTML_UL:
        Doc().beginList(Document(me), element);
        break;
    case HTML_DL:
        Doc().beginGlossary(Document(me));
        break;
    case HTML_DT:
        Doc().glossaryTerm(Document(me));
        break;
    case HTML_FORM:
        StartForm(me, val(HTML_FORM_ACTION), val(HTML_FORM_METHOD));
        break;
    case HTML_H1:
    case HTML_H2:
    case HTML_H3:
    case HTML_H4:
    case HTML_H5:
    case HTML_H6:
    case HTML_H7:
        RequestStyle(me, STYLE_H1 + (element - HTML_H1));
        break;
    case HTML_HR:
        Doc().appendRule(Applied(me));
        break;
    case HTML_IMG:
        Doc().appendImage(Applied(me), val(HTML_IMG_SRC), val(HTML_IMG_ALIGN), has(HTML_IMG_ISMAP),
                               val(HTML_IMG_ALT));
        break;
    case HTML_INPUT:
        Doc().appendInput(Applied(me), has(HTML_INPUT_CHECKED), has(HTML_INPUT_DISABLED),
                               val(HTML_INPUT_MAX), val(HTML_INPUT_MIN), val(HTML_INPUT_NAME),
                               val(HTML_INPUT_SIZE), val(HTML_INPUT_TYPE), val(HTML_INPUT_VALUE),
                               val(HTML_INPUT_MAXLENGTH), val(HTML_INPUT_ALIGN), val(HTML_INPUT_SRC));
        break;
    case HTML_ISINDEX:
        StartIndex(me, val(HTML_ISINDEX_ACTION));
        break;
    case HTML_LI:
        Doc().listItem(Applied(me));
        break;
    case HTML_LISTING:
        RequestStyle(me, STYLE_LISTING);
        Applied(me);
        break;
    case HTML_XMP:
        RequestStyle(me, STYLE_XMP);
        Applied(me);
        break;
    case HTML_PLAINTEXT:
        RequestStyle(me, STYLE_PLAINTEXT);
        Applied(me);
        break;
    case HTML_PRE:
        RequestStyle(me, STYLE_PRE);
        Applied(me);
        break;
    case HTML_OPTION:
        Doc().appendOption(Document(me), has(HTML_OPTION_SELECTED), val(HTML_OPTION_VALUE));
        break;
    case HTML_P:
        Doc().paragraph(Applied(me));
        break;
    case HTML_SELECT:
        Doc().beginSelect(Applied(me), val(HTML_SELECT_NAME), has(HTML_SELECT_MULTIPLE),
                               val(HTML_SELECT_SIZE));
        break;
    case HTML_TEXTAREA:
        Doc().beginTextArea(Applied(me), val(HTML_TEXTAREA_COLS), val(HTML_TEXTAREA_NAME),
                                 val(HTML_TEXTAREA_ROWS));
        break;
    case HTML_TITLE:
        me->title.size = 0;
        me->title_lost = false;
        break;
    case HTML_U:
        Doc().beginUnderline(Applied(me));
        break;
    default:
        break;
    }

    if (!Stackable(element)) return;
    if (me->depth >= HTML_MAX_NESTING) {
        fprintf(stderr, "HTML: ****** Maximum nesting of %d exceded!\n", HTML_MAX_NESTING);
        ++me->refused;
        return;
    }
    me->stack[me->depth].style = me->requested_style;
    me->stack[me->depth].element = element;
    ++me->depth;
}

void StreamEndElement(HTMarkupSink *sink, int element) {
    HTMLStream *me = static_cast<HTMLStream *>(sink);
    if (Stackable(element)) {
        // The ends come in the reverse order of the starts, so the first ends after a refusal
        // belong to the refused elements, which were never pushed. The base entry stays.
        if (me->refused > 0)
            --me->refused;
        else if (me->depth > 1)
            --me->depth;
    }

    switch (element) {
    case HTML_A:
        Doc().endAnchor(Applied(me));
        break;
    case HTML_B:
    case HTML_STRONG:
        Doc().endBold(Document(me));
        break;
    case HTML_CITE:
    case HTML_EM:
    case HTML_I:
        Doc().endItalic(Document(me));
        break;
    case HTML_CODE:
    case HTML_KBD:
    case HTML_SAMP:
    case HTML_TT:
    case HTML_VAR:
        Doc().endFixed(Document(me));
        break;
    case HTML_DFN:
        break;
    case HTML_DIR:
    case HTML_MENU:
    case HTML_OL:
    case HTML_UL:
        Doc().endList(Document(me));
        break;
    case HTML_DL:
        Doc().endGlossary(Document(me));
        break;
    case HTML_FORM:
        Doc().endForm(Document(me));
        break;
    case HTML_SELECT:
        Doc().endSelect(Document(me));
        break;
    case HTML_TEXTAREA:
        Doc().endTextArea(Document(me));
        break;
    case HTML_TITLE:
        HTChunkTerminate(&me->title);
        HTAnchor_setTitle(me->anchor, me->title.data && me->title.size > 0 ? me->title.data : "");
        // Keep the text unterminated, so a second end does not stack up terminators.
        if (me->title.size > 0 && me->title.data[me->title.size - 1] == '\0') --me->title.size;
        break;
    case HTML_U:
        Doc().endUnderline(Document(me));
        break;
    case HTML_LISTING:
    case HTML_PLAINTEXT:
    case HTML_PRE:
    case HTML_XMP:
        if (me->prefix) Doc().appendText(Document(me), me->prefix);
        RequestStyle(me, me->stack[me->depth - 1].style);
        break;
    default:
        RequestStyle(me, me->stack[me->depth - 1].style);
        break;
    }
}

// ---- the end ----

void ReleaseStream(HTMLStream *me) {
    free(me->base);
    free(me->title.data);
    free(me);
}

void StreamFree(HTSink *sink) {
    HTMLStream *me = static_cast<HTMLStream *>(sink);
    ApplyStyle(me);
    MakeDocument(me);
    if (me->suffix) StreamPutString(me, me->suffix);
    Doc().endAppend(me->document);
    if (me->target) me->target_class.free(me->target);
    ReleaseStream(me);
}

void StreamAbort(HTSink *sink, int error) {
    HTMLStream *me = static_cast<HTMLStream *>(sink);
    ApplyStyle(me);
    MakeDocument(me);
    Doc().abort(me->document, error);
    if (me->target) me->target_class.abort(me->target, error);
    ReleaseStream(me);
}

const HTMarkupSinkClass kStreamClass = {
    {"text/html", StreamFree, StreamAbort, StreamPutCharacter, StreamPutString, StreamPutBlock},
    StreamStartElement,
    StreamEndElement,
    StreamPutEntity,
};

HTMLStream *NewStream(HTRequest *request, HTSink *target) {
    HTMLStream *me = static_cast<HTMLStream *>(calloc(1, sizeof(HTMLStream)));
    if (!me) {
        ERR_OutOfMemory("HTML", "HTML_new");
        return nullptr;
    }
    me->isa = &kStreamClass;
    me->request = request;
    me->anchor = request ? request->anchor : nullptr;
    me->target = target;
    if (target) me->target_class = *target->isa;
    me->title.growby = kTitleStep;
    me->style_pending = true;
    me->stack[0] = {STYLE_NORMAL, -1};
    me->depth = 1;
    return me;
}

// A sink made by HTML_new that no parser will feed: an HTML stream is let go without touching
// the builder or the target (the caller still owns the target); anything else is aborted.
void Discard(HTMarkupSink *sink) {
    if (sink->isa == &kStreamClass)
        ReleaseStream(static_cast<HTMLStream *>(sink));
    else
        sink->isa->abort(sink, 0);
}

HTSink *Parse(HTMarkupSink *sink) {
    if (!sink) return nullptr;
    HTSink *parser = SGML_new(&HTML_dtd, sink);
    if (!parser) Discard(sink);
    return parser;
}

bool IsFormat(HTFormat format, const char *name) { return format && format == HTAtom_for(name); }

}  // namespace

HTMarkupSink *HTML_new(HTRequest *request, const char *param, HTFormat input, HTFormat output,
                       HTSink *target) {
    if (output != WWW_PRESENT() && !IsFormat(output, "text/plain") && !IsFormat(output, "text/x-c")) {
        HTSink *stack = request ? HTStreamStack(HTAtom_for("text/html"), request) : nullptr;
        if (stack) {
            HTMarkupSink *generator = HTMLGenerator(stack);
            if (!generator) stack->isa->abort(stack, 0);
            return generator;
        }
        ERR_Report(ERR_ALERT, "Can't parse HTML to", HTAtom_name(output));
    }
    return NewStream(request, target);
}

HTSink *HTMLPresent(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target) {
    return Parse(HTML_new(request, param, input, output, target));
}

HTSink *HTMLToPlain(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target) {
    return Parse(HTML_new(request, param, input, output, target));
}

HTSink *HTMLToC(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target) {
    HTMarkupSink *sink = HTML_new(request, param, input, output, target);
    if (!sink) return nullptr;
    if (target) target->isa->put_string(target, "/* ");
    if (sink->isa == &kStreamClass) {
        HTMLStream *me = static_cast<HTMLStream *>(sink);
        me->prefix = "/* ";
        me->suffix = " */\n";
    }
    return Parse(sink);
}
