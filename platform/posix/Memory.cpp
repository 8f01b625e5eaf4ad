// Memory.cpp — large blocks straight from the kernel: anonymous mappings aligned to 2 MB and
// advised to use transparent huge pages, grown with mremap (no copy; the new pages are zero).
// Where the system has no huge pages the advice is simply not given.
#include "Memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>

namespace {

const size_t kLargePage = size_t(2) << 20;

size_t RoundUp(size_t n) { return (n + kLargePage - 1) & ~(kLargePage - 1); }

// An aligned stretch of length bytes (a multiple of kLargePage) of fresh zero pages, or null:
// a larger mapping with its unaligned head and tail given back.
void *MapAligned(size_t length) {
    if (length > SIZE_MAX - kLargePage) return nullptr;
    void *raw = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    uintptr_t begin = uintptr_t(raw), start = (begin + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
    uintptr_t end = begin + length + kLargePage;
    if (start > begin) munmap(raw, start - begin);
    if (end > start + length) munmap(reinterpret_cast<void *>(start + length), end - start - length);
    return reinterpret_cast<void *>(start);
}

void Advise(void *block, size_t length) {
#if defined(MADV_HUGEPAGE)
    madvise(block, length, MADV_HUGEPAGE);
#else
    (void)block;
    (void)length;
#endif
}

}  // namespace

size_t PL_LargeBlockSize(size_t wanted) {
    if (wanted < PL_LARGE_BLOCK_MIN || wanted > SIZE_MAX - kLargePage) return wanted;
    return RoundUp(wanted);
}

void *PL_LargeAlloc(size_t size) {
    size_t length = RoundUp(size ? size : 1);
    void *block = MapAligned(length);
    if (block) Advise(block, length);
    return block;
}

void *PL_LargeRealloc(void *block, size_t oldSize, size_t newSize) {
    if (!block) return PL_LargeAlloc(newSize);
    size_t oldLength = RoundUp(oldSize ? oldSize : 1), newLength = RoundUp(newSize ? newSize : 1);
    if (newLength <= oldLength) return block;
#if defined(__linux__)
    // In place when the addresses after the block are free; else the pages move, uncopied, to
    // a fresh aligned stretch.
    void *grown = mremap(block, oldLength, newLength, 0);
    if (grown == MAP_FAILED) {
        void *target = MapAligned(newLength);
        if (!target) return nullptr;
        grown = mremap(block, oldLength, newLength, MREMAP_MAYMOVE | MREMAP_FIXED, target);
        if (grown == MAP_FAILED) {
            munmap(target, newLength);
            return nullptr;
        }
    }
    Advise(grown, newLength);
    return grown;
#else
    void *grown = PL_LargeAlloc(newSize);
    if (!grown) return nullptr;
    memcpy(grown, block, oldSize);
    PL_LargeFree(block, oldSize);
    return grown;
#endif
}

void PL_LargeFree(void *block, size_t size) {
    if (block) munmap(block, RoundUp(size ? size : 1));
}
