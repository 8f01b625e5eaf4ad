// HTAssoc.cpp — name/value lists.
//
// Lookup is a prefix match on purpose: authorization parameters are looked up by the start of
// their names.
#include "HTAssoc.h"

#include <cstdlib>
#include <cstring>

#include "ERR.h"
#include "HTString.h"

namespace {

// A malloc copy of s; s is not null.
char *Copy(const char *s) {
    size_t len = strlen(s) + 1;
    char *copy = static_cast<char *>(malloc(len));
    if (copy) memcpy(copy, s, len);
    return copy;
}

}  // namespace

HTAssocList *HTAssocList_new(void) { return HTList_new(); }

void HTAssocList_delete(HTAssocList *list) {
    if (!list) return;
    HTList *cur = list;
    while (HTAssoc *pair = static_cast<HTAssoc *>(HTList_nextObject(cur))) {
        free(pair->name);
        free(pair->value);
        free(pair);
    }
    HTList_delete(list);
}

void HTAssoc_add(HTAssocList *list, const char *name, const char *value) {
    if (!list) return;
    HTAssoc *pair = static_cast<HTAssoc *>(calloc(1, sizeof(HTAssoc)));
    bool ok = pair != nullptr;
    if (ok && name) ok = (pair->name = Copy(name)) != nullptr;
    if (ok && value) ok = (pair->value = Copy(value)) != nullptr;
    if (ok) {
        HTList *oldFirst = list->next;
        HTList_addObject(list, pair);
        if (list->next != oldFirst) return;
        // HTList_addObject has reported the failure.
    } else {
        ERR_OutOfMemory("HTAssoc", "HTAssoc_add");
    }
    if (pair) {
        free(pair->name);
        free(pair->value);
        free(pair);
    }
}

char *HTAssoc_lookup(HTAssocList *list, const char *name) {
    if (!list || !name) return nullptr;
    size_t len = strlen(name);
    HTList *cur = list;
    while (HTAssoc *pair = static_cast<HTAssoc *>(HTList_nextObject(cur)))
        if (pair->name && strncasecomp(pair->name, name, len) == 0) return pair->value;
    return nullptr;
}
