/*
 * Checks that ByteWriter lays fields out low byte first with no padding, and that ByteReader, over
 * a fixed block, stays within its end. A reader that has failed once refuses later reads, so each
 * refused seek or skip is tried on a new one.
 */
#include <gtest/gtest.h>

#include "base/ByteOrder.h"

using tvk::ByteReader;
using tvk::ByteWriter;

TEST(ByteOrder, WriterLaysOutLittleEndianFields)
{
    ByteWriter w;
    w.u8(0xAB);
    w.u16(0x1234);
    w.u32(0xA0B0C0D0u);
    w.f32(1.0f);
    const std::vector<uint8_t> expected = {0xAB, 0x34, 0x12, 0xD0, 0xC0, 0xB0, 0xA0, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(w.buffer(), expected);
    // Offset 3 follows the one-byte and two-byte fields, so the 32-bit value is overwritten.
    w.patch32(3, 7);
    EXPECT_EQ(tvk::LoadLE32(w.buffer().data() + 3), 7u);
}

TEST(ByteOrder, ReaderFailsAtTheEndAndStaysFailed)
{
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    ByteReader r(bytes, sizeof bytes);
    uint32_t v = 0;
    ASSERT_TRUE(r.u32(v));
    EXPECT_EQ(v, 0x04030201u);
    uint16_t h = 0;
    EXPECT_FALSE(r.u16(h));  // only one byte is left
    EXPECT_FALSE(r.ok());
    uint8_t b = 0;
    EXPECT_FALSE(r.u8(b));  // a failed reader refuses every later read
    // The refused reads did not move the position.
    EXPECT_EQ(r.position(), 4u);
}

TEST(ByteOrder, ReaderRefusesSeeksAndSkipsPastTheEnd)
{
    const uint8_t bytes[4] = {};
    ByteReader r(bytes, sizeof bytes);
    EXPECT_TRUE(r.seek(4));
    EXPECT_EQ(r.view(1), nullptr);
    ByteReader s(bytes, sizeof bytes);
    EXPECT_FALSE(s.skip(5));
    ByteReader t(bytes, sizeof bytes);
    EXPECT_FALSE(t.seek(size_t(-1)));
}
