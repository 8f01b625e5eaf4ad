// HTString.cpp — allocate-and-copy strings and case-insensitive comparisons.
//
// Bytes are compared as unsigned values (0-255), so text above 0x7F orders the same on every
// compiler, whatever the signedness of char.
#include "HTString.h"

#include <cstdlib>
#include <cstring>

#include "ERR.h"

namespace {

inline int Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

}  // namespace

char *HTSACopy(char **dest, const char *src) {
    if (!dest) return nullptr;
    char *copy = nullptr;
    if (src) {
        size_t len = strlen(src);
        copy = static_cast<char *>(malloc(len + 1));
        if (!copy) {
            ERR_OutOfMemory("HTString", "HTSACopy");
            return nullptr;
        }
        memcpy(copy, src, len + 1);
    }
    // Freed only now: src may be the old value.
    free(*dest);
    *dest = copy;
    return copy;
}

char *HTSACat(char **dest, const char *src) {
    if (!dest) return nullptr;
    if (!src || !*src) return *dest;
    if (!*dest) return HTSACopy(dest, src);
    size_t old = strlen(*dest), add = strlen(src);
    if (add > static_cast<size_t>(-1) - old - 1) {
        ERR_OutOfMemory("HTString", "HTSACat");
        return nullptr;
    }
    // src may lie inside *dest, which realloc can move: remember where.
    const char *base = *dest;
    bool inside = src >= base && src < base + old;
    size_t offset = inside ? static_cast<size_t>(src - base) : 0;
    char *grown = static_cast<char *>(realloc(*dest, old + add + 1));
    if (!grown) {
        ERR_OutOfMemory("HTString", "HTSACat");
        return nullptr;
    }
    memcpy(grown + old, inside ? grown + offset : src, add);
    grown[old + add] = '\0';
    *dest = grown;
    return grown;
}

int strcasecomp(const char *a, const char *b) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(a);
    const unsigned char *q = reinterpret_cast<const unsigned char *>(b);
    for (; *p && *q; ++p, ++q) {
        int diff = Fold(*p) - Fold(*q);
        if (diff) return diff;
    }
    if (*p) return 1;
    if (*q) return -1;
    return 0;
}

int strncasecomp(const char *a, const char *b, size_t n) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(a);
    const unsigned char *q = reinterpret_cast<const unsigned char *>(b);
    for (size_t i = 0; i < n; ++i) {
        if (!p[i] || !q[i]) return p[i] - q[i];
        int diff = Fold(p[i]) - Fold(q[i]);
        if (diff) return diff;
    }
    return 0;
}
