#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "foundation/UHashTable.h"

namespace {

template <uint32_t N, class T>
std::vector<uint32_t> ChainKeys(const UHashTable<N, T>& table, uint32_t bucket)
{
    std::vector<uint32_t> keys;
    for (auto* node = table.GetBucket(bucket); node; node = node->next) keys.push_back(node->key);
    return keys;
}

template <uint32_t N, class T>
std::vector<const char*> ChainNames(const UHashTableString<N, T>& table, const char* name)
{
    std::vector<const char*> names;
    for (auto* node = table.GetBucket(table.Hash(name)); node; node = node->next) names.push_back(node->name);
    return names;
}

}  // namespace

TEST(UHashTable, SetOverwritesAnExistingKeyAndAppendsANewOneAtTheEnd)
{
    UHashTable<13, int> table;
    table.Set(1, 10);
    table.Set(14, 140);  // same bucket as 1
    table.Set(27, 270);
    table.Set(14, 141);
    EXPECT_EQ(ChainKeys(table, 1), (std::vector<uint32_t>{1, 14, 27}));
    int value = 0;
    EXPECT_TRUE(table.Find(14, value));
    EXPECT_EQ(value, 141);
    EXPECT_FALSE(table.Find(40, value));
    table.Remove(14);
    table.Remove(40);
    EXPECT_EQ(ChainKeys(table, 1), (std::vector<uint32_t>{1, 27}));
    table.Set(0xFFFFFFFFu, 5);  // keys are unsigned: 4294967295 mod 13 = 8
    EXPECT_EQ(ChainKeys(table, 8), (std::vector<uint32_t>{0xFFFFFFFFu}));
    table.Clear();
    EXPECT_FALSE(table.Find(1, value));
    EXPECT_EQ(table.GetBucket(1), nullptr);
}

TEST(UHashTable, WalkVisitsBucketsInOrderAndChainsInOrder)
{
    UHashTable<13, int> table;
    uint32_t key = 0;
    int value = 0;
    EXPECT_FALSE(table.GetNext(key, value));  // no walk started
    EXPECT_FALSE(table.GetFirst(key, value));
    for (uint32_t k : {27u, 5u, 1u, 14u, 12u}) table.Set(k, int(k) * 2);
    std::vector<uint32_t> seen;
    for (bool more = table.GetFirst(key, value); more; more = table.GetNext(key, value)) {
        EXPECT_EQ(value, int(key) * 2);
        seen.push_back(key);
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{27, 1, 14, 5, 12}));
    EXPECT_FALSE(table.GetNext(key, value));  // stays at the end
}

TEST(UHashTable, RemovingTheCurrentNodeDuringAWalkContinuesAfterIt)
{
    UHashTable<13, int> table;
    for (uint32_t k : {1u, 14u, 27u, 2u, 15u}) table.Set(k, 0);
    std::vector<uint32_t> seen;
    uint32_t key = 0;
    int value = 0;
    for (bool more = table.GetFirst(key, value); more; more = table.GetNext(key, value)) {
        seen.push_back(key);
        table.Remove(key);
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 14, 27, 2, 15}));
    EXPECT_FALSE(table.GetFirst(key, value));
}

TEST(UHashTable, CopyIsDeepAndKeepsChainOrder)
{
    UHashTable<7, int> table;
    for (uint32_t k : {3u, 10u, 17u}) table.Set(k, int(k));
    UHashTable<7, int> copy(table);
    table.Remove(10);
    EXPECT_EQ(ChainKeys(copy, 3), (std::vector<uint32_t>{3, 10, 17}));
    EXPECT_EQ(ChainKeys(table, 3), (std::vector<uint32_t>{3, 17}));
}

TEST(UHashTableString, NameHashIsDjb2OverSignedBytes)
{
    using Names = UHashTableString<1023, int>;
    EXPECT_EQ(Names::Hash(""), 266u);
    EXPECT_EQ(Names::Hash(nullptr), 266u);
    // "a": 5381 * 33 + 97 = 177670; 177670 mod 1023 = 691.
    EXPECT_EQ(Names::Hash("a"), 691u);
    // 0xE9 counts as -23: 5381 * 33 - 23 = 177550; mod 1023 = 571.
    EXPECT_EQ(Names::Hash("\xE9"), 571u);
    // Long names wrap around 32 bits before the modulo.
    uint32_t h = 5381;
    for (const char* p = "a_rather_long_object_name_01"; *p; ++p) h = h * 33 + uint32_t(*p);
    EXPECT_EQ(Names::Hash("a_rather_long_object_name_01"), h % 1023);
}

TEST(UHashTableString, EqualNamesStayAdjacentAndShareOneBuffer)
{
    UHashTableString<1, int> table;  // one bucket: every name in one chain
    auto* door1 = table.Insert("door", 1);
    table.Insert("lamp", 2);
    auto* door2 = table.Insert("door", 3);
    auto* door3 = table.Insert("Door", 4);
    EXPECT_EQ(door2->name, door1->name);      // exactly equal: one buffer
    EXPECT_NE(door3->name, door1->name);      // another case: its own copy
    std::vector<std::string> order;
    for (const char* n : ChainNames(table, "door")) order.emplace_back(n);
    EXPECT_EQ(order, (std::vector<std::string>{"door", "door", "Door", "lamp"}));

    int value = 0;
    UHashTableString<1, int>::Node* next = nullptr;
    ASSERT_TRUE(table.Find("door", value, next));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(next, door2);
    ASSERT_TRUE(table.Find("Door", value, next));
    EXPECT_EQ(value, 4);
    EXPECT_FALSE(table.Find("DOOR", value, next));  // lookups are case-sensitive
}

