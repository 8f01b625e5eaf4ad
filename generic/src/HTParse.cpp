// HTParse.cpp — address parsing, combination, simplification and escaping.
//
// HTParse scans private copies of both names, so the caller's strings are never touched, and
// writes its result into one allocation sized from the two names: no length is limited by a
// fixed buffer, and an ordinary call allocates nothing else.
#include "HTParse.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "ERR.h"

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
    // Walking back cuts at every '#', so the anchor is the text between the first and second.
    for (char *p = rest + strlen(rest); p > rest;) {
        if (*--p == '#') {
            *p = '\0';
            parts.anchor = p + 1;
        }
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

// A private copy of a name to scan: on the stack for the names of every day, else on the heap.
class ScanCopy {
  public:
    explicit ScanCopy(const char *name) {
        size_t n = strlen(name);
        if (n < sizeof local_) {
            memcpy(local_, name, n + 1);
            data_ = local_;
        } else {
            heap_.assign(name, n);
            data_ = &heap_[0];
        }
        size_ = n;
    }
    char *data() { return data_; }
    size_t size() const { return size_; }

  private:
    char local_[512];
    std::string heap_;
    char *data_;
    size_t size_;
};

// The result, written straight into the caller's allocation, which is large enough for any
// combination: every part comes from one of the two names, plus at most five bytes of
// punctuation (":", "//", "/" and "#").
struct Result {
    char *text;
    size_t length = 0;
    void add(const char *s) {
        size_t n = strlen(s);
        memcpy(text + length, s, n);
        length += n;
    }
    void add(char c) { text[length++] = c; }
    void cut(size_t at) { length = at; }
    // The first c at or after from, or length.
    size_t find(char c, size_t from) const {
        for (size_t i = from; i < length; ++i)
            if (text[i] == c) return i;
        return length;
    }
};

// Fills result (room as above) and terminates it.
void Combine(const char *name, const char *relatedName, int wanted, Result &result) {
    ScanCopy givenCopy(name), relatedCopy(relatedName);
    Parts given, related;
    Scan(givenCopy.data(), given);
    Scan(relatedCopy.data(), related);
    const bool punct = (wanted & PART_PUNCTUATION) != 0;

    const char *access = given.access ? given.access : related.access;
    if ((wanted & PART_ACCESS) && access) {
        result.add(access);
        if (punct) result.add(':');
    }

    // Another scheme: nothing but the access word of the related name applies.
    if (Differ(given.access, related.access))
        related.host = related.absolute = related.relative = related.anchor = nullptr;

    if ((wanted & PART_HOST) && (given.host || related.host)) {
        if (punct) result.add("//");
        const size_t hostStart = result.length;
        result.add(given.host ? given.host : related.host);
        result.text[result.length] = '\0';
        const size_t colon = result.find(':', hostStart);
        const size_t end = colon;
        if (colon < result.length && access) {
            const char *port = result.text + colon;
            if ((strcmp(access, "http") == 0 && strcmp(port, ":80") == 0) ||
                (strcmp(access, "gopher") == 0 && strcmp(port, ":70") == 0))
                result.cut(colon);
        }
        // A trailing dot of the host name goes, and a port after it goes with it.
        if (end > hostStart && result.text[end - 1] == '.') result.cut(end - 1);
    }

    // Another host: the related name's path and anchor belong to a different document.
    if (Differ(given.host, related.host)) related.absolute = related.relative = related.anchor = nullptr;

    if (wanted & PART_PATH) {
        if (given.absolute) {
            if (punct) result.add('/');
            result.add(given.absolute);
        } else if (related.absolute) {
            const size_t pathStart = result.length;
            result.add('/');
            result.add(related.absolute);
            if (given.relative) {
                // The related name's directory ends at the last '/' before its query, if any.
                size_t from = result.find('?', 0);
                if (from == result.length) from = result.length - 1;
                size_t slash = from + 1;
                while (slash > 0 && result.text[slash - 1] != '/') --slash;
                slash = slash > 0 ? slash - 1 : pathStart;
                result.cut(slash + 1);
                result.add(given.relative);
                result.text[result.length] = '\0';
                HTSimplify(result.text);
                result.cut(strlen(result.text));
            }
        } else if (given.relative) {
            if ((wanted & PART_HOST) && punct && (given.host || related.host) &&
                (result.length == 0 || result.text[result.length - 1] != '/'))
                result.add('/');
            result.add(given.relative);
        } else if (related.relative) {
            result.add(related.relative);
        }
    }

    if ((wanted & PART_ANCHOR) && (given.anchor || related.anchor)) {
        if (punct) result.add('#');
        result.add(given.anchor ? given.anchor : related.anchor);
    }
    result.text[result.length] = '\0';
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

}  // namespace

char *HTParse(const char *name, const char *relatedName, int wanted) {
    if (!name) name = "";
    if (!relatedName) relatedName = "";
    size_t room = strlen(name) + strlen(relatedName) + 6;
    Result result;
    result.text = static_cast<char *>(malloc(room));
    if (!result.text) {
        ERR_OutOfMemory("HTParse", "HTParse");
        return nullptr;
    }
    try {
        Combine(name, relatedName, wanted, result);
    } catch (const std::bad_alloc &) {
        free(result.text);
        ERR_OutOfMemory("HTParse", "HTParse");
        return nullptr;
    }
    return result.text;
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
                if (!*path) strcpy(path, "/");  // at least "/.." was removed: room enough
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

char *HTMaskPassword(const char *address) {
    if (!address) return nullptr;
    size_t n = strlen(address);
    const char *masked = "****";
    // The user part lies between "://" and the last '@' before the path.
    const char *start = strstr(address, "://");
    const char *colon = nullptr, *at = nullptr;
    if (start) {
        start += 3;
        const char *end = start + strcspn(start, "/?#");
        for (const char *p = start; p < end; ++p)
            if (*p == '@') at = p;
        if (at) colon = static_cast<const char *>(memchr(start, ':', size_t(at - start)));
    }
    size_t keep = colon ? size_t(colon + 1 - address) : n;
    size_t size = colon ? keep + strlen(masked) + strlen(at) + 1 : n + 1;
    char *result = static_cast<char *>(malloc(size));
    if (!result) {
        ERR_OutOfMemory("HTParse", "HTMaskPassword");
        return nullptr;
    }
    memcpy(result, address, keep);
    if (colon) {
        memcpy(result + keep, masked, strlen(masked));
        memcpy(result + keep + strlen(masked), at, strlen(at) + 1);
    } else {
        result[n] = '\0';
    }
    return result;
}
