// The kit's bit buffer: bit order and header, typed values with and without tags, ranged values
// and their widths, strings and blobs, and reads of short or hostile data that fail and stay
// failed.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/BitBuffer.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

using tvk::net::BitBuffer;
using tvk::net::FloatRange;
using tvk::net::FloatRun;
using tvk::net::NetDataType;
using tvk::net::RangeBits;

TEST(NetBitBuffer, PacksLeastSignificantBitFirstAfterTheHeaderBit)
{
    BitBuffer buffer(false);
    buffer.WriteBits(0x5, 3);   // bits 1..3
    buffer.WriteBits(0xABCD, 16);
    ASSERT_EQ(buffer.GetWriteBits(), 20u);
    ASSERT_EQ(buffer.GetDataSize(), 3u);
    // header 0, then 1,0,1, then 0xABCD from its lowest bit.
    const uint32_t packed = 0u | (0x5u << 1) | (0xABCDu << 4);
    EXPECT_EQ(buffer.GetData()[0], uint8_t(packed));
    EXPECT_EQ(buffer.GetData()[1], uint8_t(packed >> 8));
    EXPECT_EQ(buffer.GetData()[2], uint8_t(packed >> 16));

    BitBuffer typed(true);
    EXPECT_EQ(typed.GetData()[0] & 1, 1);
    BitBuffer received(typed.GetData(), typed.GetDataSize(), typed.GetWriteBits());
    EXPECT_TRUE(received.IsTypeChecked());
}

TEST(NetBitBuffer, TypedValuesRoundTripWithAndWithoutTags)
{
    for (bool checked : {false, true}) {
        BitBuffer out(checked);
        out.writeBool(true);
        out.writeChar8(-5);
        out.writeUChar8(200);
        out.writeInt16(-1234);
        out.writeUInt16(54321);
        out.writeInt32(-123456789);
        out.writeUInt32(0xDEADBEEF);
        out.writeFloat32(3.25f);
        out.writeString("hello", 64);
        const uint8_t blob[3] = {1, 2, 3};
        out.writeBlob(blob, 3);
        // Untagged sizes: 1+8+8+16+16+32+32+32 + 6*8 + (32+24), plus the header.
        const size_t payload = 1 + 8 + 8 + 16 + 16 + 32 + 32 + 32 + 48 + 56;
        const size_t tags = checked ? 5 * (10 + 1) : 0;  // the blob's count has its own tag
        EXPECT_EQ(out.GetWriteBits(), 1 + payload + tags) << checked;

        BitBuffer in(out.GetData(), out.GetDataSize(), out.GetWriteBits());
        bool b = false;
        int8_t c = 0;
        uint8_t uc = 0;
        int16_t s = 0;
        uint16_t us = 0;
        int32_t i = 0;
        uint32_t u = 0;
        float f = 0;
        char text[16];
        uint8_t got[8];
        uint32_t got_size = 0;
        EXPECT_TRUE(in.readBool(b) && in.readChar8(c) && in.readUChar8(uc) && in.readInt16(s) && in.readUInt16(us) &&
                    in.readInt32(i) && in.readUInt32(u) && in.readFloat32(f) && in.readString(text, sizeof text) &&
                    in.readBlob(got, sizeof got, got_size));
        EXPECT_TRUE(b);
        EXPECT_EQ(c, -5);
        EXPECT_EQ(uc, 200);
        EXPECT_EQ(s, -1234);
        EXPECT_EQ(us, 54321);
        EXPECT_EQ(i, -123456789);
        EXPECT_EQ(u, 0xDEADBEEFu);
        EXPECT_EQ(f, 3.25f);
        EXPECT_STREQ(text, "hello");
        ASSERT_EQ(got_size, 3u);
        EXPECT_EQ(std::memcmp(got, blob, 3), 0);
        EXPECT_FALSE(in.HasReadError());
    }
}

