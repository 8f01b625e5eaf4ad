// HTBounded.cpp — bounded copies and formatting into fixed-size texts.
#include "HTBounded.h"

#include <cstdio>
#include <cstring>

size_t HTBoundedCopyN(char *dst, size_t size, const char *src, size_t n) {
    if (!dst || size == 0) return 0;
    size_t len = 0;
    if (src) {
        // The search covers at most n bytes, so src may lack a NUL as long as n characters are
        // readable.
        const void *nul = memchr(src, 0, n);
        len = nul ? static_cast<size_t>(static_cast<const char *>(nul) - src) : n;
    }
    // Size 0 has returned above, so size - 1 cannot wrap. With size 4, "hello" is cut from 5 to 3
    // and dst holds "hel".
    if (len > size - 1) len = size - 1;
    if (len) memcpy(dst, src, len);
    dst[len] = '\0';
    return len;
}

size_t HTBoundedCopy(char *dst, size_t size, const char *src) {
    return HTBoundedCopyN(dst, size, src, src ? strlen(src) : 0);
}

size_t HTBoundedCat(char *dst, size_t size, const char *src) {
    if (!dst || size == 0) return 0;
    // A dst with no NUL in its first size - 1 bytes counts as full: one byte is left, and the copy
    // puts only the NUL there.
    size_t used = strnlen(dst, size - 1);
    return used + HTBoundedCopy(dst + used, size - used, src);
}

size_t HTBoundedFormatV(char *dst, size_t size, const char *format, va_list args) {
    if (!dst || size == 0) return 0;
    int n = vsnprintf(dst, size, format ? format : "", args);
    if (n < 0) {
        dst[0] = '\0';
        return 0;
    }
    dst[size - 1] = '\0';  // some C libraries leave a cut text unterminated
    // vsnprintf returns the length the uncut text would have: 12 with size 8 gives 7 here.
    return static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
}

size_t HTBoundedFormat(char *dst, size_t size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    size_t n = HTBoundedFormatV(dst, size, format, args);
    va_end(args);
    return n;
}