TEST(UHashTableString, RemoveFreesABufferOnlyWhenNoNeighbourSharesIt)
{
    // A short name (kept in the table's pool) and a long one (kept on the heap).
    const std::string long_name = "a_crate_whose_name_is_longer_than_most_names";
    for (const char* name : {"crate", long_name.c_str()}) {
        UHashTableString<1023, int> table;
        auto* a = table.Insert(name, 1);
        auto* b = table.Insert(name, 2);
        auto* c = table.Insert(name, 3);
        table.Insert("box", 4);
        table.Remove(b);  // middle sharer: buffer stays
        table.Remove(a);  // first sharer, c still follows
        int value = 0;
        UHashTableString<1023, int>::Node* next = nullptr;
        ASSERT_TRUE(table.Find(name, value, next)) << name;
        EXPECT_EQ(value, 3) << name;
        EXPECT_STREQ(c->name, name);  // read under the address sanitizer
        table.Remove(c);
        EXPECT_FALSE(table.Find(name, value, next)) << name;
        EXPECT_EQ(table.GetSlotsInUse(), 1) << name;
        table.Insert(name, 5);  // left for Clear
        table.Clear();
        EXPECT_EQ(table.GetSlotsInUse(), 0) << name;
    }
}

TEST(UHashTableString, ANameOutlivesTheNodeThatHeldItWhileItsRunSharesIt)
{
    // A short name lives in the slot of the node that copied it; the slot stays while the other
    // nodes of the name share it, and goes with the last of them, however the run is taken apart.
    struct Case {
        const char* what;
        std::vector<int> removal_order;  // indices of the three "crate" nodes
    };
    const Case cases[] = {{"holder first", {0, 1, 2}}, {"holder last", {2, 1, 0}}, {"holder between", {1, 0, 2}}};
    for (const Case& c : cases) {
        UHashTableString<1, int> table;  // one bucket: every name in one chain
        UHashTableString<1, int>::Node* crates[] = {table.Insert("crate", 0), table.Insert("crate", 1),
                                                    table.Insert("crate", 2)};
        table.Insert("box", 3);
        EXPECT_EQ(table.GetSlotsInUse(), 4) << c.what;
        const char* text = crates[0]->name;
        for (size_t i = 0; i + 1 < c.removal_order.size(); ++i) table.Remove(crates[c.removal_order[i]]);
        const int last = c.removal_order.back();
        EXPECT_EQ(crates[last]->name, text) << c.what;
        EXPECT_STREQ(crates[last]->name, "crate") << c.what;
        // A later node of the name shares the same buffer.
        auto* again = table.Insert("crate", 4);
        EXPECT_EQ(again->name, text) << c.what;
        table.Remove(crates[last]);
        table.Remove(again);
        EXPECT_EQ(table.GetSlotsInUse(), 1) << c.what << ": only the box is left";
        int value = 0;
        UHashTableString<1, int>::Node* next = nullptr;
        EXPECT_FALSE(table.Find("crate", value, next)) << c.what;
    }
    // Clearing a table whose run has lost the node that held its name frees every slot once.
    UHashTableString<1, int> table;
    auto* holder = table.Insert("crate", 0);
    table.Insert("crate", 1);
    table.Insert("crate", 2);
    table.Remove(holder);
    EXPECT_EQ(table.GetSlotsInUse(), 3);
    table.Clear();
    EXPECT_EQ(table.GetSlotsInUse(), 0);
    table.Insert("crate", 5);
    EXPECT_EQ(table.GetSlotsInUse(), 1);
}

TEST(UHashTableString, AnotherCaseNeverSplitsARunOfSharers)
{
    // Inserting "FOO" behind the first "foo" would put it between two sharers of one buffer;
    // the run stays whole instead, so removing its members never frees a buffer still in use.
    UHashTableString<1, int> table;
    auto* first = table.Insert("foo", 1);
    auto* second = table.Insert("foo", 2);
    table.Insert("FOO", 3);
    EXPECT_EQ(first->next, second);
    table.Remove(first);
    EXPECT_STREQ(second->name, "foo");  // read under the address sanitizer
    table.Insert("foo", 4);
    table.Clear();
}

TEST(UHashTableString, NullNamesAreKeptAndFoundByPointer)
{
    UHashTableString<1023, int> table;
    table.Insert(nullptr, 5);
    table.Insert(nullptr, 6);
    int value = 0;
    UHashTableString<1023, int>::Node* next = nullptr;
    ASSERT_TRUE(table.Find(nullptr, value, next));
    EXPECT_EQ(value, 5);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->value, 6);
    EXPECT_FALSE(table.Find("", value, next));
}
