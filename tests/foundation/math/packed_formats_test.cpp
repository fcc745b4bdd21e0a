/*
 * Checks the conversions between float colours or normals and their packed integer forms. Colours
 * are scaled and truncated into ARGB or 565 words, and normals take one byte per component around
 * a middle of 128. The expected words are written out by hand, and for normals the way back is
 * checked too.
 */
#include <gtest/gtest.h>

#include <limits>

#include "foundation/math/PackedFormats.h"
#include "support/MathExpect.h"

TEST(PackedFormats, ColorToA8R8G8B8TruncatesEachChannel)
{
    struct Case {
        COLOR color;
        uint32_t argb;
    };
    // Channels are cut, not rounded: 0.5 * 255 = 127.5 gives 0x7F, and 0.999 * 255 = 254.7 gives
    // 0xFE.
    const Case cases[] = {
        {COLOR(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF7F00u},
        {COLOR(0.0f, 0.0f, 1.0f, 0.0f), 0x000000FFu},
        {COLOR(0.999f, 0.001f, 0.5f, 0.25f), 0x3FFE007Fu},
        {COLOR(0.0f, 0.0f, 0.0f, 0.0f), 0u},
    };
    for (const Case& c : cases) EXPECT_EQ(COLOR2DWORD(c.color), c.argb) << std::hex << c.argb;
}

TEST(PackedFormats, OutOfRangeColorsSpillBitsWithoutUndefinedBehaviour)
{
    // 2 * 255 = 510 needs nine bits: the red value reaches into the alpha byte.
    EXPECT_EQ(COLOR2DWORD(COLOR(2.0f, 0.0f, 0.0f, 0.0f)), 510u << 16);
    // A NaN converts like the x86 instruction does (0x80000000) rather than trapping.
    uint32_t nan = COLOR2DWORD(COLOR(0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f));
    // Blue occupies the lowest bits, so its converted value arrives unshifted, and the other
    // channels add nothing.
    EXPECT_EQ(nan, 0x80000000u);
}

TEST(PackedFormats, A8R8G8B8ToColorScalesEachByteByOneOver255)
{
    COLOR c = DWORD2COLOR(0x80FF0000u);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_NEAR(c.a, 0.50196f, 1e-5f);
    // The byte is multiplied by the rounded reciprocal; dividing by 255 may differ in the last
    // bit.
    EXPECT_EQ(c.a, 128.0f * (1.0f / 255.0f));
}

TEST(PackedFormats, ColorTo565PacksFiveSixFiveBits)
{
    struct Case {
        COLOR color;
        uint16_t word;
    };
    // Alpha has no bits here, so 0 and 0.7 give the same word. Half intensity truncates to 15 of
    // 31 and 31 of 63.
    const Case cases[] = {
        {COLOR(1.0f, 1.0f, 1.0f, 0.0f), 0xFFFF},
        {COLOR(1.0f, 1.0f, 1.0f, 0.7f), 0xFFFF},
        {COLOR(1.0f, 0.0f, 0.0f, 1.0f), 0xF800},
        {COLOR(0.0f, 1.0f, 0.0f, 1.0f), 0x07E0},
        {COLOR(0.0f, 0.0f, 1.0f, 1.0f), 0x001F},
        {COLOR(0.5f, 0.5f, 0.5f, 1.0f), (15 << 11) | (31 << 5) | 15},
    };
    for (const Case& c : cases) EXPECT_EQ(COLOR2WORD565(c.color), c.word) << std::hex << c.word;
}

TEST(PackedFormats, NormalsPackOneByteEachWithZeroAt128)
{
    struct Case {
        VECTOR3 normal;
        uint32_t packed;
    };
    // Each byte is n * 127 + 128, so -1, 0 and 1 become 1, 128 and 255 and unpack exactly. X is in
    // the lowest byte and the top byte stays 0.
    const Case cases[] = {
        {VECTOR3(0.0f, 0.0f, 1.0f), 0x00FF8080u},
        {VECTOR3(-1.0f, 0.0f, 0.0f), 0x00808001u},
        {VECTOR3(1.0f, -1.0f, 0.0f), 0x008001FFu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VECTOR32DWORD(c.normal), c.packed) << std::hex << c.packed;
        tvk::test::ExpectExact(DWORD2VECTOR3(c.packed), c.normal);
    }
}
