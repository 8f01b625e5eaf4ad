// HTParse.cpp — address parsing, combination, simplification and escaping.
//
// HTParse scans private copies of both names, so the caller's strings are never touched, and
// builds its result in a block sized from the two names: its length is limited by no buffer.
#include "HTParse.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ERR.h"
#include "HTBounded.h"

namespace {

// The five parts of a scanned name, each pointing into the scanned copy, or null when absent.
struct Parts {
    char *access = nullptr;
    char *host = nullptr;
    char *absolute = nullptr;  // path after the leading "/", without it
    char *relative = nullptr;  // path not starting with "/"
    char *anchor = nullptr;
};

// Splits name in place by cutting it with NULs.
void Scan(char *name, Parts &parts) {
    // The access word runs to the first ':' before any '/' or '#'; when more than one ':'
    // comes before them, the rest of the name begins after the last ("news:a:b" has rest "b").
    char *rest = name;
    for (char *p = name; *p && *p != '/' && *p != '#'; ++p) {
        if (*p == ':') {
            *p = '\0';
            parts.access = name;
            rest = p + 1;
        }
    }
    // The anchor is the text between the first '#' and the second; what follows that is lost.
    if (char *hash = strchr(rest, '#')) {
        *hash = '\0';
        parts.anchor = hash + 1;
        if (char *second = strchr(parts.anchor, '#')) *second = '\0';
    }
    if (rest[0] == '/' && rest[1] == '/') {
        parts.host = rest + 2;
        if (char *slash = strchr(parts.host, '/')) {
            *slash = '\0';
            parts.absolute = slash + 1;
        }
    } else if (rest[0] == '/') {
        parts.absolute = rest + 1;
    } else if (*rest) {
        parts.relative = rest;
    }
}

bool Differ(const char *a, const char *b) { return a && b && strcmp(a, b) != 0; }

// The result as it is built, in a block sized for the longest result the names can give: every
// part comes from one of the two names, at most once, and the punctuation adds at most ":",
// "//", "/" and "#". Nothing is ever appended beyond that, so no append checks for room.
struct Result {
    char *text;
    size_t n;
    void add(char c) { text[n++] = c; }
    void add(const char *s) {
        size_t k = strlen(s);
        memcpy(text + n, s, k);
        n += k;
    }
};

// The combined name in a new malloc block, or null when out of memory (not reported here).
char *Combine(const char *name, const char *relatedName, int wanted) {
    const size_t nameLength = strlen(name), relatedLength = strlen(relatedName);
    // Both names are scanned in one scratch copy, on the stack when they are short: a page's
    // links are combined with its address one by one, and most are.
    char local[512];
    const size_t scratchSize = nameLength + relatedLength + 2;
    char *scratch = scratchSize <= sizeof local ? local : static_cast<char *>(malloc(scratchSize));
    char *text = scratch ? static_cast<char *>(malloc(nameLength + relatedLength + 8)) : nullptr;
    if (!text) {
        if (scratch != local) free(scratch);
        return nullptr;
    }
    char *relatedCopy = scratch + nameLength + 1;
    memcpy(scratch, name, nameLength + 1);
    memcpy(relatedCopy, relatedName, relatedLength + 1);
    Parts given, related;
    Scan(scratch, given);
    Scan(relatedCopy, related);
    const bool punct = (wanted & PART_PUNCTUATION) != 0;
    Result r{text, 0};

    const char *access = given.access ? given.access : related.access;
    if ((wanted & PART_ACCESS) && access) {
        r.add(access);
        if (punct) r.add(':');
    }

    // Another scheme: nothing but the access word of the related name applies.
    if (Differ(given.access, related.access))
        related.host = related.absolute = related.relative = related.anchor = nullptr;

    if ((wanted & PART_HOST) && (given.host || related.host)) {
        if (punct) r.add("//");
        const size_t hostStart = r.n;
        r.add(given.host ? given.host : related.host);
        text[r.n] = '\0';
        const char *colon = static_cast<const char *>(memchr(text + hostStart, ':', r.n - hostStart));
        const size_t end = colon ? size_t(colon - text) : r.n;
        if (colon && access) {
            if ((strcmp(access, "http") == 0 && strcmp(colon, ":80") == 0) ||
                (strcmp(access, "gopher") == 0 && strcmp(colon, ":70") == 0))
                r.n = end;
        }
        // A trailing dot of the host name goes, and a port after it goes with it.
        if (end > hostStart && text[end - 1] == '.') r.n = end - 1;
    }

    // Another host: the related name's path and anchor belong to a different document.
    if (Differ(given.host, related.host)) related.absolute = related.relative = related.anchor = nullptr;

    if (wanted & PART_PATH) {
        if (given.absolute) {
            if (punct) r.add('/');
            r.add(given.absolute);
        } else if (related.absolute) {
            const size_t pathStart = r.n;
            r.add('/');
            r.add(related.absolute);
            if (given.relative) {
                // The related name's directory ends at the last '/' before its query, if any
                // (the first '?' of everything so far).
                const char *query = static_cast<const char *>(memchr(text, '?', r.n));
                size_t slash = query ? size_t(query - text) : r.n - 1;
                while (slash > 0 && text[slash] != '/') --slash;
                if (text[slash] != '/') slash = pathStart;
                r.n = slash + 1;
                r.add(given.relative);
                text[r.n] = '\0';
                HTSimplify(text);
                r.n = strlen(text);
            }
        } else if (given.relative) {
            if ((wanted & PART_HOST) && punct && (given.host || related.host) && (r.n == 0 || text[r.n - 1] != '/'))
                r.add('/');
            r.add(given.relative);
        } else if (related.relative) {
            r.add(related.relative);
        }
    }

    if ((wanted & PART_ANCHOR) && (given.anchor || related.anchor)) {
        if (punct) r.add('#');
        r.add(given.anchor ? given.anchor : related.anchor);
    }
    text[r.n] = '\0';
    if (scratch != local) free(scratch);
    return text;
}

// Class bits of the bytes 32-127 for HTEscape (bytes outside that range belong to no class).
constexpr unsigned char kClasses[96] = {
    // space ! " # $ % & ' ( ) * + , - . /
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 6, 0, 7, 7, 4,
    // 0-9 : ; < = > ?
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0,
    // @ A-O
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    // P-Z [ \ ] ^ _
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 0, 0, 0, 0, 7,
    // ` a-o
    0, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    // p-z { | } ~ DEL
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 0, 0, 0, 0, 0,
};

bool Kept(unsigned char c, unsigned char mask) {
    return c >= 32 && c < 128 && (kClasses[c - 32] & mask) != 0;
}

// Digit values of HTUnEscape: anything but 0-9 and A-F counts as a lower-case hex letter.
int DigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c - 87;
}

