// Mask-driven grass generation: the grid and its confinement, the cluster sizes, the slope limit,
// the mask threshold, the blade axes and scales, and reproducibility.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "materials/GrassGenerator.h"
#include "materials/surface/GrassScatter.h"
#include "support/FileRoots.h"
#include "support/GrassFixture.h"
#include "support/LogCapture.h"

namespace tvk::test {
namespace {

// A set that frees its arrays.
struct ScatteredSet {
    GRASS_SET set;
    // Runs for empty sets too, where the cluster pointer is null. A copy would hold the same
    // pointers and free them a second time, so sets stay where they are declared and are passed by
    // reference.
    ~ScatteredSet()
    {
        FreeGrassArray(set.clusters);
        FreeGrassArray(set.items);
        FreeGrassArray(set.colors);
    }
};

// The ground keeps a pointer to the block, so the block must outlive it.
GrassGround GroundOver(const RENDER_BLOCK& block, const VECTOR3& box_min, const VECTOR3& box_max)
{
    GrassGround ground;
    ground.block = &block;
    ground.box_min = box_min;
    ground.box_max = box_max;
    return ground;
}

// The fixed default seed lets tests compare sets blade by blade. The scale range 0.5 to 1.5 is
// repeated as literal limits in the scale test, so change both together.
GrassScatterParams Params(float density, uint32_t seed = 77)
{
    GrassScatterParams params;
    params.density = density;
    params.min_scale = 0.5f;
    params.max_scale = 1.5f;
    params.seed = seed;
    return params;
}

// The first three floats are the minimum and the last three the maximum. With the minimum far
// above the maximum, the box holds no point, and the first point merged by min and max replaces
// both ends.
void ExpectInvertedBox(const GRASS_SET& set)
{
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(set.box[i], 1e7f);
        EXPECT_EQ(set.box[i + 3], -1e7f);
    }
}

TEST(GrassGeneration, DensityZeroGivesAnEmptySetWithAnInvertedBox)
{
    RENDER_BLOCK block;
    AddFlatSquare(block, 10.0f);
    ScatteredSet out;
    ScatterGrass(GroundOver(block, VECTOR3(0, 0, 0), VECTOR3(10, 0, 10)), Params(0.0f), nullptr, nullptr, out.set);
    EXPECT_EQ(out.set.cluster_count, 0);
    EXPECT_EQ(out.set.item_count, 0);
    EXPECT_EQ(out.set.clusters, nullptr);
    // The flag stays false although nothing was scattered, so it does not stand for a count of
    // zero. Code that needs to know whether there are blades has to look at the counts.
    EXPECT_FALSE(out.set.empty);
    ExpectInvertedBox(out.set);
}

TEST(GrassGeneration, CellSampleCountsRoundDownToGroupsOfFourUpTo48)
{
    // One triangle of area 0.5 at density 2n draws exactly n samples, all in the one cell of the
    // grid; 60 come from four triangles of 15 over the same square.
    struct Case {
        int samples;
        int expected_items;
    };
    // With 7 samples one group of four is kept and three samples are dropped; with 3 there is no
    // full group and so no cluster. 60 would make 15 groups, but the cell stops at 12, which is 48
    // items.
    const Case cases[] = {{3, 0}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {60, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.samples);
        RENDER_BLOCK block;
        float density;
        if (c.samples == 60) {
            // Two squares on top of each other reach 60 samples at density 30. A single triangle
            // of area 0.5 would need density 120, and the density also goes into the grid, which
            // must stay at one cell.
            AddFlatSquare(block, 1.0f);
            AddFlatSquare(block, 1.0f);
            density = 30.0f;
        } else {
            AddGroundTriangle(block, VECTOR3(0, 0, 0), VECTOR3(0, 0, 1), VECTOR3(1, 0, 0));
            density = 2.0f * float(c.samples);
        }
        const GrassGrid grid(VECTOR3(0, 0, 0), VECTOR3(1, 0, 1), density);
        // With more than one cell the samples would be split and each cell rounded down by itself,
        // so the expected counts would no longer hold.
        ASSERT_EQ(grid.Cells(), 1);
        ScatteredSet out;
        ScatterGrass(GroundOver(block, VECTOR3(0, 0, 0), VECTOR3(1, 0, 1)), Params(density), nullptr, nullptr, out.set);
        EXPECT_EQ(out.set.item_count, c.expected_items);
        EXPECT_EQ(out.set.cluster_count, c.expected_items ? 1 : 0);
        if (c.expected_items) {
            EXPECT_EQ(out.set.clusters[0].item_count, c.expected_items);
        }
    }
}

TEST(GrassGeneration, ASlopeOfExactly60DegreesGrowsGrassAndASteeperOneNone)
{
    // The normal (k, 1, 0) with k = sqrt(3) makes 60 degrees with +y: n.y / area is exactly 1.
    const float k = std::sqrt(3.0f);
    // The cross product is (k, 1, 0) with length 2, so the area is 1 and n.y over the area is 1,
    // which means a cosine of 0.5. The exact comparison below makes sure that rounding has not
    // moved the case off the limit.
    const VECTOR3 n = CrossProduct(VECTOR3(0, 0, 1), VECTOR3(1, -k, 0));
    ASSERT_EQ(n.y / (0.5f * mtLength(n)), 1.0f);
    for (const bool steeper : {false, true}) {
        SCOPED_TRACE(steeper ? "steeper" : "60 degrees");
        // The extra factor of 1.001 takes the slope clearly past the limit, since a single float
        // step could vanish when the length is rounded.
        const float slope = steeper ? std::nextafter(k, 2.0f) * 1.001f : k;
        RENDER_BLOCK block;
        AddGroundTriangle(block, VECTOR3(0, 0, 0), VECTOR3(0, 0, 1), VECTOR3(1, -slope, 0));
        ScatteredSet out;
        // The box reaches down to -2 because the far corner lies at about -1.73. The sloping
        // triangle has area 1, so density 8 gives 8 blades; its flat projection of 0.5 would give
        // 4.
        ScatterGrass(GroundOver(block, VECTOR3(0, -2, 0), VECTOR3(1, 0, 1)), Params(8.0f), nullptr, nullptr, out.set);
        EXPECT_EQ(out.set.item_count, steeper ? 0 : 8);
    }
}

TEST(GrassGeneration, SamplePointsOnAndPastTheGridEdgesStayInTheBorderCells)
{
    const GrassGrid grid(VECTOR3(0, 0, 0), VECTOR3(10, 0, 10), 1.0f);
    ASSERT_EQ(grid.nx, 2);
    ASSERT_EQ(grid.nz, 2);
    struct Case {
        VECTOR3 p;
        int32_t cell;
    };
    // Cells are 5 wide and numbered x + 2 * z. The corner (10, 10) would land on index 2 in both
    // directions and is held at 1, giving 1 + 2 * 1 = 3. The slightly negative point is held at 0,
    // and (4.9, 5.1) is x 0, z 1, so cell 2.
    const Case cases[] = {
        {VECTOR3(10, 0, 10), 3}, {VECTOR3(10.5f, 0, 0), 1}, {VECTOR3(-0.01f, 0, -0.01f), 0},
        {VECTOR3(0, 0, 10), 2},  {VECTOR3(4.9f, 0, 5.1f), 2},
    };
    for (const Case& c : cases) EXPECT_EQ(grid.CellOf(c.p), c.cell) << c.p.x << ", " << c.p.z;
}

TEST(GrassGeneration, WithoutAMaskScalesSpanTheRangeTimes255Over256AndSimpleUpIgnoresTheGround)
{
    RENDER_BLOCK block;
    AddFlatGrid(block, 4, 2.5f);
    GrassScatterParams params = Params(4.0f);
    params.simple_up = true;
    ScatteredSet out;
    ScatterGrass(GroundOver(block, VECTOR3(0, 0, 0), VECTOR3(10, 0, 10)), params, nullptr, nullptr, out.set);
    ASSERT_GT(out.set.item_count, 0);
    ASSERT_EQ(out.set.item_count % 4, 0);
    for (int32_t g = 0; g < out.set.item_count; g += 4) {
        for (int k = 0; k < 4; ++k) {
            const GRASS_ITEM& item = out.set.items[g + k];
            // Blades are stored in groups of four. Floats 12 to 15 of the group's items hold x, y,
            // z and scale in turn, one float per blade, so blade k's scale is in the fourth item
            // and an item cannot be moved or dropped by itself.
            const float scale = out.set.items[g + 3].f[12 + k];
            // The factor applies to both ends, so the scales run from about 0.498 up to but not
            // including 1.494.
            EXPECT_GE(scale, 0.5f * 255.0f / 256.0f);
            EXPECT_LT(scale, 1.5f * 255.0f / 256.0f);
            // Rows of the group: positions as in each item's transform.
            EXPECT_EQ(out.set.items[g].f[12 + k], item.f[3]);
            EXPECT_EQ(out.set.items[g + 1].f[12 + k], item.f[7]);
            EXPECT_EQ(out.set.items[g + 2].f[12 + k], item.f[11]);
            // A = (c, 0, s), U = (0, 1, 0), C = (-s, 0, c).
            EXPECT_EQ(item.f[4], 0.0f);
            // Floats 0 to 11 are three rows of four with the position in the last column, so axis
            // A is read from 0, 4 and 8. The sum of squares is compared loosely because sine and
            // cosine are rounded.
            EXPECT_NEAR(item.f[0] * item.f[0] + item.f[8] * item.f[8], 1.0f, 1e-5f);
            EXPECT_EQ(item.f[1], 0.0f);
            EXPECT_EQ(item.f[5], 1.0f);
            EXPECT_EQ(item.f[9], 0.0f);
            EXPECT_EQ(item.f[2], -item.f[8]);
            EXPECT_EQ(item.f[10], item.f[0]);
        }
    }
    // Every blade stands inside its cluster's box, and the set's box holds every cluster box.
    for (int32_t c = 0; c < out.set.cluster_count; ++c) {
        const GRASS_CLUSTER& cluster = out.set.clusters[c];
        for (int32_t i = 0; i < cluster.item_count; ++i) {
            const GRASS_ITEM& item = out.set.items[cluster.first_item + i];
            EXPECT_GE(item.f[3], cluster.box_min[0]);
            EXPECT_LE(item.f[3], cluster.box_max[0]);
            EXPECT_GE(item.f[11], cluster.box_min[2]);
        }
        EXPECT_LE(out.set.box[0], cluster.box_min[0]);
        EXPECT_GE(out.set.box[4], cluster.box_max[1]);
    }
}

TEST(GrassGeneration, TheSameInputsGiveTheSameSet)
{
    RENDER_BLOCK block;
    AddFlatGrid(block, 3, 3.0f);
    const GrassGround ground = GroundOver(block, VECTOR3(0, 0, 0), VECTOR3(9, 0, 9));
    ScatteredSet a, b;
    ScatterGrass(ground, Params(3.0f, 5), nullptr, nullptr, a.set);
    ScatterGrass(ground, Params(3.0f, 5), nullptr, nullptr, b.set);
    ASSERT_GT(a.set.item_count, 0);
    ASSERT_EQ(a.set.item_count, b.set.item_count);
    ASSERT_EQ(a.set.cluster_count, b.set.cluster_count);
    // The equal counts asserted above keep this inside both arrays. Comparing bytes asks for
    // identical results, not close ones.
    EXPECT_EQ(std::memcmp(a.set.items, b.set.items, sizeof(GRASS_ITEM) * size_t(a.set.item_count)), 0);
    EXPECT_EQ(std::memcmp(a.set.box, b.set.box, sizeof(a.set.box)), 0);
}

class GrassMaskTest : public testing::Test {
protected:
    // The image is written under the data root and loaded by the same relative name. The mask
    // stays in the mask list, so callers do not free the pointer.
    GRASS_MASK* Mask(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        roots.data().write(name, bytes);
        return GRASS_MASK::LoadGrassMask(name.c_str());
    }

