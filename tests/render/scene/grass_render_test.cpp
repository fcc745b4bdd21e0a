// The renderer's grass: a record per visible cluster of the mask-driven grass, the cluster palette
// that places and fades its blades, the billboard quads of the distant grass, and the grass
// collections' rows of the material table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/RenderBlock.h"
#include "materials/BillboardGrassItem.h"
#include "materials/GrassCollection.h"
#include "materials/GrassGenerator.h"
#include "materials/RenderableObject.h"
#include "render/Renderer.h"
#include "render/ShaderRegisters.h"
#include "render/scene/BillboardGrass.h"
#include "render/scene/GrassRecords.h"
#include "render/scene/RenderLists.h"
#include "scene/Camera.h"
#include "scene/PointLight.h"
#include "support/GrassFixture.h"
#include "support/LevelFixture.h"
#include "support/MeshFixture.h"
#include "support/RendererHarness.h"

namespace tvk::test {
namespace {

// Takes grass from its generator to the draw: Make puts a blade, a generator and a collection on a
// ground, Prepare turns the visible clusters into records of the normal lists, and the tests read
// those records, the palette packed from a cluster and the block's counts around a draw. The
// billboard tests pass hand-made items straight to the quad writers, and the material tests read
// the bytes of a row after the renderer has filled it. Grass collections share static state, so
// the billboard and material fixtures reset it on both sides of a test.
constexpr uint32_t kGrassRenderCollection = 850;
constexpr uint32_t kGrassRenderGround = 851;
// Bit 1 of the flags given to PrepareNormalRenderLists. With the bit clear no cluster is gathered,
// which the case with flags 0x1 checks.
constexpr uint32_t kAskForGrass = 0x2;

RENDER_BLOCK GrassRenderMeadow()
{
    RENDER_BLOCK block;
    AddFlatGrid(block, 4, 4.0f);  // 16 x 16 from the origin
    return block;
}

// A ground of 16 x 16 with one grass slot, whose blade model is a quad of the given material.
class GrassRenderTest : public ::testing::Test {
protected:
    GrassRenderTest() : ground(kGrassRenderGround, GrassRenderMeadow())
    {
        fallback = Material("default", "#Phong\n{\n}\n");
        RenderHostSeam::Install(&host);
        collection.SetID(kGrassRenderCollection);
        collection.SetDensity(2.0f);
        // The eye at z = -10 is 10 from the meadow's near edge and so within 40. The eye at z =
        // -60 used further down is 60 from it, so even the nearest blade is out of reach.
        collection.SetDistance(40.0f);
        // Not 1, so that the wind rows differ from the sway table they come from and a missing
        // multiplication shows.
        collection.SetWindSpeed(0.5f);
        // In front of the meadow, looking along +z across it.
        camera.SetPosition(VECTOR3(8.0f, 2.0f, -10.0f));
        renderer.SetCamera(&camera);
    }
    // This body runs before the members are destroyed. The camera is declared after the renderer
    // and goes first, so the renderer has to let go of its pointer here; the host is a member too
    // and must not stay installed after the test. The blade has a geometry set only once Make has
    // run, hence the null check.
    ~GrassRenderTest() override
    {
        renderer.SetCamera(nullptr);
        RenderHostSeam::Install(nullptr);
        // The blocks were marked loaded by hand: nothing is held in the renderer's pools.
        if (GeometrySet* set = blade.GetGeometrySet())
            for (int32_t i = 0; i < set->GetRenderBlockCount(); ++i) set->GetRenderBlock(i)->vertexBuffer.slot = -1;
    }

    // Writes a material file into the fixture and loads it back, so the text goes through the real
    // parser. The type is spelled ::Material because inside the class this method hides it.
    SPtrReference<::Material> Material(const std::string& name, const std::string& text)
    {
        const std::string path = "materials/test/" + name + ".mtl";
        fixture.write(path, "#Basic Material Properties\n{\n}\n" + text);
        return fixture.materials.materials->load(path.c_str(), 0);
    }

