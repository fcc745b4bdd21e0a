// AllocationLimit.h: the counters and the limit of the counting allocator (CountingAllocator.h).
// A test file of a program whose counting allocator another file installs includes this alone;
// `CountingAllocatorInstalled` tells whether the program has one.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace tvk::test {

namespace counting_allocator {

inline std::atomic<uint64_t> g_allocations{0};
inline std::atomic<size_t> g_limit{SIZE_MAX};

inline void* Allocate(size_t bytes) noexcept
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (bytes > g_limit.load(std::memory_order_relaxed)) return nullptr;
    return std::malloc(bytes ? bytes : 1);
}

inline void* AllocateOrThrow(size_t bytes)
{
    void* block = Allocate(bytes);
    if (!block) throw std::bad_alloc();
    return block;
}

// Out of line, so that the compiler does not pair an inlined `free` with a `new` expression.
__attribute__((noinline)) inline void Free(void* block) noexcept { std::free(block); }

}  // namespace counting_allocator

// The blocks (single objects and arrays) asked for since the program started.
inline uint64_t AllocationCount() { return counting_allocator::g_allocations.load(); }

// Refuses blocks larger than `bytes` while it lives.
class AllocationLimit {
public:
    explicit AllocationLimit(size_t bytes) { counting_allocator::g_limit.store(bytes); }
    ~AllocationLimit() { counting_allocator::g_limit.store(SIZE_MAX); }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

// Whether the program's operator new is the counting one.
inline bool CountingAllocatorInstalled()
{
    const uint64_t before = AllocationCount();
    // Called by name: a new expression's block may be optimised away.
    ::operator delete(::operator new(1));
    return AllocationCount() != before;
}

}  // namespace tvk::test