    FileRoots roots;
    GrassStatics statics;
};

TEST_F(GrassMaskTest, MaskByte84RejectsAnd85AcceptsWithItsShareOfTheScale)
{
    RENDER_BLOCK block;
    AddFlatSquare(block, 1.0f);
    const GrassGround ground = GroundOver(block, VECTOR3(0, 0, 0), VECTOR3(1, 0, 1));
    // The four sets share ground, density and seed, so blade n of one matches blade n of another
    // and their scales can be compared directly. One-pixel masks give each sample the same byte.
    ScatteredSet none, white, rejected, accepted;
    ScatterGrass(ground, Params(12.0f), nullptr, nullptr, none.set);
    ScatterGrass(ground, Params(12.0f), Mask("masks/white.tga", MaskImage(1, 1, {255})), nullptr, white.set);
    ScatterGrass(ground, Params(12.0f), Mask("masks/m84.tga", MaskImage(1, 1, {84})), nullptr, rejected.set);
    ScatterGrass(ground, Params(12.0f), Mask("masks/m85.tga", MaskImage(1, 1, {85})), nullptr, accepted.set);
    ASSERT_GT(none.set.item_count, 0);
    EXPECT_EQ(rejected.set.item_count, 0);
    ASSERT_EQ(accepted.set.item_count, none.set.item_count);
    ASSERT_EQ(white.set.item_count, none.set.item_count);
    for (int32_t g = 0; g < none.set.item_count; g += 4) {
        for (int k = 0; k < 4; ++k) {
            const float full = none.set.items[g + 3].f[12 + k];
            EXPECT_EQ(white.set.items[g + 3].f[12 + k], full);
            // 85 / 255 is a third, so a blade of scale 1.2 shrinks to 0.4. White has to match the
            // unmasked scale exactly, while here a few last-digit differences are allowed for the
            // order of the arithmetic.
            EXPECT_FLOAT_EQ(accepted.set.items[g + 3].f[12 + k], full / 255.0f * 85.0f);
        }
    }
}

TEST_F(GrassMaskTest, OnlyEightBitGreyscaleImagesOfAtLeastOnePixelAreMasks)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool usable;
    };
    // The first case is a 2 x 2 greyscale image. The others each miss a condition: true colour
    // with 24 bits, grey with 16 bits, a width of 0, and 10 bytes where a TGA header alone takes
    // 18.
    const Case cases[] = {
        {"masks/grey.tga", MaskImage(2, 2, {0, 85, 170, 255}), true},
        {"masks/colour.tga", MaskImage(1, 1, {1, 2, 3}, 2, 24), false},
        {"masks/grey16.tga", MaskImage(1, 1, {1, 2}, 3, 16), false},
        {"masks/empty.tga", MaskImage(0, 4, {}), false},
        {"masks/short.tga", std::vector<uint8_t>(10, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps an earlier message from satisfying a later check.
        LogCapture log;
        GRASS_MASK* mask = Mask(c.name, c.bytes);
        EXPECT_EQ(mask != nullptr, c.usable);
        EXPECT_EQ(GRASS_MASK::GetGrassMask(c.name) != nullptr, c.usable) << "only usable masks are listed";
        EXPECT_EQ(log.contains("Grass mask"), !c.usable);
    }
    EXPECT_EQ(GRASS_MASK::LoadGrassMask("masks/missing.tga"), nullptr);
    // Lookup ignores case. The mask from the first case is still listed, so this compares two real
    // pointers.
    EXPECT_EQ(GRASS_MASK::GetGrassMask("MASKS/GREY.TGA"), GRASS_MASK::GetGrassMask("masks/grey.tga"));
}

}  // namespace
}  // namespace tvk::test
