/*
 * Pins two random generators, a small linear congruential one and a Mersenne Twister with its own
 * output order, so that seeded sequences cannot change unnoticed. Much of the checking runs in
 * lockstep: a second generator with the same seed supplies raw draws, from which the test
 * recomputes the value the method under test should give. That works only while both consume the
 * same number of words, so a method that draws more or fewer breaks the comparisons after it.
 * Other tests check ranges, copying and the restoring of a saved state.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <climits>
#include <cmath>

#include "foundation/RndGen.h"

TEST(RndGen, LinearCongruentialStepIsPinned)
{
    RndGen g(1);
    EXPECT_EQ(g.Rand(), 3742978);
    // The draw is the new state without its low three bits: 29943828 / 8, rounded down, is
    // 3742978.
    EXPECT_EQ(g.GetSeed(), 29943828);
    // Only the low 31 bits of the state are ever set after a draw, whatever the seed.
    RndGen n(-1);
    for (int i = 0; i < 100; ++i) {
        int32_t r = n.Rand();
        EXPECT_GE(n.GetSeed(), 0);
        EXPECT_GE(r, 0);
        EXPECT_LE(r, RndGen::_RAND_MAX);
    }
    EXPECT_EQ(RndGen::NextSeed(1), 21403 + 2531011);
    // Comparing the bit patterns makes these checks exact to the last bit.
    EXPECT_EQ(std::bit_cast<uint32_t>(RndGen::_IRAND_MAX), 0x34000001u);
    EXPECT_EQ(std::bit_cast<uint32_t>(RndGen::_IRAND_MAX2), 0x34800001u);
}

TEST(RndGen, DrawsStayInTheirRanges)
{
    RndGen g(12345);
    for (int i = 0; i < 2000; ++i) {
        // Both ends are allowed for this generator, unlike the Mersenne draws further down, which
        // stay below their upper end.
        float u = g.GetUnitRand();
        EXPECT_GE(u, 0.0f);
        EXPECT_LE(u, 1.0f);
        float s = g.GetSignedRand();
        EXPECT_GE(s, -1.0f);
        EXPECT_LE(s, 1.0f);
        float f = g.GetFloatRand(-3.0f, 5.0f);
        EXPECT_GE(f, -3.0f);
        EXPECT_LE(f, 5.0f);
        // Reversed bounds are accepted: the lower value can be drawn and the higher cannot, so 7
        // and 3 give 3 to 6.
        int32_t down = g.GetIntRand(7, 3);
        EXPECT_GE(down, 3);
        EXPECT_LE(down, 6);
        int32_t wide = g.GetIntRand(INT32_MIN, INT32_MAX);  // a span wider than int32 does not overflow
        EXPECT_LT(wide, INT32_MAX);
    }
    int32_t seed = g.GetSeed();
    EXPECT_EQ(g.GetIntRand(5, 5), 5);
    EXPECT_EQ(g.GetSeed(), seed);  // equal bounds draw nothing
}

TEST(RndGen, CopiesForkTheStream)
{
    RndGen a(99);
    a.Rand();
    // The copy is taken after a draw, so it has to carry the current state and not just the
    // starting seed.
    RndGen b = a;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Rand(), b.Rand());
}

TEST(RndGenMersenne, LazyOrderIsPinned)
{
    RndGenMersenne g(5489);
    // Reference MT19937 would give 3499211612 first: this generator's order is its own.
    EXPECT_EQ(g.Rand(), 3938991454u);
    // Seeding a default-constructed generator has to match passing the seed to the constructor.
    RndGenMersenne h;
    h.Seed(5489);
    EXPECT_EQ(h.Rand(), 3938991454u);
    // Reseeding reproduces the sequence, and a copy continues it identically.
    RndGenMersenne copy = g;
    for (int i = 0; i < 2000; ++i) EXPECT_EQ(g.Rand(), copy.Rand());
}

// The recurrence as first written, with the table's wrap by division: every slot of the table, and
// every wrap of the far word, on several rounds from two seeds.
TEST(RndGenMersenne, DrawsFollowTheRecurrenceWrittenWithDivisions)
{
    for (const uint32_t seed : {5489u, 0xDEADBEEFu}) {
        RndGenMersenne g(seed);
        std::array<uint32_t, RndGenMersenne::kStateSize> state{};
        state[0] = seed;
        for (int i = 1; i < RndGenMersenne::kStateSize; ++i)
            state[size_t(i)] = 1812433253u * (state[size_t(i) - 1] ^ (state[size_t(i) - 1] >> 30)) + uint32_t(i);
        // Starting at the last slot is what sets the order apart from the reference. The first
        // step rewrites that slot from slot 0 and from slot 396, which is where last + 397 wraps
        // to.
        int index = RndGenMersenne::kStateSize - 1;
        const auto plain = [&] {
            const int i = index;
            // The old word is taken before its slot is overwritten, because the draw returns this
            // old word after tempering, not the newly computed one.
            uint32_t y = state[size_t(i)];
            const int j = (i + 1) % RndGenMersenne::kStateSize;
            const uint32_t next = state[size_t(j)];
            // The new word joins the top bit of the old word to the low 31 bits of its neighbour,
            // shifts the result right by one and mixes in the constant when the neighbour is odd.
            state[size_t(i)] = state[size_t((i + 397) % RndGenMersenne::kStateSize)] ^
                               (((y & 0x80000000u) | (next & 0x7FFFFFFFu)) >> 1) ^ ((next & 1u) ? 0x9908B0DFu : 0u);
            index = j;
            y ^= y >> 11;
            y ^= (y << 7) & 0x9D2C5680u;
            y ^= (y << 15) & 0xEFC60000u;
            y ^= y >> 18;
            return y;
        };
        for (int i = 0; i < 1024; ++i) plain();  // seeding's discarded words
        // Five passes over the table make later draws depend on words that were themselves
        // regenerated. ASSERT stops at the first difference, since the draws after it would differ
        // as well.
        for (int i = 0; i < 5 * RndGenMersenne::kStateSize; ++i) ASSERT_EQ(g.Rand(), plain()) << seed << " draw " << i;
    }
}

TEST(RndGenMersenne, IntegerDrawsStayInTheirRanges)
{
    RndGenMersenne g(7);
    for (int i = 0; i < 2000; ++i) {
        EXPECT_LT(g.Rand(10u), 10u);
        uint32_t up = g.Rand(5u, 9u);
        EXPECT_GE(up, 5u);
        EXPECT_LT(up, 9u);
        // Swapped bounds cover the same half-open range as 5 and 9 in order.
        uint32_t down = g.Rand(9u, 5u);
        EXPECT_GE(down, 5u);
        EXPECT_LT(down, 9u);
        int32_t s = g.IntRand(-4, 4);
        EXPECT_GE(s, -4);
        EXPECT_LT(s, 4);
        EXPECT_LT(g.IntRand(INT32_MIN, INT32_MAX), INT32_MAX);
    }
    // Equal bounds and an empty modulus draw no word.
    RndGenMersenne a(11), b(11);
    EXPECT_EQ(a.Rand(3u, 3u), 3u);
    EXPECT_EQ(a.IntRand(-2, -2), -2);
    EXPECT_EQ(a.Rand(0u), 0u);
    // Generator a has already answered three calls and b none, so equal words here show that those
    // calls consumed nothing.
    EXPECT_EQ(a.Rand(), b.Rand());
}

TEST(RndGenMersenne, FloatDrawsComeFromTheMantissa)
{
    RndGenMersenne g(42), ref(42);
    for (int i = 0; i < 5000; ++i) {
        uint32_t w = ref.Rand();
        float u = g.UnitRand();
        // 8388608 is 2^23, so the low 23 bits of one word become a fraction from 0 up to but not
        // including 1.
        EXPECT_EQ(u, float(w & 0x7FFFFF) / 8388608.0f);
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
        float s = g.SignedRand();
        uint32_t ws = ref.Rand();
        // 4194304 is 2^22, so the fraction spans 2 and is shifted down by 1: 0x400000 gives
        // exactly 0.
        EXPECT_EQ(s, -1.0f + float(ws & 0x7FFFFF) / 4194304.0f);
        EXPECT_GE(s, -1.0f);
        EXPECT_LT(s, 1.0f);
        float f = g.FloatRand(2.0f, 4.0f);
        // The value is not needed; the call keeps ref level with the one word that FloatRand used.
        // Tri below uses two.
        ref.Rand();
        EXPECT_GE(f, 2.0f);
        EXPECT_LT(f, 4.0f);
        float tu, tv;
        g.Tri(tu, tv);
        ref.Rand(), ref.Rand();
        EXPECT_LE(tv, tu);
        EXPECT_GE(tv, 0.0f);
        EXPECT_LT(tu, 1.0f);
    }
}

TEST(RndGenMersenne, ExtremeMantissasGiveTheRangeEnds)
{
    // Three generators in lockstep: where a word's low 23 bits are all clear, the signed draw is
    // exactly -1; where they are all set, the unit draw is the largest float below 1.
    RndGenMersenne words(1), unit(1), sign(1);
    bool saw_low = false, saw_high = false;
    // Each pattern turns up about once in 8388608 words, so the cap leaves room for nearly five of
    // each. The loop normally ends early, and a cap that is reached fails the two checks below.
    for (int i = 0; i < 40000000 && !(saw_low && saw_high); ++i) {
        uint32_t m = words.Rand() & 0x7FFFFF;
        float u = unit.UnitRand();
        float s = sign.SignedRand();
        if (m == 0) {
            EXPECT_EQ(u, 0.0f);
            EXPECT_EQ(s, -1.0f);
            saw_low = true;
        } else if (m == 0x7FFFFF) {
            EXPECT_EQ(u, 1.0f - 1.0f / 8388608.0f);
            // 8388607 / 4194304 is 2 - 1/4194304, and taking off 1 leaves this value.
            EXPECT_EQ(s, 1.0f - 1.0f / 4194304.0f);
            saw_high = true;
        }
    }
    EXPECT_TRUE(saw_low);
    EXPECT_TRUE(saw_high);
}

TEST(RndGenMersenne, GlobalGeneratorIsSeededAndReseedable)
{
    g_global_rnd.Seed(5489);
    EXPECT_EQ(g_global_rnd.Rand(), 3938991454u);
}

TEST(RndGenMersenne, AScopedKeepPutsTheSequenceBackWhereTheScopeBegan)
{
    RndGenMersenne rnd(77), unbroken(77);
    {
        const RndGenScopedKeep keep(rnd);
        for (int i = 0; i < 700; ++i) rnd.Rand();  // past a whole table's refill
    }
    for (int i = 0; i < 10; ++i) EXPECT_EQ(rnd.Rand(), unbroken.Rand()) << i;

    g_global_rnd.Seed(9);
    // The draw comes from a temporary copy, so the global generator does not advance and still has
    // this word to give.
    const uint32_t first = RndGenMersenne(g_global_rnd).Rand();
    {
        // Without an argument the keep covers g_global_rnd.
        const RndGenScopedKeep keep;
        g_global_rnd.Rand();
    }
    EXPECT_EQ(g_global_rnd.Rand(), first);
}

TEST(RndGen, VectorDrawsUseUnitDrawsInComponentOrder)
{
    RndGen g(321), ref(321);
    const VECTOR3 lo(-1.0f, 0.0f, 10.0f), hi(1.0f, 5.0f, 20.0f);
    for (int i = 0; i < 500; ++i) {
        VECTOR3 v = g.GetVector3Rand(lo, hi);
        EXPECT_EQ(v.x, lo.x + ref.GetUnitRand() * (hi.x - lo.x));
        EXPECT_EQ(v.y, lo.y + ref.GetUnitRand() * (hi.y - lo.y));
        EXPECT_EQ(v.z, lo.z + ref.GetUnitRand() * (hi.z - lo.z));
        VECTOR3 s = g.GetRndUnitSphaere();
        EXPECT_LE(s.x * s.x + s.y * s.y + s.z * s.z, 1.0f);
        // The number of draws GetRndUnitSphaere takes is not assumed here; ref simply takes over
        // the state of g before the next round.
        ref.SetSeed(g.GetSeed());
    }
}

TEST(RndGenMersenne, VectorDrawsStayInTheirShapes)
{
    RndGenMersenne g(2024), ref(2024);
    const VECTOR3 lo(-2.0f, 1.0f, 0.0f), hi(2.0f, 3.0f, 0.5f);
    for (int i = 0; i < 500; ++i) {
        VECTOR3 v = g.Vector3Rand(lo, hi);
        EXPECT_EQ(v.x, lo.x + ref.UnitRand() * (hi.x - lo.x));
        EXPECT_EQ(v.y, lo.y + ref.UnitRand() * (hi.y - lo.y));
        EXPECT_EQ(v.z, lo.z + ref.UnitRand() * (hi.z - lo.z));

        VECTOR2 d = g.Disc(3.0f);
        EXPECT_LE(d.x * d.x + d.y * d.y, 9.0f * 1.0001f);
        VECTOR3 s = g.UnitSphaere();
        EXPECT_LE(s.x * s.x + s.y * s.y + s.z * s.z, 1.0f);
        QUAT q = g.Quat();
        // The quaternion is only bounded by length 1, so it cannot be taken as normalised.
        EXPECT_LE(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f);

        VECTOR3 e = g.ElipsoidYZ(1.0f, 4.0f, 2.0f);  // hole of relative radius 0.5
        float ex = e.x / 4.0f, ey = e.y / 2.0f, ez = e.z / 2.0f;
        // The hole is measured in the yz plane alone: 1 / 2 is 0.5, and 0.5 squared is 0.25. The
        // factors near 1 allow for rounding.
        EXPECT_GE(ey * ey + ez * ez, 0.25f * 0.9999f);
        EXPECT_LE(ex * ex + ey * ey + ez * ez, 1.0001f);

        VECTOR3 a = g.Arc(0.3f);
        EXPECT_NEAR(a.x * a.x + a.y * a.y + a.z * a.z, 1.0f, 1e-5f);
        // Arc returns a unit vector at most 0.3 radians from the z axis, so its z is at least
        // cos(0.3). Arc2 keeps the angle between its two arguments.
        EXPECT_GE(a.z, std::cos(0.3f) - 1e-6f);
        VECTOR3 b = g.Arc2(0.5f, 1.0f);
        EXPECT_NEAR(b.x * b.x + b.y * b.y + b.z * b.z, 1.0f, 1e-5f);
        EXPECT_LE(b.z, std::cos(0.5f) + 1e-6f);
        EXPECT_GE(b.z, std::cos(1.0f) - 1e-6f);
        ref = g;
    }
}

TEST(RndGenMersenne, ArcDrawsHeightFirstThenTurn)
{
    RndGenMersenne g(77), ref(77);
    VECTOR3 a = g.Arc(1.0f);
    // The height runs from 1 down to cos(1.0), and sqrt(1 - z * z) is then the radius of the
    // circle on which the second word picks the turn.
    float z = 1.0f - (1.0f - std::cos(1.0f)) * ref.UnitRand();
    float phi = ref.UnitRand() * 6.2831855f;
    EXPECT_EQ(a.z, z);
    EXPECT_FLOAT_EQ(a.x, std::sin(phi) * std::sqrt(1.0f - z * z));
    EXPECT_FLOAT_EQ(a.y, std::cos(phi) * std::sqrt(1.0f - z * z));
    EXPECT_EQ(g.Rand(), ref.Rand());  // exactly two words were used
}

TEST(RndGenMersenne, EllipsoidWithAHoleWiderThanItStillEnds)
{
    RndGenMersenne g(5);
    // No point of the ellipsoid lies outside a hole of 2 or 100 times its radius, so the ratio has
    // to be capped for the call to return. The point then lies close to the rim.
    for (float inner : {2.0f, 100.0f}) {
        VECTOR3 e = g.ElipsoidYZ(inner, 1.0f, 1.0f);
        EXPECT_GE(e.y * e.y + e.z * e.z, 0.98f);
    }
    VECTOR3 flat = g.ElipsoidYZ(1.0f, 1.0f, 0.0f);  // no radius: an infinite ratio is capped too
    EXPECT_EQ(flat.y, 0.0f);
}
