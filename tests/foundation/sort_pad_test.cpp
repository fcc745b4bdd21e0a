// The scratch pad and the generic sorts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "foundation/ScratchPad.h"
#include "foundation/Sort.h"

namespace {

// Resets the pad at the end of a test's scope, also when a failed ASSERT returns early. The pad is
// shared and keeps its largest size, so a leftover would spoil the next test's size checks.
struct PadReset {
    ~PadReset() { ResetPad(); }
};

TEST(ScratchPad, KeepsItsLargestSizeAndGrowsOnlyWhenAsked)
{
    PadReset reset;
    void* first = PadAlloc(100);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PadAlloc(50), first);
    EXPECT_EQ(PadSize(), 100);
    std::memset(first, 0x5A, 100);
    // Keeps 10 bytes while growing to 200, so index 9 is the last byte whose value is promised.
    uint8_t* grown = static_cast<uint8_t*>(PadResize(10, 200));
    EXPECT_EQ(PadSize(), 200);
    EXPECT_EQ(grown[9], 0x5A) << "the kept bytes";
    EXPECT_NE(PadAlloc(300), nullptr);
    EXPECT_EQ(PadSize(), 300);
    ResetPad();
    EXPECT_EQ(PadSize(), 0);
}

TEST(ScratchPad, GroupsCarveConsecutiveBlocks)
{
    PadReset reset;
    void* a = nullptr;
    void* b = nullptr;
    // After the first argument come pairs of a size and the pointer that receives its block, ended
    // by the size 0. Blocks of 16 and 32 bytes put b 16 bytes after a and need a pad of at least
    // 48.
    void* pad = GroupPadAlloc(0, 16, &a, 32, &b, 0, static_cast<void**>(nullptr));
    ASSERT_NE(pad, nullptr);
    EXPECT_EQ(a, pad);
    EXPECT_EQ(static_cast<uint8_t*>(b) - static_cast<uint8_t*>(a), 16);
    EXPECT_GE(PadSize(), 48);
    std::memset(a, 0x11, 16);
    void* c = nullptr;
    // Keep the first 16 bytes (-17) while growing to 64.
    GroupResize(0, -17, 64, &c, -1);
    EXPECT_EQ(PadSize(), 64);
    EXPECT_EQ(static_cast<uint8_t*>(c)[15], 0x11);
    // A non-null marker, so that even a write of null would show.
    void* untouched = &c;
    EXPECT_EQ(GroupResize(0, 0, &untouched, -1), nullptr) << "a first size of 0 does nothing";
    EXPECT_EQ(untouched, &c);
}

// The order field holds the position before sorting, which makes the stability of a sort visible
// among equal keys.
struct SortRecord {
    uint32_t key;
    uint32_t order;
};

// Compares instead of subtracting, because the difference of two unsigned keys can wrap and give
// the wrong sign as an int.
int CompareKeys(const void* a, const void* b)
{
    const uint32_t x = static_cast<const SortRecord*>(a)->key, y = static_cast<const SortRecord*>(b)->key;
    return x < y ? -1 : x > y ? 1 : 0;
}

// The fixed seed makes each run repeatable. A small key range forces duplicates: 1000 records with
// 5 keys must repeat keys often.
std::vector<SortRecord> Records(size_t n, uint32_t keys, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<SortRecord> records(n);
    for (uint32_t i = 0; i < n; ++i) records[i] = {uint32_t(rng() % keys), i};
    return records;
}

bool StableSorted(const std::vector<SortRecord>& records)
{
    for (size_t i = 1; i < records.size(); ++i) {
        if (records[i - 1].key > records[i].key) return false;
        if (records[i - 1].key == records[i].key && records[i - 1].order > records[i].order) return false;
    }
    return true;
}

