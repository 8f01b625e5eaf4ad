// Memory.cpp — transparent huge pages for large blocks, where the kernel offers them on
// request. The advice covers every page the block touches, its first and last included: a
// mapping advised only in part is split in two, and the allocator can then no longer grow the
// block in place (it copies it instead). The advice never changes what the pages hold.
#include "Memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

const size_t kLargePage = size_t(2) << 20;

}  // namespace

void PL_AdviseLargeBlock(void *block, size_t size) {
#if defined(MADV_HUGEPAGE)
    if (!block || size < kLargePage) return;
    uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    if (page == 0) return;
    uintptr_t start = uintptr_t(block) & ~(page - 1);
    uintptr_t end = (uintptr_t(block) + size + page - 1) & ~(page - 1);
    if (end > start) madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}
