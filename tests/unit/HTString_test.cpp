// Allocate-and-copy strings and the case-insensitive comparisons.
#include "HTString.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "ErrRecorder.h"
#include "FailingAlloc.h"

namespace {
int Sign(int v) { return (v > 0) - (v < 0); }
}  // namespace

TEST(HTString, CopyReplacesTheOldValue) {
    char *s = nullptr;
    EXPECT_STREQ("first", HTSACopy(&s, "first"));
    EXPECT_STREQ("second", HTSACopy(&s, "second"));
    EXPECT_STREQ("second", s);
    // Copying a string onto itself keeps an equal string (the old block is freed after).
    EXPECT_STREQ("second", HTSACopy(&s, s));
    EXPECT_STREQ("second", s);
    EXPECT_EQ(nullptr, HTSACopy(&s, nullptr));
    EXPECT_EQ(nullptr, s);
}

TEST(HTString, CatAppendsOrCopies) {
    char *s = nullptr;
    HTSACat(&s, "");
    EXPECT_EQ(nullptr, s) << "an empty source leaves even a null destination untouched";
    HTSACat(&s, nullptr);
    EXPECT_EQ(nullptr, s);
    EXPECT_STREQ("ab", HTSACat(&s, "ab"));
    EXPECT_STREQ("abcd", HTSACat(&s, "cd"));
    HTSACat(&s, "");
    EXPECT_STREQ("abcd", s);
    // Appending a part of the string itself survives the block moving.
    EXPECT_STREQ("abcdcd", HTSACat(&s, s + 2));
    free(s);
}

TEST(HTString, OutOfMemoryIsReportedAndChangesNothing) {
    ErrRecorder errors;
    char *s = nullptr;
    HTSACopy(&s, "kept");
    {
        FailingAllocations fail;
        EXPECT_EQ(nullptr, HTSACopy(&s, "new"));
        EXPECT_EQ(nullptr, HTSACat(&s, "more"));
    }
    EXPECT_STREQ("kept", s);
    ASSERT_EQ(2u, ErrRecorder::texts().size());
    EXPECT_EQ("Out of memory: HTString HTSACopy", ErrRecorder::texts()[0]);
    EXPECT_EQ("Out of memory: HTString HTSACat", ErrRecorder::texts()[1]);
    free(s);
}

TEST(HTString, CaseInsensitiveCompare) {
    struct Case { const char *a, *b; int sign; };
    const Case cases[] = {
        {"abc", "ABD", -1}, {"abc", "AB", 1}, {"AB", "abc", -1}, {"", "", 0},
        {"Text/HTML", "text/html", 0}, {"b", "A", 1}, {"", "a", -1},
        // Bytes above 0x7F compare as unsigned values and are not folded.
        {"\xe9", "e", 1}, {"\xc9", "\xe9", -1},
    };
    for (const Case &c : cases) EXPECT_EQ(c.sign, Sign(strcasecomp(c.a, c.b))) << c.a << " vs " << c.b;
    EXPECT_EQ(1, strcasecomp("abc", "AB")) << "a longer first string gives exactly 1";
    EXPECT_EQ(-1, strcasecomp("ab", "ABC"));
    EXPECT_EQ('c' - 'd', strcasecomp("abc", "ABD"));
}

TEST(HTString, BoundedCaseInsensitiveCompare) {
    EXPECT_EQ(0, strncasecomp("Realm1", "REALM", 5));
    EXPECT_EQ(0, strncasecomp("abc", "abd", 2));
    EXPECT_EQ(0, strncasecomp("abc", "xyz", 0));
    EXPECT_EQ(0, strncasecomp("ab", "AB", 10)) << "both end together";
    // One string ending early gives the difference of the raw bytes at that place.
    EXPECT_EQ(0 - 'l', strncasecomp("Rea", "Realm", 5));
    EXPECT_EQ('L' - 0, strncasecomp("ReaL", "Rea", 5));
    EXPECT_GT(0, strncasecomp("abc", "ABD", 3));
}
