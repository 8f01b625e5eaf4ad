// HTBTree.h — sorted binary trees, walked in order.
//
// Objects are kept, not copied, in the order of the tree's compare function; equal objects
// follow those already present, so a walk yields ties in insertion order. The tree balances
// itself on insertion, which changes only the cost of later insertions and walks.
#pragma once

#include <cstdint>

// Compares two objects like strcmp: negative, zero or positive.
typedef int HTComparer(const void *a, const void *b);

struct HTBTElement {
    void *object;
    HTBTElement *up;  // parent node, null at the top
    HTBTElement *left;
    int32_t left_depth;  // height of the left subtree: 0 when there is none
    HTBTElement *right;
    int32_t right_depth;
};

struct HTBTree {
    HTComparer *compare;
    HTBTElement *top;
};

// A new empty tree ordered by compare; null (reported) when out of memory.
HTBTree *HTBTree_new(HTComparer *compare);

// Inserts object (not copied). A null tree is ignored; out of memory is reported and leaves
// the tree unchanged (the object stays the caller's).
void HTBTree_add(HTBTree *tree, void *object);

// With node null the first node in order, else the node after node; null after the last.
HTBTElement *HTBTree_next(HTBTree *tree, HTBTElement *node);

// The object of a node.
inline void *HTBTree_object(const HTBTElement *node) { return node ? node->object : nullptr; }

// Frees every node and, with free, every object (each must be one malloc block), then the tree.
void HTBTree_freeAll(HTBTree *tree);

// Frees every node and the tree but leaves the objects alone.
void HTBTree_free(HTBTree *tree);
