// Inflate.cpp — zlib's inflate behind the decompression seam.
//
// "deflate" is ambiguous on the web: the standard wraps it in zlib's header, some servers send
// the bare stream. The first bytes decide: when they are no zlib header, the stream starts
// again as bare deflate, which is what the established browsers do.

#include "Inflate.h"

#include <zlib.h>

#include <cstring>
#include <new>

struct PL_Inflater {
    z_stream stream{};
    int format = 0;
    bool started = false;  // some input has been taken without an error
    bool ended = false;
};

namespace {

bool Init(PL_Inflater *me, int windowBits) {
    memset(&me->stream, 0, sizeof me->stream);
    return inflateInit2(&me->stream, windowBits) == Z_OK;
}

}  // namespace

PL_Inflater *PL_InflateNew(int format) {
    if (format != PL_INFLATE_GZIP && format != PL_INFLATE_DEFLATE) return nullptr;
    PL_Inflater *me = new (std::nothrow) PL_Inflater;
    if (!me) return nullptr;
    me->format = format;
    // 16 + 15: a gzip header; 15: a zlib header.
    if (!Init(me, format == PL_INFLATE_GZIP ? 16 + MAX_WBITS : MAX_WBITS)) {
        delete me;
        return nullptr;
    }
    return me;
}

int PL_InflateRun(PL_Inflater *me, const char *in, size_t inSize, size_t *used, char *out,
                  size_t outSize, size_t *made) {
    *used = 0;
    *made = 0;
    if (!me) return PL_INFLATE_ERROR;
    if (me->ended) return PL_INFLATE_END;
    // zlib counts in 32 bits: hand it at most 1 GB at a time.
    const size_t kMost = size_t(1) << 30;
    for (;;) {
        size_t inNow = inSize - *used < kMost ? inSize - *used : kMost;
        size_t outNow = outSize - *made < kMost ? outSize - *made : kMost;
        me->stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in + *used));
        me->stream.avail_in = static_cast<uInt>(inNow);
        me->stream.next_out = reinterpret_cast<Bytef *>(out + *made);
        me->stream.avail_out = static_cast<uInt>(outNow);
        int z = inflate(&me->stream, Z_NO_FLUSH);
        size_t took = inNow - me->stream.avail_in;
        size_t gave = outNow - me->stream.avail_out;
        if (z == Z_DATA_ERROR && me->format == PL_INFLATE_DEFLATE && !me->started) {
            // No zlib header: the bare stream, from the first byte again.
            inflateEnd(&me->stream);
            me->format = 0;
            if (!Init(me, -MAX_WBITS)) return PL_INFLATE_ERROR;
            continue;
        }
        *used += took;
        *made += gave;
        if (took || gave) me->started = true;
        if (z == Z_STREAM_END) {
            me->ended = true;
            return PL_INFLATE_END;
        }
        if (z != Z_OK && z != Z_BUF_ERROR) return PL_INFLATE_ERROR;
        if (*made == outSize) return PL_INFLATE_FULL;
        if (*used == inSize) return PL_INFLATE_MORE;
        if (took == 0 && gave == 0) return PL_INFLATE_ERROR;  // no progress: never loop
    }
}

void PL_InflateFree(PL_Inflater *me) {
    if (!me) return;
    inflateEnd(&me->stream);
    delete me;
}
