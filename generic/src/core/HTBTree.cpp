// HTBTree.cpp — sorted binary trees with depth-balanced insertion.
//
// Each node records the heights of its two subtrees. After an insertion the heights are brought
// up to date from the new leaf upwards, and any node whose sides differ by two or more is
// rotated once towards its shallower side. The rotations are capped at seven per insertion, and
// a bare three-node zig-zag (which one rotation only mirrors) ends them, so an insertion always
// terminates; the in-order sequence is never affected by a rotation.
#include "HTBTree.h"

#include <cstdlib>

#include "ERR.h"

namespace {

constexpr int kMaxRotations = 7;

int32_t Height(const HTBTElement *e) {
    if (!e) return 0;
    return 1 + (e->left_depth > e->right_depth ? e->left_depth : e->right_depth);
}

// Sets the depths of e from its children.
void Refresh(HTBTElement *e) {
    e->left_depth = Height(e->left);
    e->right_depth = Height(e->right);
}

// Carries the height of child up through its ancestors until one does not change.
void PropagateUp(HTBTElement *child) {
    for (HTBTElement *parent = child->up; parent; child = parent, parent = parent->up) {
        int32_t h = Height(child);
        int32_t &side = parent->left == child ? parent->left_depth : parent->right_depth;
        if (side == h) break;
        side = h;
    }
}

// Puts replacement where node hangs from its parent (or at the top).
void Replace(HTBTree *tree, HTBTElement *node, HTBTElement *replacement) {
    HTBTElement *parent = node->up;
    replacement->up = parent;
    if (!parent)
        tree->top = replacement;
    else if (parent->left == node)
        parent->left = replacement;
    else
        parent->right = replacement;
}

// Rotates node towards its shallower side: the child on the deeper side takes its place.
void Rotate(HTBTree *tree, HTBTElement *node) {
    bool leftDeeper = node->left_depth > node->right_depth;
    HTBTElement *child = leftDeeper ? node->left : node->right;
    HTBTElement *inner = leftDeeper ? child->right : child->left;
    Replace(tree, node, child);
    if (leftDeeper) {
        child->right = node;
        node->left = inner;
    } else {
        child->left = node;
        node->right = inner;
    }
    node->up = child;
    if (inner) inner->up = node;
    Refresh(node);
    Refresh(child);
    PropagateUp(child);
}

// A node with one child whose only child sits on the inner side and is a leaf.
bool IsBareZigZag(const HTBTElement *node) {
    const HTBTElement *child = node->left ? node->left : node->right;
    if (!child || (node->left && node->right)) return false;
    const HTBTElement *inner = node->left ? child->right : child->left;
    const HTBTElement *outer = node->left ? child->left : child->right;
    return inner && !outer && !inner->left && !inner->right;
}

HTBTElement *Leftmost(HTBTElement *e) {
    while (e && e->left) e = e->left;
    return e;
}

void FreeNodes(HTBTree *tree, bool objects) {
    // Iterative post-order walk through the parent links: no recursion depth to worry about.
    HTBTElement *e = tree->top;
    while (e) {
        if (e->left) {
            e = e->left;
        } else if (e->right) {
            e = e->right;
        } else {
            HTBTElement *parent = e->up;
            if (parent) (parent->left == e ? parent->left : parent->right) = nullptr;
            if (objects) free(e->object);
            free(e);
            e = parent;
        }
    }
    tree->top = nullptr;
}

}  // namespace

HTBTree *HTBTree_new(HTComparer *compare) {
    HTBTree *tree = static_cast<HTBTree *>(malloc(sizeof(HTBTree)));
    if (!tree) {
        ERR_OutOfMemory("HTBTree", "HTBTree_new");
        return nullptr;
    }
    tree->compare = compare;
    tree->top = nullptr;
    return tree;
}

void HTBTree_add(HTBTree *tree, void *object) {
    if (!tree) return;
    HTBTElement *leaf = static_cast<HTBTElement *>(calloc(1, sizeof(HTBTElement)));
    if (!leaf) {
        ERR_OutOfMemory("HTBTree", "HTBTree_add");
        return;
    }
    leaf->object = object;
    if (!tree->top) {
        tree->top = leaf;
        return;
    }

    // Ties go right, after the equal objects already present.
    HTBTElement *parent = tree->top;
    for (;;) {
        bool goLeft = tree->compare(object, parent->object) < 0;
        HTBTElement *&slot = goLeft ? parent->left : parent->right;
        if (!slot) {
            slot = leaf;
            leaf->up = parent;
            break;
        }
        parent = slot;
    }
    PropagateUp(leaf);

    int rotations = 0;
    HTBTElement *node = parent;
    while (node && rotations < kMaxRotations) {
        int32_t diff = node->left_depth - node->right_depth;
        if (diff >= 2 || diff <= -2) {
            bool last = IsBareZigZag(node);
            Rotate(tree, node);
            ++rotations;
            if (last) break;
            continue;  // the node now sits one level lower: check it again, then upwards
        }
        node = node->up;
    }
}

HTBTElement *HTBTree_next(HTBTree *tree, HTBTElement *node) {
    if (!tree) return nullptr;
    if (!node) return Leftmost(tree->top);
    if (node->right) return Leftmost(node->right);
    while (node->up && node->up->right == node) node = node->up;
    return node->up;
}

void HTBTree_freeAll(HTBTree *tree) {
    if (!tree) return;
    FreeNodes(tree, true);
    free(tree);
}

void HTBTree_free(HTBTree *tree) {
    if (!tree) return;
    FreeNodes(tree, false);
    free(tree);
}
