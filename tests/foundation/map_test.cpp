/*
 * Checks an ordered map that accepts duplicate keys, using small fixed sequences and a long random
 * run mirrored in a std::multimap. The tests walk the map from Begin until IsEnd and compare what
 * they meet, which covers order and content together, while Validate covers the tree's own
 * structure. Erasing during a walk, copying, moving and self-assignment are checked through the
 * same interface.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "foundation/Map.h"
#include "foundation/baseString.h"

namespace {

// Flattens the map in iteration order, so one vector comparison checks order, keys and values.
// Keys are converted to uint32_t, so a map with wider keys would lose its upper bits here.
template <class M>
std::vector<std::pair<uint32_t, int>> Pairs(const M& map)
{
    std::vector<std::pair<uint32_t, int>> pairs;
    for (auto it = map.Begin(); !it.IsEnd(); ++it) pairs.emplace_back(it.GetKey(), it.GetValue());
    return pairs;
}

}  // namespace

TEST(Map, EmptyMapBeginsAtTheEndAndFindsNothing)
{
    Map<uint32_t, int> map;
    EXPECT_TRUE(map.Begin() == map.End());
    EXPECT_TRUE(map.Find(3u).IsEnd());
    EXPECT_TRUE(map.LowerBound(3u).IsEnd());
    // Erasing an absent key does nothing; the count must stay at 0 and not wrap below it.
    map.EraseKey(3u);
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_TRUE(map.Validate());
}

TEST(Map, EqualKeysGoAfterTheExistingOnes)
{
    Map<uint32_t, int> map(4);
    map.InsertMulti(5u, 1);
    map.InsertMulti(3u, 2);
    map.InsertMulti(5u, 3);
    map.InsertMulti(5u, 4);
    map.InsertMulti(9u, 5);
    // The values number the insertions, so they show the order among equal keys: the three entries
    // for 5 come out as 1, 3, 4, just as they went in.
    EXPECT_EQ(Pairs(map), (std::vector<std::pair<uint32_t, int>>{{3, 2}, {5, 1}, {5, 3}, {5, 4}, {9, 5}}));
    auto first = map.Find(5u);
    ASSERT_FALSE(first.IsEnd());
    EXPECT_EQ(first.GetValue(), 1);
    map.EraseKey(5u);  // erases the first of them
    EXPECT_EQ(Pairs(map), (std::vector<std::pair<uint32_t, int>>{{3, 2}, {5, 3}, {5, 4}, {9, 5}}));
    EXPECT_TRUE(map.Validate());
}

TEST(Map, KeysCompareAsUnsignedIntegers)
{
    Map<int32_t, int> map;
    map.InsertMulti(-1, 0);  // 0xFFFFFFFF: after every non-negative key
    map.InsertMulti(7, 0);
    map.InsertMulti(0, 0);
    std::vector<int32_t> keys;
    for (auto it = map.Begin(); !it.IsEnd(); ++it) keys.push_back(it.GetKey());
    EXPECT_EQ(keys, (std::vector<int32_t>{0, 7, -1}));

    Map<uint64_t, char> wide;
    // The low 32 bits of this key are all zero. A comparison cut to 32 bits would sort it before
    // 5, and the walk would start with 'b'.
    wide.InsertMulti(uint64_t(1) << 40, 'b');
    wide.InsertMulti(uint64_t(5), 'a');
    EXPECT_EQ(wide.Begin().GetValue(), 'a');
    EXPECT_EQ(wide.Find(uint64_t(1) << 40).GetValue(), 'b');
}

TEST(Map, StringKeysOrderByUnsignedBytesThenLength)
{
    Map<baseString, int> map;
    // The byte 0xE9 is 233 unsigned but -23 as a signed char, so a signed comparison would put
    // that name first instead of last. "ab" appears at indices 3 and 5 to check that duplicates
    // work for strings too.
    const char* names[] = {"abd", "\xE9t\xE9", "abc", "ab", "zebra", "ab"};
    for (int i = 0; i < 6; ++i) map.InsertMulti(baseString(names[i]), i);
    std::vector<std::string> order;
    for (auto it = map.Begin(); !it.IsEnd(); ++it) order.emplace_back(it.GetKey().c_str());
    EXPECT_EQ(order, (std::vector<std::string>{"ab", "ab", "abc", "abd", "zebra", "\xE9t\xE9"}));
    auto it = map.Find("abc");  // looked up by a C string, without building a key
    ASSERT_FALSE(it.IsEnd());
    EXPECT_EQ(it.GetValue(), 2);
    EXPECT_TRUE(map.Find("abe").IsEnd());
    // "abca" is not in the map. It sorts after its own prefix "abc", so the first key not below it
    // is "abd".
    EXPECT_EQ(map.LowerBound("abca").GetKey(), baseString("abd"));
    EXPECT_EQ(map.Find(baseString("ab")).GetValue(), 3);
}

TEST(Map, SetOverwritesOrInserts)
{
    Map<uint32_t, const char*> map;
    map.Set(4u, "four");
    map.Set(2u, "two");
    map.Set(4u, "FOUR");
    EXPECT_EQ(map.GetCount(), 2u);
    EXPECT_STREQ(map.Find(4u).GetValue(), "FOUR");
}

TEST(Map, EraseAtReturnsTheFollowingNode)
{
    Map<uint32_t, int> map;
    for (uint32_t k = 0; k < 20; ++k) map.InsertMulti(k, int(k));
    // Erase every even key while walking.
    for (auto it = map.Begin(); !it.IsEnd();) {
        // The erased node can no longer be stepped from, so the walk goes on from the returned
        // successor. Only the other branch advances; advancing after an erase as well would skip a
        // key.
        if (it.GetKey() % 2 == 0) it = map.EraseAt(it);
        else ++it;
    }
    EXPECT_EQ(map.GetCount(), 10u);
    uint32_t expected = 1;
    for (auto it = map.Begin(); !it.IsEnd(); ++it, expected += 2) EXPECT_EQ(it.GetKey(), expected);
    EXPECT_TRUE(map.Validate());
    EXPECT_TRUE(map.EraseAt(map.End()).IsEnd());
    auto end = map.End();
    EXPECT_TRUE((++end).IsEnd());  // the end stays the end
}

TEST(Map, RandomInsertsAndErasesKeepTheTreeValidAndOrdered)
{
    std::mt19937 rng(1234);
    Map<uint32_t, int> map(10);
    std::multimap<uint32_t, int> reference;
    for (int round = 0; round < 4000; ++round) {
        // Only 300 different keys over 4000 rounds, with about two inserts per erase, so long runs
        // of equal keys build up.
        const uint32_t key = rng() % 300;
        if (rng() % 3 != 0) {
            map.InsertMulti(key, round);
            reference.emplace(key, round);  // multimap also places equal keys last
        } else {
            map.EraseKey(key);
            // Erases through an iterator because erasing by key would drop all the equal entries
            // from the multimap, while EraseKey drops one. Both sides must lose the same entry,
            // since the values are compared at the end.
            auto it = reference.find(key);
            if (it != reference.end()) reference.erase(it);
        }
        if (round % 97 == 0) {
            ASSERT_TRUE(map.Validate()) << "round " << round;
        }
    }
    ASSERT_TRUE(map.Validate());
    std::vector<std::pair<uint32_t, int>> expected(reference.begin(), reference.end());
    EXPECT_EQ(Pairs(map), expected);
    map.Clear();
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_TRUE(map.Begin().IsEnd());
}

TEST(Map, CopiesAreDeepAndMovesLeaveAnEmptyMap)
{
    Map<baseString, baseString> map;
    map.InsertMulti(baseString("k1"), baseString("v1"));
    map.InsertMulti(baseString("k2"), baseString("v2"));
    Map<baseString, baseString> copy(map);
    // Writes through the original after copying; the copy still reads "v1", so the two share no
    // entries.
    map.Find("k1").GetValue() = baseString("changed");
    EXPECT_STREQ(copy.Find("k1").GetValue().c_str(), "v1");
    Map<baseString, baseString> moved(std::move(map));
    EXPECT_EQ(map.GetCount(), 0u);  // NOLINT: moved-from state is specified
    EXPECT_TRUE(map.Begin().IsEnd());
    EXPECT_STREQ(moved.Find("k1").GetValue().c_str(), "changed");
    copy = moved;
    // Going through a reference makes the next line a self-assignment. Clearing the target before
    // copying would lose both entries.
    const auto& self = copy;
    copy = self;
    EXPECT_EQ(copy.GetCount(), 2u);
    // A moved-from map can be assigned to and used again.
    map = std::move(copy);
    EXPECT_EQ(map.GetCount(), 2u);
    EXPECT_TRUE(map.Validate());
}

TEST(Map, TakesItsChunkSizeFromTheOwnersAllocator)
{
    ChunkAllocator model(1, 10);
    Map<uint32_t, int> map(model);
    for (uint32_t k = 0; k < 25; ++k) map.InsertMulti(k, 0);
    EXPECT_EQ(map.GetCount(), 25u);
    EXPECT_TRUE(map.Validate());
}
