/*
 * Checks the block pool, which hands out objects from blocks with a fixed number of slots, through
 * pointer comparisons and the pool's own counts. Allocate opens a new block when the existing ones
 * are full, and Release takes back only objects that are handed out. Slots are reused with their
 * old contents, and one emptied block is kept for later allocations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "files/BlockPool.h"

namespace {

struct Record {
    int value = -1;
};

TEST(BlockPool, ObjectsOfOneBlockComeInAddressOrderAndTheNextAllocationOpensASecondBlock)
{
    BlockPool<Record, 3> pool;
    Record* a = pool.Allocate();
    Record* b = pool.Allocate();
    Record* c = pool.Allocate();
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, a + 2);
    EXPECT_EQ(pool.GetBlockCount(), 1);
    Record* d = pool.Allocate();
    EXPECT_EQ(pool.GetBlockCount(), 2);
    // A new block may lie on either side of the first in memory, so the test asks only that d is
    // outside it.
    EXPECT_TRUE(d < a || d > c);
    EXPECT_EQ(pool.GetUsedCount(), 4);
}

TEST(BlockPool, AnObjectHandedOutAgainKeepsTheValuesOfItsPreviousUse)
{
    BlockPool<Record, 4> pool;
    Record* first = pool.Allocate();
    first->value = 42;
    ASSERT_TRUE(pool.Release(first));
    Record* again = pool.Allocate();
    EXPECT_EQ(again, first);
    // A fresh Record holds -1, so 42 shows that reuse runs no constructor; a caller must set the
    // fields itself.
    EXPECT_EQ(again->value, 42);
}

TEST(BlockPool, OneEmptyBlockIsKeptAsASpareAndASecondIsFreed)
{
    BlockPool<Record, 2> pool;
    std::vector<Record*> objects;
    for (int i = 0; i < 6; ++i) objects.push_back(pool.Allocate());
    ASSERT_EQ(pool.GetBlockCount(), 3);

    // Empty the blocks one after the other, whichever order they have in memory.
    for (Record* r : objects) ASSERT_TRUE(pool.Release(r));
    EXPECT_EQ(pool.GetBlockCount(), 1);
    EXPECT_EQ(pool.GetEmptyBlockCount(), 1);
    EXPECT_EQ(pool.GetUsedCount(), 0);

    // The spare serves the next allocations without a new block.
    pool.Allocate();
    pool.Allocate();
    EXPECT_EQ(pool.GetBlockCount(), 1);
    EXPECT_EQ(pool.GetEmptyBlockCount(), 0);
}

TEST(BlockPool, AFullBlockThatGetsAnObjectBackServesTheNextAllocation)
{
    BlockPool<Record, 2> pool;
    Record* a = pool.Allocate();
    Record* b = pool.Allocate();
    Record* c = pool.Allocate();  // second block
    (void)b;
    (void)c;
    ASSERT_TRUE(pool.Release(a));
    // The block of c has a free slot too, yet the slot just given back comes first.
    EXPECT_EQ(pool.Allocate(), a);
    EXPECT_EQ(pool.GetBlockCount(), 2);
}

TEST(BlockPool, ReleasingForeignOrFreeObjectsChangesNothing)
{
    BlockPool<Record, 4> pool;
    Record* a = pool.Allocate();
    Record outside;
    EXPECT_FALSE(pool.Release(&outside));
    EXPECT_FALSE(pool.Release(a + 1));  // in the block, never handed out
    EXPECT_TRUE(pool.Release(a));
    EXPECT_FALSE(pool.Release(a));  // twice
    EXPECT_EQ(pool.GetUsedCount(), 0);
    // Handed out once each, not twice.
    std::set<Record*> seen;
    // A refused release that still marked a slot as free would make one pointer come twice among
    // these four.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(seen.insert(pool.Allocate()).second);
}

TEST(BlockPool, ManyBlocksFindTheirObjectsByAddress)
{
    BlockPool<Record, 3> pool;
    std::vector<Record*> objects;
    for (int i = 0; i < 300; ++i) {
        objects.push_back(pool.Allocate());
        objects.back()->value = i;
    }
    EXPECT_EQ(pool.GetBlockCount(), 100);
    // Release every other object in a scattered order, then take them back.
    std::vector<Record*> released;
    // 37 shares no factor with 300, so the even i reach each even index once, 150 in all: i = 10
    // gives 370 % 300 = 70. The sort that unique needs also puts the releases in address order.
    for (size_t i = 0; i < objects.size(); i += 2) released.push_back(objects[(i * 37) % objects.size()]);
    std::sort(released.begin(), released.end());
    released.erase(std::unique(released.begin(), released.end()), released.end());
    for (Record* r : released) ASSERT_TRUE(pool.Release(r));
    EXPECT_EQ(pool.GetUsedCount(), int32_t(300 - released.size()));
    std::set<Record*> back;
    for (size_t i = 0; i < released.size(); ++i) back.insert(pool.Allocate());
    EXPECT_EQ(back, std::set<Record*>(released.begin(), released.end()));
    // Each block of three kept one or two odd-numbered objects, so none became empty and none was
    // freed.
    EXPECT_EQ(pool.GetBlockCount(), 100);
}

}  // namespace
