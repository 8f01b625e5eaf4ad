// Bounded copies and formatting never overrun and always terminate.
#include "HTBounded.h"

#include <gtest/gtest.h>

#include <cstring>

// Checks bounded copying, appending and formatting against small buffers, looking at both the text
// left behind and the length returned.
TEST(HTBounded, CopiesCutAndTerminate) {
    struct Case { const char *src; size_t size; const char *want; size_t len; };
    const Case cases[] = {
        {"hello", 16, "hello", 5},
        {"hello", 6, "hello", 5},
        {"hello", 5, "hell", 4},
        {"hello", 1, "", 0},
        {nullptr, 8, "", 0},
    };
    for (const Case &c : cases) {
        char buf[32];
        memset(buf, 'x', sizeof buf);
        EXPECT_EQ(c.len, HTBoundedCopy(buf, c.size, c.src));
        EXPECT_STREQ(c.want, buf);
        // The given size is smaller than buf, so the byte just after it must still hold the
        // filler.
        EXPECT_EQ('x', buf[c.size]) << "wrote past the given size";
    }
}

TEST(HTBounded, CopyNStopsAtTheCountOrTheEnd) {
    char buf[8];
    EXPECT_EQ(3u, HTBoundedCopyN(buf, sizeof buf, "abcdef", 3));
    EXPECT_STREQ("abc", buf);
    EXPECT_EQ(2u, HTBoundedCopyN(buf, sizeof buf, "ab", 5));
    EXPECT_STREQ("ab", buf);
}

TEST(HTBounded, CatAndFormatStayWithinTheBuffer) {
    char buf[8] = "abc";
    // Eight bytes hold seven characters and the NUL, so four of the seven new ones fit; the result
    // is the length stored, not the length wanted.
    EXPECT_EQ(7u, HTBoundedCat(buf, sizeof buf, "defghij"));
    EXPECT_STREQ("abcdefg", buf);

    char out[10];
    // "address-12345" has 13 characters and is cut to 9.
    EXPECT_EQ(9u, HTBoundedFormat(out, sizeof out, "%s-%d", "address", 12345));
    EXPECT_STREQ("address-1", out);
    EXPECT_EQ(4u, HTBoundedFormat(out, sizeof out, "%d", 1234));
    EXPECT_STREQ("1234", out);
}
