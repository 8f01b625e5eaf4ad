// Sorted trees: in-order walks with ties in insertion order, and balanced shape.
#include "HTBTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "ErrRecorder.h"
#include "FailingAlloc.h"

namespace {

// Builds trees of keyed items and compares their in-order walk with the order a stable sort would
// give. The serial number tells equal keys apart, so a tie in the wrong place shows up. Walk reads
// a tree only through its iteration calls, while CheckShape goes through the node links directly
// to verify parents, depths and height.
struct Item {
    int key;
    int serial;  // insertion order, to see where ties went
};

// Subtracting the two comparisons gives 1, 0 or -1, and unlike x - y it cannot overflow.
int CompareItems(const void *a, const void *b) {
    int x = static_cast<const Item *>(a)->key, y = static_cast<const Item *>(b)->key;
    return (x > y) - (x < y);
}

// Items come from malloc because the tests that use them leave their release to HTBTree_freeAll;
// the tests with items on the stack end with HTBTree_free.
Item *NewItem(int key, int serial) {
    Item *item = static_cast<Item *>(malloc(sizeof(Item)));
    item->key = key;
    item->serial = serial;
    return item;
}

std::vector<std::pair<int, int>> Walk(HTBTree *tree) {
    std::vector<std::pair<int, int>> seen;
    // A null element asks for the first one and a null result ends the walk, so an empty tree
    // gives an empty vector.
    for (HTBTElement *e = HTBTree_next(tree, nullptr); e; e = HTBTree_next(tree, e)) {
        const Item *item = static_cast<const Item *>(HTBTree_object(e));
        seen.emplace_back(item->key, item->serial);
    }
    return seen;
}

// Checks the links and recorded depths of the subtree at e; returns its height.
int CheckShape(const HTBTElement *e, const HTBTElement *up, int *nodes) {
    // A missing child has height 0, so a leaf must record 0 on both sides and returns 1.
    if (!e) return 0;
    ++*nodes;
    EXPECT_EQ(up, e->up);
    int left = CheckShape(e->left, e, nodes), right = CheckShape(e->right, e, nodes);
    EXPECT_EQ(left, e->left_depth);
    EXPECT_EQ(right, e->right_depth);
    return 1 + std::max(left, right);
}

}  // namespace

TEST(HTBTree, WalksInOrderWithTiesInInsertionOrder) {
    HTBTree *tree = HTBTree_new(CompareItems);
    ASSERT_NE(nullptr, tree);
    EXPECT_EQ(nullptr, HTBTree_next(tree, nullptr));
    const int keys[] = {5, 3, 8, 3};
    for (int i = 0; i < 4; ++i) HTBTree_add(tree, NewItem(keys[i], i));
    // Key 3 was added as serials 1 and 3, and the earlier one has to come first.
    const std::vector<std::pair<int, int>> want = {{3, 1}, {3, 3}, {5, 0}, {8, 2}};
    EXPECT_EQ(want, Walk(tree));
    HTBTree_freeAll(tree);
}

TEST(HTBTree, RandomInsertionsKeepAStableSortedWalkAndSoundLinks) {
    std::mt19937 random(1234);
    for (int round = 0; round < 20; ++round) {
        HTBTree *tree = HTBTree_new(CompareItems);
        std::vector<std::pair<int, int>> want;
        // Sizes run from 1 item in round 0 to 1 + 19 * 37 = 704 in the last.
        const int count = 1 + round * 37;
        for (int i = 0; i < count; ++i) {
            int key = static_cast<int>(random() % (round % 2 ? 10 : 1000));  // many ties on odd rounds
            HTBTree_add(tree, NewItem(key, i));
            want.emplace_back(key, i);
        }
        // Comparing only the keys leaves ties to the stable sort, which keeps them in insertion
        // order.
        std::stable_sort(want.begin(), want.end(),
                         [](const std::pair<int, int> &a, const std::pair<int, int> &b) { return a.first < b.first; });
        EXPECT_EQ(want, Walk(tree)) << "round " << round;
        int nodes = 0;
        CheckShape(tree->top, nullptr, &nodes);
        EXPECT_EQ(count, nodes);
        HTBTree_freeAll(tree);
    }
}

TEST(HTBTree, SortedInputStaysShallow) {
    for (bool ascending : {true, false}) {
        HTBTree *tree = HTBTree_new(CompareItems);
        // The second pass adds 1000 down to 1, so both edges of the tree get the one-sided growth.
        for (int i = 1; i <= 1000; ++i) HTBTree_add(tree, NewItem(ascending ? i : 1001 - i, i));
        int nodes = 0;
        int height = CheckShape(tree->top, nullptr, &nodes);
        EXPECT_EQ(1000, nodes);
        // Without balancing, sorted input would make a chain 1000 high; 1000 nodes need at least
        // 10 levels, as 9 hold only 511.
        EXPECT_LE(height, 12) << "log2(1000) is about 10";
        std::vector<std::pair<int, int>> walk = Walk(tree);
        ASSERT_EQ(1000u, walk.size());
        EXPECT_TRUE(std::is_sorted(walk.begin(), walk.end()));
        HTBTree_freeAll(tree);
    }
}

TEST(HTBTree, FreeLeavesObjectsAloneAndNullTreesAreIgnored) {
    Item items[3] = {{2, 0}, {1, 1}, {3, 2}};
    HTBTree *tree = HTBTree_new(CompareItems);
    for (Item &item : items) HTBTree_add(tree, &item);
    HTBTree_free(tree);  // the items live on the stack: freeing them would crash
    HTBTree_add(nullptr, &items[0]);
    EXPECT_EQ(nullptr, HTBTree_next(nullptr, nullptr));
    HTBTree_freeAll(nullptr);
    HTBTree_free(nullptr);
}

TEST(HTBTree, OutOfMemoryIsReportedAndLeavesTheTreeAsItWas) {
    ErrRecorder errors;
    Item items[2] = {{1, 0}, {2, 1}};
    HTBTree *tree = HTBTree_new(CompareItems);
    HTBTree_add(tree, &items[0]);
    {
        FailingAllocations fail;
        // The add returns nothing, so its failure shows only in the recorder and in the walk
        // below.
        HTBTree_add(tree, &items[1]);
        EXPECT_EQ(nullptr, HTBTree_new(CompareItems));
    }
    HTBTElement *first = HTBTree_next(tree, nullptr);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(&items[0], HTBTree_object(first));
    EXPECT_EQ(nullptr, HTBTree_next(tree, first));
    ASSERT_EQ(2u, ErrRecorder::texts().size());
    EXPECT_EQ("Out of memory: HTBTree HTBTree_add", ErrRecorder::texts()[0]);
    EXPECT_EQ("Out of memory: HTBTree HTBTree_new", ErrRecorder::texts()[1]);
    HTBTree_free(tree);
}
