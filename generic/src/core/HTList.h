// HTList.h — singly linked lists with insertion at the front.
//
// A list is a head node (object always null) followed by the nodes; iterating from the head
// yields the most recently added object first and stops at the first null object. A list
// never owns its objects.
#pragma once

struct HTList {
    void *object;
    HTList *next;
};

// A new empty list, or null (reported) when out of memory.
HTList *HTList_new(void);

// Frees every node, the head included; the objects are untouched. A null list is ignored.
void HTList_delete(HTList *me);

// Inserts object directly after the head. A null list is ignored; out of memory is reported
// and leaves the list unchanged.
void HTList_addObject(HTList *me, void *object);

// Unlinks the first node (from the head) holding object: 1, or 0 when absent or me is null.
int HTList_removeObject(HTList *me, void *object);

// Unlinks the most recently added node and returns its object; null when empty.
void *HTList_removeLastObject(HTList *me);

// Number of objects; 0 for a null list.
int HTList_count(HTList *me);

// 0-based position of the first node holding object (0 = most recently added); -1 when absent
// or me is null.
int HTList_indexOf(HTList *me, void *object);

// The object at a 0-based position; null for a negative position, one past the end or a null
// list.
void *HTList_objectAt(HTList *me, int position);

// Steps cur to its next node and returns that node's object, or null at the end:
//     HTList *cur = list; void *obj; while ((obj = HTList_nextObject(cur))) ...
inline void *HTList_nextObject(HTList *&cur) {
    if (!cur || !cur->next) return nullptr;
    cur = cur->next;
    return cur->object;
}

// True when the list is null or holds no nodes.
inline bool HTList_isEmpty(const HTList *me) { return !me || !me->next; }
