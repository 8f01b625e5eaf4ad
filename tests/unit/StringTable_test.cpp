// The keyed string table: order, uniqueness, chains under removal, growth, sorting, and the
// faults mended (index checks, adding strings that live in the table's own pool, overflow).
#include "StringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ErrRecorder.h"
#include "FailingAlloc.h"

namespace {

struct Table {
    StringTable t;
    Table() { EXPECT_EQ(0, StringTable_init(&t)); }
    ~Table() { StringTable_release(&t); }
};

std::string Key(int i) { return "key-" + std::to_string(i * 7919); }
std::string Value(int i) { return "http://host/" + std::to_string(i) + "/" + std::string(i % 13, 'v'); }

}  // namespace

TEST(StringTable, KeepsOrderAndFindsByExactKey) {
    Table table;
    StringTable *t = &table.t;
    EXPECT_EQ(0, StringTable_add(t, "b", "two", 2));
    EXPECT_EQ(0, StringTable_add(t, "a", nullptr, 1));
    EXPECT_EQ(0, StringTable_add(t, "A", "upper", 3));
    // Refused: a key already there, an empty key, a null key.
    EXPECT_EQ(-1, StringTable_add(t, "b", "again", 9));
    EXPECT_EQ(-1, StringTable_add(t, "", "x", 0));
    EXPECT_EQ(-1, StringTable_add(t, nullptr, "x", 0));
    ASSERT_EQ(3, StringTable_count(t));

    const char *key = nullptr, *value = "untouched";
    intptr_t tag = 0;
    EXPECT_EQ(0, StringTable_get(t, 0, &key, &value, &tag));
    EXPECT_STREQ("b", key);
    EXPECT_STREQ("two", value);
    EXPECT_EQ(2, tag);
    EXPECT_EQ(0, StringTable_get(t, 1, &key, &value, nullptr));
    EXPECT_STREQ("a", key);
    EXPECT_EQ(nullptr, value);

    EXPECT_EQ(2, StringTable_find(t, "A", &value, &tag));
    EXPECT_STREQ("upper", value);
    EXPECT_EQ(3, tag);
    EXPECT_EQ(1, StringTable_find(t, "a", &value, nullptr));
    EXPECT_EQ(nullptr, value);
    EXPECT_EQ(-1, StringTable_find(t, "c", nullptr, nullptr));
    EXPECT_EQ(-1, StringTable_find(t, "", nullptr, nullptr));
    EXPECT_EQ(-1, StringTable_find(t, nullptr, nullptr, nullptr));
    EXPECT_EQ(-1, StringTable_find(nullptr, "a", nullptr, nullptr));
}

TEST(StringTable, TagsHoldPointersAndIndicesAreChecked) {
    Table table;
    StringTable *t = &table.t;
    int object = 0;
    intptr_t pointer = reinterpret_cast<intptr_t>(&object);
    ASSERT_EQ(0, StringTable_add(t, "k", "v", 0));
    EXPECT_EQ(0, StringTable_setTag(t, 0, pointer));
    intptr_t tag = 0;
    StringTable_find(t, "k", nullptr, &tag);
    EXPECT_EQ(&object, reinterpret_cast<int *>(tag));

    const char *key = "untouched";
    for (int index : {-1, 1, 1000}) {
        EXPECT_EQ(-1, StringTable_get(t, index, &key, nullptr, &tag)) << index;
        EXPECT_EQ(-1, StringTable_setTag(t, index, 5)) << index;
        EXPECT_EQ(-1, StringTable_remove(t, index)) << index;
    }
    EXPECT_STREQ("untouched", key);
    EXPECT_EQ(pointer, tag);
    EXPECT_EQ(-1, StringTable_get(nullptr, 0, &key, nullptr, nullptr));
    EXPECT_EQ(-1, StringTable_setTag(nullptr, 0, 1));
    EXPECT_EQ(0, StringTable_count(nullptr));
}

