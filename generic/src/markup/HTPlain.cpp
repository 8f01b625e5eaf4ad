// HTPlain.cpp — the plain-text stream: text/plain shown as one preformatted block.
//
// Every byte goes straight to the document builder in the PRE style; the stream itself only
// counts bytes for the progress gauge, and decodes text that the reply says is UTF-8 into the
// code page the builder takes.
#include "HTPlain.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ERR.h"
#include "HTAccess.h"
#include "HTBuilder.h"
#include "HTCharset.h"
#include "WAIT.h"

namespace {

// The builder of the document layer above (HTBuilder.h).
const HTBuilder_Hooks &Doc() { return HTBuilder_hooks(); }

const int kStylePre = 11;

struct PlainStream : HTSink {
    HTDocHandle document;
    HTSink *target;  // ended with the stream; null for documents on screen
    int64_t expected;  // at most INT32_MAX, the range of the gauge
    int64_t count;
    int64_t limit;  // the most bytes a document may have
    bool full_reported;
    bool utf8;
    HTUtf8Decoder decoder;
};

// Text as it arrived, decoded when it is UTF-8.
void Append(PlainStream *me, const char *b, size_t len) {
    if (!me->utf8) {
        Doc().appendBlock(me->document, b, len, 0);
        return;
    }
    const size_t kSlice = 4096;
    char decoded[kSlice + 1];
    while (len > 0) {
        size_t take = len < kSlice ? len : kSlice;
        Doc().appendBlock(me->document, decoded, HTUtf8_decode(&me->decoder, b, take, decoded), 0);
        b += take;
        len -= take;
    }
}

void Report(PlainStream *me) {
    if (HTInterrupted) return;
    if (WAIT_UpdateCount(me->count, me->expected, &me->full_reported)) HTInterrupted = 1;
    if (me->count > me->limit) HTStopLargeDocument();
}

void PlainPutCharacter(HTSink *sink, char c) {
    PlainStream *me = static_cast<PlainStream *>(sink);
    ++me->count;
    Append(me, &c, 1);
    Report(me);
}

void PlainPutString(HTSink *sink, const char *s) {
    if (!s) return;
    PlainStream *me = static_cast<PlainStream *>(sink);
    size_t len = strlen(s);
    me->count += static_cast<int64_t>(len);
    if (me->utf8) {
        Doc().appendText(me->document, "");  // a string begins a run of its own, as below
        Append(me, s, len);
    } else {
        Doc().appendText(me->document, s);
    }
    Report(me);
}

void PlainPutBlock(HTSink *sink, const char *b, int len) {
    PlainStream *me = static_cast<PlainStream *>(sink);
    if (len <= 0) return;
    me->count += len;
    Append(me, b, size_t(len));
    Report(me);
}

void PlainFree(HTSink *sink) {
    PlainStream *me = static_cast<PlainStream *>(sink);
    char mark;
    if (HTUtf8_flush(&me->decoder, &mark)) Doc().appendCharacter(me->document, mark);
    Doc().endAppend(me->document);
    if (me->target) me->target->isa->free(me->target);
    free(me);
}

void PlainAbort(HTSink *sink, int error) {
    PlainStream *me = static_cast<PlainStream *>(sink);
    Doc().abort(me->document, error);
    if (me->target) me->target->isa->abort(me->target, error);
    free(me);
}

const HTSinkClass kPlainClass = {
    "PlainText", PlainFree, PlainAbort, PlainPutCharacter, PlainPutString, PlainPutBlock,
};

}  // namespace

HTSink *HTPlain_new(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target) {
    PlainStream *me = static_cast<PlainStream *>(calloc(1, sizeof(PlainStream)));
    if (!me) {
        ERR_OutOfMemory("HTPlain", "HTPlain_new");
        return nullptr;
    }
    me->isa = &kPlainClass;
    me->target = target;
    me->utf8 = request && request->content_charset && HTCharset_isUtf8(HTAtom_name(request->content_charset));
    me->document = Doc().create(request ? request->anchor : nullptr, request);
    Doc().beginAppend(me->document);
    Doc().setStyle(me->document, kStylePre);
    me->expected = HTContentLength > 0 ? (HTContentLength < INT32_MAX ? HTContentLength : INT32_MAX) : 0;
    me->limit = HTDocumentSizeLimit();
    if (me->expected) WAIT_SetRange(0, 100, static_cast<int>(me->expected));
    return me;
}