    // The generator of slot 0, its blades generated, its blade copies marked loaded.
    GrassGenerator& Make(const std::string& bladeMaterial = "#Grass\n{\n}\n")
    {
        // Kept in a member so that the tests can compare a record's material with it.
        material = Material("blade", bladeMaterial);
        auto* set = new GeometrySet();
        AddMeshBlock(*set, QuadMesh("blade", 0.25f));
        set->SetMaterial(0, material);
        blade.SetGeometrySet(set);
        blade.InitializeMatrixArrays(1, 0);
        blade.SetMeshMatrix(0, MATRIX4::IdentityMatrix);
        // A static switch, turned on before the generator is made: nothing after this line asks
        // for generation by name.
        GrassGenerator::SetGrassGenerationEnabled(true);
        auto* generator = new GrassGenerator(&ground, &blade, &collection, "");
        ground.SetGrassGenerator(0, generator);
        ground.SetGrassCollection(0, &collection);
        // Block 0 is the quad added above. Block 1, which no line here adds, holds the blade's
        // copies that the cluster records draw. A buffer slot of 0 instead of -1 makes it count as
        // loaded, and the destructor puts -1 back.
        if (set->GetRenderBlockCount() > 1) set->GetRenderBlock(1)->vertexBuffer.slot = 0;
        return *generator;
    }

    void Prepare(uint32_t flags) { renderer.PrepareNormalRenderLists(&visible, flags); }
    NormalListSet& Lists() { return renderer.GetSceneLists().normal; }

