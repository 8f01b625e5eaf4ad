// HTInflate.cpp — the decompressing sink: compressed blocks in, blocks of at most
// INPUT_BUFFER_SIZE decompressed bytes out, with the size limit and the interrupt flag looked
// at between blocks, so that neither a bomb nor a cancel costs more than a block.

#include "HTInflate.h"

#include <cstdlib>
#include <new>

#include "ERR.h"
#include "HTAccess.h"
#include "Inflate.h"

namespace {

struct InflateSink : HTSink {
    HTSink *target;
    PL_Inflater *inflater;
    int64_t decoded;
    bool ended;    // the compressed stream is complete
    bool stopped;  // nothing more is passed on (limit, damage or cancel)
    bool any;      // some compressed byte arrived
};

void Put(HTSink *sink, const char *data, int length) {
    InflateSink *me = static_cast<InflateSink *>(sink);
    if (length <= 0 || me->stopped || me->ended) return;
    me->any = true;
    char out[INPUT_BUFFER_SIZE];
    const int64_t limit = HTDocumentSizeLimit();
    size_t at = 0;
    while (!me->stopped) {
        size_t used = 0, made = 0;
        int result = PL_InflateRun(me->inflater, data + at, size_t(length) - at, &used, out, sizeof out, &made);
        at += used;
        if (made) {
            me->decoded += int64_t(made);
            if (me->decoded > limit) {
                me->stopped = true;
                HTStopLargeDocument();
                return;
            }
            me->target->isa->put_block(me->target, out, static_cast<int>(made));
            if (HTInterrupted) me->stopped = true;
        }
        if (result == PL_INFLATE_ERROR) {
            me->stopped = true;
            if (!HTInterrupted) {
                HTLoad_setReason("the server's compressed content is damaged");
                HTInterrupted = 1;
            }
            return;
        }
        if (result == PL_INFLATE_END) {
            me->ended = true;
            return;
        }
        if (result == PL_INFLATE_MORE) return;
    }
}

void PutCharacter(HTSink *sink, char c) { Put(sink, &c, 1); }
void PutString(HTSink *sink, const char *s) {
    size_t n = 0;
    while (s[n]) ++n;
    Put(sink, s, static_cast<int>(n));
}

void Free(HTSink *sink) {
    InflateSink *me = static_cast<InflateSink *>(sink);
    me->target->isa->free(me->target);
    PL_InflateFree(me->inflater);
    delete me;
}

void Abort(HTSink *sink, int error) {
    InflateSink *me = static_cast<InflateSink *>(sink);
    me->target->isa->abort(me->target, error);
    PL_InflateFree(me->inflater);
    delete me;
}

const HTSinkClass kInflateClass = {"Inflate", Free, Abort, PutCharacter, PutString, Put};

}  // namespace

HTSink *HTInflate_new(HTSink *target, int format) {
    if (!target) return nullptr;
    InflateSink *me = new (std::nothrow) InflateSink{};
    PL_Inflater *inflater = me ? PL_InflateNew(format) : nullptr;
    if (!inflater) {
        delete me;
        ERR_OutOfMemory("HTInflate", "HTInflate_new");
        return nullptr;
    }
    me->isa = &kInflateClass;
    me->target = target;
    me->inflater = inflater;
    return me;
}

int HTInflate_endedShort(const HTSink *sink) {
    if (!sink || sink->isa != &kInflateClass) return 0;
    const InflateSink *me = static_cast<const InflateSink *>(sink);
    // An empty body is an empty document, not a broken one.
    return me->any && !me->ended && !me->stopped ? 1 : 0;
}

int64_t HTInflate_decoded(const HTSink *sink) {
    if (!sink || sink->isa != &kInflateClass) return 0;
    return static_cast<const InflateSink *>(sink)->decoded;
}
