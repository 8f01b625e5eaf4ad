// HTAnchor.cpp — the address table and the registries of all anchors.
//
// Document anchors are found through a fixed table of 101 hash buckets, each a list with the
// newest anchor first. The bucket is chosen from the exact bytes of the address, and within it
// addresses are compared exactly too, letter case included: "http://h/A.html" and
// "http://h/a.html" are two documents (paths are case-sensitive on most servers), and which
// anchor an address gives never depends on which other addresses share its bucket. Callers
// that want "HTTP:" and "http:" to meet normalize the address first.
//
// Every anchor is also entered in one of two registries, which exist only so that
// HTAnchor_deleteAll can free everything; nothing else ever frees an anchor.
#include "HTAnchor.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "ERR.h"
#include "HTParse.h"
#include "HTString.h"

namespace {

constexpr unsigned kBuckets = 101;
constexpr size_t kInitialDocuments = 256;
constexpr size_t kInitialSubs = 1024;

HTList *g_table[kBuckets];  // bucket lists, created on first use

template <class T>
struct Registry {
    T **items = nullptr;
    size_t count = 0;
    size_t capacity = 0;
};
Registry<HTDocAnchor> g_documents;
Registry<HTSubAnchor> g_subs;

unsigned Hash(const char *s) {
    unsigned h = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; ++p)
        h = (3 * h + *p) % kBuckets;
    return h;
}

// Makes room for one more entry: creates the registry with its initial room, or doubles a full
// one into a new zeroed array. False (reported against operation) when out of memory.
template <class T>
bool Reserve(Registry<T> &r, size_t initial, const char *operation) {
    if (r.items && r.count < r.capacity) return true;
    size_t capacity = r.items ? r.capacity * 2 : initial;
    T **items = capacity > r.capacity && capacity <= static_cast<size_t>(-1) / sizeof(T *)
                    ? static_cast<T **>(calloc(capacity, sizeof(T *)))
                    : nullptr;
    if (!items) {
        ERR_OutOfMemory("HTAnchor", operation);
        return false;
    }
    if (r.count) memcpy(items, r.items, r.count * sizeof(T *));
    free(r.items);
    r.items = items;
    r.capacity = capacity;
    return true;
}

// Puts anchor at the front of list; false when the list could not take it (reported).
bool Prepend(HTList *list, void *anchor) {
    HTList_addObject(list, anchor);
    return list->next && list->next->object == anchor;
}

HTDocAnchor *FindDocument(const char *address, const char *operation) {
    HTList *&bucket = g_table[Hash(address)];
    if (!bucket && !(bucket = HTList_new())) return nullptr;
    HTList *cur = bucket;
    while (HTDocAnchor *anchor = static_cast<HTDocAnchor *>(HTList_nextObject(cur)))
        if (anchor->address && strcmp(anchor->address, address) == 0) return anchor;

    if (!Reserve(g_documents, kInitialDocuments, operation)) return nullptr;
    HTDocAnchor *anchor = new (std::nothrow) HTDocAnchor();
    if (!anchor) {
        ERR_OutOfMemory("HTAnchor", operation);
        return nullptr;
    }
    anchor->parent = anchor;
    if (!HTSACopy(&anchor->address, address) || !Prepend(bucket, anchor)) {
        free(anchor->address);
        delete anchor;
        return nullptr;
    }
    g_documents.items[g_documents.count++] = anchor;
    return anchor;
}

}  // namespace

HTAnchor *HTAnchor_findAddress(const char *address) {
    if (!address) return nullptr;
    char *tag = HTParse(address, "", PART_ANCHOR);
    if (!tag) return nullptr;
    HTAnchor *result;
    if (*tag) {
        char *document = HTParse(address, "", PART_ACCESS | PART_HOST | PART_PATH | PART_PUNCTUATION);
        HTDocAnchor *parent = document ? FindDocument(document, "HTAnchor_findAddress") : nullptr;
        free(document);
        result = HTAnchor_findChild(parent, tag);
    } else {
        // A bare "#" at the end is no anchor part: the address is kept whole.
        result = FindDocument(address, "HTAnchor_findAddress");
    }
    free(tag);
    return result;
}