    // Members are built from the top down and destroyed from the bottom up, so the two statics
    // helpers and the host outlive the renderer, the ground and the blade. Keep them first.
    ObjectStatics statics;
    GrassStatics grass;
    MeshFixture fixture;
    FakeRenderHost host;
    Renderer renderer;
    Camera camera;
    SPtrReference<::Material> fallback, material;
    GrassCollection collection;
    GroundMesh ground;
    RenderableObject blade;
    // The visible objects: none is needed for the grass, which comes from the generators.
    SimpleListDynamic<RenderableObject*, 4, 0> visible;
};

// The whole meadow is in view here, so the number of records must equal the generator's number of
// clusters.
TEST_F(GrassRenderTest, EachVisibleClusterGivesOneSkinnedRecordOfTheBladeCopies)
{
    GrassGenerator& generator = Make();
    // With a single cluster, one record for the whole ground would pass as well.
    ASSERT_GT(generator.GetClusterCount(), 1);
    // Must come before Prepare, which fills the wind rows from these registers. The 7s in y and w
    // are markers: copied by mistake, they would show up in the rows checked at the end.
    for (int j = 0; j < 8; ++j)
        renderer.VSC(TVK_VC_SWAY + uint32_t(j)) = VECTOR4(float(j + 1), 7.0f, 2.0f * float(j + 1), 7.0f);
    Prepare(kAskForGrass);

    const RenderList& opaque = Lists().opaque;
    ASSERT_EQ(opaque.Count(), generator.GetClusterCount());
    EXPECT_EQ(Lists().transparent.Count(), 0);
    GeometrySet* set = blade.GetGeometrySet();
    std::set<const void*> clusters;
    for (const GEOMETRY_RECORD& record : opaque.values) {
        EXPECT_EQ(record.object, ground.GetRenderableObject()) << "drawn as the ground's";
        EXPECT_EQ(record.set, set);
        EXPECT_EQ(record.block, set->GetRenderBlock(1)) << "the 48 copies of the blade";
        EXPECT_EQ(record.material, material.get());
        // The key of -1 sets grass records apart from others; the point light test below relies on
        // the same mark.
        EXPECT_EQ(record.key, -1);
        EXPECT_EQ(record.drawType, DT_SKINNED);
        EXPECT_EQ(record.distance, 0.0f);
        // A grass record carries its cluster's address where the transform goes. Collecting the
        // addresses in a set catches one cluster drawn twice while another is missed, which the
        // count alone would not.
        clusters.insert(record.transform);
    }
    for (int32_t c = 0; c < generator.GetClusterCount(); ++c) EXPECT_EQ(clusters.count(generator.GetCluster(c)), 1u);
    // The wind tables: the sway table's x, then its z, times the wind speed, in y.
    const GRASS_PERFORMANCE_DATA& data = *generator.GetGrassPerformanceData();
    // Rows 0 to 7 come from x and rows 8 to 15 from z. For j = 2 the register holds x = 3 and z =
    // 6, so at wind speed 0.5 row 2 gets 1.5 and row 10 gets 3.
    for (int j = 0; j < 8; ++j) {
        EXPECT_FLOAT_EQ(data.rows[j][1], 0.5f * float(j + 1));
        EXPECT_FLOAT_EQ(data.rows[8 + j][1], 1.0f * float(j + 1));
        EXPECT_EQ(data.rows[j][0], 0.0f);
        EXPECT_EQ(data.rows[8 + j][3], 0.0f);
    }
}

// Each case changes one thing from the set-up in which the first test gets its records: the flags,
// the develop switch, the view direction or the distance.
TEST_F(GrassRenderTest, NoClusterRecordWithoutTheFlagInDevelopRenderOrOutOfView)
{
    Make();
    struct Case {
        const char* name;
        uint32_t flags;
        bool develop;
        VECTOR3 eye;
        bool lookAway;
    };
    const Case cases[] = {
        {"flags without bit 1", 0x1, false, VECTOR3(8.0f, 2.0f, -10.0f), false},
        {"develop render", kAskForGrass, true, VECTOR3(8.0f, 2.0f, -10.0f), false},
        {"the meadow behind the camera", kAskForGrass, false, VECTOR3(8.0f, 2.0f, -10.0f), true},
        {"the meadow beyond the drawing distance", kAskForGrass, false, VECTOR3(8.0f, 2.0f, -60.0f), false},
    };
    // Both the develop switch and the camera matrix are set anew for each case, so none depends on
    // the one before it.
    for (const Case& c : cases) {
        renderer.SetDevelopRender(c.develop);
        MATRIX4 m = MATRIX4::IdentityMatrix;
        // Negating the x and z axes is a half turn about y: the camera now looks along -z, away
        // from the meadow, and the matrix stays a rotation rather than a mirror image.
        if (c.lookAway) m.m[0][0] = -1.0f, m.m[2][2] = -1.0f;
        m.m[3][0] = c.eye.x, m.m[3][1] = c.eye.y, m.m[3][2] = c.eye.z;
        camera.SetCurrentMatrix(m);
        Prepare(c.flags);
        // The two lists are added up so that a cluster that strays into either one is noticed.
        EXPECT_EQ(Lists().opaque.Count() + Lists().transparent.Count(), 0) << c.name;
    }
    renderer.SetDevelopRender(false);
}

// Only the material's text differs from the first test, so the blade's material alone decides
// which list the clusters go to.
TEST_F(GrassRenderTest, BladesOfATransparentMaterialGoToTheTransparentList)
{
    GrassGenerator& generator = Make("#Grass\n{\n}\n#Transparency\n{\n\tTransparencyMode = alpha\n}\n");
    Prepare(kAskForGrass);
    EXPECT_EQ(Lists().opaque.Count(), 0);
    EXPECT_EQ(Lists().transparent.Count(), generator.GetClusterCount());
}

TEST_F(GrassRenderTest, ThePaletteScalesEachBladeByItsFadeAndAddsTheWindToItsUpColumn)
{
    GrassGenerator& generator = Make();
    GRASS_PERFORMANCE_DATA& data = *generator.GetGrassPerformanceData();
    // All eight rows of each half get the same value, so the result does not depend on which row a
    // blade picks. The first half goes to the x row of the blade's matrix, the second to the z
    // row.
    for (int j = 0; j < 8; ++j) {
        data.rows[j][1] = 0.25f;
        data.rows[8 + j][1] = -0.5f;
    }
    const GRASS_CLUSTER& cluster = *generator.GetCluster(0);
    // The group read below may begin before first_item but ends no later than first_item + 3, so
    // four blades in the cluster guarantee that its four items exist.
    ASSERT_GE(cluster.item_count, 4);
    const GRASS_ITEM& first = *generator.GetItem(cluster.first_item);
    // Elements 0 to 11 of an item are its own three matrix rows, but elements 12 to 15 are shared
    // out over a group of four: item 0 of the group holds the four x, item 1 the y, item 2 the z
    // and item 3 the scales. For first_item = 6 the group starts at item 4 and the lane is 2, so
    // the blade's x is in element 14 of item 4.
    const GRASS_ITEM* group = generator.GetItem(cluster.first_item - cluster.first_item % 4);
    const int lane = cluster.first_item % 4;
    // Seen from the first blade's own place the fade is its scale.
    const VECTOR3 eye(group[0].f[12 + lane], group[1].f[12 + lane], group[2].f[12 + lane]);
    const float fade = group[3].f[12 + lane];
    // Three vectors per blade, one for each matrix row, with the position in w.
    VECTOR4 out[3 * kMaxClusterBlades];
    EXPECT_EQ(PackGrassClusterPalette(cluster, eye, out), cluster.item_count) << "every blade is close by";
    EXPECT_FLOAT_EQ(out[0].x, first.f[0] * fade);
    // The wind is added before the fade is applied, so a blade that shrinks also sways less.
    EXPECT_FLOAT_EQ(out[0].y, (first.f[1] + 0.25f) * fade);
    EXPECT_FLOAT_EQ(out[0].w, first.f[3]) << "the position is not scaled";
    EXPECT_FLOAT_EQ(out[1].y, first.f[5] * fade);
    EXPECT_FLOAT_EQ(out[1].w, first.f[7]);
    EXPECT_FLOAT_EQ(out[2].y, (first.f[9] - 0.5f) * fade);
    EXPECT_FLOAT_EQ(out[2].w, first.f[11]);
    // The position exists twice, in the blade's matrix and in the group's lanes; this ties the two
    // layouts together.
    EXPECT_EQ(eye.x, first.f[3]);

    // Beyond the drawing distance every blade has faded away.
    EXPECT_EQ(PackGrassClusterPalette(cluster, eye + VECTOR3(0.0f, 0.0f, 200.0f), out), 0);
}

// Follows one record through the draw loop. The camera moves after the lists were prepared, so a
// record can reach the draw with no blade left to show.
TEST_F(GrassRenderTest, AClusterWhoseBladesHaveAllFadedDrawsNothing)
{
    GrassGenerator& generator = Make();
    Prepare(kAskForGrass);
    ASSERT_GT(Lists().opaque.Count(), 0);
    renderer.RenderLoopBegin(&Lists().opaque.pointers);
    // Makes the first record the current one, which SetVSCBoneMatrices and the draw then work on.
    ASSERT_EQ(renderer.RenderLoopTest(), 1);
    const GEOMETRY_RECORD& record = *renderer.GetCurrentRecord();
    const auto& cluster = *static_cast<const GRASS_CLUSTER*>(record.transform);
    RENDER_BLOCK& block = *record.block;

    // Packing the palette also cuts the block's counts down to the blades that are left, so the
    // draw covers just those copies.
    renderer.SetVSCBoneMatrices();
    EXPECT_EQ(block.vertexCount, generator.GetVertexCount() * cluster.item_count) << "seen from close by";
    EXPECT_EQ(block.triangleCount, generator.GetTriangleCount() * cluster.item_count);

    camera.SetPosition(VECTOR3(8.0f, 2.0f, -500.0f));
    renderer.SetVSCBoneMatrices();
    EXPECT_EQ(block.vertexCount, 0);
    EXPECT_EQ(block.triangleCount, 0);

    // After the draw the block holds all its copies again, as its buffers were made.
    renderer.RenderLoopVSTransform();
    // The records of all clusters point to the same block. Counts cut down for one cluster must be
    // put back by the draw, even a draw of nothing, or the next cluster would start from them.
    renderer.RenderLoopDrawTriangles(0);
    EXPECT_EQ(block.vertexCount, generator.GetVertexCount() * GeometrySet::kGrassCopies);
    EXPECT_EQ(block.triangleCount, generator.GetTriangleCount() * GeometrySet::kGrassCopies);
}

TEST_F(GrassRenderTest, APointLightLightsAGrassRecordOnlyWhereItReachesTheCluster)
{
    GrassGenerator& generator = Make();
    const GRASS_CLUSTER& cluster = *generator.GetCluster(0);
    // A key of -1 and a cluster are all this test fills in; the rest of the record keeps its
    // defaults.
    GEOMETRY_RECORD grassRecord;
    grassRecord.key = -1;
    grassRecord.transform = &cluster;
    GEOMETRY_RECORD plain;
    plain.key = 5;
    const VECTOR3 centre(0.5f * (cluster.box_min[0] + cluster.box_max[0]),
                         0.5f * (cluster.box_min[1] + cluster.box_max[1]),
                         0.5f * (cluster.box_min[2] + cluster.box_max[2]));
    PointLight light;
    light.SetRange(1.0f);
    light.SetPosition(centre);
    // The bounding volume is recomputed by hand after each move, before the light's reach is asked
    // for.
    light.RecomputeBoundingVolume();
    EXPECT_TRUE(LightReachesGrass(grassRecord, &light, false));
    light.SetPosition(centre + VECTOR3(0.0f, 0.0f, 100.0f));
    light.RecomputeBoundingVolume();
    EXPECT_FALSE(LightReachesGrass(grassRecord, &light, false));
    // The light is still 100 away here, so the answer comes from the record's key and not from a
    // distance.
    EXPECT_TRUE(LightReachesGrass(plain, &light, false)) << "other records are lit by every light of their object";
}

// One corner per plane is enough to cull a box: if the corner farthest along the normal is behind
// the plane, so is the whole box.
TEST(GrassRecords, EachPlaneTakesTheBoxCornerFarthestAlongItsNormal)
{
    PLANE planes[6];
    const VECTOR3 normals[6] = {VECTOR3(1, 1, 1),  VECTOR3(-1, -1, -1), VECTOR3(-1, 0, 1),
                                VECTOR3(0, -1, 0), VECTOR3(1, -0.5f, -2), VECTOR3(0, 0, 0)};
    for (int i = 0; i < 6; ++i) planes[i] = PLANE(VECTOR3(0, 0, 0), normals[i]);
    int32_t corners[6][3];
    GrassCornerTable(planes, corners);
    // Indices 0 to 2 are x, y and z of the box's minimum, 3 to 5 those of its maximum. A negative
    // component takes the minimum, zero or above the maximum: (-1, 0, 1) gives 0, 4, 5.
    const int32_t expected[6][3] = {{3, 4, 5}, {0, 1, 2}, {0, 4, 5}, {3, 1, 5}, {3, 1, 2}, {3, 4, 5}};
    for (int i = 0; i < 6; ++i)
        for (int a = 0; a < 3; ++a) EXPECT_EQ(corners[i][a], expected[i][a]) << "plane " << i << " axis " << a;
}

// Billboard quads: a collection whose inverse distance is exactly 1 (4096 x 1 / 8^4).
class BillboardQuadsTest : public ::testing::Test {
protected:
    // The collection member already exists when this body runs, so the reset comes after its
    // construction.
    BillboardQuadsTest() { GrassCollection::ResetStatics(); }
    ~BillboardQuadsTest() override { GrassCollection::ResetStatics(); }

