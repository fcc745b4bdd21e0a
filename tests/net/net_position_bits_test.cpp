// Quantised positions on the wire: over a million seeded values, the bit buffer's fast position
// writer and reader give exactly the bits and values of a plain one-bit-at-a-time writer and reader
// that follow the format's rules step by step (the writer as it stood before the fast paths).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "net/NetQuantize.h"

namespace {

// The reference: bits go out least significant first into bytes filled from their lowest bit; the
// first bit is the header (1 when type-checked); a typed value is preceded by its 5-bit tag.
class ReferenceBits {
public:
    explicit ReferenceBits(bool typed) : m_typed(typed) { Put(typed ? 1 : 0, 1); }
    void Put(uint32_t value, unsigned count)
    {
        for (unsigned i = 0; i < count; ++i, ++m_bits) {
            if (m_bits % 8 == 0) m_bytes.push_back(0);
            if ((value >> i) & 1u) m_bytes.back() |= uint8_t(1u << (m_bits % 8));
        }
    }
    // One axis: clamp, then floor((v - min) / precision + 0.5) in double precision, at most the
    // top step, NaN as 0; in as many bits as the top step needs.
    void PutAxis(float v, float min, float max)
    {
        const uint32_t steps = Steps(min, max);
        if (m_typed) Put(15, 5);
        uint32_t step = 0;
        if (steps) {
            const double clamped = v < min ? double(min) : (v > max ? double(max) : double(v));
            const double s = std::floor((clamped - double(min)) / double(NET_POSITION_PRECISION) + 0.5);
            step = s >= double(steps) ? steps : (s > 0.0 ? uint32_t(s) : 0u);
        }
        Put(step, Bits(steps));
    }
    void PutPosition(const VECTOR3& p, const VECTOR3& min, const VECTOR3& max)
    {
        PutAxis(p.x, min.x, max.x);
        PutAxis(p.y, min.y, max.y);
        PutAxis(p.z, min.z, max.z);
    }
    // What a reader makes of the step: min + step * precision in double precision, as a float.
    static float Value(uint32_t step, float min, float max)
    {
        const double precision = Steps(min, max) ? double(NET_POSITION_PRECISION) : 0.0;
        return float(double(min) + double(step) * precision);
    }
    static uint32_t Steps(float min, float max)
    {
        if (!(max > min)) return 0;
        const double steps = std::floor((double(max) - double(min)) / double(NET_POSITION_PRECISION));
        return steps <= double(UINT32_MAX) ? uint32_t(steps) : UINT32_MAX;
    }
    static unsigned Bits(uint32_t steps)
    {
        unsigned bits = 0;
        while (bits < 32 && (steps >> bits) != 0) ++bits;
        return bits;
    }
    // Reads `count` bits at `at` (advanced) from the bytes.
    static uint32_t Take(const std::vector<uint8_t>& bytes, size_t& at, unsigned count)
    {
        uint32_t value = 0;
        for (unsigned i = 0; i < count; ++i, ++at)
            if ((bytes[at / 8] >> (at % 8)) & 1u) value |= 1u << i;
        return value;
    }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    size_t BitCount() const { return m_bits; }

private:
    bool m_typed;
    std::vector<uint8_t> m_bytes;
    size_t m_bits = 0;
};

// Values a rounding or packing slip would show on: anywhere in and beyond the range, on the half
// steps and a float either side of them, the ends, and values no clamp expects.
std::vector<float> AxisValues(std::mt19937& random, float min, float max, size_t count)
{
    // Half a step above 0 the quotient is exactly a half: only the division rounds it right.
    std::vector<float> values = {min, max, std::nextafter(max, 1e38f), std::nextafter(min, -1e38f), std::nanf(""),
                                 INFINITY, -INFINITY, 0.0f, -0.0f, min + NET_POSITION_PRECISION / 2};
    const uint32_t steps = ReferenceBits::Steps(min, max);
    // Past the top step, where the range's end lies more than a quarter step beyond it.
    for (const double past : {0.25, 0.5, 0.75, 0.95}) {
        const float v = float(double(min) + (double(steps) + past) * double(NET_POSITION_PRECISION));
        if (v < max) values.insert(values.end(), {v, std::nextafter(v, 1e38f), std::nextafter(v, -1e38f)});
    }
    std::uniform_real_distribution<float> inside(min, max);
    std::uniform_real_distribution<float> around(min - (max - min) * 0.1f - 1.0f, max + (max - min) * 0.1f + 1.0f);
    while (values.size() < count) {
        switch (random() % 4) {
        case 0: values.push_back(inside(random)); break;
        case 1: values.push_back(around(random)); break;
        case 2: {
            const double k = double(random() % (steps ? steps : 1));
            const float half = float(double(min) + (k + 0.5) * double(NET_POSITION_PRECISION));
            values.push_back(std::nextafter(half, random() % 2 ? 1e38f : -1e38f));
            values.push_back(half);
            break;
        }
        default: values.push_back(float(int(random() % 2000) - 1000) * 0.1f); break;  // grid points
        }
    }
    values.resize(count);
    return values;
}

struct PositionBitsCase {
    VECTOR3 min, max;
    bool typed;
    size_t positions;
};

TEST(NetPositionBits, AMillionSeededValuesGoOutAndComeBackAsThePlainWriterAndReaderHaveThem)
{
    const PositionBitsCase cases[] = {
        {VECTOR3(-2, -2, -502), VECTOR3(102, 39, 2), false, 100000},   // 15, 14 and 17 bits
        {VECTOR3(-1000, -1000, -1000), VECTOR3(1000, 1000, 1000), false, 100000},
        {VECTOR3(0, 0, 0), VECTOR3(50, 0.3f, 1000), false, 50000},
        {VECTOR3(-2, -2, -502), VECTOR3(102, 39, 2), true, 50000},      // tagged
        {VECTOR3(-3e8f, 5, -1), VECTOR3(3e8f, 5, 1e7f), false, 40000},  // 32 bits, none, 31 bits
        {VECTOR3(0, -0.003f, 7), VECTOR3(0.004f, 0.003f, 7.3f), true, 10000},  // no step, one, 6 bits
        {VECTOR3(0, -0.003f, 7), VECTOR3(0.004f, 0.0042f, 7.3037f), false, 10000},  // ends well past the top steps
    };
    std::mt19937 random(106);
    size_t checked = 0;
    for (const PositionBitsCase& c : cases) {
        SCOPED_TRACE(c.min.x);
        NetSetWorldRange(c.min, c.max);
        const std::vector<float> xs = AxisValues(random, c.min.x, c.max.x, c.positions);
        const std::vector<float> ys = AxisValues(random, c.min.y, c.max.y, c.positions);
        const std::vector<float> zs = AxisValues(random, c.min.z, c.max.z, c.positions);
        std::vector<VECTOR3> positions(c.positions);
        for (size_t i = 0; i < c.positions; ++i) positions[i] = VECTOR3(xs[i], ys[(i * 7) % c.positions], zs[(i * 13) % c.positions]);

        bdBitBuffer out(c.typed, c.positions * 20);
        ReferenceBits reference(c.typed);
        // Off the byte boundary by a few bits, as positions usually follow other values.
        out.WriteBits(5, 3);
        reference.Put(5, 3);
        for (const VECTOR3& p : positions) {
            NetWritePosition(out, p);
            reference.PutPosition(p, c.min, c.max);
        }
        ASSERT_FALSE(out.HasWriteError());
        ASSERT_EQ(out.GetWriteBits(), reference.BitCount());
        ASSERT_EQ(out.GetDataSize(), reference.Bytes().size());
        for (size_t i = 0; i < reference.Bytes().size(); ++i)
            ASSERT_EQ(out.GetData()[i], reference.Bytes()[i]) << "byte " << i;

        bdBitBuffer in(out.GetData(), out.GetDataSize(), out.GetWriteBits());
        uint32_t skip = 0;
        ASSERT_TRUE(in.ReadBits(skip, 3));
        size_t at = 4;
        const float mins[3] = {c.min.x, c.min.y, c.min.z}, maxs[3] = {c.max.x, c.max.y, c.max.z};
        for (size_t i = 0; i < c.positions; ++i) {
            VECTOR3 p;
            ASSERT_TRUE(NetReadPosition(in, p)) << "position " << i;
            const float read[3] = {p.x, p.y, p.z};
            for (int axis = 0; axis < 3; ++axis) {
                if (c.typed) ReferenceBits::Take(reference.Bytes(), at, 5);
                const uint32_t steps = ReferenceBits::Steps(mins[axis], maxs[axis]);
                const uint32_t step = ReferenceBits::Take(reference.Bytes(), at, ReferenceBits::Bits(steps));
                const float expected = ReferenceBits::Value(step, mins[axis], maxs[axis]);
                ASSERT_EQ(std::memcmp(&read[axis], &expected, sizeof(float)), 0)
                    << "position " << i << " axis " << axis << ": " << read[axis] << " for " << expected;
            }
            checked += 3;
        }
        EXPECT_EQ(in.GetRemainingBits(), 0u);
    }
    EXPECT_GE(checked, size_t(1000000));
    NetResetWorldRange();
}

}  // namespace

