// HTChunked.h — the decoder of HTTP/1.1 chunked bodies.
//
// Bytes go in as they arrive, in pieces of any size; the data of the chunks comes out through
// the caller's deliver function as it is found. Chunk extensions and trailer fields are skipped.
// A chunk size that does not parse, one above the decoder's limit, a chunk not ended by its
// line end, or a size line or trailer without end fails the body with a reason in words.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    HT_CHUNKED_MORE = 0,    // every byte taken; the body goes on
    HT_CHUNKED_END = 1,     // the last chunk and its trailer are complete
    HT_CHUNKED_ERROR = -1,  // the body is broken (HTChunked::reason says how)
};

struct HTChunked {
    int state;
    uint64_t remaining;   // data bytes left in the current chunk
    uint64_t limit;       // the largest chunk accepted
    size_t lineLength;    // bytes of the current size or trailer line
    size_t trailerBytes;  // bytes of the whole trailer
    int digits;           // hexadecimal digits of the current size
    const char *reason;   // why the body failed, or null
};

typedef void (*HTChunkedDeliver)(void *context, const char *data, size_t length);

// Starts decoding a body whose chunks may each be at most limit bytes.
void HTChunked_init(HTChunked *decoder, uint64_t limit);
// Decodes in (length bytes): each run of data goes to deliver(context, ...). *used is the
// number of bytes taken (up to the end of the body at HT_CHUNKED_END). Returns HT_CHUNKED_.
int HTChunked_put(HTChunked *decoder, const char *in, size_t length, size_t *used,
                  HTChunkedDeliver deliver, void *context);
