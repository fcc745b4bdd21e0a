#include <gtest/gtest.h>

#include <chrono>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/UHashTable.h"

namespace {

template <uint32_t N, class T, bool kIndexed>
std::vector<uint32_t> ChainKeys(const UHashTable<N, T, kIndexed>& table, uint32_t bucket)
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

TEST(UHashTable, AnIndexedTableKeepsTheChainsAndAnswersOfThePlainOne)
{
    // Sets, overwrites, removals (some during a walk, of the node the walk stands on), lookups and
    // copies at random, on both forms: every chain and answer must agree after every step.
    std::mt19937 random(5);
    UHashTable<13, int> plain;
    UHashTable<13, int, true> indexed;
    for (int step = 0; step < 4000; ++step) {
        const uint32_t key = random() % 200;
        switch (random() % 5) {
        case 0:
        case 1:
            plain.Set(key, step);
            indexed.Set(key, step);
            break;
        case 2:
            plain.Remove(key);
            indexed.Remove(key);
            break;
        case 3: {
            // A walk that removes the odd values it meets.
            uint32_t plain_key = 0, indexed_key = 0;
            int plain_value = 0, indexed_value = 0;
            bool plain_more = plain.GetFirst(plain_key, plain_value);
            bool indexed_more = indexed.GetFirst(indexed_key, indexed_value);
            while (plain_more || indexed_more) {
                ASSERT_EQ(plain_more, indexed_more);
                ASSERT_EQ(plain_key, indexed_key);
                ASSERT_EQ(plain_value, indexed_value);
                if (plain_value % 2) {
                    plain.Remove(plain_key);
                    indexed.Remove(indexed_key);
                }
                plain_more = plain.GetNext(plain_key, plain_value);
                indexed_more = indexed.GetNext(indexed_key, indexed_value);
            }
            break;
        }
        default: {
            UHashTable<13, int, true> copy(indexed);
            indexed = copy;
            break;
        }
        }
        for (uint32_t probe = 0; probe < 200; ++probe) {
            int plain_value = -1, indexed_value = -1;
            ASSERT_EQ(plain.Find(probe, plain_value), indexed.Find(probe, indexed_value)) << "step " << step;
            ASSERT_EQ(plain_value, indexed_value);
        }
        for (uint32_t bucket = 0; bucket < 13; ++bucket) ASSERT_EQ(ChainKeys(plain, bucket), ChainKeys(indexed, bucket));
    }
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

namespace {

// The insert and remove rules of the name table written plainly, one walk per insert, with the
// name buffers that nodes share: the table must keep the same chains, the same sharing included.
class ReferenceNames {
public:
    struct Entry {
        int value;
        std::shared_ptr<std::string> name;
    };
    void Insert(const std::string& name, int value)
    {
        auto after = m_chain.begin();
        if (after == m_chain.end()) {
            m_chain.push_back({value, std::make_shared<std::string>(name)});
            return;
        }
        while (!NoCase(*after->name, name) && std::next(after) != m_chain.end()) ++after;
        const std::shared_ptr<std::string> run = after->name;
        for (auto next = std::next(after); next != m_chain.end() && (next->name == run || *next->name == name); ++next)
            after = next;
        const auto shared = *after->name == name ? after->name : std::make_shared<std::string>(name);
        m_chain.insert(std::next(after), {value, shared});
    }
    void Remove(int value)
    {
        for (auto it = m_chain.begin(); it != m_chain.end(); ++it)
            if (it->value == value) return void(m_chain.erase(it));
    }
    const std::list<Entry>& chain() const { return m_chain; }

private:
    static bool NoCase(const std::string& a, const std::string& b) { return tvk::NamesEqualNoCase(a.c_str(), b.c_str()); }
    std::list<Entry> m_chain;
};

}  // namespace

// Inserts and removes names at random, in a table of N buckets and in one plain chain per bucket,
// and compares every chain after every step.
template <uint32_t N>
void CheckAgainstTheReference(const std::vector<const char*>& names, uint32_t seed)
{
    std::mt19937 random(seed);
    for (int round = 0; round < 20; ++round) {
        UHashTableString<N, int> table;
        std::vector<ReferenceNames> reference(N);
        std::map<int, std::pair<const char*, typename UHashTableString<N, int>::Node*>> nodes;
        for (int step = 0; step < 400; ++step) {
            if (!nodes.empty() && random() % 3 == 0) {
                auto it = std::next(nodes.begin(), long(random() % nodes.size()));
                table.Remove(it->second.second);
                reference[table.Hash(it->second.first)].Remove(it->first);
                nodes.erase(it);
            } else {
                const char* name = names[random() % names.size()];
                nodes[step] = {name, table.Insert(name, step)};
                reference[table.Hash(name)].Insert(name, step);
            }
            for (uint32_t bucket = 0; bucket < N; ++bucket) {
                const typename UHashTableString<N, int>::Node* node = table.GetBucket(bucket);
                const std::string* previous_name = nullptr;
                const char* previous_buffer = nullptr;
                for (const ReferenceNames::Entry& entry : reference[bucket].chain()) {
                    ASSERT_NE(node, nullptr) << "round " << round << " step " << step;
                    ASSERT_EQ(node->value, entry.value) << "round " << round << " step " << step;
                    ASSERT_EQ(std::string(node->name), *entry.name);
                    if (previous_buffer) {
                        ASSERT_EQ(node->name == previous_buffer, entry.name.get() == previous_name);
                    }
                    previous_name = entry.name.get();
                    previous_buffer = node->name;
                    node = node->next;
                }
                ASSERT_EQ(node, nullptr);
            }
        }
    }
}

TEST(UHashTableString, InsertsAndRemovesKeepTheChainsOfThePlainRule)
{
    // Names in a few letter cases, inserted and removed at random in one chain.
    CheckAgainstTheReference<1>({"door", "Door", "DOOR", "lamp", "Lamp", "crate", "a_name_longer_than_a_short_slot"}, 7);
}

TEST(UHashTableString, ChainsOfManyBucketsKeepThePlainRuleAsTheirLastNodesGo)
{
    // Several chains, each with names new to it (appended at its end), names equal to one of it
    // ignoring case, and removals of its last node before the next append.
    CheckAgainstTheReference<3>({"door", "Door", "DOOR", "lamp", "Lamp", "crate", "CRATE", "box", "bin", "tree", "Tree", "rock",
                                 "a_name_longer_than_a_short_slot", "A_NAME_LONGER_THAN_A_SHORT_SLOT"},
                                11);
}

TEST(UHashTableString, InsertingTheManyThNodeOfANameCostsAboutAsMuchAsANewName)
{
    // Placing a prefab many times names thousands of objects alike, in turns: an insert must not
    // walk every node of its name. Measured against as many distinct names (a walk of a short
    // chain each), with room for a loaded machine.
    constexpr int kCount = 40000;
    constexpr int kPartsPerCopy = 50;
    std::vector<std::string> distinct;
    for (int i = 0; i < kCount; ++i) distinct.push_back("part" + std::to_string(i));
    const auto seconds = [&](auto name_of) {
        UHashTableString<1023, int> table;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCount; ++i) table.Insert(name_of(i), i);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const double fresh = seconds([&](int i) { return distinct[size_t(i)].c_str(); });
    const double same = seconds([&](int) { return "part0"; });
    const double in_turns = seconds([&](int i) { return distinct[size_t(i % kPartsPerCopy)].c_str(); });
    EXPECT_LT(same, 10 * fresh + 0.05);
    EXPECT_LT(in_turns, 10 * fresh + 0.05);
}
