/*
 * Checks how ChunkAllocator hands out fixed-size elements from chunks. The constructor takes the
 * element size and the number of elements per chunk; Allocate adds a chunk when none is free, Free
 * makes an element available again, and returning the last used element releases all chunks.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "foundation/ChunkAllocator.h"

TEST(ChunkAllocator, AllocatesAChunkWhenAllElementsAreHandedOut)
{
    ChunkAllocator pool(24, 4);
    EXPECT_EQ(pool.GetTotalCount(), 0);
    std::vector<void*> elements;
    for (int i = 0; i < 9; ++i) {
        elements.push_back(pool.Allocate());
        // The ninth element needs a third chunk: 8 / 4 + 1 = 3, so 12 elements in total.
        EXPECT_EQ(pool.GetTotalCount(), (i / 4 + 1) * 4) << "after " << i + 1;
        EXPECT_EQ(pool.GetUsedCount(), i + 1);
    }
    std::set<void*> distinct(elements.begin(), elements.end());
    EXPECT_EQ(distinct.size(), elements.size());
    for (void* e : elements) EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % 8, 0u) << "24-byte elements are 8-aligned";
}

TEST(ChunkAllocator, FreedElementsAreReusedAndTheLastReturnFreesEverything)
{
    ChunkAllocator pool(16, 8);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    pool.Free(a);
    EXPECT_EQ(pool.Allocate(), a);  // the most recently freed element comes back first
    pool.Free(a);
    EXPECT_EQ(pool.GetTotalCount(), 8);
    pool.Free(b);
    EXPECT_EQ(pool.GetUsedCount(), 0);
    EXPECT_EQ(pool.GetTotalCount(), 0);
}

TEST(ChunkAllocator, AddChunksAllocatesOneBlockAndZeroFreesAll)
{
    ChunkAllocator pool(8, 10);
    pool.AddChunks(3);
    EXPECT_EQ(pool.GetTotalCount(), 30);
    std::vector<char*> elements;
    for (int i = 0; i < 30; ++i) elements.push_back(static_cast<char*>(pool.Allocate()));
    EXPECT_EQ(pool.GetTotalCount(), 30);  // no second block was needed
    // Elements of 8 bytes handed out in ascending order, with no gap between the tens, show that
    // the three chunks share one block.
    for (int i = 1; i < 30; ++i) EXPECT_EQ(elements[i] - elements[i - 1], 8);  // one block
    pool.Allocate();
    EXPECT_EQ(pool.GetTotalCount(), 40);
    pool.AddChunks(0);
    EXPECT_EQ(pool.GetTotalCount(), 0);
    EXPECT_EQ(pool.GetUsedCount(), 0);
}
