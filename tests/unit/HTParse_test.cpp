// Address parsing: combining names with their base, part selection, simplification, escaping.
#include "HTParse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ErrRecorder.h"
#include "FailingAlloc.h"

namespace {

struct FreeDeleter {
    void operator()(char *p) const { free(p); }
};
using Owned = std::unique_ptr<char, FreeDeleter>;

std::string Simplified(const char *path) {
    std::string s(path);
    HTSimplify(&s[0]);
    return s.c_str();
}

std::string Unescaped(const char *text) {
    std::string s(text);
    return HTUnEscape(&s[0]);
}

}  // namespace

TEST(HTParse, CombinesRelativeNamesWithTheirBase) {
    struct Case { const char *name, *base; int parts; const char *want; };
    const Case cases[] = {
        {"foo.html", "http://host/dir/page.html", 31, "http://host/dir/foo.html"},
        {"../a.html", "http://h/x/y/z.html", 31, "http://h/x/a.html"},
        {"b", "http://h/a/s?x/y", 31, "http://h/a/b"},  // the query is not part of the directory
        {"#sec", "http://h/p.html", 31, "http://h/p.html#sec"},
        {"foo.html", "http://h/p.html#top", 31, "http://h/foo.html#top"},  // the base anchor carries over
        {"foo.html", "http://h/p.html#top", 29, "http://h/foo.html"},
        {"/abs/x", "http://h/d/p.html", 31, "http://h/abs/x"},
        {"//other/x", "http://h/p.html", 31, "http://other/x"},
        {"//other/x", "http://h/p.html#a", 31, "http://other/x"},  // another host: no base anchor
        {"ftp://h/x", "http://h/p.html", 31, "ftp://h/x"},          // another scheme: nothing of the base
        {"http:foo.html", "http://h/d/p.html", 31, "http://h/d/foo.html"},
        {"x", "http://h", 31, "http://h/x"},  // a base without a path gets a "/"
        {"mailto:joe@h", "http://h/p", 31, "mailto:joe@h"},
        {"../../../x", "http://h/a/b", 31, "http://h/../../x"},  // cannot climb above the host
        {"a/./b/../c.html", "http://h/d/", 31, "http://h/d/a/c.html"},
        {"", "http://h/p.html#top", 31, "http://h/p.html#top"},
        {nullptr, "http://h/p", 31, "http://h/p"},
        {"file:///tmp/x y", "", 31, "file:///tmp/x y"},
    };
    for (const Case &c : cases) {
        Owned got(HTParse(c.name, c.base, c.parts));
        ASSERT_NE(nullptr, got);
        EXPECT_STREQ(c.want, got.get()) << (c.name ? c.name : "(null)") << " against " << c.base;
    }
}

// Complete addresses are copied as they stand; every case here sits at the edge of that rule.
TEST(HTParse, CompleteAddressesComeOutAsWrittenUnlessABasePartApplies) {
    struct Case { const char *name, *base, *want; };
    const Case cases[] = {
        {"gopher://g.example.edu/11/relay", "http://info.example.org/a/b.html", "gopher://g.example.edu/11/relay"},
        {"http://h/a/../b#x", "http://o/p.html#top", "http://h/a/../b#x"},  // a given path is not simplified
        {"HTTP://H/x y", "http://h/", "HTTP://H/x y"},
        {"http://h/p", "http://h/q#top", "http://h/p#top"},  // same host: the base anchor carries over
        {"http://h/p", "http://o/q#top", "http://h/p"},
        {"http://h/p#a#b", "", "http://h/p#a"},
        {"http://h#x/y", "", "http://h#x/y"},
        {"http:///p", "http://h/q", "http:///p"},
        {"http://h", "http://h/d/p.html", "http://h/d/p.html"},  // no path: the base's
        {"http://h.:80/p", "", "http://h/p"},
        {"http://a:b:c/p", "", "http://a:b:c/p"},
    };
    for (const Case &c : cases) {
        Owned got(HTParse(c.name, c.base, PART_ALL));
        ASSERT_NE(nullptr, got);
        EXPECT_STREQ(c.want, got.get()) << c.name << " against " << c.base;
    }
}

