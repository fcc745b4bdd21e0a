// Scene render lists: classification of blocks by material, the blended and shader-priority
// orders, fur shells, the frame lights and their statistics, mirror planes (the nearest 64 kept),
// the shadow-caster and environment lists, the split by transparency layer and the sort's
// tolerance of inconsistent orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/RenderBlock.h"
#include "materials/RenderableObject.h"
#include "objects/GeometricObject.h"
#include "render/Renderer.h"
#include "render/scene/RecordSort.h"
#include "render/scene/RenderLists.h"
#include "scene/Camera.h"
#include "scene/DirectionalLight.h"
#include "scene/PointLight.h"
#include "support/LevelFixture.h"
#include "support/MeshFixture.h"
#include "support/RendererHarness.h"

namespace tvk::test {
namespace {

// One visible object: a set of quads (facing up) drawn at its mesh matrices, owned by a geometric
// object whose box is centred at `at`.
struct ListedObject {
    // Declared before the object that points to it through SetOwner, and so destroyed after it.
    GeometricObject owner;
    RenderableObject object;
    // Filled by Add, which gives the same pointer to the object; tests use it to change a block or
    // its material after the object is listed.
    GeometrySet* set = nullptr;

    RENDER_BLOCK* Block(int32_t i) { return set->GetRenderBlock(i); }
};

// A test adds objects, runs one of the renderer's list preparations and then reads the renderer's
// own lists. Nothing is drawn, so the vertex and fur buffers are only slot numbers set by hand.
class SceneListsTest : public ::testing::Test {
protected:
    SceneListsTest()
    {
        // The material manager's first material is the one that stands in for missing ones.
        fallback = Material("default", "#Phong\n{\n}\n");
        // The preparation asks this host for the game name and the glow type, which some tests
        // change before they call Prepare.
        RenderHostSeam::Install(&host);
        // With the camera at the origin, an object's squared distance is that of its own position:
        // one at (0, 0, 5) lies at 25.
        camera.SetPosition(VECTOR3(0, 0, 0));
        renderer.SetCamera(&camera);
    }
    ~SceneListsTest() override
    {
        // The camera is declared after the renderer and so is destroyed before it; the renderer
        // has to let go of it first.
        renderer.SetCamera(nullptr);
        // The seam holds the address of a member of this fixture, which must not stay installed
        // once the fixture is gone.
        RenderHostSeam::Install(nullptr);
        // The blocks were marked loaded by hand: nothing is held in the renderer's pools.
        for (auto& listed : objects)
            for (int32_t i = 0; i < listed->set->GetRenderBlockCount(); ++i) {
                listed->Block(i)->vertexBuffer.slot = -1;
                listed->Block(i)->furBuffer.slot = -1;
            }
    }

    // The name becomes the file's path, so materials with different texts in one test need
    // different names.
    SPtrReference<::Material> Material(const std::string& name, const std::string& text)
    {
        const std::string path = "materials/test/" + name + ".mtl";
        // A file of one section would be read as a plain Phong material.
        fixture.write(path, "#Basic Material Properties\n{\n}\n" + text);
        return fixture.materials.materials->load(path.c_str(), 0);
    }

    // An object of `blocks` loaded quads with the material, its box centred at `at`.
    ListedObject& Add(const VECTOR3& at, const SPtrReference<::Material>& material, int32_t blocks = 1)
    {
        // Allocated one by one because the visible list and the records keep addresses inside it,
        // which must survive growth of the vector.
        auto listed = std::make_unique<ListedObject>();
        listed->set = new GeometrySet();
        for (int32_t b = 0; b < blocks; ++b) {
            AddMeshBlock(*listed->set, QuadMesh("q" + std::to_string(b), 0.5f));
            listed->set->SetMaterial(b, material);
            // Slot 0 makes the block count as loaded although no buffer exists; at -1 it would
            // give no record.
            listed->Block(b)->vertexBuffer.slot = 0;
        }
        listed->object.SetGeometrySet(listed->set);
        // Makes room for one matrix per block, which the SetMeshMatrix calls below fill.
        listed->object.InitializeMatrixArrays(blocks, 0);
        MATRIX4 placed = MATRIX4::IdentityMatrix;
        // The translation stands in the fourth row. The blocks of one object share this matrix, so
        // they lie at the same distance.
        placed.m[3][0] = at.x;
        placed.m[3][1] = at.y;
        placed.m[3][2] = at.z;
        for (int32_t b = 0; b < blocks; ++b) listed->object.SetMeshMatrix(b, placed);
        // A box one unit wide around the place the matrices move the quads to, so the owner's
        // centre and the drawn position agree.
        listed->owner.SetBoundingVolume(BOUNDING_VOLUME(at - VECTOR3(0.5f, 0.5f, 0.5f), at + VECTOR3(0.5f, 0.5f, 0.5f)));
        listed->object.SetOwner(&listed->owner);
        visible.Add(&listed->object);
        objects.push_back(std::move(listed));
        return *objects.back();
    }