TEST(NetBitBuffer, AReaderFailsOnAnotherTagAndStaysFailed)
{
    BitBuffer out(true);
    out.writeUInt16(7);
    out.writeBool(true);
    BitBuffer in(out.GetData(), out.GetDataSize(), out.GetWriteBits());
    uint32_t wrong = 0;
    EXPECT_FALSE(in.readUInt32(wrong));
    EXPECT_TRUE(in.HasReadError());
    bool later = false;
    EXPECT_FALSE(in.readBool(later));  // the error stays set
    in.ResetReadPosition();
    uint16_t right = 0;
    EXPECT_TRUE(in.readUInt16(right));
    EXPECT_EQ(right, 7);

    // Without type checking the same bits read as whatever is asked: no tag to compare.
    BitBuffer plain(false);
    plain.writeUInt16(7);
    BitBuffer plain_in(plain.GetData(), plain.GetDataSize(), plain.GetWriteBits());
    uint8_t low = 0;
    EXPECT_TRUE(plain_in.readUChar8(low));
    EXPECT_EQ(low, 7);
}

TEST(NetBitBuffer, RangedValuesTakeTheBitsOfTheirRange)
{
    struct Case {
        uint32_t range;
        unsigned bits;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{3, 2}, Case{255, 8}, Case{256, 9}, Case{31, 5},
                          Case{0xFFFFFFFFu, 32}})
        EXPECT_EQ(RangeBits(c.range), c.bits) << c.range;

    BitBuffer out(false);
    out.writeRangedUInt32(12, 10, 13);   // 2 bits
    out.writeRangedInt32(-3, -5, 5);     // 4 bits
    out.writeRangedUInt32(99, 10, 13);   // clamped to 13
    out.writeRangedFloat32(1.26f, 0.0f, 100.0f, 0.5f);  // 200 steps: 8 bits, sent as 3 (1.5)
    EXPECT_EQ(out.GetWriteBits(), 1u + 2 + 4 + 2 + 8);
    BitBuffer in(out.GetData(), out.GetDataSize(), out.GetWriteBits());
    uint32_t u = 0, clamped = 0;
    int32_t i = 0;
    float f = 0;
    EXPECT_TRUE(in.readRangedUInt32(u, 10, 13) && in.readRangedInt32(i, -5, 5) && in.readRangedUInt32(clamped, 10, 13) &&
                in.readRangedFloat32(f, 0.0f, 100.0f, 0.5f));
    EXPECT_EQ(u, 12u);
    EXPECT_EQ(i, -3);
    EXPECT_EQ(clamped, 13u);
    EXPECT_FLOAT_EQ(f, 1.5f);
}

TEST(NetBitBuffer, ARangedValueAboveItsTopStepFailsTheRead)
{
    // Range 0..4 takes 3 bits, so a peer can send 5..7: those fail.
    BitBuffer out(false);
    out.WriteBits(6, 3);
    BitBuffer in(out.GetData(), out.GetDataSize(), out.GetWriteBits());
    uint32_t v = 0;
    EXPECT_FALSE(in.readRangedUInt32(v, 0, 4));
    EXPECT_TRUE(in.HasReadError());

    int32_t i = 0;
    BitBuffer iin(out.GetData(), out.GetDataSize(), out.GetWriteBits());
    EXPECT_FALSE(iin.readRangedInt32(i, -2, 2));  // -2..2 is 0..4 again

    BitBuffer fout(false);
    fout.WriteBits(7, 3);  // floor((1 - 0) / 0.25) = 4 steps, 3 bits
    BitBuffer fin(fout.GetData(), fout.GetDataSize(), fout.GetWriteBits());
    float f = 0;
    EXPECT_FALSE(fin.readRangedFloat32(f, 0.0f, 1.0f, 0.25f));
}

