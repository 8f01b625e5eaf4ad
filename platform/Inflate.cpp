// Inflate.cpp — zlib's inflate behind the decompression seam.
//
// "deflate" is ambiguous on the web: the standard wraps it in zlib's header, some servers send
// the bare stream. The first two bytes decide, as the established browsers do: when they are
// no zlib header, the stream is bare deflate.

#include "Inflate.h"

#include <zlib.h>

#include <cstring>
#include <new>

struct PL_Inflater {
    z_stream stream{};
    int format = 0;
    bool ready = false;      // the stream is initialised (deflate waits for its first two bytes)
    unsigned char head[2] = {0, 0};
    int headLength = 0;      // bytes of head taken
    int headPending = 0;     // of those, not yet given to zlib
    bool ended = false;
};

namespace {

bool Init(PL_Inflater *me, int windowBits) {
    memset(&me->stream, 0, sizeof me->stream);
    me->ready = inflateInit2(&me->stream, windowBits) == Z_OK;
    return me->ready;
}

// A zlib header: compression method 8, a window of at most 32 KB, and the check that makes
// the first two bytes a multiple of 31.
bool ZlibHeader(const unsigned char *b) {
    return (b[0] & 0x0f) == 8 && (b[0] >> 4) <= 7 && ((b[0] << 8) | b[1]) % 31 == 0;
}

}  // namespace

PL_Inflater *PL_InflateNew(int format) {
    if (format != PL_INFLATE_GZIP && format != PL_INFLATE_DEFLATE) return nullptr;
    PL_Inflater *me = new (std::nothrow) PL_Inflater;
    if (!me) return nullptr;
    me->format = format;
    // 16 + 15: a gzip header. Deflate is set up once its first two bytes are known.
    if (format == PL_INFLATE_GZIP && !Init(me, 16 + MAX_WBITS)) {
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
    if (!me->ready) {
        while (me->headLength < 2 && *used < inSize) me->head[me->headLength++] = static_cast<unsigned char>(in[(*used)++]);
        if (me->headLength < 2) return PL_INFLATE_MORE;
        if (!Init(me, ZlibHeader(me->head) ? MAX_WBITS : -MAX_WBITS)) return PL_INFLATE_ERROR;
        me->headPending = 2;
    }
    // zlib counts in 32 bits: hand it at most 1 GB at a time.
    const size_t kMost = size_t(1) << 30;
    for (;;) {
        const bool fromHead = me->headPending > 0;
        const char *from = fromHead ? reinterpret_cast<const char *>(me->head + 2 - me->headPending) : in + *used;
        size_t available = fromHead ? size_t(me->headPending) : inSize - *used;
        size_t inNow = available < kMost ? available : kMost;
        size_t outNow = outSize - *made < kMost ? outSize - *made : kMost;
        me->stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(from));
        me->stream.avail_in = static_cast<uInt>(inNow);
        me->stream.next_out = reinterpret_cast<Bytef *>(out + *made);
        me->stream.avail_out = static_cast<uInt>(outNow);
        int z = inflate(&me->stream, Z_NO_FLUSH);
        size_t took = inNow - me->stream.avail_in;
        size_t gave = outNow - me->stream.avail_out;
        if (fromHead)
            me->headPending -= static_cast<int>(took);
        else
            *used += took;
        *made += gave;
        if (z == Z_STREAM_END) {
            me->ended = true;
            return PL_INFLATE_END;
        }
        if (z != Z_OK && z != Z_BUF_ERROR) return PL_INFLATE_ERROR;
        if (*made == outSize) return PL_INFLATE_FULL;
        if (me->headPending == 0 && *used == inSize) return PL_INFLATE_MORE;
        if (took == 0 && gave == 0) return PL_INFLATE_ERROR;  // no progress: never loop
    }
}

void PL_InflateFree(PL_Inflater *me) {
    if (!me) return;
    if (me->ready) inflateEnd(&me->stream);
    delete me;
}
