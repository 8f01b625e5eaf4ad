// Association lists: newest pair first, prefix lookup ignoring case.
#include "HTAssoc.h"

#include <gtest/gtest.h>

#include "ErrRecorder.h"
#include "FailingAlloc.h"

// Exercises association lists through add, lookup and delete, and checks the strings returned, the
// number of pairs and the errors reported. Each test makes its own list and deletes it at the end,
// so no pairs carry over from one to the next.
TEST(HTAssoc, LookupMatchesTheStartOfStoredNames) {
    HTAssocList *list = HTAssocList_new();
    ASSERT_NE(nullptr, list);
    HTAssoc_add(list, "Rea", "short");
    HTAssoc_add(list, "realm1", "first realm");
    HTAssoc_add(list, nullptr, "nameless");
    HTAssoc_add(list, "nonce", nullptr);

    // The asked name must be the start of the stored one, not the reverse: "Realm" begins "realm1"
    // but is longer than "Rea", so the shorter pair cannot match.
    EXPECT_STREQ("first realm", HTAssoc_lookup(list, "Realm"));
    EXPECT_STREQ("first realm", HTAssoc_lookup(list, "REA")) << "the newest pair that matches";
    EXPECT_EQ(nullptr, HTAssoc_lookup(list, "realm2"));
    EXPECT_EQ(nullptr, HTAssoc_lookup(list, "nonce")) << "found, with a null value";
    EXPECT_EQ(nullptr, HTAssoc_lookup(list, "domain"));
    EXPECT_EQ(nullptr, HTAssoc_lookup(nullptr, "realm"));
    HTAssocList_delete(list);
}

TEST(HTAssoc, NewestDuplicateWinsAndValuesAreCopies) {
    HTAssocList *list = HTAssocList_new();
    char value[] = "old";
    HTAssoc_add(list, "realm", value);
    // Changing the caller's array after the add shows whether the list kept its own copy.
    value[0] = 'X';
    EXPECT_STREQ("old", HTAssoc_lookup(list, "realm"));
    HTAssoc_add(list, "REALM", "new");
    EXPECT_STREQ("new", HTAssoc_lookup(list, "realm"));
    EXPECT_EQ(2, HTList_count(list));
    HTAssoc_add(nullptr, "ignored", "x");
    HTAssocList_delete(list);
    HTAssocList_delete(nullptr);
}

TEST(HTAssoc, OutOfMemoryAddsNothing) {
    ErrRecorder errors;
    HTAssocList *list = HTAssocList_new();
    // The value of after is how many allocations succeed before one fails, so four rounds break
    // the four allocations of an add in turn.
    for (int after = 0; after < 4; ++after) {
        FailingAllocations fail(after);
        HTAssoc_add(list, "realm", "value");
    }
    EXPECT_EQ(0, HTList_count(list));
    // The pair, its name, its value, then the list node: each failure is reported once.
    ASSERT_EQ(4u, ErrRecorder::texts().size());
    EXPECT_EQ("Out of memory: HTAssoc HTAssoc_add", ErrRecorder::texts()[0]);
    EXPECT_EQ("Out of memory: HTAssoc HTAssoc_add", ErrRecorder::texts()[2]);
    EXPECT_EQ("Out of memory: HTList HTList_addObject", ErrRecorder::texts()[3]);
    HTAssocList_delete(list);
}