    void Prepare() { renderer.PrepareNormalRenderLists(&visible, 0); }
    // Refers to the renderer's lists themselves, which the next Prepare fills anew; read the
    // records before calling it again.
    NormalListSet& Lists() { return renderer.GetSceneLists().normal; }

    // The records of a pointer list in order, up to its null.
    static std::vector<GEOMETRY_RECORD*> Walk(const RenderList& list)
    {
        std::vector<GEOMETRY_RECORD*> out;
        // The null is counted as an entry, so a list of two records has a count of three and gives
        // two here. A list without a null is read to its end.
        for (GEOMETRY_RECORD* record : list.pointers) {
            if (!record) break;
            out.push_back(record);
        }
        return out;
    }

    // Every list of the normal set that holds a record of the object.
    std::vector<std::string> ListsHolding(const RenderableObject* object)
    {
        NormalListSet& n = Lists();
        // The names come out in the order of this table, so expected vectors must follow it: a
        // furred block gives transparent, particles, furlightmap.
        const std::pair<const char*, RenderList*> named[] = {
            {"opaque", &n.opaque},          {"transparent", &n.transparent},   {"particles", &n.particleSorted},
            {"glow", &n.glow},              {"glow2", &n.secondGlow},          {"furlightmap", &n.furLightMap},
            {"zopaque", &n.zBiasOpaque},    {"ztransparent", &n.zBiasTransparent}, {"mirror", &n.mirror},
            {"mirrorp", &n.mirrorParticles}, {"refraction", &n.refraction},    {"refractionp", &n.refractionParticles},
            {"xray", &n.xray},              {"xrayp", &n.xrayParticles},
        };
        std::vector<std::string> out;
        // A list is named once per matching record, so an object with two blocks in the same list
        // would have it twice.
        for (const auto& [name, list] : named)
            for (const GEOMETRY_RECORD& record : list->values)
                if (record.object == object) out.push_back(name);
        return out;
    }

