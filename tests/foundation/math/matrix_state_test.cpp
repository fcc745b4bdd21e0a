/*
 * Checks how a MATRIX4 is written to and read from an scStream laid over a plain byte buffer. Both
 * tests seek to an offset first, save, then reset the stream and load from the same offset,
 * comparing bytes, position and matrix.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/ByteOrder.h"
#include "foundation/math/Matrix4.h"
#include "foundation/scStream.h"
#include "support/MathExpect.h"

namespace {

// Sixteen different values, each exact in a float, so a swapped row and column or a skipped
// element shows up.
MATRIX4 Numbered()
{
    MATRIX4 m;
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = float(i) + 0.5f;
    return m;
}

}  // namespace

TEST(MatrixState, SavesSixteenLittleEndianFloatsInRowOrder)
{
    std::vector<uint8_t> buffer(100, 0xEE);
    scStream stream;
    stream.Initialize(buffer.data(), int(buffer.size()), 0);
    ASSERT_TRUE(stream.Seek(4));
    ASSERT_TRUE(Numbered().SaveState(stream));
    // The position after the save: offset 4 plus 16 floats of 4 bytes. The byte at 68 must still
    // hold the fill value.
    EXPECT_EQ(stream.GetDataSize(), 68u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(tvk::LoadLEFloat(buffer.data() + 4 + 4 * i), float(i) + 0.5f);
    EXPECT_EQ(buffer[68], 0xEE);

    stream.Reset(68);
    ASSERT_TRUE(stream.Seek(4));
    MATRIX4 back = MATRIX4::IdentityMatrix;
    ASSERT_TRUE(back.LoadState(stream));
    tvk::test::ExpectNear(back, Numbered(), 0.0f);
    EXPECT_EQ(stream.GetDataSize(), 68u);
}

TEST(MatrixState, NeedsSixtyFourBytesOfRoom)
{
    struct Case {
        int room;
        bool fits;
    };
    // One byte short, an exact fit and no room at all. A failed save or load must be all or
    // nothing: the position stays at 10, and the matrix being loaded keeps its old elements.
    const Case cases[] = {{63, false}, {64, true}, {0, false}};
    for (const Case& c : cases) {
        std::vector<uint8_t> buffer(size_t(10 + c.room));
        scStream stream;
        stream.Initialize(buffer.data(), int(buffer.size()), 0);
        ASSERT_TRUE(stream.Seek(10));
        EXPECT_EQ(Numbered().SaveState(stream), c.fits) << c.room;
        EXPECT_EQ(stream.GetDataSize(), c.fits ? 74u : 10u) << c.room;

        stream.Reset(uint32_t(buffer.size()));
        ASSERT_TRUE(stream.Seek(10));
        MATRIX4 m = MATRIX4::IdentityMatrix;
        EXPECT_EQ(m.LoadState(stream), c.fits) << c.room;
        EXPECT_EQ(stream.GetDataSize(), c.fits ? 74u : 10u) << c.room;
        if (!c.fits) tvk::test::ExpectNear(m, MATRIX4::IdentityMatrix, 0.0f);
    }
}
