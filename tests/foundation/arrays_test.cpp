// Tests of the small growable arrays: SimpleArray, Array and PtrList.
#include <gtest/gtest.h>

#include <vector>

#include "base/Array.h"
#include "foundation/PtrList.h"
#include "foundation/SimpleArray.h"
#include "foundation/baseString.h"

namespace {

// Copies begin() to end() into a vector, so one EXPECT_EQ checks count, order and values together;
// slots beyond the count take no part.
template <class A>
std::vector<int> Items(const A& a)
{
    return std::vector<int>(a.begin(), a.end());
}

}  // namespace

TEST(SimpleArray, PushGrowsByEightAndReserveRoundsToEight)
{
    SimpleArray<int> a;
    EXPECT_EQ(a.GetCapacity(), 0);
    for (int i = 0; i < 9; ++i) a.PushBack(i);
    EXPECT_EQ(a.GetCapacity(), 16);
    a.Reserve(5);  // the count already reaches 5: nothing
    EXPECT_EQ(a.GetCapacity(), 16);
    // 17 exceeds the count of 9 and is rounded up to the next multiple of 8, which is 24.
    a.Reserve(17);
    EXPECT_EQ(a.GetCapacity(), 24);
    EXPECT_EQ(Items(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(SimpleArray, RemoveAtKeepsOrderAndShrinksWhenSixteenSlotsWouldBeUnused)
{
    SimpleArray<int> a;
    a.Reserve(32);
    for (int i = 0; i < 17; ++i) a.PushBack(i);
    a.RemoveAt(16);  // 17 > 32 - 16: shifts in place
    EXPECT_EQ(a.GetCapacity(), 32);
    a.RemoveAt(0);  // 16 <= 32 - 16: shrinks by 8
    EXPECT_EQ(a.GetCapacity(), 24);
    a.RemoveAt(3);  // 15 > 24 - 16: in place
    EXPECT_EQ(a.GetCapacity(), 24);
    // 14 elements are left, so both indexes lie outside the list and must change nothing.
    a.RemoveAt(99);
    a.RemoveAt(-1);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    while (a.GetCount() > 0) a.RemoveAt(a.GetCount() - 1);
    // At 8 elements of 24 slots the test 8 <= 24 - 16 holds and 16 slots remain. From then on the
    // limit is 16 - 16 = 0, which the count before a removal never meets, so even the emptied
    // array keeps 16.
    EXPECT_EQ(a.GetCapacity(), 16);  // the last shrink happens at 8 of 24
}

TEST(Array, StartsWithItsInitialCapacityAndAppendsInGrowSteps)
{
    Array<int, 1, 4> a;
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetCapacity(), 1);
    Array<int*, 0, 4> none;
    EXPECT_EQ(none.GetCapacity(), 0);
    EXPECT_EQ(none.GetData(), nullptr);
    // A full array reserves capacity + 4, rounded up to a multiple of 4.
    const int expected_capacity[] = {1, 8, 8, 8, 8, 8, 8, 8, 12};
    // Add returns the new element's index. The second add finds the single slot full and asks for
    // 1 + 4 = 5, rounded to 8; the ninth asks for 8 + 4 = 12, which needs no rounding.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(a.Add(i), i);
        EXPECT_EQ(a.GetCapacity(), expected_capacity[i]) << "after add " << i + 1;
    }
    Array<int, 1, 1> by_one;
    for (int i = 0; i < 3; ++i) by_one.Add(i);
    EXPECT_EQ(by_one.GetCapacity(), 3);
}

TEST(Array, ReserveTestsTheCountAndRoundsUpToTheGrowthStep)
{
    Array<int, 16, 32> a;
    a.Add(7);
    a.Reserve(1);  // count 1 reaches 1: nothing
    EXPECT_EQ(a.GetCapacity(), 16);
    a.Reserve(5);  // tested against the count, not the capacity: a block of 32
    EXPECT_EQ(a.GetCapacity(), 32);
    a.Reserve(40);
    EXPECT_EQ(a.GetCapacity(), 64);
    EXPECT_EQ(Items(a), (std::vector<int>{7}));
}

TEST(Array, RemoveAtShiftsDown)
{
    Array<int, 0, 4> a;
    for (int v : {1, 2, 3, 4}) a.Add(v);
    a.RemoveAt(1);
    // Only three elements are left, so index 3 is one past the last and is ignored.
    a.RemoveAt(3);
    EXPECT_EQ(Items(a), (std::vector<int>{1, 3, 4}));
}

TEST(Array, CopiesKeepCapacityAndAssignmentReusesABlockThatFits)
{
    Array<baseString, 1, 4> a;
    for (const char* s : {"one", "two", "three"}) a.Add(baseString(s));
    Array<baseString, 1, 4> copy(a);
    EXPECT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(copy.GetCapacity(), a.GetCapacity());
    EXPECT_NE(copy.GetData(), a.GetData());
    EXPECT_STREQ(copy[2].c_str(), "three");

    Array<baseString, 1, 4> small;
    small.Add(baseString("x"));
    small = a;  // capacity 1 < count 3: takes a block of the source's capacity
    EXPECT_EQ(small.GetCapacity(), 8);
    EXPECT_STREQ(small[1].c_str(), "two");

    Array<baseString, 1, 4> big;
    for (int i = 0; i < 9; ++i) big.Add(baseString("y"));
    const baseString* block = big.GetData();
    // Three elements fit in 12 slots, so the block stays and its capacity is not cut to the
    // source's 8.
    big = a;
    EXPECT_EQ(big.GetData(), block);
    EXPECT_EQ(big.GetCount(), 3);
    EXPECT_EQ(big.GetCapacity(), 12);
    const auto& self = big;
    // Assigning an array to itself must keep its elements; emptying the target first would lose
    // them.
    big = self;
    EXPECT_STREQ(big[0].c_str(), "one");
}

TEST(PtrList, NewListHasRoomForEightAndCopiesTakeTheSourceCapacity)
{
    PtrList<int*> list;
    EXPECT_EQ(list.GetCapacity(), 8);
    EXPECT_EQ(list.GetCount(), 0);
    int values[10] = {};
    for (int& v : values) list.Add(&v);
    EXPECT_EQ(list.GetCapacity(), 16);  // a full list doubles rather than writing past its block
    EXPECT_EQ(list[9], &values[9]);

    PtrList<int*> copy(list);
    EXPECT_EQ(copy.GetCapacity(), 16);
    EXPECT_EQ(copy.GetCount(), 10);
    EXPECT_NE(copy.GetData(), list.GetData());

    list.Free();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCapacity(), 0);
    EXPECT_EQ(list.GetData(), nullptr);
    copy = list;  // a source without a block gives no block
    EXPECT_EQ(copy.GetData(), nullptr);
    // Free left capacity 0, which doubling could not raise, so the next Add starts again with 8
    // slots.
    list.Add(&values[0]);
    EXPECT_EQ(list.GetCapacity(), 8);
}
