// Memory.cpp — Windows gives large pages only to privileged programs, so a large block is an
// ordinary zero-filled allocation.
#include "Memory.h"

#include <cstdlib>
#include <cstring>

size_t PL_LargeBlockSize(size_t wanted) { return wanted; }

void *PL_LargeAlloc(size_t size) { return calloc(size ? size : 1, 1); }

void *PL_LargeRealloc(void *block, size_t oldSize, size_t newSize) {
    if (newSize <= oldSize) return block;
    char *grown = static_cast<char *>(realloc(block, newSize));
    if (grown) memset(grown + oldSize, 0, newSize - oldSize);
    return grown;
}

void PL_LargeFree(void *block, size_t) { free(block); }
