/*
 * Exercises a growable array whose reads past the count give a zeroed element instead of touching
 * foreign memory. The tests follow the count and the capacity separately, since Add grows in
 * blocks while SetCount allocates exactly and starts over.
 */
#include <gtest/gtest.h>

#include "foundation/scArray.h"

namespace {

struct ArrayRecord {
    const char* text = nullptr;
    uint32_t length = 0;
    uint32_t hash = 0;
    bool operator==(const ArrayRecord& o) const { return text == o.text && length == o.length && hash == o.hash; }
};

}  // namespace

TEST(ScArray, AddGrowsBySixtyFourAndReturnsTheIndex)
{
    scArray<int> a;
    EXPECT_EQ(a.GetMaxCount(), 0u);
    EXPECT_EQ(a.Add(7), 0u);
    EXPECT_EQ(a.GetMaxCount(), 64u);
    for (int i = 1; i < 64; ++i) a.Add(i);
    EXPECT_EQ(a.Add(100), 64u);
    EXPECT_EQ(a.GetMaxCount(), 128u);
    EXPECT_EQ(a.Get(0), 7);
    EXPECT_EQ(a.Get(64), 100);

    scArray<int> sized(10);
    EXPECT_EQ(sized.GetCount(), 0u);
    EXPECT_EQ(sized.GetMaxCount(), 10u);
}

// Get returns a reference even when out of range, so the fallback has to be cleared again for each
// such call.
TEST(ScArray, GetBeyondTheCountAnswersAFreshZeroElement)
{
    scArray<ArrayRecord> strings(4);
    const char* text = "abc";
    strings.Add(ArrayRecord{text, 3, 99});
    EXPECT_EQ(strings.Get(0).text, text);
    ArrayRecord& outside = strings.Get(5);
    EXPECT_EQ(outside, ArrayRecord{});
    outside.hash = 1234;  // a careless write must not reach later readers
    EXPECT_EQ(strings.Get(7), ArrayRecord{});
    EXPECT_EQ(strings.Get(1), ArrayRecord{});  // within the capacity but not the count

    scArray<int*> pointers;
    EXPECT_EQ(pointers.Get(0), nullptr);
    const scArray<int*>& view = pointers;
    EXPECT_EQ(view.Get(3), nullptr);
}

TEST(ScArray, SetCountReplaceAndGetIndex)
{
    scArray<uint8_t> flags;
    flags.Add(5);
    // SetCount does not keep old elements: the 5 is gone, all three are zero, and the capacity
    // shrinks from 64 to 3.
    flags.SetCount(3);
    EXPECT_EQ(flags.GetCount(), 3u);
    EXPECT_EQ(flags.GetMaxCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(flags.Get(i), 0);
    EXPECT_TRUE(flags.Replace(2, 9));
    EXPECT_FALSE(flags.Replace(3, 9));
    EXPECT_EQ(flags.GetIndex(9), 2u);
    EXPECT_EQ(flags.GetIndex(0), 0u);
    // All bits set means not found, since 0 is a valid index.
    EXPECT_EQ(flags.GetIndex(8), 0xFFFFFFFFu);
    EXPECT_EQ(flags.GetDataPtr()[2], 9);
    flags.SetCount(0);
    EXPECT_EQ(flags.GetDataPtr(), nullptr);
}
