// HTCharset.h — the document's code page and the character sets pages arrive in.
//
// Every document's text is in the Windows code page 1252: the Latin-1 letters and, in the
// bytes 0x80 to 0x9F, the typographic characters (— “ ” ‘ ’ • … € ™). Pages in UTF-8 are
// decoded into it; a character it lacks becomes '?'. Pages in any other character set pass
// byte for byte, which reads ISO-8859-1 and Windows-1252 alike.
#pragma once

#include <cstddef>
#include <cstdint>

// The code-page byte for a Unicode code point, or '?' when the code page has no such character.
unsigned char HTCharset_fromUnicode(uint32_t code_point);
// The Unicode code point of a code-page byte (the five bytes the code page leaves undefined
// stand for the control characters of the same number).
uint32_t HTCharset_toUnicode(unsigned char byte);

// Nonzero when the character-set name (as in a charset parameter, any letter case) is UTF-8.
int HTCharset_isUtf8(const char *name);

// A UTF-8 decoder that keeps an unfinished sequence between calls. Zero-fill it to start.
struct HTUtf8Decoder {
    uint32_t code;        // the bits of the sequence so far
    int need;             // continuation bytes still to come
    unsigned char low;    // the range the next continuation byte must lie in
    unsigned char high;
};

// Decodes n bytes into the code page at out, which must have room for n + 1 bytes; returns the
// bytes written. A malformed sequence gives one '?' and the byte that broke it is read afresh,
// so no byte after it is lost; a sequence unfinished at the end of in waits for the next call.
size_t HTUtf8_decode(HTUtf8Decoder *decoder, const char *in, size_t n, char *out);
// Ends an unfinished sequence: writes '?' at out and returns 1, or returns 0 when none is open.
size_t HTUtf8_flush(HTUtf8Decoder *decoder, char *out);

// Writes code-page text as UTF-8 at out, which must have room for 3 * n bytes; returns the
// bytes written.
size_t HTCharset_toUtf8(const char *in, size_t n, char *out);