    ObjectStatics statics;
    MeshFixture fixture;
    FakeRenderHost host;
    Renderer renderer;
    Camera camera;
    SPtrReference<::Material> fallback;
    std::vector<std::unique_ptr<ListedObject>> objects;
    // Holds plain pointers into the objects above. Clearing it empties the scene for the next
    // preparation while the earlier objects stay alive until the fixture ends.
    SimpleListDynamic<RenderableObject*, 4, 0> visible;
};

// Every case is one object with one block, so its expected lists follow from the material text,
// the z-bias flag and the game name alone.
TEST_F(SceneListsTest, EachMaterialKindLandsInItsList)
{
    struct Case {
        const char* name;
        const char* text;
        bool zBias;
        // Matters for z-biased blocks: zbias and znamed0 differ in this number only, and with 0
        // the block is put in no list.
        uint32_t gameName;
        std::vector<std::string> lists;
    };
    // Some rows come in pairs that isolate a rule. An X-ray intensity of 0.005 drops the block
    // that xray keeps, and glow reserved for hunter sense adds no glow record, since no hunter
    // filter mode is set here.
    const Case cases[] = {
        {"phong", "#Phong\n{\n}\n", false, 1, {"opaque"}},
        {"blend", "#Phong\n{\n}\n#Transparency\n{\nTransparencyMode = alpha\n}\n", false, 1, {"transparent"}},
        {"sorted", "#Phong\n{\n}\n#Transparency\n{\nTransparencyMode = add\nSortWithParticles = true\n}\n", false, 1,
         {"particles"}},
        {"trees", "#Trees\n{\n}\n", false, 1, {"opaque"}},
        {"layer", "#Layer\n{\n}\n#Transparency\n{\nTransparencyMode = mul\n}\n", false, 1, {"transparent"}},
        {"refraction", "#Refraction\n{\n}\n#Transparency\n{\nSortWithParticles = true\n}\n", false, 1, {"refractionp"}},
        {"xray", "#XRAY\n{\n}\n", false, 1, {"xray"}},
        {"faint", "#XRAY\n{\nXRAYIntensity = 0.005\n}\n", false, 1, {}},
        {"glowing", "#Phong\n{\n}\n#Glow\n{\nOutline = true\n}\n", false, 1, {"opaque", "glow"}},
        {"hunted", "#Phong\n{\n}\n#Glow\n{\nOnlyHunterSenseVisible = true\n}\n", false, 1, {"opaque"}},
        {"zbias", "#Phong\n{\n}\n", true, 1, {"zopaque"}},
        {"zblend", "#Phong\n{\n}\n#Transparency\n{\nTransparencyMode = alpha\n}\n", true, 1, {"ztransparent"}},
        {"znamed0", "#Phong\n{\n}\n", true, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.gameNameId = c.gameName;
        // Takes the previous case's object out of the scene, so it is not classified again under
        // the new game name.
        visible.Clear();
        ListedObject& listed = Add(VECTOR3(0, 0, 5), Material(c.name, c.text));
        if (c.zBias) listed.object.SetZBiasFlag();
        Prepare();
        EXPECT_EQ(ListsHolding(&listed.object), c.lists);
    }
}

TEST_F(SceneListsTest, GlowOfOwnersTheTitleMarksGoesToTheSecondGroup)
{
    ListedObject& listed = Add(VECTOR3(0, 0, 5), Material("glow", "#Phong\n{\n}\n#Glow\n{\n}\n"));
    // The group is chosen by the host's answer for the owner; the material is an ordinary glow
    // one.
    host.glowType = 2;
    Prepare();
    EXPECT_EQ(ListsHolding(&listed.object), (std::vector<std::string>{"opaque", "glow2"}));
    // Each group notes which styles of glow it holds. The empty Glow section is the plain style,
    // so the outline flag stays off, and the first group's flag stays off too because the record
    // went to the second group alone.
    EXPECT_TRUE(Lists().secondGlowPlain);
    EXPECT_FALSE(Lists().secondGlowOutline);
    EXPECT_FALSE(Lists().glowPlain);
}

TEST_F(SceneListsTest, ABlockWithoutVertexBufferGivesNoRecordAndAMissingMaterialTheDefault)
{
    // Block 0 loses its buffer and block 1 its material, so the single record left shows both
    // rules.
    ListedObject& listed = Add(VECTOR3(0, 0, 5), Material("two", "#Phong\n{\n}\n"), 2);
    listed.Block(0)->vertexBuffer.slot = -1;
    listed.set->SetMaterial(1, SPtrReference<::Material>());
    Prepare();
    ASSERT_EQ(Lists().opaque.Count(), 1);
    const GEOMETRY_RECORD& record = Lists().opaque.values[0];
    // The index is the block's place in its set, not in the list: the record at position 0 still
    // names block 1.
    EXPECT_EQ(record.blockIndex, 1);
    EXPECT_EQ(record.material, fallback.get());
    EXPECT_EQ(record.drawType, DT_RIGID);
    // Compared by address: the record points at the object's own matrix and holds no copy.
    EXPECT_EQ(record.transform, &listed.object.GetMeshMatrix(1));
    // A counted null ends the pointer list.
    ASSERT_EQ(Lists().opaque.pointers.GetCount(), 2);
    EXPECT_EQ(Lists().opaque.pointers[1], nullptr);
}

// Distances are squared. 10.2 and 10.9 differ by 0.7, less than one, so the key decides and the
// nearer object comes first; 30 is more than one away from both and leads. Plain far-to-near order
// would swap the last two.
TEST_F(SceneListsTest, BlendedRecordsWithinAUnitOfDistanceGoByKeyOthersFarToNear)
{
    auto blend = Material("blend", "#Phong\n{\n}\n#Transparency\n{\nTransparencyMode = alpha\n}\n");
    // Made first, so its set's key is the smaller one; it is the nearer of the close pair.
    ListedObject& nearer = Add(VECTOR3(std::sqrt(10.2f), 0, 0), blend);
    ListedObject& farther = Add(VECTOR3(std::sqrt(10.9f), 0, 0), blend);
    ListedObject& farthest = Add(VECTOR3(0, 0, std::sqrt(30.0f)), blend);
    Prepare();
    const std::vector<GEOMETRY_RECORD*> order = Walk(Lists().transparent);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0]->object, &farthest.object);
    EXPECT_EQ(order[1]->object, &nearer.object);
    EXPECT_EQ(order[2]->object, &farther.object);
    EXPECT_NEAR(order[1]->distance, 10.2f, 1e-4f);
}

// The distances work against the priorities: the tree at 20 still comes first and the layer at 1
// last, while the two Phong objects, equal in priority, go 3 before 9.
TEST_F(SceneListsTest, OpaqueRecordsGoByShaderPriorityThenNearToFar)
{
    auto phong = Material("phong", "#Phong\n{\n}\n");
    auto trees = Material("trees", "#Trees\n{\n}\n");
    auto layer = Material("layer", "#Layer\n{\n}\n");
    ListedObject& farPhong = Add(VECTOR3(0, 0, 9), phong);
    ListedObject& nearPhong = Add(VECTOR3(0, 0, 3), phong);
    ListedObject& layered = Add(VECTOR3(0, 0, 1), layer);
    ListedObject& tree = Add(VECTOR3(0, 0, 20), trees);
    Prepare();
    std::vector<RenderableObject*> order;
    for (GEOMETRY_RECORD* record : Walk(Lists().opaque)) order.push_back(record->object);
    EXPECT_EQ(order, (std::vector<RenderableObject*>{&tree.object, &nearPhong.object, &farPhong.object, &layered.object}));
}

TEST_F(SceneListsTest, OpaqueRecordsOfOnePriorityAndDistanceKeepTheOrderTheyWereListedIn)
{
    auto phong = Material("phong", "#Phong\n{\n}\n");
    // Enough records for the sort to partition them: two thirds share one place, the rest lie
    // farther, each at a distance of its own, listed far to near.
    std::vector<RenderableObject*> tied, apart;
    for (int i = 0; i < 48; ++i) {
        const bool shared = i % 3 != 0;
        // Every third object, 16 of the 48, lies at 60, 57 and so on down to 15, all beyond the 32
        // that share place 5.
        ListedObject& listed = Add(VECTOR3(0, 0, shared ? 5.0f : float(60 - i)), phong);
        (shared ? tied : apart).push_back(&listed.object);
    }
    Prepare();
    // The tied objects come first in the order they were added. The others follow reversed,
    // because they were added far to near and the list runs near to far.
    std::vector<RenderableObject*> expected = tied;
    expected.insert(expected.end(), apart.rbegin(), apart.rend());
    std::vector<RenderableObject*> order;
    for (GEOMETRY_RECORD* record : Walk(Lists().opaque)) order.push_back(record->object);
    EXPECT_EQ(order, expected);
}

TEST_F(SceneListsTest, FurGivesAShellRecordForTheParticleAndLightMapLists)
{
    auto fur = Material("fur", "#Phong\n{\n}\n#Transparency\n{\nTransparencyMode = alpha\n}\n#Fur\n{\n}\n");
    ListedObject& furred = Add(VECTOR3(0, 0, 5), fur);
    // Without fur buffers a block draws no shells.
    ListedObject& bare = Add(VECTOR3(0, 0, 7), fur);
    // The only difference between the two objects apart from their place: a fur buffer slot is
    // what earns the shell records.
    furred.Block(0)->furBuffer.slot = 0;
    Prepare();
    EXPECT_EQ(ListsHolding(&furred.object), (std::vector<std::string>{"transparent", "particles", "furlightmap"}));
    EXPECT_EQ(ListsHolding(&bare.object), (std::vector<std::string>{"transparent"}));
    ASSERT_EQ(Lists().particleSorted.Count(), 1);
    // The shell is a record of its own beside the block's ordinary one, which stays in the
    // transparent list with the rigid draw type.
    const GEOMETRY_RECORD& shell = Lists().particleSorted.values[0];
    EXPECT_EQ(shell.furShell, 1);
    EXPECT_EQ(shell.drawType, DT_FUR);
    EXPECT_EQ(Lists().transparent.values[0].drawType, DT_RIGID);
    // The lists sorted with particles feed the interleave, terminated by a null.
    ASSERT_EQ(Lists().particleInterleave.GetCount(), 2);
    // The interleave points at the records in the sorted list's own storage, so it is valid only
    // as long as that list is not refilled.
    EXPECT_EQ(Lists().particleInterleave[0], &Lists().particleSorted.values[0]);
    EXPECT_EQ(Lists().particleInterleave[1], nullptr);
    // The distances run parallel to the interleave but have no terminator, hence one entry here
    // against two there.
    ASSERT_EQ(Lists().particleInterleaveDistances.GetCount(), 1);
    EXPECT_EQ(Lists().particleInterleaveDistances[0], shell.distance);
}

TEST_F(SceneListsTest, FrameLightsAreTheActiveLitOnesOnceEach)
{
    auto phong = Material("phong", "#Phong\n{\n}\n");
    ListedObject& a = Add(VECTOR3(0, 0, 5), phong);
    ListedObject& b = Add(VECTOR3(0, 0, 6), phong);
    // Each of the two rejected lights fails for one reason: dark is active without intensity, off
    // has intensity but is inactive.
    PointLight bright, dark, off;
    bright.SetIntensity(1.0f);
    dark.SetIntensity(0.0f);
    off.SetIntensity(1.0f);
    off.SetActive(false);
    for (BaseLight* light : {static_cast<BaseLight*>(&bright), static_cast<BaseLight*>(&dark), static_cast<BaseLight*>(&off)})
        a.object.GetDynamicLightList().Add(light);
    // The bright light is now in the lists of both objects, so a count of one shows that repeats
    // are dropped.
    b.object.GetDynamicLightList().Add(&bright);
    Prepare();
    ASSERT_EQ(Lists().frameLights.GetCount(), 1);
    EXPECT_EQ(Lists().frameLights[0], &bright);
    // No world: no cells to clip the lights to.
    EXPECT_EQ(renderer.GetStatsFullLightCount(), 1u);
    EXPECT_EQ(renderer.GetStatsClipLightCount(), 1u);
    // The lights are locals and go before the fixture's objects do, so the lists must not keep
    // their addresses.
    a.object.GetDynamicLightList().Clear();
    b.object.GetDynamicLightList().Clear();

    // An empty list still writes both statistics; a null one leaves them.
    visible.Clear();
    Prepare();
    EXPECT_EQ(renderer.GetStatsFullLightCount(), 0u);
    renderer.PrepareNormalRenderLists(nullptr, 0);
    EXPECT_EQ(renderer.GetStatsClipLightCount(), 0u);
    EXPECT_EQ(Lists().opaque.Count(), 0);
}

// Each record's key is the index of its plane, with the planes ordered nearest first, so the keys
// show both the grouping and the order.
TEST_F(SceneListsTest, MirrorRecordsTakeTheirPlaneInUseOrLeave)
{
    auto mirror = Material("mirror", "#Mirror\n{\n}\n");
    // Quads face up: the camera above sees the two at heights 0 and -1, not the one above it.
    camera.SetPosition(VECTOR3(0, 2, 0));
    ListedObject& high = Add(VECTOR3(0, 0, 3), mirror);
    ListedObject& low = Add(VECTOR3(0, -1, 1), mirror);
    // Lies in the same plane y = 0 as high but farther off, at 4 + 25 = 29. It takes high's index,
    // and the plane keeps the smaller distance, 13.
    ListedObject& same = Add(VECTOR3(5, 0, 0), mirror);
    ListedObject& above = Add(VECTOR3(0, 4, 0), mirror);
    Prepare();
    EXPECT_EQ(ListsHolding(&above.object), (std::vector<std::string>{}));
    ASSERT_EQ(ListsHolding(&high.object), (std::vector<std::string>{"mirror"}));
    ASSERT_EQ(renderer.GetSceneLists().mirrorPlanes.GetInUse(), 2);
    // The nearer plane (y = -1, nearest record at squared distance 9 + 1 = 10 against 4 + 9 = 13)
    // comes first.
    auto keyOf = [&](const RenderableObject* object) {
        for (const GEOMETRY_RECORD& record : Lists().mirror.values)
            if (record.object == object) return record.key;
        // Means no record was found; it differs from the keys expected below, so a missing record
        // fails the check.
        return -2;
    };
    EXPECT_EQ(keyOf(&low.object), 0);
    EXPECT_EQ(keyOf(&high.object), 1);
    EXPECT_EQ(keyOf(&same.object), 1);

    // With no plane allowed in use, mirror records have nothing to refer to and leave both lists.
    renderer.SetMirrorPlaneLimit(0);
    Prepare();
    EXPECT_EQ(Lists().mirror.Count(), 0);
    EXPECT_EQ(Lists().mirrorParticles.Count(), 0);
}

TEST(MirrorPlaneTable, MoreThanTheTableHoldsKeepsTheNearest)
{
    MirrorPlaneTable table;
    // Seventy distinct planes, farthest first: the nearest come last.
    for (int i = 69; i >= 0; --i) table.Add(PLANE(VECTOR3(0, float(i), 0), VECTOR3(0, 1, 0)), float(i));
    EXPECT_EQ(table.GetCount(), MirrorPlaneTable::kCapacity);
    // Select puts the planes in order of distance, so index k holds distance k afterwards although
    // they were added farthest first.
    table.Select(MirrorPlaneTable::kCapacity);
    ASSERT_EQ(table.GetInUse(), 64);
    for (int k = 0; k < 64; ++k) EXPECT_EQ(table.GetDistance(k), float(k)) << k;
    // Distances 0 to 63 fill the table, so the plane at 65 is among the six pushed out, and Find
    // answers -1 for a plane it does not hold.
    EXPECT_EQ(table.Find(PLANE(VECTOR3(0, 65, 0), VECTOR3(0, 1, 0))), -1);
    // An equal plane (within 0.01 of normal, 0.05 of distance) merges, keeping the smaller distance.
    table.Add(PLANE(VECTOR3(0, 3.02f, 0), VECTOR3(0, 1, 0)), 0.5f);
    EXPECT_EQ(table.GetCount(), 64);
}

TEST_F(SceneListsTest, CastersAreOpaqueBlocksByMaterialThenKey)
{
    auto a = Material("a", "#Phong\n{\n}\n");
    auto b = Material("b", "#Layer\n{\n}\n");
    auto blend = Material("blend", "#Phong\n{\n}\n#Transparency\n{\nTransparencyMode = alpha\n}\n");
    Add(VECTOR3(0, 0, 1), b);
    // Two blocks of one material, so that the key has a tie to break.
    Add(VECTOR3(0, 0, 2), a, 2);
    Add(VECTOR3(0, 0, 3), blend);
    ListedObject& hidden = Add(VECTOR3(0, 0, 4), a);
    hidden.object.SetLightingFlag(RenderableObject::LIGHTING_FLAG_NO_SHADOW);
    RenderList& casters = renderer.GetSceneLists().shadowCasters;

    // Without a directional light the directional preparation leaves the list empty, unterminated.
    renderer.PrepareShadowDirectionalRenderLists(&visible, 0);
    EXPECT_EQ(casters.pointers.GetCount(), 0);

    renderer.PrepareShadowDynamicRenderLists(&visible, 0);
    const std::vector<GEOMETRY_RECORD*> order = Walk(casters);
    // One block of b and two of a; the blended block and the object flagged as casting no shadow
    // are left out.
    ASSERT_EQ(order.size(), 3u);
    for (size_t i = 1; i < order.size(); ++i) {
        // Materials are ordered by address, which a test cannot predict, so it checks neighbouring
        // pairs instead of a fixed sequence. Within one material the key must rise strictly.
        const bool ordered = order[i - 1]->material < order[i]->material ||
                             (order[i - 1]->material == order[i]->material && order[i - 1]->key < order[i]->key);
        EXPECT_TRUE(ordered) << i;
    }
    for (GEOMETRY_RECORD* record : order) EXPECT_EQ(record->material->GetTransparencyMode(), 0);

    // In develop render the list is one null.
    renderer.SetDevelopRender(true);
    DirectionalLight sun;
    // Without a light the preparation would stop early, as above, and the develop-render case
    // would not be reached.
    renderer.SetDirectionalLight(&sun);
    renderer.PrepareShadowDirectionalRenderLists(&visible, 0);
    // The sun is a local of this test, so the renderer has to drop it before it goes out of scope.
    renderer.SetDirectionalLight(nullptr);
    EXPECT_EQ(casters.Count(), 0);
    ASSERT_EQ(casters.pointers.GetCount(), 1);
    EXPECT_EQ(casters.pointers[0], nullptr);
}

TEST_F(SceneListsTest, TheEnvironmentCentreLiesOnTheGround)
{
    auto phong = Material("phong", "#Phong\n{\n}\n");
    // Replaces the unit box from Add by one with its centre at (2, 10, 4); the height of 10 is
    // what must vanish from the result.
    Add(VECTOR3(2, 10, 4), phong).owner.SetBoundingVolume(BOUNDING_VOLUME(VECTOR3(0, 5, 0), VECTOR3(4, 15, 8)));
    renderer.PrepareEnvironmentRenderLists(&visible, 0);
    EXPECT_EQ(renderer.GetSceneLists().environment.Count(), 1);
    EXPECT_EQ(renderer.GetEnvironmentCenter().x, 2.0f);
    EXPECT_EQ(renderer.GetEnvironmentCenter().y, 0.0f);
    EXPECT_EQ(renderer.GetEnvironmentCenter().z, 4.0f);
    // A null list leaves the centre; an empty one puts it at the origin.
    renderer.PrepareEnvironmentRenderLists(nullptr, 0);
    EXPECT_EQ(renderer.GetEnvironmentCenter().z, 4.0f);
    visible.Clear();
    renderer.PrepareEnvironmentRenderLists(&visible, 0);
    EXPECT_EQ(renderer.GetEnvironmentCenter().x, 0.0f);
    EXPECT_EQ(renderer.GetEnvironmentCenter().z, 0.0f);
}

TEST_F(SceneListsTest, TransparentLayersSplitIntoTheirScratchListsInOrder)
{
    // Two objects of layer 3 stand on either side of one of layer 0 in the far-to-near order, so
    // the split has to pick them apart and still keep a before c.
    auto layer3 = Material("l3", "#Phong\n{\n}\n#Transparency\n{\nTransparencyMode = alpha\nTransparencyLayer = 3\n}\n");
    auto layer0 = Material("l0", "#Phong\n{\n}\n#Transparency\n{\nTransparencyMode = alpha\n}\n");
    ListedObject& a = Add(VECTOR3(0, 0, 9), layer3);
    ListedObject& b = Add(VECTOR3(0, 0, 5), layer0);
    ListedObject& c = Add(VECTOR3(0, 0, 2), layer3);
    Prepare();
    renderer.SplitTransparencyLayers(&Lists().transparent.pointers);
    std::vector<int> visited;
    // Collects the layers that received something; a material that names no layer counts as layer
    // 0.
    for (int layer = 0; layer < NormalListSet::kLayers; ++layer)
        if (!Lists().passScratch[size_t(layer)].pointers.IsEmpty()) visited.push_back(layer);
    EXPECT_EQ(visited, (std::vector<int>{0, 3}));
    const RecordPointerList& third = Lists().passScratch[3].pointers;
    // Two records and the closing null: each scratch list is terminated like the list it was split
    // from.
    ASSERT_EQ(third.GetCount(), 3);
    EXPECT_EQ(third[0]->object, &a.object);
    EXPECT_EQ(third[1]->object, &c.object);
    EXPECT_EQ(third[2], nullptr);
    EXPECT_EQ(Lists().passScratch[0].pointers[0]->object, &b.object);
}

TEST(RecordSort, AnInconsistentOrderStaysInsideTheArrayAndKeepsEveryElement)
{
    // A fixed seed makes the random values and the random comparison the same on every run.
    std::mt19937 random(7);
    // The sizes run from empty and single arrays, which need no exchange, up to ones long enough
    // to be partitioned.
    for (int n : {0, 1, 2, 17, 100, 1000}) {
        std::vector<int> values(static_cast<size_t>(n));
        // Only 50 different values, so the longer arrays are full of equal elements.
        for (int& v : values) v = int(random() % 50);
        std::vector<int> sorted = values;
        // A comparison that answers at random is the worst an inconsistent order can do.
        SortRecords(sorted.data(), n, [&random](int, int) { return (random() & 1) != 0; });
        std::vector<int> a = values, b = sorted;
        // Sorting copies of both arrays compares them as collections: an element lost or doubled
        // would make them differ whatever order the random comparison left.
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << n;
        // A consistent order sorts.
        SortRecords(sorted.data(), n, [](int x, int y) { return x < y; });
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end())) << n;
    }
}

}  // namespace
}  // namespace tvk::test
