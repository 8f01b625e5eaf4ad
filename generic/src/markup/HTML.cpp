// HTML.cpp — the HTML stream: the markup sink that turns parsed HTML into builder calls.
//
// Paragraph styles are requested by elements and applied lazily, at the first character or
// element that needs them, so white space between block elements never makes text and the
// document is created only when something goes into it. An element stack of at most 64
// entries (the base entry included) says how characters are treated and which style an
// element's end restores. The stream keeps no text of its own except the title.
//
// The builder takes text in the Windows code page. A page in UTF-8 (said by the reply's
// charset, or else by the page's own META) is decoded on its way there; anything else passes
// byte for byte. The title is collected both ways, so a META that comes after it still
// decides how it reads.
#include "HTML.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ERR.h"
#include "HTAnchor.h"
#include "HTAccess.h"
#include "HTBuilder.h"
#include "HTCharset.h"
#include "HTChunk.h"
#include "HTMLDTD.h"
#include "HTMIME.h"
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

// How an element treats the characters inside it, and everything nested in it: a link or a
// CODE inside PRE is still preformatted.
enum TextMode { TEXT_FLOWING, TEXT_PREFORMATTED, TEXT_TITLE, TEXT_DROPPED, TEXT_MODES };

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

    HTChunk title;        // byte for byte
    HTChunk title_utf8;   // decoded from UTF-8
    HTUtf8Decoder title_decoder;
    bool title_lost;  // memory ran out while collecting the title
    bool title_set;   // the anchor has it: a later change of charset sets it again

    bool utf8;            // the text arrives in UTF-8
    bool charset_known;   // the reply or a META named the charset: later METAs change nothing
    HTUtf8Decoder decoder;

    const char *prefix;
    const char *suffix;

    bool style_pending;
    int requested_style;
    int style_in_effect;

    int cells;  // cells begun in the current table row

    StackEntry stack[HTML_MAX_NESTING];
    int depth;    // entries in use, the base entry included
    int open[TEXT_MODES];  // entries on the stack by the way they treat text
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