    // With y and z at 0 and the eye at the origin, the distance is simply x.
    BILLBOARD_GRASS_ITEM Item(float x, int16_t scale)
    {
        BILLBOARD_GRASS_ITEM item;
        item.x = x;
        item.y = 0.0f;
        item.z = 0.0f;
        item.scale = scale;
        item.collection = &collection;
        return item;
    }

    ObjectStatics statics;
    GrassCollection collection;
};

TEST_F(BillboardQuadsTest, AnItemFadesWithTheFourthPowerOfItsDistanceAndGoesBelow512)
{
    collection.SetNGDistance(8.0f);
    ASSERT_EQ(collection.GetNGInvDistance(), 1.0f);
    struct Case {
        float x;
        int16_t scale;
        int32_t fade;  // -1: not drawn
    };
    // The fade is the scale minus the distance to the fourth power. At 7 that takes off 2401, so a
    // scale of 2913 leaves 512 and is drawn, while 2912 leaves 511 and is not. At 1000 the power
    // is 10^12, more than 32 bits hold, and the item must still be dropped.
    const Case cases[] = {
        {0.0f, 4096, 4096}, {7.0f, 4096, 4096 - 2401}, {7.0f, 2913, 512}, {7.0f, 2912, -1},
        {8.0f, 4096, -1},   {1000.0f, 4096, -1},       {0.0f, 511, -1},
    };
    for (const Case& c : cases) {
        BILLBOARD_GRASS_ITEM item = Item(c.x, c.scale);
        BILLBOARD_GRASS_ITEM* items[] = {&item};
        BillboardVertex out[4];
        // The result counts quads, not vertices; each quad fills four entries of out.
        const uint32_t written = WriteBillboardQuads(items, 1, VECTOR3(0, 0, 0), out);
        EXPECT_EQ(written, c.fade < 0 ? 0u : 1u) << "at " << c.x << " scale " << c.scale;
        if (written) {
            // The fade sits in the top 13 bits, just enough for the full size of 4096.
            EXPECT_EQ(out[0].packed >> 19, uint32_t(c.fade)) << "at " << c.x << " scale " << c.scale;
        }
    }
}

TEST_F(BillboardQuadsTest, WithoutADistanceNothingFadesAndNoInfinityReachesTheFade)
{
    collection.SetNGDistance(0.0f);
    // A distance of 0 gives an inverse of 0 instead of a division by zero, so the term taken off
    // the scale is 0 even for the item a million away.
    ASSERT_EQ(collection.GetNGInvDistance(), 0.0f);
    BILLBOARD_GRASS_ITEM near = Item(1.0f, 1000), far = Item(1.0e6f, 1000);
    BILLBOARD_GRASS_ITEM* items[] = {&near, &far};
    BillboardVertex out[8];
    ASSERT_EQ(WriteBillboardQuads(items, 2, VECTOR3(0, 0, 0), out), 2u);
    EXPECT_EQ(out[0].packed >> 19, 1000u);
    EXPECT_EQ(out[4].packed >> 19, 1000u);
}

TEST_F(BillboardQuadsTest, FourCornersCarryTheCollectionsWordsAndItemsWithoutOneAreSkipped)
{
    collection.SetNGDistance(100.0f);
    BILLBOARD_GRASS_ITEM lost = Item(0.0f, 4096);
    lost.collection = nullptr;
    BILLBOARD_GRASS_ITEM item = Item(2.0f, 4096);
    item.y = 3.0f;
    item.z = -1.0f;
    // Both kinds of unusable entry come first: an item without a collection and a null pointer.
    // The good item's quad must still start at out[0], with no gap left for them.
    BILLBOARD_GRASS_ITEM* items[] = {&lost, nullptr, &item};
    BillboardVertex out[12];
    ASSERT_EQ(WriteBillboardQuads(items, 3, VECTOR3(0, 0, 0), out), 1u);
    // The order in which the corners are written: 01, 00, 10, 11. The four vertices share the
    // item's position and differ only in these two words.
    const uint32_t words[4][2] = {{collection.GetWHSX01(), collection.GetUVAO01()},
                                  {collection.GetWHSX00(), collection.GetUVAO00()},
                                  {collection.GetWHSX10(), collection.GetUVAO10()},
                                  {collection.GetWHSX11(), collection.GetUVAO11()}};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(out[c].x, 2.0f);
        EXPECT_EQ(out[c].y, 3.0f);
        EXPECT_EQ(out[c].z, -1.0f);
        EXPECT_EQ(out[c].corner, words[c][0]) << "corner " << c;
        EXPECT_EQ(out[c].texture, words[c][1]) << "corner " << c;
        EXPECT_EQ(out[c].packed, out[0].packed);
        EXPECT_EQ(out[c].packed & 0x7FFFFu, BillboardVariation(item)) << "the variation in the low byte only";
    }
}

TEST_F(BillboardQuadsTest, TheVariationComesFromThePositionNotTheItemsAddress)
{
    std::vector<BILLBOARD_GRASS_ITEM> first, second;
    for (int i = 0; i < 32; ++i) first.push_back(Item(0.37f * float(i), 4096));
    std::set<uint32_t> values;
    // Copies elsewhere in memory, made in another order.
    for (int i = 31; i >= 0; --i) second.push_back(first[size_t(i)]);
    // The second list is reversed, so element 31 - i is the copy of element i: same position,
    // other address.
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(BillboardVariation(first[size_t(i)]), BillboardVariation(second[size_t(31 - i)]));
        EXPECT_LT(BillboardVariation(first[size_t(i)]), 256u);
        values.insert(BillboardVariation(first[size_t(i)]));
    }
    // A constant, or a value that changes only over long stretches, would pass the checks above
    // but not this one.
    EXPECT_GT(values.size(), 16u) << "neighbouring items vary";
}

