// The special passes without a device: the shader keys they form reach programs of their own kind
// in the demo shader files, the X-ray and glow ramp of animals, the environment's view from its
// centre, the mirror lists of a reflection, and the mirror records' query slots by frame parity.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/RenderBlock.h"
#include "foundation/math/Matrix.h"
#include "materials/RenderableObject.h"
#include "objects/GeometricObject.h"
#include "render/Renderer.h"
#include "render/ShaderIndex.h"
#include "render/ShaderManifest.h"
#include "render/scene/RenderLists.h"
#include "render/scene/SceneCasterLists.h"
#include "render/scene/SceneFrame.h"
#include "render/scene/SceneRecords.h"
#include "render/scene/SpecialPassKeys.h"
#include "scene/Camera.h"
#include "support/LevelFixture.h"
#include "support/MeshFixture.h"
#include "support/RendererHarness.h"
#include "support/TestSupport.h"

namespace tvk::test {
namespace {

// ---- Shader keys ---------------------------------------------------------------------------------

TEST(SpecialPassKeys, EveryKeyAPassFormsReachesAProgramOfItsOwnKind)
{
    // The test needs no device: it reads the program sources through the manifest and searches
    // their text. ASSERT stops the test on a failed load, since the tables below are built from
    // this manifest.
    ShaderManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.Load((SourceDir() / "data/shaders/manifest.txt").string(), error)) << error;
    // Each table is indexed by the shader index computed further down, and an entry holds the
    // source text with its defines, so a search for a define tells which branch a key reaches.
    const std::vector<std::string> vertex = SimpleShaderTable(manifest, "vs_pc_3h");
    const std::vector<std::string> pixel = SimpleShaderTable(manifest, "ps_pc_ati_3h");
    // The pixel program is the pass's own: its source's branch (the define named by `kind`).
    struct Formed {
        SimpleKeys keys;
        const char* kind;
        // Whether the pixel source must carry the fog define. It is compared for equality below,
        // so a fog program reached without fog being asked for fails just like a missing one.
        bool fog;
    };
    // The list ends up with 25 entries: this one, 16 from the mirror and refraction loops (2 x 2 x
    // 2 switches, two kinds each) and 8 from the x-ray and glow loops (2 x 2, two kinds each).
    std::vector<Formed> formed = {{{TVK_SIMPLE_ENVIRONMENT_VS, TVK_SIMPLE_ENVIRONMENT_PS}, "ENVIRONMENT", false}};
    for (bool distorting : {false, true})
        for (bool fresnel : {false, true})
            for (bool fog : {false, true}) {
                formed.push_back({MirrorKeys(distorting, fresnel, fog), "MIRROR", fog});
                formed.push_back({RefractionKeys(distorting, fresnel, fog), "REFRACTION", fog});
            }
    for (bool radius : {false, true})
        for (int32_t drawType : {0, 2}) {
            // One variable serves both calls as their output. push_back copies it, so the x-ray
            // keys are already stored when GlowKeys overwrites them.
            SimpleKeys keys;
            // A refusal ends the test here, so keys that were not filled in cannot get into the
            // list.
            ASSERT_TRUE(XrayKeys(radius, drawType, keys));
            formed.push_back({keys, "XRAY", false});
            ASSERT_TRUE(GlowKeys(true, radius, drawType, keys));
            formed.push_back({keys, "OUTLINE", false});
        }
    for (const Formed& f : formed) {
        const uint32_t vs = VertexShaderIndex(Renderer::Simple, f.keys.vertex, 0);
        const uint32_t ps = PixelShaderIndex(Renderer::Simple, f.keys.pixel);
        // These bounds must hold before the tables are indexed below; a plain EXPECT would carry
        // on and read past the end of the vector.
        ASSERT_LT(vs, vertex.size()) << f.kind;
        ASSERT_LT(ps, pixel.size()) << f.kind;
        // The vertex source is only checked for the define common to the special passes, while the
        // pixel source must name its own kind, which is what tells a mirror from a refraction
        // here.
        EXPECT_NE(vertex[vs].find("#define SPECIAL"), std::string::npos) << f.kind << " vertex " << vs;
        EXPECT_NE(pixel[ps].find(std::string("#define ") + f.kind), std::string::npos) << f.kind << " pixel " << ps;
        EXPECT_EQ(pixel[ps].find("#define FOG_MAP") != std::string::npos, f.fog) << f.kind << " pixel " << ps;
    }
    // Other draw types keep the shaders they have.
    SimpleKeys none;
    // The functions report through their result that the draw type has no such keys: type 1 for
    // the x-ray, type 8 for the glow, where types 0 and 2 were accepted above.
    EXPECT_FALSE(XrayKeys(false, 1, none));
    EXPECT_FALSE(GlowKeys(true, false, 8, none));
}

// ---- Ramp ------------------------------------------------------------------------------------------

TEST(SpecialPassKeys, AnAnimalsColourFadesInOverItsFirstSecondAndAHalfAndOutWithItsDeathTimer)
{
    struct Case {
        bool animal, dead;
        float deathTimer, age, ramp;
    };
    // The expected ramp is a time held within 0 to 1.5. A living animal uses its age and ignores
    // the timer: age 0.75 with timer -1 gives 0.75. A dead one uses the timer and ignores its age:
    // timer 0.4 at age 9 gives 0.4, 3 is cut to 1.5 and -1 is raised to 0.
    const Case cases[] = {
        {false, false, -1.0f, 0.0f, 1.5f},  // anything else: full
        {true, false, -1.0f, 0.0f, 0.0f},   // just spawned
        {true, false, -1.0f, 0.75f, 0.75f},
        {true, false, -1.0f, 9.0f, 1.5f},   // grown
        {true, true, 0.4f, 9.0f, 0.4f},     // dying
        {true, true, 3.0f, 9.0f, 1.5f},
        {true, true, -1.0f, 9.0f, 0.0f},    // gone
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(IntensityRamp(c.animal, c.dead, c.deathTimer, c.age), c.ramp)
            << c.animal << c.dead << " " << c.deathTimer << " " << c.age;
}

// ---- Environment view ------------------------------------------------------------------------------

std::array<float, 4> Project(const MATRIX4& m, const VECTOR3& p)
{
    // Multiplies the point as a row vector with w = 1, so the translation comes from the matrix's
    // fourth row. The result is left in clip space, without the divide by w, so that comparing two
    // results also compares their depth and w.
    std::array<float, 4> out{};
    for (int c = 0; c < 4; ++c) out[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
    return out;
}

TEST(EnvironmentView, TheSkyIsSeenAsFromItsCentreAndReflectedInAMirrorView)
{
    Camera camera;
    // Position and centre both lie away from the origin and differ on each axis, so a shift that
    // is left out or has the wrong sign shows up in the comparison.
    camera.SetPosition(VECTOR3(4, 3, -8));
    const MATRIX4& viewProjection = camera.GetViewProjMatrix();
    const VECTOR3 centre(10, 0, 20);
    // The null reflection asks for the ordinary view. The matrix has to move a point by camera
    // minus centre, here (-6, 3, -28), before projecting: the offset (0, 50, 300) lies at (10, 50,
    // 320) and moves to (4, 53, 292), which is the camera's position plus the same offset.
    const MATRIX4 sky = EnvironmentViewProjection(viewProjection, camera.GetPosition(), centre, nullptr);
    // What lies at an offset from the centre is where the camera sees that offset from itself.
    for (const VECTOR3& offset : {VECTOR3(0, 50, 300), VECTOR3(-120, 10, 200), VECTOR3(5, -3, 40)}) {
        const auto a = Project(sky, centre + offset), b = Project(viewProjection, camera.GetPosition() + offset);
        // The tolerance grows with the value, as rounding does: 0.01 around zero, about 3 for a
        // component of 300.
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[c], b[c], 1e-2f * (1.0f + std::fabs(b[c])));
    }
    // In a mirror view the point is reflected first (here in the plane y = 0).
    MATRIX4 reflection;
    mtMirror(reflection, PLANE(VECTOR3(0, 0, 0), VECTOR3(0, 1, 0)));
    const MATRIX4 mirrored = EnvironmentViewProjection(viewProjection, camera.GetPosition(), centre, &reflection);
    // The centre has y = 0, so reflecting (10, 50, 320) in the plane gives (10, -50, 320), the
    // centre plus the offset with its y negated. The unreflected matrix applied to that point is
    // therefore the reference.
    const auto a = Project(mirrored, centre + VECTOR3(0, 50, 300));
    const auto b = Project(sky, centre + VECTOR3(0, -50, 300));
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[c], b[c], 1e-2f * (1.0f + std::fabs(b[c])));
}

// ---- Mirror lists -----------------------------------------------------------------------------------

class MirrorListsTest : public ::testing::Test {
protected:
    MirrorListsTest()
    {
        fallback = Load("default", "#Phong\n{\n}\n");
        // The seam keeps a pointer to a member of this fixture, so the destructor has to take it
        // out again before the host is destroyed.
        RenderHostSeam::Install(&host);
        renderer.SetCamera(&camera);
    }
    ~MirrorListsTest() override
    {
        // Members are destroyed in reverse order of declaration, so the camera goes before the
        // renderer. Clearing the pointer here keeps the renderer from holding a dead camera while
        // it is torn down.
        renderer.SetCamera(nullptr);
        RenderHostSeam::Install(nullptr);
        // The blocks were marked loaded by hand: nothing is held in the renderer's pools.
        for (auto& listed : objects) listed->set->GetRenderBlock(0)->vertexBuffer.slot = -1;
    }

