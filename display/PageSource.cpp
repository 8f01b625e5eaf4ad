// PageSource.cpp — the page source with its line ends as the platform's text files have them.

#include "PageSource.h"

#include <cstdint>
#include <cstdlib>

#include "ByteBuffer.h"
#include "ERR.h"

char *PageSource_text(const ByteBuffer *source, size_t *length) {
    if (length) *length = 0;
    int32_t n = source ? ByteBuffer_length(source) : 0;
    if (n <= 0) return nullptr;
    const char *in = ByteBuffer_data(const_cast<ByteBuffer *>(source));
    char *text = static_cast<char *>(malloc(size_t(n) + 1));
    if (!text) {
        ERR_OutOfMemory("PageSource", "text");
        return nullptr;
    }
    size_t used = 0;
    for (int32_t i = 0; i < n; ++i) {
        // The CR the parser put before an LF that already had one.
        if (in[i] == '\r' && i + 2 < n && in[i + 1] == '\r' && in[i + 2] == '\n') continue;
        text[used++] = in[i];
    }
    text[used] = '\0';
    if (length) *length = used;
    return text;
}
