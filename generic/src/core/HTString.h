// HTString.h — allocate-and-copy strings and case-insensitive comparisons.
//
// Strings made here are single malloc blocks that the caller releases with free. Letter case
// is folded for the 26 ASCII letters only, so results never depend on the locale.
#pragma once

#include <cstddef>

// *dest becomes a new copy of src (null when src is null) and its old value is freed; src may
// be the old value itself. Returns the new value. Out of memory: reports, leaves *dest as it
// was and returns null.
char *HTSACopy(char **dest, const char *src);

// Appends src to *dest (reallocated), or makes *dest a copy of src when it is null. A null or
// empty src changes nothing. Returns *dest. Out of memory: reports, leaves *dest as it was and
// returns null.
char *HTSACat(char **dest, const char *src);

// Compares with upper-case letters folded to lower case: the difference of the first differing
// folded bytes; when one string ends first, 1 if a is the longer, -1 if b is, 0 if equal.
int strcasecomp(const char *a, const char *b);

// The same over at most n bytes (0 when they agree that far). When either string ends within
// them, the result is the difference of the two raw bytes there (0 only when both end).
int strncasecomp(const char *a, const char *b, size_t n);