TEST(HTParse, SelectsTheWantedParts) {
    struct Case { const char *name; int parts; const char *want; };
    const Case cases[] = {
        {"http://h/x", 16, "http"},
        {"http://h:81/x", 8, "h:81"},
        {"http://h/a/b#c", 13, "//h/a/b"},
        {"http://h/a/b#c", 5, "/a/b"},
        {"http://h/a/b#c", 4, "a/b"},
        {"http://h/p#a#b", 2, "a"},  // the anchor runs to a second "#"
        {"http://h/p#", 2, ""},
        {"http://h/p#", 31, "http://h/p#"},
        {"news:a:b", 16, "news"},  // the rest starts after the last ":" before any "/"
        {"news:a:b", 31, "news:b"},
        {"relative/path", 31, "relative/path"},
    };
    for (const Case &c : cases) {
        Owned got(HTParse(c.name, "", c.parts));
        ASSERT_NE(nullptr, got);
        EXPECT_STREQ(c.want, got.get()) << c.name << " with " << c.parts;
    }
}

TEST(HTParse, DropsDefaultPortsAndTrailingDots) {
    struct Case { const char *name; int parts; const char *want; };
    const Case cases[] = {
        {"http://H.:80/a", 31, "http://H/a"},
        {"http://h:80/a", 31, "http://h/a"},
        {"http://h:8080/a", 31, "http://h:8080/a"},
        {"gopher://h:70/", 13, "//h/"},
        {"gopher://h:80/", 31, "gopher://h:80/"},  // only each scheme's own default port goes
        {"ftp://h:80/", 31, "ftp://h:80/"},
        {"http://h./a", 31, "http://h/a"},
        {"http://h.:81/x", 31, "http://h/x"},  // a port after a trailing dot goes with the dot
    };
    for (const Case &c : cases) {
        Owned got(HTParse(c.name, "", c.parts));
        EXPECT_STREQ(c.want, got.get()) << c.name;
    }
}

