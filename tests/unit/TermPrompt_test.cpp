// Server text on the terminal: control characters (C0, DEL and C1, however encoded) are shown
// escaped, so a realm or a status line cannot retitle or clear the user's terminal; printable
// text, line ends and tabs pass, and bytes that are no UTF-8 are read as the code page.
#include "TermPrompt.h"

#include <gtest/gtest.h>

#include <string>

TEST(TermPrompt, ServerTextReachesTheTerminalPrintable) {
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {"Realm \"staff\"", "Realm \"staff\""},
        {"two\nlines\tand a tab", "two\nlines\tand a tab"},
        {"\x1b]0;retitled\x07", "\\x1B]0;retitled\\x07"},
        {"\x1b[2Jclear", "\\x1B[2Jclear"},
        {"cr\rdel\x7f", "cr\\x0Ddel\\x7F"},
        {"C1 as UTF-8: \xc2\x9b" "31m", "C1 as UTF-8: \\xC2\\x9B31m"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // well-formed UTF-8 stays
        {"caf\xe9", "caf\xc3\xa9"},                                // a code-page byte, in UTF-8
        {"\xc3", "\xc3\x83"},                                     // a sequence cut short
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},          // a surrogate is no UTF-8
        {"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(c.out, TermPrompt_printable(c.in)) << c.in;
    EXPECT_EQ("", TermPrompt_printable(nullptr));
}
