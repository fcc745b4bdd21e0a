// CountingAllocator: replaces the global operator new and delete of the test program that
// includes it by ones that count the blocks asked for and refuse (with std::bad_alloc, or null for
// the nothrow forms) any block larger than a limit the test sets. Include it in exactly one
// source file of a test program (a test program is one file); no other program is touched.
//
// What it shows: how often code allocates (a growth rule), and what code does when memory runs
// out, without asking the machine for gigabytes. Blocks come from malloc and go back to free, so
// the sanitizers still see every one of them. The aligned forms keep the library's own pair.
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

}  // namespace tvk::test

void* operator new(size_t bytes) { return tvk::test::counting_allocator::AllocateOrThrow(bytes); }
void* operator new[](size_t bytes) { return tvk::test::counting_allocator::AllocateOrThrow(bytes); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return tvk::test::counting_allocator::Allocate(bytes); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return tvk::test::counting_allocator::Allocate(bytes); }
void operator delete(void* block) noexcept { tvk::test::counting_allocator::Free(block); }
void operator delete[](void* block) noexcept { tvk::test::counting_allocator::Free(block); }
void operator delete(void* block, size_t) noexcept { tvk::test::counting_allocator::Free(block); }
void operator delete[](void* block, size_t) noexcept { tvk::test::counting_allocator::Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { tvk::test::counting_allocator::Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { tvk::test::counting_allocator::Free(block); }