TEST(MergeSort, SortsStablyForEveryLength)
{
    for (size_t n : {0u, 1u, 2u, 3u, 7u, 64u, 1000u}) {
        std::vector<SortRecord> records = Records(n, 5, uint32_t(n));
        // The extra element keeps the scratch area from being empty when n is 0.
        std::vector<SortRecord> scratch(n + 1);
        MergeSort(records.data(), sizeof(SortRecord), int32_t(n), &CompareKeys, scratch.data());
        EXPECT_TRUE(StableSorted(records)) << n;
    }
    std::vector<SortRecord> one = {{9, 0}};
    SortRecord scratch;
    MergeSort(one.data(), sizeof(SortRecord), 1, &CompareKeys, &scratch);
    EXPECT_EQ(one[0].key, 9u);
}

// A null element asks for the number of buckets; any other element gets its bucket index. A key of
// 0x012345 gives 0x45 here, 0x23 from SecondByte and 0x01 from ThirdByte.
int LowByte(const void* e) { return e ? int(static_cast<const SortRecord*>(e)->key & 0xFF) : 256; }
int SecondByte(const void* e) { return e ? int((static_cast<const SortRecord*>(e)->key >> 8) & 0xFF) : 256; }
int ThirdByte(const void* e) { return e ? int((static_cast<const SortRecord*>(e)->key >> 16) & 0xFF) : 256; }
int NoBuckets(const void* e) { return e ? 0 : 0; }
// Announces 256 buckets but puts every element in bucket 300, beyond the last valid index of 255.
int OutOfRange(const void* e) { return e ? 300 : 256; }

TEST(RadixSort, SortsStablyByEachKeyInTurn)
{
    struct Case {
        std::vector<SortKeyFunction> keys;
        uint32_t range;
    };
    // One pass (the result comes from the scratch area), two, and three (odd: it ends there again).
    const Case cases[] = {{{&LowByte}, 256}, {{&LowByte, &SecondByte}, 65536}, {{&LowByte, &SecondByte, &ThirdByte}, 1u << 24}};
    for (const Case& c : cases) {
        // The range matches the bytes that the passes read, so sorting by them sorts the whole
        // key. The least significant byte comes first, and each later stable pass keeps the
        // earlier order among equal bytes.
        std::vector<SortRecord> records = Records(5000, c.range, c.range);
        std::vector<SortKeyFunction> keys = c.keys;
        // The key list has no count; a null entry ends it.
        keys.push_back(nullptr);
        std::vector<char> scratch(size_t(RadixSortScratchSize(sizeof(SortRecord), 5000, 256)));
        RadixSort(records.data(), sizeof(SortRecord), 5000, keys.data(), scratch.data());
        EXPECT_TRUE(StableSorted(records)) << c.keys.size() << " passes";
    }
}

TEST(RadixSort, InvalidKeysLeaveTheArrayAsItWas)
{
    const std::vector<SortRecord> original = Records(100, 1000, 7);
    std::vector<char> scratch(size_t(RadixSortScratchSize(sizeof(SortRecord), 100, 256)));
    for (SortKeyFunction bad : {&NoBuckets, &OutOfRange}) {
        std::vector<SortRecord> records = original;
        SortKeyFunction keys[] = {bad, nullptr};
        RadixSort(records.data(), sizeof(SortRecord), 100, keys, scratch.data());
        // The order field starts out equal to the index, so equal values here mean that no record
        // moved.
        for (size_t i = 0; i < records.size(); ++i) ASSERT_EQ(records[i].order, original[i].order);
    }
    // A valid pass followed by an invalid one keeps the first pass's order, in the data array.
    std::vector<SortRecord> records = original;
    SortKeyFunction keys[] = {&LowByte, &OutOfRange, nullptr};
    RadixSort(records.data(), sizeof(SortRecord), 100, keys, scratch.data());
    for (size_t i = 1; i < records.size(); ++i) EXPECT_LE(records[i - 1].key & 0xFF, records[i].key & 0xFF);
}

}  // namespace