namespace {

// FNV-1a over bytes.
uint64_t Fnv(const void* data, size_t size, uint64_t hash = 1469598103934665603ull)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

}  // namespace

// The bits written and the values read back over a million seeded positions (ranges that pack, that
// take 32 bits or none, and a typed buffer), pinned by digests of what the writer and reader gave
// when they were taken: the wire format never changes, whichever path a position takes.
TEST(NetPositionBits, AMillionSeededPositionsWriteAndReadAsPinned)
{
    struct Case {
        VECTOR3 min, max;
        bool typed;
        size_t positions;
        uint64_t bits_digest, values_digest;
    };
    const Case cases[] = {
        {VECTOR3(-2, -2, -502), VECTOR3(102, 39, 2), false, 600000, 0xb5320dcd4094b56aull, 0x809cb2ccdbb83328ull},
        {VECTOR3(-1000, -1000, -1000), VECTOR3(1000, 1000, 1000), false, 250000, 0x6f65d668c49b025eull, 0xcf769acaebc20b6full},
        {VECTOR3(-3e8f, 5, -1), VECTOR3(3e8f, 5, 1e7f), false, 100000, 0xa7ef8e92d8478548ull, 0x315f88e1badddf4full},
        {VECTOR3(-2, -2, -502), VECTOR3(102, 39, 2), true, 50000, 0xe4596d1d021f6cbeull, 0x27c54fc31aa95282ull},
    };
    std::mt19937 random(47);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.positions);
        NetSetWorldRange(c.min, c.max);
        const std::vector<float> xs = AxisValues(random, c.min.x, c.max.x, c.positions);
        const std::vector<float> ys = AxisValues(random, c.min.y, c.max.y, c.positions);
        const std::vector<float> zs = AxisValues(random, c.min.z, c.max.z, c.positions);
        bdBitBuffer out(c.typed, c.positions * 8);
        out.WriteBits(3, 2);
        for (size_t i = 0; i < c.positions; ++i) NetWritePosition(out, VECTOR3(xs[i], ys[(i * 7) % c.positions], zs[(i * 13) % c.positions]));
        ASSERT_FALSE(out.HasWriteError());
        const size_t bit_count = out.GetWriteBits();
        const uint64_t bits_digest = Fnv(out.GetData(), out.GetDataSize(), Fnv(&bit_count, sizeof(bit_count)));

        bdBitBuffer in(out.GetData(), out.GetDataSize(), out.GetWriteBits());
        uint32_t skip = 0;
        ASSERT_TRUE(in.ReadBits(skip, 2));
        uint64_t values_digest = 1469598103934665603ull;
        for (size_t i = 0; i < c.positions; ++i) {
            VECTOR3 p;
            ASSERT_TRUE(NetReadPosition(in, p)) << "position " << i;
            values_digest = Fnv(&p, sizeof(p), values_digest);
        }
        EXPECT_EQ(in.GetRemainingBits(), 0u);
        EXPECT_EQ(bits_digest, c.bits_digest) << std::hex << "bits 0x" << bits_digest;
        EXPECT_EQ(values_digest, c.values_digest) << std::hex << "values 0x" << values_digest;
    }
    NetResetWorldRange();
}