TEST(StringTable, RemovingKeepsEveryOtherEntryFindable) {
    Table table;
    StringTable *t = &table.t;
    ASSERT_EQ(0, StringTable_add(t, "a", "1", 0));
    ASSERT_EQ(0, StringTable_add(t, "b", "2", 0));
    ASSERT_EQ(0, StringTable_add(t, "c", "3", 0));
    EXPECT_EQ(0, StringTable_remove(t, 1));
    EXPECT_EQ(1, StringTable_find(t, "c", nullptr, nullptr));
    EXPECT_EQ(0, StringTable_find(t, "a", nullptr, nullptr));
    EXPECT_EQ(-1, StringTable_find(t, "b", nullptr, nullptr));
    EXPECT_EQ(0, StringTable_add(t, "b", "again", 0));  // a removed key may come back
    EXPECT_EQ(2, StringTable_find(t, "b", nullptr, nullptr));

    // With 3000 keys in 1023 buckets many chains are long; removing from the front, the middle
    // and the end of the order must leave every chain intact. This also grows the entries past
    // 1024 and the pool past 16384 bytes.
    Table big;
    t = &big.t;
    const int n = 3000;
    for (int i = 0; i < n; ++i) ASSERT_EQ(0, StringTable_add(t, Key(i).c_str(), Value(i).c_str(), i));
    EXPECT_GT(t->capacity, STRINGTABLE_ENTRIES_START);
    EXPECT_GT(t->poolCapacity, STRINGTABLE_POOL_START);
    std::vector<int> kept;
    for (int i = 0; i < n; ++i) kept.push_back(i);
    for (int position : {0, 1499, 2997, 0, 700, 1, 2000, 2990}) {
        ASSERT_EQ(0, StringTable_remove(t, position));
        kept.erase(kept.begin() + position);
    }
    for (int i = 0; i < n; i += 3) {  // and a third of all the rest, from the back
        auto at = std::find(kept.begin(), kept.end(), i);
        if (at == kept.end()) continue;
        ASSERT_EQ(0, StringTable_remove(t, static_cast<int>(at - kept.begin())));
        kept.erase(at);
    }
    ASSERT_EQ(static_cast<int>(kept.size()), StringTable_count(t));
    for (size_t index = 0; index < kept.size(); ++index) {
        int i = kept[index];
        const char *value = nullptr;
        intptr_t tag = -1;
        ASSERT_EQ(static_cast<int>(index), StringTable_find(t, Key(i).c_str(), &value, &tag)) << Key(i);
        EXPECT_EQ(Value(i), value);
        EXPECT_EQ(i, tag);
    }
    for (int i = 0; i < n; i += 3) EXPECT_EQ(-1, StringTable_find(t, Key(i).c_str(), nullptr, nullptr));
}

TEST(StringTable, SortsByTagLargestFirstAndPacksThePool) {
    Table table;
    StringTable *t = &table.t;
    const int n = 1500;
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(0, StringTable_add(t, Key(i).c_str(), Value(i).c_str(), (i * 37) % 1000));
    for (int i = 0; i < 500; ++i) ASSERT_EQ(0, StringTable_remove(t, 0));
    int32_t usedBefore = t->poolUsed;
    ASSERT_EQ(0, StringTable_sortByTag(t));
    EXPECT_LT(t->poolUsed, usedBefore);
    ASSERT_EQ(1000, StringTable_count(t));
    intptr_t previous = INTPTR_MAX;
    for (int index = 0; index < 1000; ++index) {
        const char *key = nullptr;
        intptr_t tag = 0;
        ASSERT_EQ(0, StringTable_get(t, index, &key, nullptr, &tag));
        EXPECT_LE(tag, previous) << index;
        previous = tag;
        EXPECT_EQ(index, StringTable_find(t, key, nullptr, nullptr)) << key;
    }
    intptr_t top = 0;
    StringTable_get(t, 0, nullptr, nullptr, &top);
    EXPECT_EQ(999, top);
}

TEST(StringTable, StringsFromItsOwnPoolSurviveGrowth) {
    Table table;
    StringTable *t = &table.t;
    // The first key and value sit at the very start of the pool, where a freed block is
    // overwritten first.
    ASSERT_EQ(0, StringTable_add(t, "k", "alias-me", 0));
    int i = 0;
    // Fill the pool to within a few bytes of its end, so the next addition must grow it.
    while (t->poolCapacity - t->poolUsed > 8) {
        std::string key = "#" + std::to_string(i++);
        int room = t->poolCapacity - t->poolUsed - static_cast<int>(key.size()) - 1;
        int valueLength = std::min(40, room - 1 - 4);
        ASSERT_EQ(0, StringTable_add(t, key.c_str(),
                                     valueLength >= 0 ? std::string(valueLength, 'f').c_str() : nullptr, 0));
    }
    ASSERT_EQ(STRINGTABLE_POOL_START, t->poolCapacity);
    const char *firstKey = nullptr, *firstValue = nullptr;
    ASSERT_EQ(0, StringTable_get(t, 0, &firstKey, &firstValue, nullptr));
    int32_t capacity = t->poolCapacity;
    // The first value becomes a key and the first key a value, while the pool must grow.
    ASSERT_EQ(0, StringTable_add(t, firstValue, firstKey, 0));
    EXPECT_GT(t->poolCapacity, capacity);
    const char *value = nullptr;
    EXPECT_GE(StringTable_find(t, "alias-me", &value, nullptr), 0);
    EXPECT_STREQ("k", value);
    EXPECT_EQ(0, StringTable_find(t, "k", &value, nullptr));
    EXPECT_STREQ("alias-me", value);
}