TEST(HTParse, SimplifyRemovesDotSegments) {
    struct Case { const char *path, *want; };
    const Case cases[] = {
        {"/a/b/../c", "/a/c"},
        {"/../x", "/../x"},
        {"a/./././b", "a/./b"},  // every second of a run of "/." stays
        {"http://h/../x", "http://h/../x"},  // the segment before ".." is empty
        {"http://h/a/..", "http://h"},
        {"/a/..", "/"},
        {"/a/b/..", "/a"},
        {"/a/b/../../c", "/c"},
        {"/a/./b", "/a/b"},
        {"/a/.", "/a"},
        {"./x", "./x"},
        {"/a/../../x", "/../x"},
        {"/a/b..c/../d", "/a/d"},
        {"/a/..b", "/a/..b"},
        {"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(c.want, Simplified(c.path)) << c.path;
    EXPECT_EQ(nullptr, HTSimplify(nullptr));
}

TEST(HTParse, EscapesBytesOutsideTheClass) {
    struct Case { const char *text; unsigned char mask; const char *want; };
    const Case cases[] = {
        {"a b+c/d", ESC_SAFE_PLUS, "a%20b+c%2Fd"},
        {"a b+c/d", ESC_SAFE, "a%20b%2Bc%2Fd"},
        {"a b+c/d", ESC_SAFE_PATH, "a%20b+c/d"},
        {"\xe9", ESC_SAFE | ESC_SAFE_PLUS | ESC_SAFE_PATH, "%E9"},
        {"*-.@_Az09", ESC_SAFE, "*-.@_Az09"},
        {"\t~\x7f%#?", ESC_SAFE_PATH, "%09%7E%7F%25%23%3F"},
        {"", ESC_SAFE, ""},
    };
    for (const Case &c : cases) {
        Owned got(HTEscape(c.text, c.mask));
        EXPECT_STREQ(c.want, got.get()) << c.text;
    }
}

TEST(HTParse, UnescapesWithItsDigitRule) {
    struct Case { const char *text, *want; };
    const Case cases[] = {
        {"a%20b%2f", "a b/"},
        {"%4", "@"},  // one digit left: it is the high one
        {"%41%42c", "ABc"},
        {"%e9", "\xe9"},
        {"%zz", "S"},  // other characters count as code - 87: 35 * 16 + 35 = 0x253
        {"100%", "100%"},
        {"%41%", "A%"},  // a "%" at the very end stays, even after earlier escapes
        {"plain", "plain"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.want, Unescaped(c.text)) << c.text;
    EXPECT_EQ(nullptr, HTUnEscape(nullptr));
}

TEST(HTParse, StripCutsSpacesTabsAndLineFeeds) {
    char a[] = "  a b \t\n";
    EXPECT_STREQ("a b", HTStrip(a));
    EXPECT_STREQ("  a b", a) << "trailing white space is overwritten in place";
    char b[] = "\n\t ";
    EXPECT_STREQ("", HTStrip(b));
    char c[] = "x\r";
    EXPECT_STREQ("x\r", HTStrip(c));
}

TEST(HTParse, OverlapCopyMovesWithinOneString) {
    char s[] = "abcdef";
    HTOverlapCopy(s, s + 2);
    EXPECT_STREQ("cdef", s);
    char t[16] = "abc";
    HTOverlapCopy(t + 2, t);
    EXPECT_STREQ("ababc", t);
}

TEST(HTParse, OutOfMemoryGivesNullAndIsReported) {
    ErrRecorder errors;
    {
        FailingAllocations fail;
        EXPECT_EQ(nullptr, HTParse("a", "http://h/", 31));
        EXPECT_EQ(nullptr, HTEscape("a b", ESC_SAFE));
    }
    ASSERT_EQ(2u, ErrRecorder::texts().size());
    EXPECT_EQ("Out of memory: HTParse HTParse", ErrRecorder::texts()[0]);
    EXPECT_EQ("Out of memory: HTParse HTEscape", ErrRecorder::texts()[1]);
}

TEST(HTParse, PasswordsAreMaskedForShowingAndStrippedForStoring) {
    struct Case { const char *address, *masked, *stripped; };
    const Case cases[] = {
        {"http://alice:open%20sesame@host:8080/a/b?q=1#top", "http://alice:****@host:8080/a/b?q=1#top",
         "http://alice@host:8080/a/b?q=1#top"},
        {"ftp://bob:pw@ftp.example", "ftp://bob:****@ftp.example", "ftp://bob@ftp.example"},
        {"http://a:b@host?q=x@y", "http://a:****@host?q=x@y", "http://a@host?q=x@y"},
        // The host's last '@' ends the user part; a ':' in the password is part of it.
        {"http://u:p@ss:w@h/", "http://u:****@h/", "http://u@h/"},
        // No password, an empty one, or an '@' only after the host: unchanged.
        {"http://alice@host/", "http://alice@host/", "http://alice@host/"},
        {"http://alice:@host/", "http://alice:@host/", "http://alice:@host/"},
        {"http://host/page?mail=a:b@c", "http://host/page?mail=a:b@c", "http://host/page?mail=a:b@c"},
        {"http://host/x#a:b@c", "http://host/x#a:b@c", "http://host/x#a:b@c"},
        {"mailto:a:b@c", "mailto:a:b@c", "mailto:a:b@c"},
        {"see http://a:b@c/", "see http://a:b@c/", "see http://a:b@c/"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        Owned masked(HTMaskPassword(c.address)), stripped(HTStripPassword(c.address));
        EXPECT_STREQ(c.masked, masked.get()) << c.address;
        EXPECT_STREQ(c.stripped, stripped.get()) << c.address;
        char buf[1024];
        EXPECT_EQ(strlen(c.masked), HTMaskPasswordInto(buf, sizeof buf, c.address));
        EXPECT_STREQ(c.masked, buf);
    }
    EXPECT_EQ(nullptr, HTMaskPassword(nullptr));
    EXPECT_EQ(nullptr, HTStripPassword(nullptr));
    // A small buffer is cut, terminated, and never shows the password.
    char small[12];
    HTMaskPasswordInto(small, sizeof small, "http://u:secret@host/");
    EXPECT_STREQ("http://u:**", small);
    HTMaskPasswordInto(small, sizeof small, nullptr);
    EXPECT_STREQ("", small);
}
