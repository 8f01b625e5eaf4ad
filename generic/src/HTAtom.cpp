// HTAtom.cpp — interned strings in a fixed table of 101 hash buckets.
//
// The table is never resized: content types and element names are few, and a fixed bucket
// choice keeps the order of each chain (newest first) predictable.
#include "HTAtom.h"

#include <cstdlib>
#include <cstring>

#include "ERR.h"

namespace {

constexpr unsigned kBuckets = 101;
HTAtom *g_table[kBuckets];  // empty until the first HTAtom_for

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
    for (HTAtom *a = g_table[h]; a; a = a->next)
        if (strcmp(a->name, string) == 0) return a;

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
