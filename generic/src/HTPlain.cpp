// HTPlain.cpp — the plain-text stream: text/plain shown as one preformatted block.
//
// Every byte goes straight to the document builder in the PRE style; the stream itself only
// counts bytes for the progress gauge.
#include "HTPlain.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ERR.h"
#include "HTAccess.h"
#include "HTBuilder.h"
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
    bool full_reported;
};

void Report(PlainStream *me) {
    if (HTInterrupted) return;
    if (WAIT_UpdateCount(me->count, me->expected, &me->full_reported)) HTInterrupted = 1;
}

void PlainPutCharacter(HTSink *sink, char c) {
    PlainStream *me = static_cast<PlainStream *>(sink);
    ++me->count;
    Doc().appendCharacter(me->document, c);
    Report(me);
}

void PlainPutString(HTSink *sink, const char *s) {
    if (!s) return;
    PlainStream *me = static_cast<PlainStream *>(sink);
    me->count += static_cast<int64_t>(strlen(s));
    Doc().appendText(me->document, s);
    Report(me);
}

void PlainPutBlock(HTSink *sink, const char *b, int len) {
    PlainStream *me = static_cast<PlainStream *>(sink);
    if (len <= 0) return;
    me->count += len;
    Doc().appendBlock(me->document, b, size_t(len), 0);
    Report(me);
}

void PlainFree(HTSink *sink) {
    PlainStream *me = static_cast<PlainStream *>(sink);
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
    me->document = Doc().create(request ? request->anchor : nullptr, request);
    Doc().beginAppend(me->document);
    Doc().setStyle(me->document, kStylePre);
    me->expected = HTContentLength > 0 ? (HTContentLength < INT32_MAX ? HTContentLength : INT32_MAX) : 0;
    if (me->expected) WAIT_SetRange(0, 100, static_cast<int>(me->expected));
    return me;
}