TEST(StringTable, RefusesToGrowPastThirtyTwoBits) {
    Table table;
    StringTable *t = &table.t;
    ASSERT_EQ(0, StringTable_add(t, "k", "v", 0));
    ErrRecorder errors;
    // Pretend the pool is nearly at the 32-bit limit: the next string cannot be placed.
    int32_t used = t->poolUsed, capacity = t->poolCapacity;
    t->poolUsed = INT32_MAX - 8;
    t->poolCapacity = INT32_MAX - 4;
    EXPECT_EQ(-1, StringTable_add(t, "a-longer-key", "value", 0));
    EXPECT_EQ(INT32_MAX - 8, t->poolUsed);
    t->poolUsed = used;
    t->poolCapacity = capacity;
    EXPECT_EQ(1, StringTable_count(t));
    EXPECT_EQ(-1, StringTable_find(t, "a-longer-key", nullptr, nullptr));
    ASSERT_EQ(1u, errors.texts().size());
    EXPECT_EQ("Out of memory: StringTable StringTable_add", errors.texts()[0]);
}

TEST(StringTable, NewTablesAreEmptyAndReleaseTwiceIsHarmless) {
    StringTable *t = StringTable_new();
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(0, StringTable_count(t));
    EXPECT_EQ(STRINGTABLE_POOL_START, t->poolCapacity);
    EXPECT_EQ(STRINGTABLE_ENTRIES_START, t->capacity);
    EXPECT_EQ(0, StringTable_add(t, "x", "y", 1));
    StringTable_release(t);
    StringTable_release(t);
    EXPECT_EQ(-1, StringTable_add(t, "x", "y", 1));
    StringTable_free(t);
    StringTable_free(nullptr);
}

TEST(StringTable, FailedAllocationsLeaveTheTableAsItWas) {
    ErrRecorder errors;
    // Each of the three allocations of a new table in turn.
    for (int after = 0; after < 3; ++after) {
        StringTable t;
        {
            FailingAllocations fail(after);
            EXPECT_EQ(-1, StringTable_init(&t)) << after;
        }
        EXPECT_EQ(nullptr, t.pool);
        EXPECT_EQ(nullptr, t.entries);
        EXPECT_EQ(nullptr, t.buckets);
        EXPECT_EQ(0, StringTable_count(&t));
    }
    {
        FailingAllocations fail;
        EXPECT_EQ(nullptr, StringTable_new());
    }

    // Growth of the entries (at 1024) and of the pool (past 16384 bytes) that fails.
    struct Case {
        int entries;
        int valueLength;
    };
    for (const Case &c : {Case{STRINGTABLE_ENTRIES_START, 1}, Case{100, 200}}) {
        Table table;
        StringTable *t = &table.t;
        for (int i = 0; i < c.entries; ++i)
            ASSERT_EQ(0, StringTable_add(t, Key(i).c_str(), std::string(static_cast<size_t>(c.valueLength), 'v').c_str(), i));
        std::string big(STRINGTABLE_POOL_START, 'b');
        StringTable before = *t;
        {
            FailingAllocations fail;
            EXPECT_EQ(-1, StringTable_add(t, "one-more", big.c_str(), 0));
            EXPECT_EQ(-1, StringTable_sortByTag(t));
        }
        EXPECT_EQ(before.pool, t->pool);
        EXPECT_EQ(before.entries, t->entries);
        EXPECT_EQ(before.poolUsed, t->poolUsed);
        EXPECT_EQ(before.poolCapacity, t->poolCapacity);
        EXPECT_EQ(before.capacity, t->capacity);
        ASSERT_EQ(c.entries, StringTable_count(t));
        for (int i = 0; i < c.entries; ++i) ASSERT_EQ(i, StringTable_find(t, Key(i).c_str(), nullptr, nullptr));
        EXPECT_EQ(-1, StringTable_find(t, "one-more", nullptr, nullptr));
        EXPECT_EQ(0, StringTable_add(t, "one-more", big.c_str(), 0));  // and it works once memory is back
    }
    ASSERT_FALSE(errors.texts().empty());
    EXPECT_EQ("Out of memory: StringTable StringTable_init", errors.texts()[0]);
}