TEST(NetBitBuffer, StringsAreCutToTheReadersRoomButReadWhole)
{
    const std::string long_text(300, 'x');
    BitBuffer out(false);
    out.writeString(long_text.c_str(), 1000);
    out.writeUChar8(42);
    BitBuffer in(out.GetData(), out.GetDataSize(), out.GetWriteBits());
    char text[128];
    EXPECT_TRUE(in.readString(text, sizeof text));
    EXPECT_EQ(std::strlen(text), 127u);
    uint8_t after = 0;
    EXPECT_TRUE(in.readUChar8(after));
    EXPECT_EQ(after, 42);

    // The writer's maximum cuts what goes out.
    BitBuffer cut(false);
    cut.writeString("abcdef", 3);
    EXPECT_EQ(cut.GetWriteBits(), 1u + 4 * 8);
}

TEST(NetBitBuffer, ShortOrHostileDataFailsWithoutReadingPastTheEnd)
{
    // An unterminated string, a blob longer than what remains, a blob longer than the room.
    BitBuffer unterminated(false);
    unterminated.WriteBits('a', 8);
    unterminated.WriteBits('b', 8);
    BitBuffer in1(unterminated.GetData(), unterminated.GetDataSize(), unterminated.GetWriteBits());
    char text[8];
    EXPECT_FALSE(in1.readString(text, sizeof text));
    EXPECT_STREQ(text, "ab");

    BitBuffer lying(false);
    lying.writeUInt32(1000);  // a blob count with nothing behind it
    lying.WriteBits(1, 8);
    BitBuffer in2(lying.GetData(), lying.GetDataSize(), lying.GetWriteBits());
    uint8_t room[2000];
    uint32_t size = 99;
    EXPECT_FALSE(in2.readBlob(room, sizeof room, size));
    EXPECT_EQ(size, 0u);

    BitBuffer big(false);
    const uint8_t bytes[10] = {};
    big.writeBlob(bytes, 10);
    BitBuffer in3(big.GetData(), big.GetDataSize(), big.GetWriteBits());
    EXPECT_FALSE(in3.readBlob(room, 9, size));

    BitBuffer empty(nullptr, 0);
    bool b = false;
    EXPECT_TRUE(empty.HasReadError());
    EXPECT_FALSE(empty.readBool(b));
}

TEST(NetBitBuffer, WritesBeyondTheMaximumFailInsteadOfGrowing)
{
    BitBuffer out(false, 4);
    EXPECT_TRUE(out.writeUInt16(1));
    EXPECT_TRUE(out.writeUChar8(2));
    EXPECT_FALSE(out.writeUChar8(3));  // 1 + 16 + 8 + 8 bits > 32
    EXPECT_TRUE(out.HasWriteError());
    EXPECT_FALSE(out.writeBool(true));
}

// The format's formula, worked out the slow way: clamp, then floor((v - min) / precision + 0.5)
// in double precision, at most the top step, NaN as 0.
uint32_t ReferenceStep(float v, float min, float max, float precision)
{
    const uint32_t steps = tvk::net::RangeFloatSteps(min, max, precision);
    if (!steps) return 0;
    const double clamped = v < min ? double(min) : (v > max ? double(max) : double(v));
    const double step = std::floor((clamped - double(min)) / double(precision) + 0.5);
    return step >= double(steps) ? steps : (step > 0.0 ? uint32_t(step) : 0u);
}

TEST(NetBitBuffer, RangedFloatsQuantiseExactlyAsTheFormulaSays)
{
    struct Range {
        float min, max, precision;
    };
    const Range ranges[] = {{-2, 102, 0.005f}, {-1000, 1000, 0.005f}, {0, 6.2831855f, 0.0078539816f},
                            {-1, 1, 0.0078539005f}, {-3.5f, 7.25f, 0.3f}, {0, 1e30f, 1e-10f}, {5, 5, 1}};
    std::mt19937 random(21);
    for (const Range& r : ranges) {
        const tvk::net::FloatRange range(r.min, r.max, r.precision);
        std::vector<float> values = {r.min, r.max, std::nextafter(r.max, 1e38f), std::nanf(""), INFINITY, -INFINITY};
        // Values at and beside the half steps, where a rounding slip would show.
        for (int i = 0; i < 2000; ++i) {
            const double k = double(random() % (range.steps ? range.steps : 1));
            const float half = float(double(r.min) + (k + 0.5) * double(r.precision));
            values.insert(values.end(), {half, std::nextafter(half, -1e38f), std::nextafter(half, 1e38f)});
            values.push_back(std::uniform_real_distribution<float>(r.min, r.max)(random));
        }
        for (float v : values)
            ASSERT_EQ(tvk::net::QuantiseRangedFloat(v, range), ReferenceStep(v, r.min, r.max, r.precision))
                << v << " over " << r.min << ".." << r.max << " by " << r.precision;
    }
}

