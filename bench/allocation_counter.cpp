/*
 * Replaces the global new and delete with malloc and free, adding one to a shared count per
 * allocation.
 */
#include "bench/allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
uint64_t allocations = 0;
}  // namespace

uint64_t allocationCount() { return allocations; }

void* operator new(std::size_t bytes) {
    ++allocations;
    // malloc may answer a zero size with null, which would pass for failure here.
    if (void* p = std::malloc(bytes ? bytes : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) { return operator new(bytes); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
