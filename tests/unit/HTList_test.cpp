// Lists: newest object first, positions counted from the head.
#include "HTList.h"

#include <gtest/gtest.h>

#include "ErrRecorder.h"
#include "FailingAlloc.h"

// The lists hold pointers to local ints. The ints all have the value 0, so objects can only be
// told apart by address.
TEST(HTList, NewestObjectComesFirst) {
    int a = 0, b = 0, c = 0;
    HTList *list = HTList_new();
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(HTList_isEmpty(list));
    HTList_addObject(list, &a);
    HTList_addObject(list, &b);
    HTList_addObject(list, &c);

    // HTList_nextObject moves the variable it is given, so the walk uses a second pointer and list
    // goes on naming the head for the calls below.
    HTList *cur = list;
    void *seen[4] = {};
    // Four steps for three objects: the fourth has nothing left and gives null, which is what ends
    // a walk.
    for (int i = 0; i < 4; ++i) seen[i] = HTList_nextObject(cur);
    EXPECT_EQ(&c, seen[0]);
    EXPECT_EQ(&b, seen[1]);
    EXPECT_EQ(&a, seen[2]);
    EXPECT_EQ(nullptr, seen[3]);

    EXPECT_EQ(3, HTList_count(list));
    EXPECT_EQ(0, HTList_indexOf(list, &c));
    EXPECT_EQ(2, HTList_indexOf(list, &a));
    EXPECT_EQ(&a, HTList_objectAt(list, 2));
    EXPECT_EQ(&c, HTList_objectAt(list, 0));
    // With three objects the positions run from 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(nullptr, HTList_objectAt(list, 3));
    EXPECT_EQ(nullptr, HTList_objectAt(list, -1));

    // "Last" means the object added last, which sits at position 0, not the one at the tail: c
    // goes, while b and a stay.
    EXPECT_EQ(&c, HTList_removeLastObject(list));
    EXPECT_EQ(2, HTList_count(list));
    HTList_delete(list);
}

TEST(HTList, RemovesTheFirstNodeHoldingAnObject) {
    int a = 0, b = 0, missing = 0;
    HTList *list = HTList_new();
    HTList_addObject(list, &a);
    HTList_addObject(list, &b);
    HTList_addObject(list, &a);  // a twice: the newer copy goes first
    // The list reads a, b, a. Taking out position 0 leaves b, a, whereas taking the older copy
    // would have left a, b.
    EXPECT_EQ(1, HTList_removeObject(list, &a));
    EXPECT_EQ(&b, HTList_objectAt(list, 0));
    EXPECT_EQ(&a, HTList_objectAt(list, 1));
    // The result tells whether a node was found: 0 for an object that is not in the list.
    EXPECT_EQ(0, HTList_removeObject(list, &missing));
    EXPECT_EQ(1, HTList_removeObject(list, &a));
    EXPECT_EQ(1, HTList_removeObject(list, &b));
    EXPECT_EQ(nullptr, HTList_removeLastObject(list));
    EXPECT_TRUE(HTList_isEmpty(list));
    HTList_delete(list);
}

TEST(HTList, NullAndEmptyListsAreHarmless) {
    int a = 0;
    HTList *empty = HTList_new();
    EXPECT_EQ(0, HTList_count(empty));
    EXPECT_EQ(-1, HTList_indexOf(empty, &a));
    EXPECT_EQ(nullptr, HTList_objectAt(empty, 0));
    HTList_delete(empty);

    EXPECT_EQ(0, HTList_count(nullptr));
    EXPECT_EQ(-1, HTList_indexOf(nullptr, &a));
    EXPECT_EQ(nullptr, HTList_objectAt(nullptr, 0));
    EXPECT_EQ(0, HTList_removeObject(nullptr, &a));
    EXPECT_EQ(nullptr, HTList_removeLastObject(nullptr));
    HTList_addObject(nullptr, &a);
    HTList_delete(nullptr);
    HTList *cur = nullptr;
    EXPECT_EQ(nullptr, HTList_nextObject(cur));
}

TEST(HTList, OutOfMemoryIsReportedAndLeavesTheListAsItWas) {
    ErrRecorder errors;
    int a = 0, b = 0;
    HTList *list = HTList_new();
    HTList_addObject(list, &a);
    {
        // The failing calls are confined to this block, so fail is gone before the list is looked
        // at again.
        FailingAllocations fail;
        HTList_addObject(list, &b);
        EXPECT_EQ(nullptr, HTList_new());
    }
    EXPECT_EQ(1, HTList_count(list));
    EXPECT_EQ(&a, HTList_objectAt(list, 0));
    // One message for each failed call, in call order. The assertion stops the test here if there
    // are fewer, because both are indexed next.
    ASSERT_EQ(2u, ErrRecorder::texts().size());
    EXPECT_EQ("Out of memory: HTList HTList_addObject", ErrRecorder::texts()[0]);
    EXPECT_EQ("Out of memory: HTList HTList_new", ErrRecorder::texts()[1]);
    HTList_delete(list);
}