TEST(NetBitBuffer, ARunOfRangedFloatsIsTheirSingleWritesAndReads)
{
    const tvk::net::FloatRange ranges[3] = {{-2, 102, 0.005f}, {-2, 22, 0.005f}, {0, 0, 1}};
    const float values[3] = {17.3f, 21.99f, 4.0f};
    // The run at the buffer's end, and followed by more bits than any run takes (read without
    // going value by value).
    const std::pair<bool, unsigned> variants[] = {{false, 0u}, {false, 128u}, {true, 0u}, {true, 128u}};
    for (const auto& [typed, tail] : variants) {
        SCOPED_TRACE(tail);
        BitBuffer singles(typed), run(typed);
        singles.WriteBits(1, 3);  // off the byte boundary
        run.WriteBits(1, 3);
        for (int i = 0; i < 3; ++i) singles.writeRangedFloat32(values[i], ranges[i]);
        ASSERT_TRUE(run.writeRangedFloat32s(values, ranges));
        for (unsigned i = 0; i < tail; i += 32) {
            singles.WriteBits(0, 32);
            run.WriteBits(0, 32);
        }
        ASSERT_EQ(run.GetWriteBits(), singles.GetWriteBits());
        EXPECT_EQ(std::memcmp(run.GetData(), singles.GetData(), run.GetDataSize()), 0);

        BitBuffer in(run.GetData(), run.GetDataSize(), run.GetWriteBits());
        uint32_t skip = 0;
        in.ReadBits(skip, 3);
        float read[3] = {};
        ASSERT_TRUE(in.readRangedFloat32s(read, ranges));
        EXPECT_NEAR(read[0], values[0], 0.005f);
        EXPECT_NEAR(read[1], values[1], 0.005f);
        EXPECT_EQ(read[2], 0.0f);
        EXPECT_EQ(in.GetRemainingBits(), tail);

        // Cut short, or with a step above the top: the run fails like single reads, and stays failed.
        BitBuffer cut(run.GetData(), run.GetDataSize(), run.GetWriteBits() - tail - 1);
        cut.ReadBits(skip, 3);
        EXPECT_FALSE(cut.readRangedFloat32s(read, ranges));
        EXPECT_TRUE(cut.HasReadError());
        BitBuffer above(run.GetData(), run.GetDataSize(), run.GetWriteBits());
        above.ReadBits(skip, 3);
        // As wide (13 bits) as the second range, but its top step 4100 lies below 21.99's 4798.
        const tvk::net::FloatRange lower[3] = {ranges[0], {-2, 18.5f, 0.005f}, ranges[2]};
        ASSERT_EQ(lower[1].bits, ranges[1].bits);
        EXPECT_FALSE(above.readRangedFloat32s(read, lower));
        EXPECT_TRUE(above.HasReadError());
    }
    // A run that does not fit fails where single writes would, and the buffer keeps what fitted.
    BitBuffer small(false, 3);
    EXPECT_FALSE(small.writeRangedFloat32s(values, ranges));
    EXPECT_TRUE(small.HasWriteError());
    EXPECT_EQ(small.GetWriteBits(), 1u + ranges[0].bits);
    // One that just fits succeeds, with the bits of single writes.
    BitBuffer exact(false, 4), singles(false, 4);
    ASSERT_EQ(1u + ranges[0].bits + ranges[1].bits + ranges[2].bits, 29u);
    EXPECT_TRUE(exact.writeRangedFloat32s(values, ranges));
    for (int i = 0; i < 3; ++i) singles.writeRangedFloat32(values[i], ranges[i]);
    ASSERT_EQ(exact.GetWriteBits(), 29u);
    EXPECT_EQ(std::memcmp(exact.GetData(), singles.GetData(), exact.GetDataSize()), 0);
}

