// CountingAllocator: replaces the global operator new and delete of the test program that
// includes it by ones that count the blocks asked for and refuse (with std::bad_alloc, or null for
// the nothrow forms) any block larger than a limit the test sets. Include it in exactly one
// source file of a test program; the program's other files that set a limit or count include
// support/AllocationLimit.h alone. No other program is touched.
//
// What it shows: how often code allocates (a growth rule), and what code does when memory runs
// out, without asking the machine for gigabytes. Blocks come from malloc and go back to free, so
// the sanitizers still see every one of them. The aligned forms keep the library's own pair.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#include "support/AllocationLimit.h"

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
