// StringTable.h — the program's ordered, hash-indexed table of (key, value, tag) entries.
//
// Entries keep the order in which they were added; an index is a position in that order. Keys
// are unique and compared exactly (letter case counts). The strings live in one pool owned by
// the table: pointers handed out by StringTable_get and StringTable_find stay valid only until
// the table is next changed.
#pragma once

#include <cstdint>

enum {
    STRINGTABLE_BUCKETS = 1023,
    STRINGTABLE_POOL_START = 16384,
    STRINGTABLE_ENTRIES_START = 1024,
};

struct StringTableEntry {
    int32_t key;    // offset of the key in the pool, -1 for none
    int32_t value;  // offset of the value in the pool, -1 for none
    intptr_t tag;   // the owner's: a time, a pointer or 0
    int32_t next;   // next entry in the same bucket's chain, -1 at its end
};

struct StringTableBucket {
    int32_t first;  // first entry of the chain (meaningless while count is 0)
    int32_t count;  // entries in the chain
};

// A plain record: embed it and call StringTable_init, or take one from StringTable_new.
struct StringTable {
    char *pool;           // all key and value strings, each NUL-terminated
    int32_t poolUsed;     // bytes of the pool in use
    int32_t poolCapacity;
    StringTableEntry *entries;  // in insertion order
    int32_t count;
    int32_t capacity;
    StringTableBucket *buckets;  // STRINGTABLE_BUCKETS of them
};

// Sets up an empty table in the caller's storage. Returns 0, or -1 when memory cannot be had
// (nothing stays allocated; error 1 is reported).
int StringTable_init(StringTable *table);

// Frees the table's storage and zeroes the record. A zeroed record may be released again.
void StringTable_release(StringTable *table);

// A newly allocated, initialised table, or null. Free it with StringTable_free.
StringTable *StringTable_new(void);
void StringTable_free(StringTable *table);

// Appends an entry. value may be null; key and value may point into this table's own pool.
// Returns 0, or -1 when the key is null, empty or already present, or memory cannot be had
// (the table is then unchanged).
int StringTable_add(StringTable *table, const char *key, const char *value, intptr_t tag);

// Index of the entry with exactly this key, or -1 (also for a null or empty key). value and tag
// are optional outputs; value receives null for an entry without one.
int StringTable_find(const StringTable *table, const char *key, const char **value, intptr_t *tag);

// Number of entries (0 for a null table).
int StringTable_count(const StringTable *table);

// The entry at index; each output is optional and a missing string is given as null. Returns 0,
// or -1 for a null table or an index outside 0..count-1 (outputs untouched).
int StringTable_get(const StringTable *table, int index, const char **key, const char **value, intptr_t *tag);

// Replaces the tag of the entry at index. Returns 0, or -1 as StringTable_get.
int StringTable_setTag(StringTable *table, int index, intptr_t tag);

// Removes the entry at index; later entries move down one place. Its strings stay in the pool
// until the table is rebuilt. Returns 0, or -1 when the index is outside 0..count-1.
int StringTable_remove(StringTable *table, int index);

// Reorders the entries by tag, largest first, and rebuilds the table (which packs the pool).
// Returns 0, or -1 when memory for the rebuilt table cannot be had (the table is unchanged).
int StringTable_sortByTag(StringTable *table);