TEST_F(BillboardQuadsTest, TheConsoleWordWidensTheColourToBytesAndKeepsTheFadeIn32nds)
{
    struct Case {
        int16_t fade;
        uint16_t color;
        uint32_t word;
    };
    // The top byte is the fade divided by 32: 4096 gives 128 (0x80), and 4159 gives 129 (0x81)
    // with the rest lost. Five-bit and six-bit channels are widened by repeating their top bits:
    // in 0x8410 red is 16, giving 128 + 4 = 0x84, and green is 32, giving 128 + 2 = 0x82.
    const Case cases[] = {
        {4096, 0xFFFF, 0x80FFFFFFu},  // white at full size
        {4096, 0xF800, 0x80FF0000u},  // red
        {4096, 0x07E0, 0x8000FF00u},  // green
        {4096, 0x001F, 0x800000FFu},  // blue
        {4096, 0x8410, 0x80848284u},  // the top bit of each channel: its top bits repeated below
        {4159, 0x0000, 0x81000000u},  // the fade's low five bits are dropped
        {2048, 0x0000, 0x40000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConsoleBillboardWord(c.fade, c.color), c.word) << std::hex << c.fade << " " << c.color;

    // Every item is written, however far: the console fades nothing.
    collection.SetNGDistance(8.0f);
    BILLBOARD_GRASS_ITEM far = Item(1000.0f, 4096), lost = Item(0.0f, 4096);
    far.color = 0xF800;
    lost.collection = nullptr;
    BILLBOARD_GRASS_ITEM* items[] = {&far, &lost};
    BillboardVertex out[8];
    // At 1000 with a distance of 8 the other writer would drop the first item. Here only the
    // missing collection leaves an item out.
    ASSERT_EQ(WriteConsoleBillboardQuads(items, 2, out), 1u);
    for (int corner = 0; corner < 4; ++corner) EXPECT_EQ(out[corner].packed, 0x80FF0000u);
    EXPECT_EQ(out[1].corner, collection.GetWHSX00());
}

// The grass collections' material rows.
class GrassMaterialRowsTest : public ::testing::Test {
protected:
    GrassMaterialRowsTest() { GrassCollection::ResetStatics(); }
    ~GrassMaterialRowsTest() override { GrassCollection::ResetStatics(); }

    const uint8_t* Row(uint32_t order) { return renderer.GetSceneLists().materials.Row(order); }

    ObjectStatics statics;
    Renderer renderer;
};

TEST_F(GrassMaterialRowsTest, ACollectionsRowHoldsItsNGColoursAndThePlainSpecularTerms)
{
    GrassCollection collection;
    collection.SetNGDiffuseColor(COLOR(0.5f, 0.25f, 0.1f, 1.0f));
    collection.SetNGAmbientColor(COLOR(0.05f, 0.1f, 0.2f, 1.0f));
    uint8_t* row = renderer.GetSceneLists().materials.Row(0);
    // A filler that the expected values do not otherwise contain, so bytes the renderer leaves
    // alone can be told from bytes it sets to 0.
    std::fill(row, row + 32, uint8_t(0xAA));
    renderer.SetNormalMaterial(&collection);
    // Colours are stored blue first, each channel times 20: the diffuse 0.5, 0.25, 0.1 becomes 2,
    // 5, 10 and the ambient 0.05, 0.1, 0.2 becomes 4, 2, 1. Where 0xAA is expected, the row must
    // stay untouched.
    const int expected[32] = {2,    5,    10,   0xAA, 4,    2,    1,    0,    0,    0,    0,
                              5,    0,    0,    0,    5,    0xAA, 0xAA, 0xAA, 0xAA, 0,    0,
                              0,    0,    0,    0,    0,    0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    for (int b = 0; b < 32; ++b) EXPECT_EQ(row[b], expected[b]) << "byte " << b;
}

TEST_F(GrassMaterialRowsTest, CollectionsTakeTheFirstOrderNumbersAndRewriteTheirRowsOnlyWhenAsked)
{
    GrassCollection first, second;
    first.SetNGDiffuseColor(COLOR(0.5f, 0.5f, 0.5f, 1.0f));
    second.SetNGDiffuseColor(COLOR(0.25f, 0.25f, 0.25f, 1.0f));
    // The update flag asks for the rows to be written. Registering numbers the collections from
    // the reset order on, writes the rows if asked, and clears the flag.
    GrassCollection::SetUpdateTexture(true);
    renderer.ResetMaterialOrder();
    renderer.RegisterGrassCollections();
    EXPECT_EQ(renderer.GetMaterialOrder(), 2u);
    // The order number travels in the top byte of the texture words, which is how a billboard's
    // vertices name their material row.
    EXPECT_EQ(first.GetUVAO00() >> 24, 0u);
    EXPECT_EQ(second.GetUVAO11() >> 24, 1u);
    EXPECT_EQ(Row(0)[0], 10);
    EXPECT_EQ(Row(1)[0], 5);
    EXPECT_FALSE(GrassCollection::GetUpdateTexture());

    // The next frame: the same numbers, the rows as they were.
    first.SetNGDiffuseColor(COLOR(0.1f, 0.1f, 0.1f, 1.0f));
    GrassCollection::SetUpdateTexture(false);
    renderer.ResetMaterialOrder();
    renderer.RegisterGrassCollections();
    EXPECT_EQ(renderer.GetMaterialOrder(), 2u);
    EXPECT_EQ(first.GetUVAO00() >> 24, 0u);
    // Still 0.5 x 20 from the first frame, although the colour is now 0.1; the new value of 2
    // appears only after the flag is raised again.
    EXPECT_EQ(Row(0)[0], 10);

    GrassCollection::SetUpdateTexture(true);
    renderer.ResetMaterialOrder();
    renderer.RegisterGrassCollections();
    EXPECT_EQ(Row(0)[0], 2);
}

}  // namespace
}  // namespace tvk::test
