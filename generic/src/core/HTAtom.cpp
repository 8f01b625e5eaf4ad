// HTAtom.cpp — interned strings in a fixed table of 101 hash buckets.
//
// The table is never resized, and a fixed bucket choice keeps the order of each chain (newest
// first) predictable. Every distinct content type a server sends becomes an atom for the whole
// run, though, so atoms are also found through an index that grows with them: a lookup stays
// quick however many there are. The index is only a shortcut; without it (memory ran out while
// it grew) the chains answer alone.
#include "HTAtom.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ERR.h"

namespace {

constexpr unsigned kBuckets = 101;
HTAtom *g_table[kBuckets];  // empty until the first HTAtom_for

// The index: open addressing by a second hash, at most half full; null when there is none.
HTAtom **g_index;
size_t g_indexSize;  // a power of two
size_t g_count;      // atoms in the table

size_t Slot(const char *s) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; ++p) h = (h ^ *p) * 16777619u;
    return size_t(h) & (g_indexSize - 1);
}

void IndexPut(HTAtom *atom) {
    size_t i = Slot(atom->name);
    while (g_index[i]) i = (i + 1) & (g_indexSize - 1);
    g_index[i] = atom;
}

// Builds the index afresh, large enough for the atoms there are, from the chains.
void Reindex() {
    size_t size = 256;
    while (size < g_count * 2 + 2) size *= 2;
    auto **index = static_cast<HTAtom **>(calloc(size, sizeof(HTAtom *)));
    free(g_index);
    g_index = index;
    g_indexSize = index ? size : 0;
    if (!index) return;
    for (HTAtom *head : g_table)
        for (HTAtom *a = head; a; a = a->next) IndexPut(a);
}

HTAtom *Find(const char *string, unsigned bucket) {
    if (g_index) {
        for (size_t i = Slot(string); g_index[i]; i = (i + 1) & (g_indexSize - 1))
            if (strcmp(g_index[i]->name, string) == 0) return g_index[i];
        return nullptr;
    }
    for (HTAtom *a = g_table[bucket]; a; a = a->next)
        if (strcmp(a->name, string) == 0) return a;
    return nullptr;
}

unsigned Hash(const char *s) {
    unsigned h = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; ++p)
        h = (3 * h + *p) % kBuckets;
    return h;
}

}  // namespace

HTAtom *HTAtom_for(const char *string) {
    if (!string) return nullptr;
    unsigned h = Hash(string);
    if (HTAtom *found = Find(string, h)) return found;

    size_t len = strlen(string);
    HTAtom *atom = static_cast<HTAtom *>(malloc(sizeof(HTAtom)));
    char *name = static_cast<char *>(malloc(len + 1));
    if (!atom || !name) {
        free(atom);
        free(name);
        ERR_OutOfMemory("HTAtom", "HTAtom_for");
        return nullptr;
    }
    memcpy(name, string, len + 1);
    atom->name = name;
    atom->next = g_table[h];
    g_table[h] = atom;
    ++g_count;
    if (g_index && g_count * 2 <= g_indexSize)
        IndexPut(atom);
    else
        Reindex();
    return atom;
}

void HTAtom_deleteAll(void) {
    for (HTAtom *&head : g_table) {
        while (head) {
            HTAtom *next = head->next;
            free(head->name);
            free(head);
            head = next;
        }
    }
    free(g_index);
    g_index = nullptr;
    g_indexSize = 0;
    g_count = 0;
}

bool HTAtom_templateMatch(const HTAtom *name, const HTAtom *templ) {
    if (!name || !templ) return false;
    const char *n = name->name, *t = templ->name;
    const char *nSlash = strchr(n, '/'), *tSlash = strchr(t, '/');
    if (!nSlash || !tSlash) return false;

    size_t tMajor = static_cast<size_t>(tSlash - t), nMajor = static_cast<size_t>(nSlash - n);
    bool majorOk = (tMajor == 1 && t[0] == '*') || (tMajor == nMajor && strncmp(t, n, tMajor) == 0);
    bool minorOk = strcmp(tSlash + 1, "*") == 0 || strcmp(tSlash + 1, nSlash + 1) == 0;
    return majorOk && minorOk;
}
