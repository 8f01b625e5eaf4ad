// StringTable.cpp — ordered keyed table with a string pool and a chained hash index.
//
// Growth reserves everything an addition needs (entry slot and both strings) before it changes
// anything, so a failure leaves the table as it was, and a key or value taken from this very
// table is copied from the old pool before that pool is freed.

#include "StringTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "ERR.h"

namespace {

// Keeps entries in an array in order of addition, with their strings in one pool and a chain of
// entries per hash bucket. Entries refer to strings by pool offset and to each other by array
// index, so both blocks can be reallocated without touching the entries. An addition checks for a
// duplicate, reserves room, stores the strings and then links the entry at the end of its chain.
// Removal has to renumber the links, and sorting builds a second table that replaces the first.
const char kModule[] = "StringTable";

// Ten bytes of the key, each position chosen by the running sum.
int Bucket(const char *key, size_t length) {
    // The length must not be 0 because it is the divisor; callers turn empty keys away first. A
    // one-letter key is read ten times: "z" (122) sums to 1220 and lands in bucket 197.
    unsigned a = 0;
    for (unsigned i = 0; i < 10; ++i) a += static_cast<unsigned char>(key[(a * i + 7) % length]);
    return static_cast<int>(a % STRINGTABLE_BUCKETS);
}

// Capacity that holds at least needed, doubling from current and stopping at the 32-bit limit.
// Returns 0 when needed is beyond that limit.
int32_t Grown(int32_t current, int64_t needed) {
    if (needed > INT32_MAX) return 0;
    // With 16384 in hand and 40000 needed, the steps are 32768 and 65536. The doubling is done in
    // 64 bits so that it cannot overflow before it is capped.
    int64_t capacity = current > 0 ? current : 1;
    while (capacity < needed) capacity = std::min<int64_t>(capacity * 2, INT32_MAX);
    return static_cast<int32_t>(capacity);
}

bool InPool(const StringTable *table, const char *p) {
    // Compared as integers: relational operators on unrelated pointers are not defined.
    uintptr_t start = reinterpret_cast<uintptr_t>(table->pool);
    uintptr_t at = reinterpret_cast<uintptr_t>(p);
    return p && at >= start && at < start + static_cast<uintptr_t>(table->poolCapacity);
}

bool GrowEntries(StringTable *table) {
    if (table->count < table->capacity) return true;
    int32_t capacity = Grown(table->capacity, static_cast<int64_t>(table->count) + 1);
    // The second test keeps the byte size from wrapping where size_t is 32 bits wide.
    if (capacity == 0 || static_cast<uint64_t>(capacity) > SIZE_MAX / sizeof(StringTableEntry)) return false;
    auto *entries = static_cast<StringTableEntry *>(calloc(static_cast<size_t>(capacity), sizeof(StringTableEntry)));
    if (!entries) return false;
    memcpy(entries, table->entries, static_cast<size_t>(table->count) * sizeof(StringTableEntry));
    free(table->entries);
    table->entries = entries;
    table->capacity = capacity;
    return true;
}

// Makes room for `bytes` more bytes in the pool. Sources that point into the old pool are
// moved along to the same places in the new one.
bool GrowPool(StringTable *table, int64_t bytes, const char **a, const char **b) {
    // With 16380 bytes used, 10 more need 16390, which exceeds 16384 and doubles the pool to
    // 32768.
    int64_t needed = static_cast<int64_t>(table->poolUsed) + bytes;
    if (needed <= table->poolCapacity) return true;
    int32_t capacity = Grown(table->poolCapacity, needed);
    if (capacity == 0) return false;
    char *pool = static_cast<char *>(calloc(static_cast<size_t>(capacity), 1));
    if (!pool) return false;
    memcpy(pool, table->pool, static_cast<size_t>(table->poolUsed));
    // Must run before the old pool is freed, as both the test and the offset are taken from it. A
    // null value is not in the pool and stays null.
    for (const char **p : {a, b})
        if (InPool(table, *p)) *p = pool + (*p - table->pool);
    free(table->pool);
    table->pool = pool;
    table->poolCapacity = capacity;
    return true;
}

// The caller must have reserved length + 1 bytes. Text already stored in the pool ends before
// poolUsed, so source and destination do not overlap. With poolUsed at 10, "ab" fills 10 and 11,
// its NUL goes to 12 and poolUsed becomes 13.
int32_t Store(StringTable *table, const char *text, size_t length) {
    int32_t offset = table->poolUsed;
    memcpy(table->pool + offset, text, length);
    table->pool[offset + static_cast<int32_t>(length)] = '\0';
    table->poolUsed = offset + static_cast<int32_t>(length) + 1;
    return offset;
}

const char *String(const StringTable *table, int32_t offset) {
    return offset < 0 ? nullptr : table->pool + offset;
}

}  // namespace

