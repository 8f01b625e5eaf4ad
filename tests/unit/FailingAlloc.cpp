// FailingAlloc.cpp — the allocator wrappers behind FailingAllocations.
#include "FailingAlloc.h"

#include <cstddef>

extern "C" {
// With the linker's --wrap option, calls to malloc land in __wrap_malloc, while __real_malloc
// reaches the C library's own; calloc and realloc work alike.
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *ptr, size_t size);
void *__wrap_malloc(size_t size);
void *__wrap_calloc(size_t count, size_t size);
void *__wrap_realloc(void *ptr, size_t size);
}

namespace {

bool g_armed = false;
int g_remaining = 0;
int g_failures = 0;
int g_allocations = 0;

// With after = 2, calls one and two take g_remaining to 0, and the third and later ones fail.
bool ShouldFail() {
    if (!g_armed) return false;
    ++g_allocations;
    if (g_remaining > 0) {
        --g_remaining;
        return false;
    }
    ++g_failures;
    return true;
}

}  // namespace

void *__wrap_malloc(size_t size) { return ShouldFail() ? nullptr : __real_malloc(size); }
void *__wrap_calloc(size_t count, size_t size) { return ShouldFail() ? nullptr : __real_calloc(count, size); }
// On failure ptr is left untouched, as with a real realloc, so the caller still owns it.
void *__wrap_realloc(void *ptr, size_t size) { return ShouldFail() ? nullptr : __real_realloc(ptr, size); }

// Scopes must not nest: the state is global, so an inner one restarts the counts and its end
// disarms both.
FailingAllocations::FailingAllocations(int after) {
    g_remaining = after;
    g_failures = 0;
    g_allocations = 0;
    g_armed = true;
}

FailingAllocations::~FailingAllocations() { g_armed = false; }

int FailingAllocations::failures() const { return g_failures; }

int FailingAllocations::allocations() const { return g_allocations; }