    // Held through unique_ptr so that its address stays fixed while the vector of objects grows;
    // the reflected list and the references returned by Add point into it. The owner is declared
    // before the object and so outlives it.
    struct Listed {
        GeometricObject owner;
        RenderableObject object;
        GeometrySet* set = nullptr;
    };

    // Writes a material file with an empty basic section followed by the caller's sections, then
    // loads it by its path. The name becomes the file name, so each case needs a name of its own
    // or it would overwrite another's file.
    SPtrReference<Material> Load(const std::string& name, const std::string& text)
    {
        const std::string path = "materials/test/" + name + ".mtl";
        fixture.write(path, "#Basic Material Properties\n{\n}\n" + text);
        return fixture.materials.materials->load(path.c_str(), 0);
    }

    RenderableObject& Add(const SPtrReference<Material>& material, bool zBias = false)
    {
        auto listed = std::make_unique<Listed>();
        listed->set = new GeometrySet();
        AddMeshBlock(*listed->set, QuadMesh("q", 0.5f));
        listed->set->SetMaterial(0, material);
        // Marks the block as loaded although no vertex buffer was made. The fixture's destructor
        // sets the slot back to -1 for that reason.
        listed->set->GetRenderBlock(0)->vertexBuffer.slot = 0;
        listed->object.SetGeometrySet(listed->set);
        // The arrays must be sized for one mesh before matrix 0 is set.
        listed->object.InitializeMatrixArrays(1, 0);
        listed->object.SetMeshMatrix(0, MATRIX4::IdentityMatrix);
        listed->object.SetOwner(&listed->owner);
        if (zBias) listed->object.SetZBiasFlag();
        reflected.Add(&listed->object);
        objects.push_back(std::move(listed));
        // The local pointer is empty after the move above, so the object is reached through the
        // vector.
        return objects.back()->object;
    }

