// Profile.h — private-profile (INI) files: the settings file and every other INI file the
// program reads or writes.
//
// On Windows these are the system's private-profile calls; natively a small reader and writer
// with the same rules, checked against the system's answers on one set of shared fixtures:
// - section and key names are compared without regard to ASCII letter case, after trimming;
// - the first section of a name wins (keys of a later section of the same name are never
//   seen), and within it the first key of a name wins, even when that line has no "=";
// - values are trimmed of spaces, tabs, line breaks, form feeds and ^Z; one pair of matching
//   surrounding quotes (" or ') is dropped;
// - there is no comment syntax: a line such as ";key=value" is simply a key named ";key",
//   which no caller asks for;
// - a value too long for the buffer is cut to size - 1 characters. A quoted value that fills
//   the buffer exactly loses its last character as well, as the platform does.
// Writing rewrites the whole file in the platform's layout ("[Section]", "key=value", CRLF
// line ends, no blank lines).
#pragma once

#include <cstddef>
#include <string>

// Reads [section] key from file into buf (size bytes, always terminated when size > 0).
// A missing file, section, key or a key line without "=" gives def (null counts as ""), whose
// trailing spaces are dropped. Returns the number of characters stored. A null section or key
// stores "" and returns 0 (listing sections or keys is not supported).
int PL_GetProfileString(const char *section, const char *key, const char *def, char *buf, int size,
                        const char *file);

// Reads [section] key as an integer the way the platform parses it: at most 29 characters,
// an optional sign, "0x", "0o" or "0b" for hexadecimal, octal or binary (lower-case letters
// only), digits up to the first other character, wrapping at 32 bits. A missing or empty
// value gives def; a value that does not start with a number gives 0.
int PL_GetProfileInt(const char *section, const char *key, int def, const char *file);

// Sets [section] key to value in file, creating the file, the section (at the end of the
// file) or the key (at the end of its section) as needed. The value is written up to its
// first line break and without surrounding white space, so it can never add lines to the
// file. Returns 0, or -1 when the file cannot be written or a name could not be read back
// (a null argument, a line break in a name, a key containing "=" or beginning with "[").
int PL_WriteProfileString(const char *section, const char *key, const char *value, const char *file);

namespace pl_profile {

// White space as the platform's profile code sees it.
inline bool IsSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x1a;
}

// The checks and the clean-up that PL_WriteProfileString applies on every platform before it
// writes, so both write the same file. Returns false when the names cannot be written;
// otherwise fills cleanValue.
inline bool PrepareWrite(const char *section, const char *key, const char *value, std::string &cleanValue) {
    if (!section || !key || !value) return false;
    for (const char *p = section; *p; ++p)
        if (*p == '\r' || *p == '\n') return false;
    const char *k = key;
    while (IsSpace(static_cast<unsigned char>(*k))) ++k;
    if (*k == '[') return false;
    for (const char *p = key; *p; ++p)
        if (*p == '\r' || *p == '\n' || *p == '=') return false;
    size_t end = 0;
    while (value[end] && value[end] != '\r' && value[end] != '\n') ++end;
    size_t start = 0;
    while (start < end && IsSpace(static_cast<unsigned char>(value[start]))) ++start;
    while (end > start && IsSpace(static_cast<unsigned char>(value[end - 1]))) --end;
    cleanValue.assign(value + start, end - start);
    return true;
}

}  // namespace pl_profile
