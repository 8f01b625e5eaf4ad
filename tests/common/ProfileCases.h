// ProfileCases.h — the one table of expected answers for the INI fixtures, run by the native
// tests against our reader and writer and by the Wine tests against the platform's own calls,
// so the two can never drift apart. Where the platform's answer is odd, it is still the answer.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Profile.h"
#include "SharedFiles.h"

namespace shared {

struct StringCase {
    const char *file;  // fixture name
    const char *section, *key, *def;
    int size;
    const char *want;
};

// Sizes of 100 never cut; the smaller ones show where and how values are cut.
inline const StringCase kStringCases[] = {
    // Names are trimmed and compared without regard to case; values are trimmed.
    {"profile.ini", "Main", "Home Page", "def", 100, "http://host/dir/page.html"},
    {"profile.ini", "main", "HOME PAGE", "def", 100, "http://host/dir/page.html"},
    {"profile.ini", "  Main  ", "  Home Page ", "def", 100, "http://host/dir/page.html"},
    {"profile.ini", "Main", "Spaced Key", "def", 100, "v w"},
    {"profile.ini", "Main", "Tabbed", "def", 100, "x"},
    {"profile.ini", "Main", "Controls", "def", 100, "x"},
    {"profile.ini", "Main", "Nbsp", "def", 100, "\xa0x\xa0"},
    {"profile.ini", "Main", "EqualsInValue", "def", 100, "a=b=c"},
    {"profile.ini", "Main", "Empty", "def", 100, ""},
    // One pair of matching quotes goes; anything else stays.
    {"profile.ini", "Main", "Quoted", "def", 100, "  in quotes  "},
    {"profile.ini", "Main", "Single", "def", 100, "single"},
    {"profile.ini", "Main", "Mixed", "def", 100, "\"abc'"},
    {"profile.ini", "Main", "LoneQuote", "def", 100, "\""},
    {"profile.ini", "Main", "TwoQuotes", "def", 100, ""},
    {"profile.ini", "Main", "Inner", "def", 100, "a\"b\""},
    // First match wins, for keys (even one without "=") and for sections.
    {"profile.ini", "Main", "Dup", "def", 100, "first"},
    {"profile.ini", "Main", "NoValue", "def", 100, "def"},
    {"profile.ini", "Main", "NoValue2", "def", 100, "def"},
    {"profile.ini", "Main", "Shadowed", "def", 100, "def"},
    {"profile.ini", " main ", "Shadowed", "def", 100, "def"},
    {"profile.ini", "", "orphan", "def", 100, "nameless section"},
    // No comment syntax: a ";" line is a key nobody asks for.
    {"profile.ini", "Main", "Help_File", "def", 100, "def"},
    {"profile.ini", "Main", ";Help_File", "def", 100, "commented out"},
    {"profile.ini", "Main", "Help_File2", "def", 100, "h.hlp ; not a comment"},
    // Section headers: the name runs to the last "]"; without one the line is a key.
    {"profile.ini", "Tail", "t", "def", 100, "1"},
    {"profile.ini", "Br]", "q", "def", 100, "2"},
    {"profile.ini", "Br", "q", "def", 100, "def"},
    {"profile.ini", "Br]", "u", "def", 100, "3"},
    {"profile.ini", "Unclosed", "u", "def", 100, "def"},
    // Values longer than the buffer are cut to size - 1.
    {"profile.ini", "Last", "Long", "def", 100, "0123456789abcdefghij"},
    {"profile.ini", "Last", "Long", "def", 11, "0123456789"},
    {"profile.ini", "Last", "Long", "def", 2, "0"},
    {"profile.ini", "Last", "Long", "def", 1, ""},
    // A quoted value that exactly fills the buffer loses its last character too.
    {"profile.ini", "Last", "LongQuoted", "def", 12, "0123456789"},
    {"profile.ini", "Last", "LongQuoted", "def", 11, "012345678"},
    {"profile.ini", "Last", "LongQuoted", "def", 10, "012345678"},
    {"profile.ini", "Last", "LongQuoted", "def", 2, "0"},
    {"profile.ini", "Main", "Quoted", "def", 15, "  in quotes  "},
    {"profile.ini", "Main", "Quoted", "def", 14, "  in quotes "},
    // Defaults lose trailing spaces (not tabs, not the first character) and their quotes.
    {"profile.ini", "Last", "Missing", "def   ", 100, "def"},
    {"profile.ini", "Last", "Missing", "   ", 100, " "},
    {"profile.ini", "Last", "Missing", " d ", 100, " d"},
    {"profile.ini", "Last", "Missing", "d\t", 100, "d\t"},
    {"profile.ini", "Last", "Missing", "'q'", 100, "q"},
    {"profile.ini", "Last", "Missing", "", 100, ""},
    {"profile.ini", "Last", "Missing", nullptr, 100, ""},
    {"profile.ini", "Last", "Missing", "toolongdefault", 5, "tool"},
    {"profile.ini", "Nope", "x", "d", 100, "d"},
    {"no-such-file.ini", "Main", "Home Page", "\"dflt\"", 100, "dflt"},
    // Byte-order mark, LF and CR line ends.
    {"profile-bom.ini", "Sp", "k1", "def", 100, "v1"},
    {"profile-bom.ini", "A", "k2", "def", 100, "v2"},
};

struct IntCase {
    const char *file, *section, *key;
    int def, want;
};

inline const IntCase kIntCases[] = {
    {"profile.ini", "Numbers", "Plain", 99, 42},
    {"profile.ini", "Numbers", "Negative", 99, -7},
    {"profile.ini", "Numbers", "Hex", 99, 31},
    {"profile.ini", "Numbers", "HexUpper", 99, 0},
    {"profile.ini", "Numbers", "Trailing", 99, 12},
    {"profile.ini", "Numbers", "Letters", 99, 0},
    {"profile.ini", "Numbers", "Wrap", 99, 1},
    {"profile.ini", "Numbers", "Long", 99, 0},  // cut to 29 zeros before it is parsed
    {"profile.ini", "Numbers", "Quoted", 99, 17},
    {"profile.ini", "Numbers", "Plus", 99, 8},
    {"profile.ini", "Numbers", "Leading0", 99, 10},
    {"profile.ini", "Numbers", "Binary", 99, 5},
    {"profile.ini", "Numbers", "Octal", 99, 15},
    {"profile.ini", "Numbers", "Empty", 99, 99},
    {"profile.ini", "Numbers", "NoValue", 99, 99},
    {"profile.ini", "Numbers", "TwoQuotes", 99, 99},
    {"profile.ini", "Numbers", "LoneQuote", 99, 0},
    {"profile.ini", "Numbers", "Missing", -3, -3},
    {"no-such-file.ini", "Numbers", "Plain", 77, 77},
};

inline void CheckStringCases() {
    for (const StringCase &c : kStringCases) {
        char buf[128];
        memset(buf, 'X', sizeof buf);
        int got = PL_GetProfileString(c.section, c.key, c.def, buf, c.size, Fixture(c.file).c_str());
        EXPECT_STREQ(c.want, buf) << c.file << " [" << c.section << "] " << c.key << " size " << c.size;
        EXPECT_EQ(static_cast<int>(strlen(c.want)), got) << "[" << c.section << "] " << c.key << " size " << c.size;
    }
}

inline void CheckIntCases() {
    for (const IntCase &c : kIntCases)
        EXPECT_EQ(c.want, PL_GetProfileInt(c.section, c.key, c.def, Fixture(c.file).c_str()))
            << c.file << " [" << c.section << "] " << c.key;
}

struct WriteCase {
    const char *section, *key, *value;
    int want;
};

// Applied in order to a copy of profile.ini; the result must equal profile-written.ini byte for
// byte: the whole file comes back in the platform's layout.
inline const WriteCase kWriteCases[] = {
    {"main", "HOME PAGE", "   new value  ", 0},  // first key of the first section, its name kept
    {"Main", "Brand New", "nv", 0},               // appended to the first [Main]
    {"  Services ", " Proxy_Server ", "p:8080", 0},  // a new section at the end, names trimmed
    {"Services", "Second", "", 0},
    {"Main", "Multi", "a\r\nb=c", 0},  // only up to the line break: no key can be smuggled in
    {"Main", "NoValue", "now", 0},
    {"Last", "Trail", "v  ", 0},
    {"Main", "a=b", "x", -1},
    {"Main", "[x]", "x", -1},
    {"Ma\nin", "k", "v", -1},
    {"Main", "k", nullptr, -1},
    {nullptr, "k", "v", -1},
};

inline void CheckWriteCases() {
    TempFolder temp;
    ASSERT_TRUE(temp.ok());
    std::string file = temp.Copy("profile.ini");
    for (const WriteCase &c : kWriteCases)
        EXPECT_EQ(c.want, PL_WriteProfileString(c.section, c.key, c.value, file.c_str()))
            << "[" << (c.section ? c.section : "(null)") << "] " << c.key;
    EXPECT_EQ(ReadAll(Fixture("profile-written.ini")), ReadAll(file));

    char buf[64];
    PL_GetProfileString("Main", "Multi", "def", buf, sizeof buf, file.c_str());
    EXPECT_STREQ("a", buf);
    PL_GetProfileString("Main", "b", "def", buf, sizeof buf, file.c_str());
    EXPECT_STREQ("def", buf);
    PL_GetProfileString("SERVICES", "proxy_server", "def", buf, sizeof buf, file.c_str());
    EXPECT_STREQ("p:8080", buf);
}

inline void CheckNewAndUnchangedFiles() {
    TempFolder temp;
    ASSERT_TRUE(temp.ok());
    std::string fresh = temp.File("fresh.ini");
    EXPECT_EQ(0, PL_WriteProfileString("Main", "k", "v", fresh.c_str()));
    EXPECT_EQ(0, PL_WriteProfileString("Other", "k2", "v2", fresh.c_str()));
    EXPECT_EQ(0, PL_WriteProfileString("Main", "k3", "v3", fresh.c_str()));
    EXPECT_EQ("[Main]\r\nk=v\r\nk3=v3\r\n[Other]\r\nk2=v2\r\n", ReadAll(fresh));

    // Writing the value a key already has leaves the file exactly as it was.
    std::string same = temp.Copy("profile-unchanged.ini");
    EXPECT_EQ(0, PL_WriteProfileString("s", "K", "same", same.c_str()));
    EXPECT_EQ(ReadAll(Fixture("profile-unchanged.ini")), ReadAll(same));

    std::string nowhere = temp.File("no-such-folder") + kSep + "x.ini";
    EXPECT_EQ(-1, PL_WriteProfileString("Main", "k", "v", nowhere.c_str()));
    EXPECT_FALSE(Exists(nowhere));
}

}  // namespace shared
