// Runs of ranged floats over a worked-out `FloatRun` (packed, quantised two at a time): the bits
// and values of the same run written and read one value at a time over its ranges, wherever the
// run lies against the words and the buffer's end, for values on the ranges' ends, half steps,
// NaN and infinities; and the reads that must fail still fail without reading past the data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/net/BitBuffer.h"

namespace {

using tvk::net::BitBuffer;
using tvk::net::FloatRange;
using tvk::net::FloatRun;

struct RunCase {
    FloatRange ranges[3];
    bool packs;
};

// Values where a rounding, clamping or packing slip would show.
std::vector<float> EdgeValues(const FloatRange& range, std::mt19937& random)
{
    std::vector<float> values = {range.min, range.max, std::nextafter(range.max, 1e38f),
                                 std::nextafter(range.min, -1e38f), std::nanf(""), INFINITY, -INFINITY, 0.0f, -0.0f};
    // Past the top step, where the range's end lies more than a quarter step beyond it: the
    // values there all go out as the top step.
    for (const double past : {0.25, 0.5, 0.75, 0.95}) {
        const float v = float(double(range.min) + (double(range.steps) + past) * double(range.precision));
        if (v < range.max) values.insert(values.end(), {v, std::nextafter(v, 1e38f), std::nextafter(v, -1e38f)});
    }
    std::uniform_real_distribution<float> inside(range.min, range.max);
    for (int i = 0; i < 300; ++i) {
        const double k = double(random() % (range.steps ? range.steps : 1));
        const float half = float(double(range.min) + (k + 0.5) * double(range.precision));
        values.insert(values.end(), {half, std::nextafter(half, 1e38f), std::nextafter(half, -1e38f), inside(random)});
    }
    return values;
}

const RunCase kCases[] = {
    {{{-2, 102, 0.005f}, {-2, 39, 0.005f}, {-502, 2, 0.005f}}, true},              // 15 + 14 + 17 bits
    {{{0, 0.004f, 0.005f}, {-0.003f, 0.003f, 0.005f}, {7, 7.3f, 0.005f}}, true},  // no step, one, 6 bits
    {{{0, 1e30f, 1e-10f}, {5, 5, 1}, {-1, 1, 0.0078539005f}}, true},              // 32 bits at most
    {{{0, 6.2831855f, 0.0078539816f}, {-1000, 1000, 0.005f}, {-1000, 1000, 0.005f}}, true},  // 10 + 19 + 19
    {{{-3e8f, 3e8f, 0.005f}, {5, 5, 1}, {-1, 1e7f, 0.005f}}, false},              // 32 + 31: value by value
    {{{0, 65535, 1}, {0, 65535, 1}, {0, 2097151, 1}}, true},                      // 53 bits: the widest summed
    {{{0, 65535, 1}, {0, 65535, 1}, {0, 2097152, 1}}, true},                      // 54 bits: shifted into place
    {{{0, 65535, 1}, {0, 65535, 1}, {0, 16777215, 1}}, true},                     // 56 bits: the widest packed
    {{{0, 65535, 1}, {0, 65535, 1}, {0, 16777216, 1}}, false},                    // 57 bits
};

TEST(NetFloatRun, PackedRunsHaveTheBitsAndValuesOfSingleWritesAndReads)
{
    std::mt19937 random(58);
    for (const RunCase& c : kCases) {
        const FloatRun<3> run(c.ranges);
        SCOPED_TRACE(run.bits);
        ASSERT_EQ(run.packs, c.packs);
        const std::vector<float> xs = EdgeValues(c.ranges[0], random), ys = EdgeValues(c.ranges[1], random),
                                 zs = EdgeValues(c.ranges[2], random);
        // Every offset within a 64-bit word before the run, so that runs start and end everywhere.
        for (unsigned lead = 0; lead < 64; ++lead) {
            BitBuffer singles(false), packed(false);
            singles.WriteBits(0x2B, lead % 7);
            packed.WriteBits(0x2B, lead % 7);
            for (unsigned i = lead % 7; i < lead; i += 32) {
                singles.WriteBits(0, std::min(32u, lead - i));
                packed.WriteBits(0, std::min(32u, lead - i));
            }
            const size_t count = 40;
            std::vector<float> written(count * 3);
            for (size_t i = 0; i < count; ++i) {
                const size_t at = lead * count + i;
                const float values[3] = {xs[at % xs.size()], ys[(at * 7) % ys.size()], zs[(at * 13) % zs.size()]};
                std::memcpy(&written[i * 3], values, sizeof values);
                for (int axis = 0; axis < 3; ++axis) ASSERT_TRUE(singles.writeRangedFloat32(values[axis], c.ranges[axis]));
                ASSERT_TRUE(packed.writeRangedFloat32s(values, run));
            }
            ASSERT_EQ(packed.GetWriteBits(), singles.GetWriteBits());
            ASSERT_EQ(std::memcmp(packed.GetData(), singles.GetData(), packed.GetDataSize()), 0) << "lead " << lead;

            BitBuffer in(packed.GetData(), packed.GetDataSize(), packed.GetWriteBits());
            BitBuffer one_by_one(packed.GetData(), packed.GetDataSize(), packed.GetWriteBits());
            uint32_t skip = 0;
            for (unsigned i = 0; i < lead; i += 32) {
                in.ReadBits(skip, std::min(32u, lead - i));
                one_by_one.ReadBits(skip, std::min(32u, lead - i));
            }
            for (size_t i = 0; i < count; ++i) {
                float read[3] = {}, expected[3] = {};
                ASSERT_TRUE(in.readRangedFloat32s(read, run)) << "run " << i;
                for (int axis = 0; axis < 3; ++axis) ASSERT_TRUE(one_by_one.readRangedFloat32(expected[axis], c.ranges[axis]));
                ASSERT_EQ(std::memcmp(read, expected, sizeof read), 0) << "lead " << lead << " run " << i;
            }
            EXPECT_EQ(in.GetRemainingBits(), 0u);
        }
    }
}

TEST(NetFloatRun, RunsNearTheEndOrTypeCheckedFailAndSucceedAsSingleValuesDo)
{
    const FloatRange ranges[3] = {{-2, 102, 0.005f}, {-2, 39, 0.005f}, {-502, 2, 0.005f}};
    const FloatRun<3> run(ranges);
    const float values[3] = {17.3f, 21.99f, -250.0f};
    // Type-checked: the tags go out as single writes put them.
    BitBuffer typed(true), typed_singles(true);
    ASSERT_TRUE(typed.writeRangedFloat32s(values, run));
    for (int i = 0; i < 3; ++i) typed_singles.writeRangedFloat32(values[i], ranges[i]);
    ASSERT_EQ(typed.GetWriteBits(), typed_singles.GetWriteBits());
    EXPECT_EQ(std::memcmp(typed.GetData(), typed_singles.GetData(), typed.GetDataSize()), 0);
    float read[3] = {};
    BitBuffer typed_in(typed.GetData(), typed.GetDataSize(), typed.GetWriteBits());
    EXPECT_TRUE(typed_in.readRangedFloat32s(read, run));

    // A buffer that ends within the second run: the write fails there, keeping what fitted.
    BitBuffer small(false, 8);
    ASSERT_TRUE(small.writeRangedFloat32s(values, run));
    EXPECT_FALSE(small.writeRangedFloat32s(values, run));
    EXPECT_TRUE(small.HasWriteError());
    EXPECT_EQ(small.GetWriteBits(), 1u + run.bits + ranges[0].bits);

    // Many runs, then reads of the data cut at every bit of the last one: the cut run fails and
    // the error stays; nothing beyond the bits received is taken.
    BitBuffer out(false);
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(out.writeRangedFloat32s(values, run));
    for (size_t cut = 1; cut <= run.bits; ++cut) {
        const size_t bits = out.GetWriteBits() - cut;
        std::vector<uint8_t> bytes(out.GetData(), out.GetData() + (bits + 7) / 8);
        BitBuffer in(bytes.data(), bytes.size(), bits);
        for (int i = 0; i < 19; ++i) ASSERT_TRUE(in.readRangedFloat32s(read, run)) << "cut " << cut;
        EXPECT_FALSE(in.readRangedFloat32s(read, run)) << "cut " << cut;
        EXPECT_TRUE(in.HasReadError());
        EXPECT_FALSE(in.readRangedFloat32s(read, run));
    }

    // A step above its range's top fails the packed read: the same bits over a narrower range
    // of the same width.
    const FloatRange lower[3] = {ranges[0], {-2, 38.97f, 0.005f}, ranges[2]};
    ASSERT_EQ(lower[1].bits, ranges[1].bits);
    const float high[3] = {17.3f, 38.995f, -250.0f};
    BitBuffer wide(false);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(wide.writeRangedFloat32s(high, run));
    BitBuffer above(wide.GetData(), wide.GetDataSize(), wide.GetWriteBits());
    EXPECT_FALSE(above.readRangedFloat32s(read, FloatRun<3>(lower)));
    EXPECT_TRUE(above.HasReadError());
}

// The packed paths take one bounds check for all of their conditions: it must follow the typing a
// received buffer's header gives, the errors as they come and go, and the storage as it grows.
TEST(NetFloatRun, PackedPathsFollowTheBuffersTypingErrorsAndGrowth)
{
    const FloatRange ranges[3] = {{-2, 102, 0.005f}, {-2, 39, 0.005f}, {-502, 2, 0.005f}};
    const FloatRun<3> run(ranges);
    const float values[3][3] = {{17.3f, 21.99f, -250.0f}, {101.0f, -1.5f, 1.25f}, {0.0f, 38.0f, -501.0f}};

    // A received type-checked buffer: its runs are read with their tags, as single reads take them.
    BitBuffer typed(true);
    for (const auto& v : values) ASSERT_TRUE(typed.writeRangedFloat32s(v, run));
    BitBuffer typed_in(typed.GetData(), typed.GetDataSize(), typed.GetWriteBits());
    BitBuffer typed_singles(typed.GetData(), typed.GetDataSize(), typed.GetWriteBits());
    for (int i = 0; i < 3; ++i) {
        float read[3] = {}, expected[3] = {};
        ASSERT_TRUE(typed_in.readRangedFloat32s(read, run)) << "run " << i;
        for (int axis = 0; axis < 3; ++axis) ASSERT_TRUE(typed_singles.readRangedFloat32(expected[axis], ranges[axis]));
        EXPECT_EQ(std::memcmp(read, expected, sizeof read), 0) << "run " << i;
    }
    EXPECT_EQ(typed_in.GetRemainingBits(), 0u);

    // A failed read fails the runs after it; starting again clears the error and they read whole.
    BitBuffer plain(false);
    for (const auto& v : values) ASSERT_TRUE(plain.writeRangedFloat32s(v, run));
    BitBuffer in(plain.GetData(), plain.GetDataSize(), plain.GetWriteBits());
    uint32_t too_many = 0;
    EXPECT_FALSE(in.ReadBits(too_many, 33));
    float read[3] = {};
    EXPECT_FALSE(in.readRangedFloat32s(read, run));
    in.ResetReadPosition();
    BitBuffer plain_singles(plain.GetData(), plain.GetDataSize(), plain.GetWriteBits());
    for (int i = 0; i < 3; ++i) {
        float expected[3] = {};
        ASSERT_TRUE(in.readRangedFloat32s(read, run)) << "run " << i;
        for (int axis = 0; axis < 3; ++axis) ASSERT_TRUE(plain_singles.readRangedFloat32(expected[axis], ranges[axis]));
        EXPECT_EQ(std::memcmp(read, expected, sizeof read), 0) << "run " << i;
    }

    // A failed write fails the runs after it, though they would fit in the room already made.
    BitBuffer failed(false, 64);
    ASSERT_TRUE(failed.writeRangedFloat32s(values[0], run));
    EXPECT_FALSE(failed.WriteBits(0, 33));
    const size_t written = failed.GetWriteBits();
    EXPECT_FALSE(failed.writeRangedFloat32s(values[0], run));
    EXPECT_EQ(failed.GetWriteBits(), written);

    // Near the end of a buffer that has grown: a run that fits goes out whole, and the one after
    // fails where single writes fail, keeping the values that fitted.
    BitBuffer near_end(false, 12), near_end_singles(false, 12);
    for (int i = 0; i < 3; ++i) {
        const bool written = near_end.writeRangedFloat32s(values[i], run);
        bool singles_written = true;
        for (int axis = 0; axis < 3 && singles_written; ++axis)
            singles_written = near_end_singles.writeRangedFloat32(values[i][axis], ranges[axis]);
        EXPECT_EQ(written, singles_written) << "run " << i;
    }
    EXPECT_EQ(near_end.GetWriteBits(), 1u + 2 * run.bits);
    ASSERT_EQ(near_end.GetWriteBits(), near_end_singles.GetWriteBits());
    EXPECT_EQ(std::memcmp(near_end.GetData(), near_end_singles.GetData(), near_end.GetDataSize()), 0);

    // Growing from the few words a buffer starts with, through its inline words to the heap: the
    // bytes are those of single writes.
    BitBuffer grown(false, 1 << 20), singles(false, 1 << 20);
    for (int i = 0; i < 3000; ++i) {
        const float(&v)[3] = values[i % 3];
        ASSERT_TRUE(grown.writeRangedFloat32s(v, run));
        for (int axis = 0; axis < 3; ++axis) ASSERT_TRUE(singles.writeRangedFloat32(v[axis], ranges[axis]));
    }
    ASSERT_EQ(grown.GetWriteBits(), singles.GetWriteBits());
    EXPECT_EQ(std::memcmp(grown.GetData(), singles.GetData(), grown.GetDataSize()), 0);
}

TEST(NetFloatRun, WritesIntoAReceivedBuffersLastByteFollowItsLastBit)
{
    for (unsigned lead = 1; lead < 24; ++lead) {
        BitBuffer whole(false);
        whole.WriteBits(0x5A5A5A, lead);
        BitBuffer received(whole.GetData(), whole.GetDataSize(), whole.GetWriteBits());
        const unsigned rest = unsigned(whole.GetDataSize() * 8 - whole.GetWriteBits());
        ASSERT_TRUE(whole.WriteBits(0x2A, rest));
        ASSERT_TRUE(received.WriteBits(0x2A, rest));
        EXPECT_FALSE(received.WriteBits(1, 1));  // a received buffer holds no more than it came with
        ASSERT_EQ(received.GetWriteBits(), whole.GetWriteBits());
        EXPECT_EQ(std::memcmp(received.GetData(), whole.GetData(), whole.GetDataSize()), 0) << "lead " << lead;
    }
}

}  // namespace
