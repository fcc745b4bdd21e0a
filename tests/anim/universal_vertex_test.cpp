// The wide mesh vertex and its packing.
#include <gtest/gtest.h>

#include <cstring>

#include "anim/UniversalVertex.h"
#include "foundation/math/PackedFormats.h"

namespace {

// Checks the conversions between the wide and the packed vertex in both directions, using bones
// that only translate so that the expected positions can be worked out by hand. ConvertFromU packs
// and, when given a SkinPalette, takes the bone's transform out of the position; ConvertToU
// unpacks and blends the transforms in. The helper stores the offset in the fourth row, the
// row-vector layout.
MATRIX4 Translation(float x, float y, float z)
{
    MATRIX4 m;
    std::memset(&m, 0, sizeof m);
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

TEST(UniversalVertex, PackingScalesCoordinatesAndWeights)
{
    UniversalVertex u;
    u.normal = VECTOR3(0, 1, 0);
    u.tangent = VECTOR3(1, 0, 0);
    u.binormal = CrossProduct(u.normal, u.tangent);
    u.tangent2 = u.tangent;
    u.binormal2 = u.binormal;
    u.u = 1.0f;
    u.u2 = 1.0f;
    VERTEX v{};
    ConvertFromU(v, u, nullptr, nullptr);
    EXPECT_EQ(v.u, 2048);
    EXPECT_EQ(int16_t(v.texcoord2 & 0xFFFF), 16384);
    EXPECT_EQ(v.tangent >> 24, 0xFFu) << "a right-handed tangent frame";

    const MATRIX4 bones[2] = {Translation(1, 0, 0), Translation(0, 5, 0)};
    // The palette swaps the two bones, so index 0 means bones[1], the move by 5 along y; indexing
    // bones directly would shift x instead.
    const uint32_t palette[2] = {1, 0};
    const SkinPalette skin{bones, 2, palette, 2};
    UniversalVertex skinned = u;
    skinned.bones[0] = 0;
    skinned.weights[0] = 1.0f;
    ConvertFromU(v, skinned, nullptr, &skin);
    // With a palette, texcoord2 holds weights, 1.0 becoming 255 in the low byte; without one it
    // held the second texture coordinates.
    EXPECT_EQ(v.texcoord2 & 0xFF, 255u);
    EXPECT_EQ(v.position.y, -5.0f) << "back into the bind pose";
}

TEST(UniversalVertex, SkinningBlendsThePaletteAndSkipsIndicesOutsideIt)
{
    const MATRIX4 bones[2] = {Translation(1, 0, 0), Translation(0, 5, 0)};
    const uint32_t palette[2] = {1, 0};
    const SkinPalette skin{bones, 2, palette, 2};
    VERTEX v{};
    v.position = VECTOR3(1, 1, 1);
    v.normal = VECTOR32DWORD(VECTOR3(0, 1, 0));
    // Palette index 0 (bone byte 0) with full weight, then index 40 (byte 120), outside the palette.
    v.direction2 = 0u | (120u << 8);
    v.texcoord2 = 255u | (255u << 8);
    UniversalVertex u;
    ConvertToU(u, v, nullptr, &skin);
    EXPECT_EQ(u.bones[0], 0);
    EXPECT_EQ(u.bones[1], -1) << "an index outside the palette makes an empty slot";
    EXPECT_EQ(u.weights[1], 0.0f);
    // palette[0] is 1, so y is 1 + 5 = 6; the second slot's weight byte of 255 adds nothing.
    EXPECT_FLOAT_EQ(u.position.y, 6.0f);

    v.texcoord2 = 0;
    ConvertToU(u, v, nullptr, &skin);
    EXPECT_EQ(u.position.x, 0.0f) << "no weights: an all-zero blend";
    EXPECT_EQ(u.normal.y, 0.0f);
}

}  // namespace
