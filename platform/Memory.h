// Memory.h — large blocks: zero-filled storage of megabytes that is about to be filled, for
// a document's text and elements and for large byte buffers.
//
// Touching fresh memory costs a page fault per page, which on a virtual machine is dear.
// Natively a large block is taken straight from the system, aligned to the large pages of the
// processor (2 MB) and advised to use them, so filling it costs one fault per 2 MB instead of
// one per 4 KB. Elsewhere a large block is an ordinary zero-filled allocation. Either way only
// these functions allocate, grow and free one: a large block is never passed to free().
#pragma once

#include <cstddef>

// Blocks smaller than this are not worth a large page; callers allocate them as usual.
enum { PL_LARGE_BLOCK_MIN = 256 * 1024 };

// The size to ask for when at least wanted bytes are needed: natively, from
// PL_LARGE_BLOCK_MIN up, whole large pages, since the last one is zeroed whole anyway.
size_t PL_LargeBlockSize(size_t wanted);

// A new zero-filled block of size bytes, or null when it cannot be had (not reported).
void *PL_LargeAlloc(size_t size);

// The block grown from oldSize to newSize bytes, contents kept and the new part zero-filled;
// it may move. Null when it cannot grow; the block is then unchanged.
void *PL_LargeRealloc(void *block, size_t oldSize, size_t newSize);

// Frees a block from PL_LargeAlloc or PL_LargeRealloc of size bytes (null is fine).
void PL_LargeFree(void *block, size_t size);
