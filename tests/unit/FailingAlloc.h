// FailingAlloc.h — makes malloc, calloc and realloc fail on purpose inside one scope.
//
// The unit test program is linked with the allocator wrapped, so every allocation of the code
// under test passes through here. While a FailingAllocations object lives, the first `after`
// allocations succeed and every later one returns null. Allocations made inside the C++
// runtime (operator new, strdup) are not affected.
#pragma once

class FailingAllocations {
  public:
    explicit FailingAllocations(int after = 0);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations &) = delete;
    FailingAllocations &operator=(const FailingAllocations &) = delete;

    // How many allocations have failed so far in this scope.
    int failures() const;
    // How many allocations were asked for so far in this scope, failed or not.
    int allocations() const;
};
