// HTChunked.cpp — a byte-driven state machine over the chunked framing: a hexadecimal size,
// optional extensions, CR LF, that many data bytes, CR LF; a size of zero begins the trailer,
// whose empty line ends the body. A bare LF is taken for CR LF, as the established clients do.

#include "HTChunked.h"

namespace {

enum State {
    Size,        // reading hexadecimal digits
    SizeRest,    // after the digits: blanks, then an extension or the line end
    Extension,   // skipping to the line end
    SizeLF,      // a CR was read, the LF must follow
    Data,
    DataCR,      // the CR after the data
    DataLF,      // the LF after the data
    TrailerStart,
    Trailer,
    TrailerLF,
    Done,
};

enum { kLineMost = 4096, kTrailerMost = 256 * 1024 };

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int Fail(HTChunked *d, const char *reason) {
    d->reason = reason;
    return HT_CHUNKED_ERROR;
}

}  // namespace

void HTChunked_init(HTChunked *d, uint64_t limit) {
    d->state = Size;
    d->remaining = 0;
    d->limit = limit;
    d->lineLength = 0;
    d->trailerBytes = 0;
    d->digits = 0;
    d->reason = nullptr;
}

int HTChunked_put(HTChunked *d, const char *in, size_t length, size_t *used, HTChunkedDeliver deliver,
                  void *context) {
    size_t at = 0;
    *used = 0;
    if (d->reason) return HT_CHUNKED_ERROR;
    if (d->state == Done) return HT_CHUNKED_END;
    const char *kBadSize = "a chunk size that does not parse";
    while (at < length) {
        if (d->state == Data) {
            uint64_t n = length - at;
            if (n > d->remaining) n = d->remaining;
            if (n) deliver(context, in + at, static_cast<size_t>(n));
            at += static_cast<size_t>(n);
            d->remaining -= n;
            if (d->remaining == 0) d->state = DataCR;
            continue;
        }
        char c = in[at++];
        switch (d->state) {
        case Size: {
            int v = Hex(c);
            if (v >= 0) {
                // Leading zeros add nothing; any more than 16 digits cannot be a size.
                if (d->remaining == 0 && v == 0 && d->digits > 0) break;
                if (++d->digits > 16 || d->remaining > (d->limit >> 4))
                    return Fail(d, "a chunk larger than the document size limit");
                d->remaining = d->remaining * 16 + uint64_t(v);
                if (d->remaining > d->limit) return Fail(d, "a chunk larger than the document size limit");
                break;
            }
            if (d->digits == 0) return Fail(d, kBadSize);
            d->state = SizeRest;
            --at;  // the byte is looked at again
            break;
        }
        case SizeRest:
            if (c == ' ' || c == '\t') break;
            if (c == ';') {
                d->state = Extension;
            } else if (c == '\r') {
                d->state = SizeLF;
            } else if (c == '\n') {
                --at;
                d->state = SizeLF;
            } else {
                return Fail(d, kBadSize);
            }
            break;
        case Extension:
            if (c == '\n') {
                --at;
                d->state = SizeLF;
            } else if (++d->lineLength > kLineMost) {
                return Fail(d, "a chunk's size line without end");
            }
            break;
        case SizeLF:
            if (c != '\n') {
                if (c == '\r') break;  // the CR of "CR LF" seen from the extension
                return Fail(d, kBadSize);
            }
            d->lineLength = 0;
            d->digits = 0;
            d->state = d->remaining ? Data : TrailerStart;
            break;
        case DataCR:
            if (c == '\r') {
                d->state = DataLF;
            } else if (c == '\n') {
                d->state = Size;
            } else {
                return Fail(d, "a chunk longer than its size says");
            }
            break;
        case DataLF:
            if (c != '\n') return Fail(d, "a chunk longer than its size says");
            d->state = Size;
            break;
        case TrailerStart:
            if (++d->trailerBytes > kTrailerMost) return Fail(d, "a trailer without end");
            if (c == '\r') {
                d->state = TrailerLF;
            } else if (c == '\n') {
                d->state = Done;
                *used = at;
                return HT_CHUNKED_END;
            } else {
                d->state = Trailer;
            }
            break;
        case Trailer:
            if (++d->trailerBytes > kTrailerMost) return Fail(d, "a trailer without end");
            if (c == '\n') d->state = TrailerStart;
            break;
        case TrailerLF:
            if (c != '\n') return Fail(d, "a trailer without its line end");
            d->state = Done;
            *used = at;
            return HT_CHUNKED_END;
        default:
            break;
        }
    }
    *used = at;
    return HT_CHUNKED_MORE;
}
