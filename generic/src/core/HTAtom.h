// HTAtom.h — interned strings, compared by pointer.
//
// One atom per distinct byte string for the whole run (letter case matters: "Text/HTML" and
// "text/html" are two atoms). Atoms are never freed one by one; HTAtom_deleteAll releases them
// all at program end, after which no atom pointer may be used.
#pragma once

struct HTAtom {
    HTAtom *next;  // next atom of the same hash bucket
    char *name;    // the atom's own copy of its string
};

// The atom for string, created on first use; null for a null string or when out of memory
// (reported).
HTAtom *HTAtom_for(const char *string);

// The atom's string; null for a null atom.
inline const char *HTAtom_name(const HTAtom *atom) { return atom ? atom->name : nullptr; }

// Frees every atom and its string; the table starts empty again.
void HTAtom_deleteAll(void);

// True when both names contain "/" and each half of the template is "*" or equals the same half
// of name exactly ("text/*" matches "text/html"). False when either atom is null.
bool HTAtom_templateMatch(const HTAtom *name, const HTAtom *templ);
