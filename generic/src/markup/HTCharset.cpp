// HTCharset.cpp — the code page of documents, UTF-8 decoding into it and encoding out of it.
//
// The code page agrees with Unicode everywhere but in 0x80 to 0x9F, which one table holds.
// The decoder follows the rule that replaces each longest broken start of a sequence by one
// '?': the byte that shows a sequence broken is never swallowed, so markup right after a bad
// byte survives.
#include "HTCharset.h"

#include <cstring>

#include "HTString.h"

namespace {

// The code points of the bytes 0x80 to 0x9F; the undefined bytes stand for themselves.
const uint16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

// Starts a sequence with lead byte b: false when b cannot begin one.
bool Start(HTUtf8Decoder *d, unsigned char b) {
    d->low = 0x80;
    d->high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        d->need = 1;
        d->code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        d->need = 2;
        d->code = b & 0x0F;
        if (b == 0xE0) d->low = 0xA0;   // no overlong forms
        if (b == 0xED) d->high = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        d->need = 3;
        d->code = b & 0x07;
        if (b == 0xF0) d->low = 0x90;
        if (b == 0xF4) d->high = 0x8F;  // nothing past U+10FFFF
    } else {
        return false;
    }
    return true;
}

}  // namespace

unsigned char HTCharset_fromUnicode(uint32_t code_point) {
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) return static_cast<unsigned char>(code_point);
    for (int i = 0; i < 32; ++i) {
        // The undefined bytes are no characters of a page: their control codes show as '?'.
        if (kHigh[i] == code_point && code_point > 0xFF) return static_cast<unsigned char>(0x80 + i);
    }
    return '?';
}

uint32_t HTCharset_toUnicode(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

int HTCharset_isUtf8(const char *name) {
    return name && (strcasecomp(name, "utf-8") == 0 || strcasecomp(name, "utf8") == 0);
}

size_t HTUtf8_decode(HTUtf8Decoder *d, const char *in, size_t n, char *out) {
    char *o = out;
    for (size_t i = 0; i < n;) {
        unsigned char b = static_cast<unsigned char>(in[i]);
        if (d->need > 0) {
            if (b >= d->low && b <= d->high) {
                d->code = (d->code << 6) | (b & 0x3F);
                d->low = 0x80;
                d->high = 0xBF;
                if (--d->need == 0) *o++ = static_cast<char>(HTCharset_fromUnicode(d->code));
                ++i;
                continue;
            }
            // Broken: the sequence so far is one '?', and this byte is read again as a start.
            d->need = 0;
            *o++ = '?';
            continue;
        }
        ++i;
        if (b < 0x80)
            *o++ = static_cast<char>(b);
        else if (!Start(d, b))
            *o++ = '?';
    }
    return static_cast<size_t>(o - out);
}

size_t HTUtf8_flush(HTUtf8Decoder *d, char *out) {
    if (d->need == 0) return 0;
    d->need = 0;
    *out = '?';
    return 1;
}

size_t HTCharset_toUtf8(const char *in, size_t n, char *out) {
    char *o = out;
    for (size_t i = 0; i < n; ++i) {
        // Text is mostly ASCII, which stays as it is: sixteen and then eight bytes at a time
        // while none has its high bit set.
        while (n - i >= 16) {
            uint64_t sixteen[2];
            memcpy(sixteen, in + i, 16);
            if ((sixteen[0] | sixteen[1]) & 0x8080808080808080ull) break;
            memcpy(o, sixteen, 16);
            o += 16;
            i += 16;
        }
        while (n - i >= 8) {
            uint64_t eight;
            memcpy(&eight, in + i, 8);
            if (eight & 0x8080808080808080ull) break;
            memcpy(o, &eight, 8);
            o += 8;
            i += 8;
        }
        if (i >= n) break;
        uint32_t c = HTCharset_toUnicode(static_cast<unsigned char>(in[i]));
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *o++ = static_cast<char>(0xE0 | (c >> 12));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return static_cast<size_t>(o - out);
}