int StringTable_init(StringTable *table) {
    if (!table) return -1;
    *table = StringTable{};
    // The record was overwritten without freeing anything, so a table in use must be released
    // before it is set up again.
    table->pool = static_cast<char *>(calloc(STRINGTABLE_POOL_START, 1));
    table->entries = static_cast<StringTableEntry *>(calloc(STRINGTABLE_ENTRIES_START, sizeof(StringTableEntry)));
    table->buckets = static_cast<StringTableBucket *>(calloc(STRINGTABLE_BUCKETS, sizeof(StringTableBucket)));
    // Whichever allocations failed are null, which free accepts, so one release cleans up each
    // combination.
    if (!table->pool || !table->entries || !table->buckets) {
        StringTable_release(table);
        ERR_OutOfMemory(kModule, "StringTable_init");
        return -1;
    }
    table->poolCapacity = STRINGTABLE_POOL_START;
    table->capacity = STRINGTABLE_ENTRIES_START;
    return 0;
}

void StringTable_release(StringTable *table) {
    if (!table) return;
    // Afterwards the null buckets make additions, lookups and sorting return -1 until the table is
    // set up again.
    free(table->pool);
    free(table->entries);
    free(table->buckets);
    *table = StringTable{};
}

StringTable *StringTable_new(void) {
    auto *table = static_cast<StringTable *>(calloc(1, sizeof(StringTable)));
    if (!table) {
        ERR_OutOfMemory(kModule, "StringTable_new");
        return nullptr;
    }
    if (StringTable_init(table) != 0) {
        // A failed init has already released its arrays, leaving just the record to free.
        free(table);
        return nullptr;
    }
    return table;
}

void StringTable_free(StringTable *table) {
    StringTable_release(table);
    free(table);
}

int StringTable_add(StringTable *table, const char *key, const char *value, intptr_t tag) {
    if (!table || !table->buckets || !key || !*key) return -1;
    if (StringTable_find(table, key, nullptr, nullptr) >= 0) return -1;
    size_t keyLength = strlen(key);
    size_t valueLength = value ? strlen(value) : 0;
    // Key "ab" with value "xyz" takes 3 + 4 = 7 bytes. An empty value still takes one byte for its
    // NUL, which keeps it distinct from a null value, stored as -1.
    int64_t bytes = static_cast<int64_t>(keyLength) + 1 + (value ? static_cast<int64_t>(valueLength) + 1 : 0);
    // GrowPool may redirect key and value to the new pool; the lengths measured above remain
    // right.
    if (table->count == INT32_MAX || !GrowEntries(table) || !GrowPool(table, bytes, &key, &value)) {
        ERR_OutOfMemory(kModule, "StringTable_add");
        return -1;
    }
    int index = table->count;
    // Taken only after GrowEntries, which may replace the array.
    StringTableEntry &entry = table->entries[index];
    entry.key = Store(table, key, keyLength);
    entry.value = value ? Store(table, value, valueLength) : -1;
    entry.tag = tag;
    entry.next = -1;
    table->count = index + 1;

    StringTableBucket &bucket = table->buckets[Bucket(key, keyLength)];
    if (bucket.count == 0) {
        bucket.first = index;
    } else {
        int last = bucket.first;
        // Follows count - 1 links to the tail: a chain of three takes two steps.
        for (int step = 1; step < bucket.count; ++step) last = table->entries[last].next;
        table->entries[last].next = index;
    }
    ++bucket.count;
    return 0;
}