// The benchmark's million positions (a grid of steps through the range), written after leads that
// put the runs at every bit of a byte, pinned by digests of what the writer and reader gave before
// the summed runs were placed by scaled reciprocals and the partial byte was taken back.
TEST(NetPositionBits, TheBenchmarksMillionPositionsWriteAndReadAsPinned)
{
    struct Lead {
        unsigned bits;
        uint64_t bits_digest, values_digest;
    };
    const Lead leads[] = {{0, 0xd566a60e3540ed18ull, 0x3f0b4fd8ca6e5398ull}, {3, 0xdf563e1b2cbac192ull, 0x3f0b4fd8ca6e5398ull}};
    NetSetWorldRange(VECTOR3(-2, -2, -502), VECTOR3(102, 39, 2));
    for (const Lead& lead : leads) {
        SCOPED_TRACE(lead.bits);
        bdBitBuffer out(false, 8000000);
        out.WriteBits(0x55, lead.bits);
        for (int i = 0; i < 1000000; ++i) NetWritePosition(out, VECTOR3(float(i % 1000) * 0.1f, float(i % 37), -float(i % 500)));
        ASSERT_FALSE(out.HasWriteError());
        const size_t bit_count = out.GetWriteBits();
        EXPECT_EQ(Fnv(out.GetData(), out.GetDataSize(), Fnv(&bit_count, sizeof(bit_count))), lead.bits_digest);

        bdBitBuffer in(out.GetData(), out.GetDataSize(), out.GetWriteBits());
        uint32_t skip = 0;
        ASSERT_TRUE(in.ReadBits(skip, lead.bits));
        uint64_t values_digest = 1469598103934665603ull;
        for (int i = 0; i < 1000000; ++i) {
            VECTOR3 p;
            ASSERT_TRUE(NetReadPosition(in, p)) << "position " << i;
            values_digest = Fnv(&p, sizeof(p), values_digest);
        }
        EXPECT_EQ(in.GetRemainingBits(), 0u);
        EXPECT_EQ(values_digest, lead.values_digest);
    }
    NetResetWorldRange();
}