TextMode ModeOfElement(int element) {
    switch (element) {
    case HTML_COMMENT:
    case HTML_SCRIPT:
    case HTML_STYLE:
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

TextMode ModeOf(const HTMLStream *me) {
    if (me->open[TEXT_DROPPED]) return TEXT_DROPPED;
    if (me->open[TEXT_TITLE]) return TEXT_TITLE;
    if (me->open[TEXT_PREFORMATTED]) return TEXT_PREFORMATTED;
    return TEXT_FLOWING;
}

void ChunkPut(HTMLStream *me, HTChunk *chunk, char c) {
    if (me->title_lost) return;
    // Grow in proportion for long titles, so a runaway one costs linear time.
    if (chunk->size >= chunk->allocated && chunk->allocated >= 16 * kTitleStep) chunk->growby = chunk->allocated;
    int32_t before = chunk->size;
    HTChunkPutc(chunk, c);
    if (chunk->size == before) me->title_lost = true;  // reported once by the chunk
}

// A byte of the title as the page wrote it.
void TitlePut(HTMLStream *me, char c) {
    ChunkPut(me, &me->title, c);
    char decoded[2];
    size_t n = HTUtf8_decode(&me->title_decoder, &c, 1, decoded);
    for (size_t i = 0; i < n; ++i) ChunkPut(me, &me->title_utf8, decoded[i]);
}

// A character of the title already in the code page.
void TitlePutCharacter(HTMLStream *me, char c) {
    char mark;
    if (HTUtf8_flush(&me->title_decoder, &mark)) ChunkPut(me, &me->title_utf8, mark);
    ChunkPut(me, &me->title, c);
    ChunkPut(me, &me->title_utf8, c);
}

// Text already in the code page goes to the builder in one call, with the same effect as one
// byte at a time. In flowing text a line end counts as a space, and white space before a
// pending style makes none.
void PutText(HTMLStream *me, TextMode mode, const char *b, size_t len) {
    if (mode == TEXT_PREFORMATTED) {
        Doc().appendBlock(Document(me), b, len, 0);
        return;
    }
    size_t i = 0;
    if (me->style_pending) {
        while (i < len && (b[i] == '\n' || b[i] == ' ')) ++i;
        if (i == len) return;
        ApplyStyle(me);
    }
    Doc().appendBlock(Document(me), b + i, len - i, 1);
}

// Bytes of the page as they arrive: decoded into the code page when the page is in UTF-8.
void PutCharacters(HTMLStream *me, const char *b, size_t len) {
    TextMode mode = ModeOf(me);
    if (mode == TEXT_DROPPED) return;
    if (mode == TEXT_TITLE) {
        for (size_t i = 0; i < len; ++i) TitlePut(me, b[i]);
        return;
    }
    if (!me->utf8) {
        PutText(me, mode, b, len);
        return;
    }
    const size_t kSlice = 4096;
    char decoded[kSlice + 1];
    while (len > 0) {
        size_t take = len < kSlice ? len : kSlice;
        PutText(me, mode, decoded, HTUtf8_decode(&me->decoder, b, take, decoded));
        b += take;
        len -= take;
    }
}

// A sequence left unfinished where markup interrupts it is a broken one.
void EndSequence(HTMLStream *me) {
    char mark;
    if (!me->utf8 || !HTUtf8_flush(&me->decoder, &mark)) return;
    TextMode mode = ModeOf(me);
    if (mode == TEXT_FLOWING || mode == TEXT_PREFORMATTED) PutText(me, mode, &mark, 1);
}

// One character in the code page, from an entity or a character reference.
void PutCodePageCharacter(HTMLStream *me, unsigned char c) {
    EndSequence(me);
    TextMode mode = ModeOf(me);
    if (mode == TEXT_DROPPED) return;
    if (mode == TEXT_TITLE) {
        TitlePutCharacter(me, static_cast<char>(c));
        return;
    }
    char byte = static_cast<char>(c);
    if (c > ' ') {
        // A printing byte needs none of the white-space rules of a block: it goes in directly,
        // as PutText would put it.
        if (mode == TEXT_FLOWING && me->style_pending) ApplyStyle(me);
        Doc().appendCharacter(Document(me), byte);
        return;
    }
    PutText(me, mode, &byte, 1);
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
    PutCodePageCharacter(static_cast<HTMLStream *>(sink), HTML_entityCharacter(entity_number));
}

// A character reference: its character in the code page, '?' when the code page lacks it. The
// numbers 128 to 159 name no characters, and pages that use them mean the code page's own.
void StreamPutReference(HTMarkupSink *sink, uint32_t code_point) {
    unsigned char c = code_point >= 0x80 && code_point < 0xA0 ? static_cast<unsigned char>(code_point)
                      : code_point == 0                       ? '?'
                                                              : HTCharset_fromUnicode(code_point);
    PutCodePageCharacter(static_cast<HTMLStream *>(sink), c);
}

// Page text outside the character stream (an ALT text) in the code page: a new string, or
// null when memory ran out (reported).
char *Decoded(const HTMLStream *me, const char *text, size_t n, const char *operation) {
    char *out = static_cast<char *>(malloc(n + 2));
    if (!out) {
        ERR_OutOfMemory("HTML", operation);
        return nullptr;
    }
    size_t written = n;
    if (me->utf8) {
        HTUtf8Decoder decoder{};
        written = HTUtf8_decode(&decoder, text, n, out);
        written += HTUtf8_flush(&decoder, out + written);
    } else if (n > 0) {
        memcpy(out, text, n);
    }
    out[written] = '\0';
    return out;
}

void SetTitle(HTMLStream *me) {
    HTChunk *title = me->utf8 ? &me->title_utf8 : &me->title;
    if (me->utf8) {
        char mark;
        if (HTUtf8_flush(&me->title_decoder, &mark)) ChunkPut(me, title, mark);
    }
    HTChunkTerminate(title);
    HTAnchor_setTitle(me->anchor, title->data && title->size > 0 ? title->data : "");
    // Keep the text unterminated, so that more of it does not follow a terminator.
    if (title->size > 0 && title->data[title->size - 1] == '\0') --title->size;
    me->title_set = true;
}

// A META that names the page's charset, when neither the reply nor an earlier META did.
void NoteCharset(HTMLStream *me, const char *charset, const char *http_equiv, const char *content) {
    if (me->charset_known) return;
    char type[64], named[64] = "";
    if (charset)
        HTMIME_splitContentType(charset, named, sizeof named, type, sizeof type);
    else if (http_equiv && content && strcasecomp(http_equiv, "Content-Type") == 0)
        HTMIME_splitContentType(content, type, sizeof type, named, sizeof named);
    if (!named[0]) return;
    me->charset_known = true;
    bool utf8 = HTCharset_isUtf8(named) != 0;
    if (utf8 == me->utf8) return;
    EndSequence(me);
    me->utf8 = utf8;
    me->decoder = HTUtf8Decoder{};
    if (me->title_set) SetTitle(me);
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
    EndSequence(me);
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
    case HTML_IMG: {
        const char *text = val(HTML_IMG_ALT);
        char *alt = text ? Decoded(me, text, strlen(text), "HTML_new") : nullptr;
        Doc().appendImage(Applied(me), val(HTML_IMG_SRC), val(HTML_IMG_ALIGN), has(HTML_IMG_ISMAP), alt);
        free(alt);
        break;
    }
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
    case HTML_META:
        NoteCharset(me, val(HTML_META_CHARSET), val(HTML_META_HTTP_EQUIV), val(HTML_META_CONTENT));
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
    // Tables without table layout: a table is a paragraph of its own, each row a line, its
    // cells apart by a tab stop, its caption a line.
    case HTML_TABLE:
        Doc().paragraph(Applied(me));
        me->cells = 0;
        break;
    case HTML_TR:
        Doc().lineBreak(Applied(me));
        me->cells = 0;
        break;
    case HTML_TD:
    case HTML_TH:
        if (me->cells++ > 0) Doc().appendTab(Applied(me));
        break;
    case HTML_CAPTION:
        Doc().lineBreak(Applied(me));
        break;
    case HTML_TITLE:
        me->title.size = me->title_utf8.size = 0;
        me->title_decoder = HTUtf8Decoder{};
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
    ++me->open[ModeOfElement(element)];
}

void StreamEndElement(HTMarkupSink *sink, int element) {
    HTMLStream *me = static_cast<HTMLStream *>(sink);
    EndSequence(me);
    if (Stackable(element)) {
        // The ends come in the reverse order of the starts, so the first ends after a refusal
        // belong to the refused elements, which were never pushed. The base entry stays.
        if (me->refused > 0)
            --me->refused;
        else if (me->depth > 1)
            --me->open[ModeOfElement(me->stack[--me->depth].element)];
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
        SetTitle(me);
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
    case HTML_TABLE:
        Doc().paragraph(Applied(me));
        RequestStyle(me, me->stack[me->depth - 1].style);
        break;
    case HTML_CAPTION:
        Doc().lineBreak(Applied(me));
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
    free(me->title_utf8.data);
    free(me);
}

void StreamFree(HTSink *sink) {
    HTMLStream *me = static_cast<HTMLStream *>(sink);
    EndSequence(me);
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
    StreamPutReference,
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
    me->title.growby = me->title_utf8.growby = kTitleStep;
    HTAtom *charset = request ? request->content_charset : nullptr;
    me->charset_known = charset != nullptr;
    me->utf8 = charset && HTCharset_isUtf8(HTAtom_name(charset));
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