TEST(NetBitBuffer, CopiesAndMovesKeepTheBitsSmallOrLarge)
{
    for (size_t values : {size_t(4), size_t(500)}) {  // inside the object, and on the heap
        BitBuffer original(true);
        for (size_t i = 0; i < values; ++i) original.writeUInt32(uint32_t(i * 2654435761u));
        BitBuffer copy(original);
        BitBuffer source(original);
        BitBuffer moved(std::move(source));
        BitBuffer assigned(false);
        assigned = copy;
        for (BitBuffer* b : {&copy, &moved, &assigned}) {
            ASSERT_EQ(b->GetWriteBits(), original.GetWriteBits());
            EXPECT_EQ(std::memcmp(b->GetData(), original.GetData(), original.GetDataSize()), 0);
            // Writing on goes on where the original stopped.
            b->writeUInt16(0xBEEF);
            BitBuffer in(b->GetData(), b->GetDataSize(), b->GetWriteBits());
            uint32_t v = 0;
            for (size_t i = 0; i < values; ++i) ASSERT_TRUE(in.readUInt32(v) && v == uint32_t(i * 2654435761u));
            uint16_t tail = 0;
            EXPECT_TRUE(in.readUInt16(tail));
            EXPECT_EQ(tail, 0xBEEF);
        }
    }
}

// Growth leaves the new words unset: a buffer that grows over memory the allocator fills with
// garbage (glibc's perturbation) reads back exactly the bits written, single values and position
// runs alike, and its last byte is zero after the last bit.
TEST(NetBitBuffer, GrowingOverUsedMemoryKeepsExactlyTheBitsWritten)
{
#if defined(__GLIBC__)
    mallopt(M_PERTURB, 0x5A);
#endif
    const FloatRange ranges[3] = {{-2, 102, 0.005f}, {-2, 39, 0.005f}, {-502, 2, 0.005f}};
    const FloatRun<3> run(ranges);
    std::mt19937 random(47);
    BitBuffer out(false, 1 << 20);
    std::vector<std::pair<uint32_t, unsigned>> singles;
    std::vector<std::array<float, 3>> positions;
    while (out.GetWriteBits() < 600000) {
        const unsigned bits = 1 + random() % 32;
        const uint32_t value = uint32_t(random()) & (bits == 32 ? ~0u : (1u << bits) - 1);
        ASSERT_TRUE(out.WriteBits(value, bits));
        singles.emplace_back(value, bits);
        const float p[3] = {float(random() % 20000) * 0.005f, float(random() % 8000) * 0.005f - 1, -float(random() % 100000) * 0.005f};
        ASSERT_TRUE(out.writeRangedFloat32s(p, run));
        positions.push_back({p[0], p[1], p[2]});
    }
#if defined(__GLIBC__)
    mallopt(M_PERTURB, 0);
#endif
    const size_t bits = out.GetWriteBits();
    if (bits % 8) {
        EXPECT_EQ(out.GetData()[bits / 8] >> (bits % 8), 0);
    }
    BitBuffer in(out.GetData(), out.GetDataSize(), bits);
    for (size_t i = 0; i < singles.size(); ++i) {
        uint32_t value = 0;
        ASSERT_TRUE(in.ReadBits(value, singles[i].second));
        ASSERT_EQ(value, singles[i].first) << "value " << i;
        float p[3] = {};
        ASSERT_TRUE(in.readRangedFloat32s(p, run));
        for (int axis = 0; axis < 3; ++axis) ASSERT_NEAR(p[axis], positions[i][size_t(axis)], 0.0026f) << "position " << i;
    }
    EXPECT_EQ(in.GetRemainingBits(), 0u);
}

}  // namespace