    // Names come out in the order of the table below, and once per record, so an expected list
    // must follow that order and an object recorded twice in one list fails the comparison.
    std::vector<std::string> ListsHolding(const RenderableObject* object)
    {
        MirrorListSet& m = renderer.GetSceneLists().mirror;
        const std::pair<const char*, RenderList*> named[] = {
            {"opaque", &m.opaque}, {"transparent", &m.transparent}, {"furlightmap", &m.furLightMap}};
        std::vector<std::string> out;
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
    SPtrReference<Material> fallback;
    std::vector<std::unique_ptr<Listed>> objects;
    // Raw pointers into the entries of `objects`. It is declared after them and so destroyed
    // first.
    SimpleListDynamic<RenderableObject*, 4, 0> reflected;
};

TEST_F(MirrorListsTest, AReflectionDrawsLitSurfacesOnlyAndNothingInDevelopRender)
{
    struct Case {
        const char* name;
        const char* text;
        bool zBias;
        std::vector<std::string> lists;
    };
    const Case cases[] = {
        {"phong", "#Phong\n{\n}\n", false, {"opaque"}},
        {"blend", "#Phong\n{\n}\n#Transparency\n{\nTransparencyMode = alpha\n}\n", false, {"transparent"}},
        {"glowing", "#Phong\n{\n}\n#Glow\n{\n}\n", false, {"opaque"}},
        {"firstperson", "#Phong\n{\n}\n", true, {}},
        {"trees", "#Trees\n{\n}\n", false, {"opaque"}},
        {"layer", "#Layer\n{\n}\n#Transparency\n{\nTransparencyMode = mul\n}\n", false, {"transparent"}},
        {"mirror", "#Mirror\n{\n}\n", false, {}},
        {"refraction", "#Refraction\n{\n}\n", false, {}},
        {"xray", "#XRAY\n{\n}\n", false, {}},
    };
    std::vector<RenderableObject*> added;
    // One object per case, in the same order, because the check below pairs them with the cases by
    // index.
    for (const Case& c : cases) added.push_back(&Add(Load(c.name, c.text), c.zBias));
    renderer.PrepareMirrorNormalRenderLists(&reflected, 0);
    for (size_t i = 0; i < added.size(); ++i) EXPECT_EQ(ListsHolding(added[i]), cases[i].lists) << cases[i].name;
    MirrorListSet& m = renderer.GetSceneLists().mirror;
    // The pointer array holds one entry more than there are records, the closing null. Here three
    // cases are opaque (phong, glowing, trees), so it has four entries with the null at index 3.
    // ASSERT guards the indexing that follows.
    ASSERT_EQ(m.opaque.pointers.GetCount(), m.opaque.Count() + 1);
    EXPECT_EQ(m.opaque.pointers[m.opaque.Count()], nullptr) << "terminated";

    renderer.SetDevelopRender(true);
    // The same objects are prepared again, so the zero counts also show that the earlier records
    // were dropped. The pointer array is then wholly empty, without even its null.
    renderer.PrepareMirrorNormalRenderLists(&reflected, 0);
    EXPECT_EQ(m.opaque.Count() + m.transparent.Count() + m.furLightMap.Count(), 0);
    EXPECT_EQ(m.opaque.pointers.GetCount(), 0);
}

// ---- Console lists ----------------------------------------------------------------------------------

// The console-normal lists share the normal set's storage.
class ConsoleListsTest : public MirrorListsTest {
protected:
    std::vector<std::string> ConsoleListsHolding(const RenderableObject* object)
    {
        // The console records are read from the normal set because PrepareNormalWiiRenderLists
        // fills that one.
        NormalListSet& n = renderer.GetSceneLists().normal;
        const std::pair<const char*, RenderList*> named[] = {
            {"opaque", &n.opaque},          {"transparent", &n.transparent}, {"glow", &n.glow},
            {"zbiasopaque", &n.zBiasOpaque}, {"xray", &n.xray},               {"mirror", &n.mirror}};
        std::vector<std::string> out;
        for (const auto& [name, list] : named)
            for (const GEOMETRY_RECORD& record : list->values)
                if (record.object == object) out.push_back(name);
        return out;
    }
};

TEST_F(ConsoleListsTest, RecordsGoByConsoleShaderTypeAndLayersAreOpaqueWhateverTheirBlending)
{
    struct Case {
        const char* name;
        const char* text;
        bool zBias;
        std::vector<std::string> lists;
    };
    // Several cases differ from the mirror lists above: a glowing surface is recorded twice, in
    // opaque and in glow, a first-person one gets a list of its own, and a multiplying layer is
    // opaque. An x-ray of intensity 0.005 is too faint to be recorded at all.
    const Case cases[] = {
        {"wii_phong", "#Phong\n{\n}\n", false, {"opaque"}},
        {"wii_blend", "#Phong\n{\n}\n#Transparency\n{\nTransparencyMode = alpha\n}\n", false, {"transparent"}},
        {"wii_glowing", "#Phong\n{\n}\n#Glow\n{\n}\n", false, {"opaque", "glow"}},
        {"wii_firstperson", "#Phong\n{\n}\n", true, {"zbiasopaque"}},
        {"wii_layer", "#Layer\n{\n}\n#Transparency\n{\nTransparencyMode = mul\n}\n", false, {"opaque"}},
        {"wii_xray", "#Phong\n{\n}\n#XRAYWii\n{\n}\n", false, {"xray"}},
        {"wii_faint_xray", "#Phong\n{\n}\n#XRAYWii\n{\nWiiXRAYIntensity = 0.005\n}\n", false, {}},
        // PC mirror and refraction surfaces are console Phongs.
        {"wii_mirror", "#Mirror\n{\n}\n", false, {"opaque"}},
        {"wii_refraction", "#Refraction\n{\n}\n", false, {"opaque"}},
    };
    std::vector<RenderableObject*> added;
    for (const Case& c : cases) added.push_back(&Add(Load(c.name, c.text), c.zBias));
    renderer.PrepareNormalWiiRenderLists(&reflected, 0);
    for (size_t i = 0; i < added.size(); ++i) EXPECT_EQ(ConsoleListsHolding(added[i]), cases[i].lists) << cases[i].name;
    NormalListSet& n = renderer.GetSceneLists().normal;
    // Five cases are opaque (phong, glowing, layer, mirror, refraction), which makes six pointers
    // with the null at index 5.
    ASSERT_EQ(n.opaque.pointers.GetCount(), n.opaque.Count() + 1);
    EXPECT_EQ(n.opaque.pointers[n.opaque.Count()], nullptr) << "terminated";

    // A normal frame's refraction record does not outlive it into the console lists.
    renderer.PrepareNormalRenderLists(&reflected, 0);
    // Makes sure there is a record to clear; without it the emptiness check below could pass
    // without proving anything.
    ASSERT_EQ(n.refraction.Count(), 1);
    // A null object list is valid input and must still empty the whole set, including lists the
    // console pass does not fill from these cases.
    renderer.PrepareNormalWiiRenderLists(nullptr, 0);
    for (RenderList* list : AllLists(n)) EXPECT_EQ(list->Count(), 0);
}

// ---- Mirror records ---------------------------------------------------------------------------------

TEST(MirrorRecords, ANewMirrorIsSeenAndEachParityKeepsItsOwnQuery)
{
    SceneLists scene;
    int marker = 0;
    // The address of an int is used purely as an identity to look records up by. It must not be
    // dereferenced, since there is no object behind it.
    const auto* object = reinterpret_cast<const RenderableObject*>(&marker);
    EXPECT_EQ(FindMirrorRecord(scene, object), nullptr);
    MirrorRecord& record = MirrorRecordOf(scene, object);
    // Comparing addresses shows that the second call returns the same record rather than an equal
    // copy.
    EXPECT_EQ(&MirrorRecordOf(scene, object), &record) << "found, not added again";
    EXPECT_FLOAT_EQ(record.GetRenderVisibility(), 0.0f);

    // The next free query slot, passed by reference and advanced by each read that issues a query:
    // frame 10 takes 7 and frame 11 takes 8.
    uint32_t ring = 7;
    std::vector<uint32_t> read;
    // Logs each slot it is asked for and reports nothing visible, so a result of 1 can only come
    // from a path that did not use the query.
    const std::function<float(uint32_t)> query = [&](uint32_t slot) {
        read.push_back(slot);
        return 0.0f;
    };
    EXPECT_FLOAT_EQ(ReadVisibilityRecord(record, 10, ring, query), 1.0f) << "never queried: drawn";
    EXPECT_FLOAT_EQ(ReadVisibilityRecord(record, 11, ring, query), 1.0f);
    EXPECT_EQ(record.GetOcclusionQueryIndex(MirrorQueryParity(10)), 7u);
    EXPECT_EQ(record.GetOcclusionQueryIndex(MirrorQueryParity(11)), 8u);
    // Frame 13 reads the odd query of frame 11; the even slot keeps frame 10's.
    EXPECT_FLOAT_EQ(ReadVisibilityRecord(record, 13, ring, query), 0.0f) << "hidden: its view is skipped";
    // Three reads led to one query: frames 10 and 11 had no earlier query of their parity to look
    // up, and frame 13 looked up slot 8.
    EXPECT_EQ(read, (std::vector<uint32_t>{8}));
    EXPECT_EQ(record.GetOcclusionQueryIndex(0), 7u);
    EXPECT_EQ(record.GetOcclusionQueryFrame(0), 10u);
}

}  // namespace
}  // namespace tvk::test
