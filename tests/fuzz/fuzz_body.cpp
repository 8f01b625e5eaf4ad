// fuzz_body.cpp — a reply body through the chunked decoder and the decompressing sink, as the
// HTTP client takes them: the framing first, then gzip or deflate, into a sink that keeps what
// arrives. The document size limit is 1 MB, so a body that inflates past it must stop there.
//
// The first byte picks the piece size the body arrives in, whether it is chunked, and its
// compression (none, gzip, deflate); the rest is the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzKit.h"
#include "HTChunked.h"
#include "HTInflate.h"
#include "Inflate.h"
#include "Prefs.h"

namespace {

struct Kept : HTSink {
    size_t *total;
};
void KeptFree(HTSink *me) { delete static_cast<Kept *>(me); }
void KeptAbort(HTSink *me, int) { delete static_cast<Kept *>(me); }
void KeptCharacter(HTSink *me, char) { ++*static_cast<Kept *>(me)->total; }
void KeptString(HTSink *me, const char *s) {
    while (*s++) ++*static_cast<Kept *>(me)->total;
}
void KeptBlock(HTSink *me, const char *, int n) {
    if (n < 0 || n > INPUT_BUFFER_SIZE) abort();  // blocks are never larger than a reader's
    *static_cast<Kept *>(me)->total += size_t(n);
}
const HTSinkClass kKept = {"Kept", KeptFree, KeptAbort, KeptCharacter, KeptString, KeptBlock};

void Deliver(void *context, const char *data, size_t length) {
    HTSink *sink = static_cast<HTSink *>(context);
    while (length > 0) {
        int n = length > INPUT_BUFFER_SIZE ? INPUT_BUFFER_SIZE : int(length);
        sink->isa->put_block(sink, data, n);
        data += n;
        length -= size_t(n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    fuzzkit::Quiet();
    HTInterrupted = 0;
    gPrefs.documentSizeLimit = 1;
    const uint8_t choice = data[0];
    const char *body = reinterpret_cast<const char *>(data + 1);
    size_t length = size - 1;
    const size_t piece = size_t(1) << (choice & 7);  // 1 to 128 bytes
    const bool chunked = choice & 8;
    const int compression = (choice >> 4) % 3;  // 0 none, 1 gzip, 2 deflate

    size_t total = 0;
    Kept *kept = new Kept;
    kept->isa = &kKept;
    kept->total = &total;
    HTSink *sink = kept;
    if (compression) {
        sink = HTInflate_new(kept, compression == 1 ? PL_INFLATE_GZIP : PL_INFLATE_DEFLATE);
        if (!sink) {
            kept->isa->abort(kept, 0);
            return 0;
        }
    }
    HTChunked chunks;
    HTChunked_init(&chunks, uint64_t(HTDocumentSizeLimit()));
    bool ended = false;
    for (size_t at = 0; at < length && !ended && !HTInterrupted; at += piece) {
        size_t n = length - at < piece ? length - at : piece;
        if (chunked) {
            size_t used = 0;
            int r = HTChunked_put(&chunks, body + at, n, &used, Deliver, sink);
            if (used > n) abort();
            ended = r != HT_CHUNKED_MORE;
            if (r == HT_CHUNKED_ERROR && !chunks.reason) abort();
        } else {
            Deliver(sink, body + at, n);
        }
    }
    // Never more than the limit and one block past it.
    if (total > (size_t(1) << 20) + INPUT_BUFFER_SIZE) abort();
    if (HTInflate_endedShort(sink) || HTInterrupted)
        sink->isa->abort(sink, 0);
    else
        sink->isa->free(sink);
    HTInterrupted = 0;
    return 0;
}