bool IsStripped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Whether every part of name, combined with relatedName, comes out as name itself: name has
// its access word, "//" and a host, and the host has no port or trailing dot to drop; an
// absolute path follows the host; and no anchor can come from the related name. Most links of
// a page are such addresses, and they are then copied as they stand.
bool CombinesToItself(const char *name, const char *relatedName) {
    const char *p = name;
    while (*p && *p != ':' && *p != '/' && *p != '#') ++p;
    if (p == name || *p != ':' || p[1] != '/' || p[2] != '/') return false;
    // The host, which must be followed by the path's '/' (a '#' first would take the rest).
    const char *host = p + 3, *q = host;
    while (*q && *q != '/' && *q != '#' && *q != ':') ++q;
    if (*q != '/' || (q > host && q[-1] == '.')) return false;
    const char *hash = strchr(q, '#');
    if (hash ? strchr(hash + 1, '#') != nullptr : strchr(relatedName, '#') != nullptr) return false;
    return true;
}

}  // namespace

char *HTParse(const char *name, const char *relatedName, int wanted) {
    if (name && wanted == PART_ALL && CombinesToItself(name, relatedName ? relatedName : "")) {
        char *copy = strdup(name);
        if (!copy) ERR_OutOfMemory("HTParse", "HTParse");
        return copy;
    }
    char *combined = Combine(name ? name : "", relatedName ? relatedName : "", wanted);
    if (!combined) ERR_OutOfMemory("HTParse", "HTParse");
    return combined;
}

char *HTSimplify(char *path) {
    if (!path) return nullptr;
    char *p = path;
    while (*p == '/' || *p == '.') ++p;
    while (*p) {
        if (*p != '/') {
            ++p;
            continue;
        }
        if (p[1] == '.' && p[2] == '.' && (p[3] == '/' || p[3] == '\0')) {
            char *q = p;
            while (q > path && *--q != '/') {
            }
            // Only a real segment goes: not "..", and not the empty one after "//".
            if (*q == '/' && q < p && strncmp(q, "/../", 4) != 0 && (q == path || q[-1] != '/')) {
                HTOverlapCopy(q, p + 3);
                if (!*path) memcpy(path, "/", 2);  // at least "/.." was removed: room enough
                p = q;
                continue;
            }
            ++p;
            continue;
        }
        if (p[1] == '.' && (p[2] == '/' || p[2] == '\0')) {
            HTOverlapCopy(p, p + 2);
            // Moving past the '/' that now stands here keeps every second of "/./././".
            if (*p) ++p;
            continue;
        }
        ++p;
    }
    return path;
}

