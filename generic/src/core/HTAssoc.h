// HTAssoc.h — name/value lists.
//
// An association list is an HTList of HTAssoc pairs; the list owns its pairs and their strings.
// The newest pair comes first, and duplicate names are allowed (the newest one is found).
#pragma once

#include "HTList.h"

struct HTAssoc {
    char *name;   // owned, may be null
    char *value;  // owned, may be null
};

typedef HTList HTAssocList;

// A new empty association list; null (reported) when out of memory.
HTAssocList *HTAssocList_new(void);

// Frees every pair with both strings, then the list. A null list is ignored.
void HTAssocList_delete(HTAssocList *list);

// Adds a pair with copies of name and value (null stays null) at the front. A null list is
// ignored; out of memory is reported and adds nothing.
void HTAssoc_add(HTAssocList *list, const char *name, const char *value);

// The value of the first pair whose name begins with name, ignoring letter case ("Realm"
// finds "realm1" but not "Rea"); null when none does. The list keeps ownership of the value.
char *HTAssoc_lookup(HTAssocList *list, const char *name);
