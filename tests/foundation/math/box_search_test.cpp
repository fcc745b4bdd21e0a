/*
 * Checks the fast searches that test a point or a query box against groups of four boxes with
 * 16-bit bounds. Query coordinates are scaled by 1/8 to box units; points are truncated, while
 * query boxes are first widened by a unit on each side and then rounded. The slot searches write
 * one value per box, zero for a miss, and the bit searches one bit per box. Hand-made groups pin
 * down rounding and range limits, random groups are compared with a plain reference search, and
 * the bit results are compared with the slot results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "foundation/math/BoxSearch.h"
#include "support/BoxGroups.h"

namespace {

// One group whose box k spans [lo[k], hi[k]] on x and everything on y and z.
MULTI_BBOX_STRUCT XRanges(const int16_t lo[4], const int16_t hi[4])
{
    MULTI_BBOX_STRUCT g{};
    for (int k = 0; k < 4; ++k) {
        g.minX[k] = lo[k];
        g.maxX[k] = hi[k];
        // With y and z wide open, x alone decides whether a box is hit.
        g.minY[k] = g.minZ[k] = INT16_MIN;
        g.maxY[k] = g.maxZ[k] = INT16_MAX;
        // The values must not be zero, since a zero slot means a miss. An expected {0, 101, 0,
        // 103} therefore reads as hits on boxes 1 and 3.
        g.value[k] = uintptr_t(100 + k);
    }
    return g;
}

std::vector<uintptr_t> PointSearch(const VECTOR3& p, const MULTI_BBOX_STRUCT& g)
{
    // 999 is neither a miss nor one of the box values, so a slot that the search leaves unwritten
    // makes the comparison fail.
    std::vector<uintptr_t> out(4, 999);
    mtFastPointBoxObjectSearch(p, &g, 1, out.data());
    return out;
}

std::vector<uintptr_t> BoxSearch(const VECTOR3& min, const VECTOR3& max, const MULTI_BBOX_STRUCT& g)
{
    std::vector<uintptr_t> out(4, 999);
    mtFastBoxBoxObjectSearch(min, max, &g, 1, out.data());
    return out;
}

using Slots = std::vector<uintptr_t>;

}  // namespace

TEST(BoxSearch, PointQueriesTruncateTowardsZero)
{
    // Boxes 0 to 2 cover one unit each, so the one that is hit reveals the quantised x: 15.99 / 8
    // is 1.99875, which truncates to 1 and hits box 2. Box 3 spans the whole range and is hit by
    // every query in the table.
    const int16_t lo[4] = {-1, 0, 1, INT16_MIN}, hi[4] = {-1, 0, 1, INT16_MAX};
    const MULTI_BBOX_STRUCT g = XRanges(lo, hi);
    struct Case {
        float x;
        Slots expected;
    };
    const Case cases[] = {
        {-7.9f, {0, 101, 0, 103}},  // -0.9875 truncates to 0
        {-8.0f, {100, 0, 0, 103}},
        {8.0f, {0, 0, 102, 103}},
        {15.99f, {0, 0, 102, 103}},
        {32767.0f * 8.0f, {0, 0, 0, 103}},
    };
    for (const Case& c : cases) EXPECT_EQ(PointSearch(VECTOR3(c.x, 0.0f, 0.0f), g), c.expected) << c.x;
}

TEST(BoxSearch, QueriesBeyondTheSixteenBitRangeOrNaNMatchNothing)
{
    // Boxes 0 and 1 reach both ends of the range, so an out-of-range point that was clamped or
    // wrapped would wrongly hit them.
    const int16_t lo[4] = {INT16_MIN, INT16_MIN, 0, 0}, hi[4] = {INT16_MAX, INT16_MAX, INT16_MAX, 0};
    const MULTI_BBOX_STRUCT g = XRanges(lo, hi);
    const Slots none = {0, 0, 0, 0};
    // This scales to 32768, one more than the largest 16-bit value.
    EXPECT_EQ(PointSearch(VECTOR3(32768.0f * 8.0f, 0.0f, 0.0f), g), none);
    EXPECT_EQ(PointSearch(VECTOR3(-1e30f, 0.0f, 0.0f), g), none);
    // A NaN on one axis is enough for a miss, even though the other two axes match.
    EXPECT_EQ(PointSearch(VECTOR3(0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()), g), none);
    // Both ends lie above the range. Clamping alone would turn them into 32767 and touch the boxes
    // that end there, so this case has to be told apart from a query that reaches into the range.
    EXPECT_EQ(BoxSearch(VECTOR3(1e9f, 0.0f, 0.0f), VECTOR3(2e9f, 0.0f, 0.0f), g), none);
    EXPECT_EQ(BoxSearch(VECTOR3(std::numeric_limits<float>::quiet_NaN()), VECTOR3(0.0f), g), none);
    // A huge query box still overlaps everything inside it (its ends are clamped, not wrapped).
    EXPECT_EQ(BoxSearch(VECTOR3(-1e30f), VECTOR3(1e30f), g), Slots({100, 101, 102, 103}));
    // -262144 / 8 is -32768, and widening makes it -32767, so the query just reaches the boxes
    // that start at -32768. On the next line -300000 gives -37499, which stays below the range.
    EXPECT_EQ(BoxSearch(VECTOR3(-1e30f, 0.0f, 0.0f), VECTOR3(-262144.0f, 0.0f, 0.0f), g), Slots({100, 101, 0, 0}));
    EXPECT_EQ(BoxSearch(VECTOR3(-1e30f, 0.0f, 0.0f), VECTOR3(-300000.0f, 0.0f, 0.0f), g), none);
}

TEST(BoxSearch, BoxQueriesAreWidenedByOneUnitAndRoundedToNearestEven)
{
    // The bounds sit where a wrong rounding would change the result. For x = 12 the range is 0 to
    // 2, which hits only box 1; rounding 2.5 up to 3 would add box 2. For x = 4, rounding -0.5
    // down to -1 would add box 0.
    const int16_t lo[4] = {-5, 2, 3, -3}, hi[4] = {-1, 2, 3, -2};
    const MULTI_BBOX_STRUCT g = XRanges(lo, hi);
    struct Case {
        float minX, maxX;
        Slots expected;
    };
    const Case cases[] = {
        // min 4 -> 0.5 - 1 = -0.5 rounds to 0; max 4 -> 1.5 rounds to 2.
        {4.0f, 4.0f, {0, 101, 0, 0}},
        // min 12 -> 0.5 rounds to 0 (even); max 12 -> 2.5 rounds to 2 (even).
        {12.0f, 12.0f, {0, 101, 0, 0}},
        // min 20 -> 1.5 rounds to 2; max 20 -> 3.5 rounds to 4.
        {20.0f, 20.0f, {0, 101, 102, 0}},
        // max -4 -> -0.5 + 1 = 0.5 rounds to 0; min -20 -> -3.5 rounds to -4.
        {-20.0f, -4.0f, {100, 0, 0, 103}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoxSearch(VECTOR3(c.minX, 0.0f, 0.0f), VECTOR3(c.maxX, 0.0f, 0.0f), g), c.expected)
            << c.minX << ".." << c.maxX;
}

TEST(BoxSearch, EveryGroupAndLaneMatchesThePlainSearch)
{
    const int kGroups = 37;
    std::vector<MULTI_BBOX_STRUCT> groups = tvk::test::MakeBoxGroups(kGroups, 1234, 100, 40);
    std::vector<uintptr_t> ours(4 * kGroups), reference(4 * kGroups);
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> coord(-1000.0f, 1000.0f), size(0.0f, 300.0f);
    int hits = 0;
    for (int i = 0; i < 200; ++i) {
        VECTOR3 p(coord(rng), coord(rng), coord(rng));
        mtFastPointBoxObjectSearch(p, groups.data(), kGroups, ours.data());
        tvk::test::ReferencePointSearch(p, groups.data(), kGroups, reference.data());
        // Compares all 148 slots, so every miss has to be written as zero as well.
        ASSERT_EQ(ours, reference) << "point " << i;
        // The sizes are never negative, which keeps min at or below max on each axis.
        VECTOR3 q = p + VECTOR3(size(rng), size(rng), size(rng));
        mtFastBoxBoxObjectSearch(p, q, groups.data(), kGroups, ours.data());
        tvk::test::ReferenceBoxSearch(p, q, groups.data(), kGroups, reference.data());
        ASSERT_EQ(ours, reference) << "box " << i;
        for (uintptr_t v : ours) hits += v != 0;
    }
    EXPECT_GT(hits, 100);  // the data exercises passing boxes, not only misses
}

TEST(BoxSearch, BoxQueriesOnAndBesideHalfUnitsRoundAsThePlainSearch)
{
    // Bounds that quantise to exact halves (the ties) and to the floats on either side of them,
    // over a range of small boxes, where each rounding decides a box.
    const int kGroups = 8;
    std::vector<MULTI_BBOX_STRUCT> groups = tvk::test::MakeBoxGroups(kGroups, 77, 60, 4);
    int hits = 0, misses = 0;
    std::vector<uintptr_t> ours(4 * kGroups), reference(4 * kGroups);
    for (int half = -120; half <= 120; ++half) {
        const float tie = float(half) * 4.0f;  // scaled by 1/8: half a unit
        // At bound 12 the lower end becomes 12 / 8 - 1 = 0.5, which rounds to the even 0. The
        // float just above rounds to 1 and the one just below to 0.
        for (float bound : {std::nextafter(tie, -1e9f), tie, std::nextafter(tie, 1e9f)}) {
            for (int axis = 0; axis < 3; ++axis) {
                // The other axes take every box.
                VECTOR3 min(-500.0f, -500.0f, -500.0f), max(500.0f, 500.0f, 500.0f);
                min[axis] = bound;
                // The upper end lies half a unit further, so at an exact tie one end falls on a
                // half and the other on a whole number: bound 12 gives 0.5 and 3, bound 16 gives 1
                // and 3.5. Stepping through the bounds thus tests the rounding of both ends.
                max[axis] = bound + 4.0f;
                mtFastBoxBoxObjectSearch(min, max, groups.data(), kGroups, ours.data());
                tvk::test::ReferenceBoxSearch(min, max, groups.data(), kGroups, reference.data());
                ASSERT_EQ(ours, reference) << "axis " << axis << " bound " << bound;
                for (uintptr_t v : ours) (v ? hits : misses) += 1;
            }
        }
    }
    // Both counts are needed: agreement would prove little if nearly every box were hit, or nearly
    // every one missed.
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 100);
}

TEST(BoxSearch, TheBitSearchesAnswerAsTheSlotSearchesInEveryWord)
{
    // 37 groups: three words of bits, the last one partly filled.
    const int kGroups = 37;
    std::vector<MULTI_BBOX_STRUCT> groups = tvk::test::MakeBoxGroups(kGroups, 4321, 100, 40);
    std::vector<uintptr_t> slots(4 * kGroups);
    std::vector<uint64_t> bits(3);
    // Box i owns bit i % 64 of word i / 64, so box 130 is bit 2 of word 2. The 148 boxes use 20
    // bits of the last word, and the other 44 are not compared.
    const auto same = [&] {
        for (int i = 0; i < 4 * kGroups; ++i)
            if ((slots[size_t(i)] != 0) != ((bits[size_t(i / 64)] >> (i % 64) & 1u) != 0)) return false;
        return true;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The edge cases come first: NaN at either end, a box larger than the range, boxes beyond or
    // just touching its limits, and bounds that fall on rounding ties. The random boxes are added
    // after them.
    std::vector<std::pair<VECTOR3, VECTOR3>> queries = {
        {VECTOR3(nan, 0, 0), VECTOR3(10, 10, 10)},  {VECTOR3(0, 0, 0), VECTOR3(10, nan, 10)},
        {VECTOR3(-1e30f), VECTOR3(1e30f)},           {VECTOR3(1e9f, 0, 0), VECTOR3(2e9f, 0, 0)},
        {VECTOR3(-1e30f, 0, 0), VECTOR3(-262144.0f, 0, 0)}, {VECTOR3(12, 4, -20), VECTOR3(12, 20, -4)},
    };
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coord(-1000.0f, 1000.0f), size(0.0f, 300.0f);
    for (int i = 0; i < 300; ++i) {
        const VECTOR3 p(coord(rng), coord(rng), coord(rng));
        queries.emplace_back(p, p + VECTOR3(size(rng), size(rng), size(rng)));
    }
    int hits = 0;
    for (size_t i = 0; i < queries.size(); ++i) {
        const auto& [min, max] = queries[i];
        mtFastBoxBoxObjectSearch(min, max, groups.data(), kGroups, slots.data());
        // Starts with all bits set, so the search has to clear the bits of missed boxes and cannot
        // rely on a zeroed buffer.
        bits.assign(3, ~0ull);
        mtFastBoxBoxObjectBits(min, max, groups.data(), kGroups, bits.data());
        ASSERT_TRUE(same()) << "box " << i;
        for (uint64_t word : bits) hits += __builtin_popcountll(word);
        // The lower corner of each query doubles as a point, which takes the NaN and out-of-range
        // corners through the point searches too.
        mtFastPointBoxObjectSearch(min, groups.data(), kGroups, slots.data());
        bits.assign(3, ~0ull);
        mtFastPointBoxObjectBits(min, groups.data(), kGroups, bits.data());
        ASSERT_TRUE(same()) << "point " << i;
    }
    EXPECT_GT(hits, 100);
}
