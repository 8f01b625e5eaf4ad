// HTParse.h — address parsing, combination, simplification and escaping.
//
// An address is access:"//"host"/"path"#"anchor with any part possibly missing. Every string
// returned here is a new malloc block that the caller frees; the operations fail only when out
// of memory (reported, null result). Malformed addresses never fail: whatever the scanner
// finds is used.
#pragma once

#include <cstddef>

// Part selection flags for HTParse; callers pass sums (31 everything, 29 the document address
// without anchor, 13 "//host/path", 5 "/path", 16 the access word, 8 the host, 2 the anchor).
enum {
    PART_ACCESS = 16,
    PART_HOST = 8,
    PART_PATH = 4,
    PART_ANCHOR = 2,
    PART_PUNCTUATION = 1,
    PART_ALL = 31,
};

// Character classes for HTEscape, one bit each: a byte is kept when its classes meet the mask.
enum {
    ESC_SAFE = 1,       // letters, digits and * - . @ _
    ESC_SAFE_PLUS = 2,  // those and +
    ESC_SAFE_PATH = 4,  // those and + /
};

// The parts of name selected by wanted, with the parts name lacks taken from relatedName (the
// address of the document that holds name). Null names count as "". New string.
char *HTParse(const char *name, const char *relatedName, int wanted);

// Removes "seg/.." and "/." segments of path in place (a segment before ".." that is empty or
// itself ".." stays). Returns path.
char *HTSimplify(char *path);

// New string in which every byte below 32 or above 126, and every byte whose classes miss mask,
// is written as % and two upper-case hexadecimal digits.
char *HTEscape(const char *str, unsigned char mask);

// Decodes every %xx in place; returns str. A % with one character left takes it as the high
// digit; a % at the very end stays as it is.
char *HTUnEscape(char *str);

// Cuts trailing spaces, TABs and LFs (overwriting them with NUL) and returns a pointer past the
// leading ones.
char *HTStrip(char *s);

// Copies src, NUL included, over dest where the two may overlap.
void HTOverlapCopy(char *dest, const char *src);

// Addresses of the form access://user:password@host/... carry a password that must never be
// shown or stored. These are the one place that knows where it sits: after "//", in the user
// part before the host's last '@', after the first ':'. An address without one (or with an
// empty one) comes back unchanged.
//
// For showing: a new string with the password replaced by "****"; null for a null address or
// when out of memory (reported).
char *HTMaskPassword(const char *address);
// For storing (global history, hotlist): a new string without the password and its ':'
// ("access://user@host/..."); null as above.
char *HTStripPassword(const char *address);
// HTMaskPassword into a fixed buffer of size bytes, cut and always terminated (null counts as
// ""). Returns the length written.
size_t HTMaskPasswordInto(char *buf, size_t size, const char *address);