int StringTable_find(const StringTable *table, const char *key, const char **value, intptr_t *tag) {
    if (!table || !table->buckets || !key || !*key) return -1;
    const StringTableBucket &bucket = table->buckets[Bucket(key, strlen(key))];
    int index = bucket.first;
    // The count has to bound the walk, because an unused bucket has first 0, which would otherwise
    // lead to entry 0.
    for (int step = 0; step < bucket.count && index >= 0; ++step) {
        const StringTableEntry &entry = table->entries[index];
        if (entry.key >= 0 && strcmp(table->pool + entry.key, key) == 0) {
            if (value) *value = String(table, entry.value);
            if (tag) *tag = entry.tag;
            return index;
        }
        index = entry.next;
    }
    return -1;
}

int StringTable_count(const StringTable *table) { return table ? table->count : 0; }

int StringTable_get(const StringTable *table, int index, const char **key, const char **value, intptr_t *tag) {
    if (!table || index < 0 || index >= table->count) return -1;
    const StringTableEntry &entry = table->entries[index];
    if (key) *key = String(table, entry.key);
    if (value) *value = String(table, entry.value);
    if (tag) *tag = entry.tag;
    return 0;
}

int StringTable_setTag(StringTable *table, int index, intptr_t tag) {
    if (!table || index < 0 || index >= table->count) return -1;
    // The entry keeps its place; only StringTable_sortByTag reorders by tag.
    table->entries[index].tag = tag;
    return 0;
}

int StringTable_remove(StringTable *table, int index) {
    if (!table || index < 0 || index >= table->count) return -1;
    StringTableEntry *entries = table->entries;
    // A copy, because the memmove below overwrites this slot while the old link is still needed
    // for unlinking.
    const StringTableEntry removed = entries[index];
    if (removed.key >= 0) {
        const char *key = table->pool + removed.key;
        --table->buckets[Bucket(key, strlen(key))].count;
    }
    // Unlink the entry from its chain, then renumber everything that pointed past it.
    for (int i = 0; i < table->count; ++i)
        if (entries[i].next == index) entries[i].next = removed.next;
    for (int b = 0; b < STRINGTABLE_BUCKETS; ++b)
        if (table->buckets[b].first == index) table->buckets[b].first = removed.next;
    // Unlinking has to be finished by now: a link to index + 1 becomes index here and would be
    // mistaken for the removed entry. With 0, 1 and 2 in one chain, removing 1 first links 0 to 2,
    // then lowers that link to 1, where the memmove puts the entry. End marks of -1 are never
    // above index and stay.
    for (int i = 0; i < table->count; ++i)
        if (entries[i].next > index) --entries[i].next;
    for (int b = 0; b < STRINGTABLE_BUCKETS; ++b)
        if (table->buckets[b].first > index) --table->buckets[b].first;
    memmove(entries + index, entries + index + 1,
            static_cast<size_t>(table->count - index - 1) * sizeof(StringTableEntry));
    --table->count;
    entries[table->count] = StringTableEntry{};
    return 0;
}

int StringTable_sortByTag(StringTable *table) {
    if (!table || !table->buckets) return -1;
    std::vector<StringTableEntry> order;
    try {
        // Sorting a copy leaves the table intact if a later step fails.
        order.assign(table->entries, table->entries + table->count);
    } catch (const std::bad_alloc &) {
        ERR_OutOfMemory(kModule, "StringTable_sortByTag");
        return -1;
    }
    // Stable, so entries with equal tags keep their relative order.
    std::stable_sort(order.begin(), order.end(),
                     [](const StringTableEntry &a, const StringTableEntry &b) { return a.tag > b.tag; });
    StringTable sorted;
    if (StringTable_init(&sorted) != 0) return -1;
    // The strings are read from the old pool, so the old table must outlive this loop. Adding them
    // afresh also rebuilds the chains for the new indexes.
    for (const StringTableEntry &entry : order) {
        // Every key was unique and non-empty, so the only way to fail here is memory.
        if (StringTable_add(&sorted, String(table, entry.key), String(table, entry.value), entry.tag) != 0) {
            StringTable_release(&sorted);
            return -1;
        }
    }
    // The assignment after this hands the new blocks to the caller's record, so sorted must not be
    // released as well.
    StringTable_release(table);
    *table = sorted;
    return 0;
}
