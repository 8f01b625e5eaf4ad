// HTAnchor.h — one anchor per document address for the whole run, and anchors for named
// places inside documents.
//
// Windows, requests and histories hold anchor pointers and never free them: no anchor is
// deleted before HTAnchor_deleteAll at program end. A document anchor is its own parent;
// that is how the two kinds are told apart (HTAnchor_isDocument). Addresses are looked up with
// their exact bytes, letter case included.
#pragma once

#include <cstddef>

#include "HTList.h"

struct HTAccessMethod;  // the access method record of the access dispatcher
struct HTDocAnchor;

// What both kinds of anchor begin with.
struct HTAnchor {
    HTDocAnchor *parent;  // the document anchor; a document anchor's parent is itself
};

// The anchor of one absolute document address.
struct HTDocAnchor : HTAnchor {
    HTList *children;                // HTSubAnchor *, newest first; null until the first one
    char *address;                   // owned; the lookup key, without "#anchor"
    bool is_index;                   // the document is a searchable index
    char *title;                     // owned, or null ("Untitled" to the user)
    struct HTAccessMethod *protocol;  // the access method last chosen for it, or null
    char *physical;                  // owned: the address last used to fetch it, or null
};

// A named place inside a document.
struct HTSubAnchor : HTAnchor {
    char *tag;  // owned: the name after "#", or null
};

// True for a document anchor, false for a sub anchor or null.
inline bool HTAnchor_isDocument(const HTAnchor *anchor) { return anchor && anchor == anchor->parent; }

// The anchor of an address: the sub anchor of its "#name" part when it has a non-empty one,
// else its document anchor (created on first use). Null for a null address, or when out of
// memory (reported).
HTAnchor *HTAnchor_findAddress(const char *address);

// A sub anchor of parent: the newest child whose tag equals tag ignoring case, or a new one
// (always new for a null or empty tag, and for the first child). Null for a null parent, or
// when out of memory (reported).
HTSubAnchor *HTAnchor_findChild(HTDocAnchor *parent, const char *tag);

// New string: "address#tag" for a sub anchor with a tag, else a copy of the document address.
// Null for a null anchor, or when out of memory (reported). The caller frees it.
char *HTAnchor_address(HTAnchor *anchor);

// The document anchor of anchor; null for null.
HTDocAnchor *HTAnchor_parent(HTAnchor *anchor);

// Title: copied in (replacing the old one); read back owned by the anchor, null when unset.
void HTAnchor_setTitle(HTDocAnchor *anchor, const char *title);
const char *HTAnchor_title(HTDocAnchor *anchor);

// Marks the document as a searchable index; HTAnchor_isIndex reads the mark.
void HTAnchor_setIndex(HTDocAnchor *anchor);
bool HTAnchor_isIndex(HTDocAnchor *anchor);

// The access method last chosen for the document.
void HTAnchor_setProtocol(HTDocAnchor *anchor, struct HTAccessMethod *protocol);
struct HTAccessMethod *HTAnchor_protocol(HTDocAnchor *anchor);

// The address last used to fetch the document: copied in; read back owned by the anchor.
void HTAnchor_setPhysical(HTDocAnchor *anchor, const char *physical);
const char *HTAnchor_physical(HTDocAnchor *anchor);

// Creates the registries of all anchors (room for 256 document and 1024 sub anchors) when they
// do not exist yet. Lookups create them on demand as well.
void HTAnchor_initRegistry(void);

// Frees every anchor, the address table and the registries; lookups start afresh afterwards.
void HTAnchor_deleteAll(void);

// How many anchors of each kind are registered and how many the registries have room for.
struct HTAnchorRegistryInfo {
    size_t documents, documentCapacity;
    size_t subs, subCapacity;
};
HTAnchorRegistryInfo HTAnchor_registryInfo(void);