char *HTEscape(const char *str, unsigned char mask) {
    if (!str) return nullptr;
    size_t len = 0, unsafe = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(str); *p; ++p, ++len)
        if (!Kept(*p, mask)) ++unsafe;
    // len + 2 * unsafe + 1 bytes, which cannot overflow when unsafe <= len < SIZE_MAX / 3.
    if (len > (static_cast<size_t>(-1) - 1) / 3) {
        ERR_OutOfMemory("HTParse", "HTEscape");
        return nullptr;
    }
    char *result = static_cast<char *>(malloc(len + 2 * unsafe + 1));
    if (!result) {
        ERR_OutOfMemory("HTParse", "HTEscape");
        return nullptr;
    }
    static const char kHex[] = "0123456789ABCDEF";
    char *q = result;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(str); *p; ++p) {
        if (Kept(*p, mask)) {
            *q++ = static_cast<char>(*p);
        } else {
            *q++ = '%';
            *q++ = kHex[*p >> 4];
            *q++ = kHex[*p & 15];
        }
    }
    *q = '\0';
    return result;
}

char *HTUnEscape(char *str) {
    if (!str) return nullptr;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(str);
    char *q = str;
    while (*p) {
        if (*p != '%') {
            *q++ = static_cast<char>(*p++);
        } else if (!p[1]) {
            *q++ = static_cast<char>(*p++);  // a '%' at the very end stays
        } else {
            int value = DigitValue(p[1]) * 16;
            p += 2;
            if (*p) value += DigitValue(*p++);
            *q++ = static_cast<char>(value & 0xFF);
        }
    }
    *q = '\0';
    return str;
}

char *HTStrip(char *s) {
    if (!s) return nullptr;
    char *end = s + strlen(s);
    while (end > s && IsStripped(end[-1])) *--end = '\0';
    while (IsStripped(*s)) ++s;
    return s;
}

void HTOverlapCopy(char *dest, const char *src) {
    if (!dest || !src) return;
    memmove(dest, src, strlen(src) + 1);
}

namespace {

// The password of address as [*begin, *end), with the ':' before it at *begin - 1; false when
// there is none or it is empty.
bool FindPassword(const char *address, size_t *begin, size_t *end) {
    const char *slashes = strstr(address, "://");
    if (!slashes) return false;
    // Only a scheme may stand before "://": letters, digits, '+', '-' and '.'.
    for (const char *p = address; p < slashes; ++p)
        if (!isalnum(static_cast<unsigned char>(*p)) && *p != '+' && *p != '-' && *p != '.') return false;
    const char *authority = slashes + 3;
    size_t length = strcspn(authority, "/?#");
    const char *at = nullptr;
    for (const char *p = authority; p < authority + length; ++p)
        if (*p == '@') at = p;
    if (!at) return false;
    const char *colon = static_cast<const char *>(memchr(authority, ':', size_t(at - authority)));
    if (!colon || colon + 1 == at) return false;
    *begin = size_t(colon + 1 - address);
    *end = size_t(at - address);
    return true;
}

const char kPasswordMask[] = "****";

// address with [begin, end) replaced by insert; from is where the cut starts (begin, or the
// ':' before it).
char *Replaced(const char *address, size_t from, size_t end, const char *insert) {
    std::string out(address, from);
    out += insert;
    out += address + end;
    char *copy = static_cast<char *>(malloc(out.size() + 1));
    if (!copy) {
        ERR_OutOfMemory("HTParse", "HTMaskPassword");
        return nullptr;
    }
    memcpy(copy, out.c_str(), out.size() + 1);
    return copy;
}

char *Copy(const char *address) { return Replaced(address, strlen(address), strlen(address), ""); }

}  // namespace

char *HTMaskPassword(const char *address) {
    if (!address) return nullptr;
    size_t begin = 0, end = 0;
    if (!FindPassword(address, &begin, &end)) return Copy(address);
    return Replaced(address, begin, end, kPasswordMask);
}

char *HTStripPassword(const char *address) {
    if (!address) return nullptr;
    size_t begin = 0, end = 0;
    if (!FindPassword(address, &begin, &end)) return Copy(address);
    return Replaced(address, begin - 1, end, "");
}

size_t HTMaskPasswordInto(char *buf, size_t size, const char *address) {
    if (!buf || size == 0) return 0;
    if (!address) address = "";
    size_t begin = 0, end = 0;
    if (!FindPassword(address, &begin, &end)) return HTBoundedCopy(buf, size, address);
    HTBoundedCopyN(buf, size, address, begin);
    HTBoundedCat(buf, size, kPasswordMask);
    return HTBoundedCat(buf, size, address + end);
}