HTSubAnchor *HTAnchor_findChild(HTDocAnchor *parent, const char *tag) {
    if (!parent) return nullptr;
    if (!parent->children) {
        if (!(parent->children = HTList_new())) return nullptr;
    } else if (tag && *tag) {
        HTList *cur = parent->children;
        while (HTSubAnchor *child = static_cast<HTSubAnchor *>(HTList_nextObject(cur)))
            if (child->tag && strcasecomp(child->tag, tag) == 0) return child;
    }

    if (!Reserve(g_subs, kInitialSubs, "HTAnchor_findChild")) return nullptr;
    HTSubAnchor *child = new (std::nothrow) HTSubAnchor();
    if (!child) {
        ERR_OutOfMemory("HTAnchor", "HTAnchor_findChild");
        return nullptr;
    }
    child->parent = parent;
    if ((tag && !HTSACopy(&child->tag, tag)) || !Prepend(parent->children, child)) {
        free(child->tag);
        delete child;
        return nullptr;
    }
    g_subs.items[g_subs.count++] = child;
    return child;
}

char *HTAnchor_address(HTAnchor *anchor) {
    if (!anchor) return nullptr;
    const char *address = anchor->parent && anchor->parent->address ? anchor->parent->address : "";
    // An empty tag names no place, so such a sub anchor stands for its whole document.
    const char *tag = HTAnchor_isDocument(anchor) ? nullptr : static_cast<HTSubAnchor *>(anchor)->tag;
    if (tag && !*tag) tag = nullptr;
    size_t addressLen = strlen(address), tagLen = tag ? strlen(tag) + 1 : 0;
    char *result = static_cast<char *>(malloc(addressLen + tagLen + 1));
    if (!result) {
        ERR_OutOfMemory("HTAnchor", "HTAnchor_address");
        return nullptr;
    }
    memcpy(result, address, addressLen);
    if (tag) {
        result[addressLen] = '#';
        memcpy(result + addressLen + 1, tag, tagLen - 1);
    }
    result[addressLen + tagLen] = '\0';
    return result;
}

HTDocAnchor *HTAnchor_parent(HTAnchor *anchor) { return anchor ? anchor->parent : nullptr; }

void HTAnchor_setTitle(HTDocAnchor *anchor, const char *title) {
    if (anchor) HTSACopy(&anchor->title, title);
}

const char *HTAnchor_title(HTDocAnchor *anchor) { return anchor ? anchor->title : nullptr; }

void HTAnchor_setIndex(HTDocAnchor *anchor) {
    if (anchor) anchor->is_index = true;
}

bool HTAnchor_isIndex(HTDocAnchor *anchor) { return anchor && anchor->is_index; }

void HTAnchor_setProtocol(HTDocAnchor *anchor, struct HTAccessMethod *protocol) {
    if (anchor) anchor->protocol = protocol;
}

struct HTAccessMethod *HTAnchor_protocol(HTDocAnchor *anchor) { return anchor ? anchor->protocol : nullptr; }

void HTAnchor_setPhysical(HTDocAnchor *anchor, const char *physical) {
    if (anchor) HTSACopy(&anchor->physical, physical);
}

const char *HTAnchor_physical(HTDocAnchor *anchor) { return anchor ? anchor->physical : nullptr; }

void HTAnchor_initRegistry(void) {
    if (!g_documents.items) Reserve(g_documents, kInitialDocuments, "HTAnchor_initRegistry");
    if (!g_subs.items) Reserve(g_subs, kInitialSubs, "HTAnchor_initRegistry");
}

void HTAnchor_deleteAll(void) {
    for (HTList *&bucket : g_table) {
        HTList_delete(bucket);
        bucket = nullptr;
    }
    for (size_t i = 0; i < g_documents.count; ++i) {
        HTDocAnchor *anchor = g_documents.items[i];
        HTList_delete(anchor->children);
        free(anchor->physical);
        free(anchor->title);
        free(anchor->address);
        delete anchor;
    }
    free(g_documents.items);
    g_documents = Registry<HTDocAnchor>();
    for (size_t i = 0; i < g_subs.count; ++i) {
        free(g_subs.items[i]->tag);
        delete g_subs.items[i];
    }
    free(g_subs.items);
    g_subs = Registry<HTSubAnchor>();
}

HTAnchorRegistryInfo HTAnchor_registryInfo(void) {
    return {g_documents.count, g_documents.capacity, g_subs.count, g_subs.capacity};
}
