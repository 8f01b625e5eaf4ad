// HTBounded.h — bounded copies and formatting into fixed-size texts.
//
// Every fixed-size text in the program (settings fields, addresses, status texts, message
// texts) is filled through these, so nothing overruns and everything ends with a NUL. They are
// the one copy of this logic in the tree.
#pragma once

#include <cstdarg>
#include <cstddef>

// Copies src (null counts as "") into dst of size bytes, cutting it to size - 1 characters and
// always terminating (when size > 0). Returns the number of characters copied.
size_t HTBoundedCopy(char *dst, size_t size, const char *src);

// Copies at most n characters of src, stopping early at its NUL, with the same guarantees.
size_t HTBoundedCopyN(char *dst, size_t size, const char *src, size_t n);

// Appends src to the text already in dst, within size bytes in all. Returns the new length.
size_t HTBoundedCat(char *dst, size_t size, const char *src);

// printf into dst of size bytes, cut and always terminated. Returns the length written
// (never more than size - 1; 0 on a formatting error, which leaves dst empty).
size_t HTBoundedFormat(char *dst, size_t size, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
size_t HTBoundedFormatV(char *dst, size_t size, const char *format, va_list args);
