// HTList.cpp — singly linked lists with insertion at the front.
//
// The head node stays in place for the whole life of the list, so callers may keep pointers to
// it while objects come and go.
#include "HTList.h"

#include <cstdlib>

#include "ERR.h"

// Keeps a collection as a chain of nodes behind a head node that carries no object. Additions and
// the removal of the newest object work right after the head at constant cost, while the other
// operations walk the chain from there. Objects are matched by pointer, never by content.
HTList *HTList_new(void) {
    HTList *me = static_cast<HTList *>(malloc(sizeof(HTList)));
    if (!me) {
        ERR_OutOfMemory("HTList", "HTList_new");
        return nullptr;
    }
    me->object = nullptr;
    me->next = nullptr;
    return me;
}

void HTList_delete(HTList *me) {
    while (me) {
        // Read before the node is freed, since its link is gone afterwards.
        HTList *next = me->next;
        free(me);
        me = next;
    }
}

void HTList_addObject(HTList *me, void *object) {
    if (!me) return;
    HTList *node = static_cast<HTList *>(malloc(sizeof(HTList)));
    if (!node) {
        ERR_OutOfMemory("HTList", "HTList_addObject");
        return;
    }
    node->object = object;
    node->next = me->next;
    me->next = node;
}

int HTList_removeObject(HTList *me, void *object) {
    if (!me) return 0;
    // Starting at the head gives even the first object a predecessor, so unlinking needs no
    // special case.
    for (HTList *prev = me; prev->next; prev = prev->next) {
        HTList *node = prev->next;
        if (node->object == object) {
            prev->next = node->next;
            free(node);
            return 1;
        }
    }
    return 0;
}

// Last means most recently added, the node right after the head. Null can also be a stored null
// object.
void *HTList_removeLastObject(HTList *me) {
    if (!me || !me->next) return nullptr;
    HTList *node = me->next;
    void *object = node->object;
    me->next = node->next;
    free(node);
    return object;
}

int HTList_count(HTList *me) {
    int count = 0;
    if (me)
        for (HTList *node = me->next; node; node = node->next) ++count;
    return count;
}

int HTList_indexOf(HTList *me, void *object) {
    if (!me) return -1;
    int position = 0;
    for (HTList *node = me->next; node; node = node->next, ++position)
        if (node->object == object) return position;
    return -1;
}

void *HTList_objectAt(HTList *me, int position) {
    if (!me || position < 0) return nullptr;
    for (HTList *node = me->next; node; node = node->next, --position)
        if (position == 0) return node->object;
    return nullptr;
}
