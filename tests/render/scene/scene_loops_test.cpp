// Render loops, the material table and the transform constants: the loop's walk and material
// change detection, the texture scale and addressing of decal blocks, fur shells (bounded), order numbers and material rows (the table's last row
// shared past 256), depth ranges and the near-field projection, the transparency-layer
// projection and the bone palette (clamped to 74 bones).
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/RenderBlock.h"
#include "materials/Material.h"
#include "materials/RenderableObject.h"
#include "materials/ShaderPhong.h"
#include "materials/ShaderTreesGrass.h"
#include "render/Renderer.h"
#include "render/scene/MaterialTable.h"
#include "render/scene/RenderLists.h"
#include "render/scene/RenderLoops.h"
#include "render/ShaderRegisters.h"
#include "scene/Camera.h"
#include "support/DecalFixture.h"
#include "support/LevelFixture.h"
#include "support/LogCapture.h"
#include "support/MeshFixture.h"
#include "support/RendererHarness.h"

namespace tvk::test {
namespace {

TEST(FurShells, FourLayersCloseByGiveThreeShells)
{
    float shells[kMaxFurShells];
    ASSERT_EQ(FurShellFractions(4.0f, 1.0471975803375244f, 4, shells, kMaxFurShells), 3);
    EXPECT_FLOAT_EQ(shells[0], 0.1875f);
    EXPECT_FLOAT_EQ(shells[1], 0.4375f);
    EXPECT_FLOAT_EQ(shells[2], 0.6875f);
    // Far away a record draws fewer shells (at least 1.5 layers' worth: one shell).
    EXPECT_EQ(FurShellFractions(10000.0f, 1.0471975803375244f, 4, shells, kMaxFurShells), 1);
    // A layer count from a damaged material file draws a bounded number of shells.
    EXPECT_EQ(FurShellFractions(0.0f, 1.0471975803375244f, INT_MAX, shells, kMaxFurShells), kMaxFurShells);
}

class SceneLoopsTest : public ::testing::Test {
protected:
    SceneLoopsTest()
    {
        EXPECT_TRUE(harness.Init());
        records.resize(3);
        // Loops compare materials by identity only.
        records[0].material = records[1].material = reinterpret_cast<::Material*>(&records[0]);
        records[2].material = reinterpret_cast<::Material*>(&records[2]);
        for (GEOMETRY_RECORD& record : records) list.Add(&record);
        list.Add(nullptr);
    }

    Renderer& renderer() { return *harness.renderer; }

    RendererHarness harness;
    std::vector<GEOMETRY_RECORD> records;
    SimpleListDynamic<GEOMETRY_RECORD*, 4, 0> list;
};

TEST_F(SceneLoopsTest, TheLoopReportsMaterialChangesAndStopsAtTheNull)
{
    renderer().RenderLoopBegin(&list);
    std::vector<int> changes;
    while (renderer().RenderLoopTest()) changes.push_back(renderer().RenderLoopMaterial());
    EXPECT_EQ(changes, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(renderer().RenderLoopTest(), 0);

    // Skipping the rest of a material goes straight to the next one.
    renderer().RenderLoopBegin(&list);
    ASSERT_EQ(renderer().RenderLoopTest(), 1);
    renderer().RenderLoopMaterialSkip();
    ASSERT_EQ(renderer().RenderLoopTest(), 1);
    EXPECT_EQ(renderer().GetCurrentRecord(), &records[2]);

    // A list without a block is not walked.
    SimpleListDynamic<GEOMETRY_RECORD*, 4, 0> empty;
    renderer().RenderLoopBegin(&empty);
    EXPECT_EQ(renderer().RenderLoopTest(), 0);
}

TEST_F(SceneLoopsTest, TheDrawTypeSetsItsDeclarationOncePerChange)
{
    std::vector<std::string> calls;
    renderer().GetD3DDevice()->SetCallLog(&calls);
    renderer().RenderLoopBegin(&list);
    std::vector<int> switches;
    while (renderer().RenderLoopTest()) switches.push_back(renderer().RenderLoopVSTransform());
    renderer().GetD3DDevice()->SetCallLog(nullptr);
    EXPECT_EQ(switches, (std::vector<int>{1, 0, 0}));
    int declarations = 0;
    for (const std::string& call : calls) declarations += call.rfind("SetVertexDeclaration", 0) == 0;
    EXPECT_EQ(declarations, 1);
}

TEST_F(SceneLoopsTest, DepthRangesOfTheMirrorTargetAndTheNearField)
{
    renderer().SetViewport(0, 0, 1279, 719);
    renderer().SetRenderMirror(true);
    renderer().SetDepthRange(0.01f, 0.99f);
    renderer().SetRenderMirror(false);
    const gfx::Viewport& mirrored = renderer().GetD3DDevice()->GetViewport();
    EXPECT_EQ(mirrored.x, 0u);
    EXPECT_EQ(mirrored.y, 0u);
    EXPECT_EQ(mirrored.width, 640u);
    EXPECT_EQ(mirrored.height, 360u);
    EXPECT_FLOAT_EQ(mirrored.minZ, 0.01f);
    EXPECT_FLOAT_EQ(mirrored.maxZ, 0.99f);

    Camera camera;
    camera.SetFov(1.2f);
    renderer().SetCamera(&camera);
    // A first-person object's own view: near field, its field of view.
    renderer().SetFOV(3.4e38f, 0.5f);
    EXPECT_FLOAT_EQ(camera.GetZNear(), 0.02f);
    EXPECT_FLOAT_EQ(camera.GetZFar(), 20.0f);
    EXPECT_FLOAT_EQ(camera.GetFov(), 0.5f);
    EXPECT_FLOAT_EQ(renderer().GetD3DDevice()->GetViewport().maxZ, 0.01f);
    // Back with equal arguments of 0: the scene projection, the field of view kept.
    renderer().SetFOV(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(camera.GetZNear(), 0.1f);
    EXPECT_FLOAT_EQ(camera.GetZFar(), 2000.0f);
    EXPECT_FLOAT_EQ(camera.GetFov(), 0.5f);
    EXPECT_FLOAT_EQ(renderer().GetD3DDevice()->GetViewport().minZ, 0.01f);
    renderer().SetCamera(nullptr);
}

TEST_F(SceneLoopsTest, LayerZeroUploadsTheViewProjectionDepthRows)
{
    MATRIX4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = float(4 * r + c + 1);
    renderer().SetViewProjMatrix(m);
    renderer().SetVSCViewProjMatrixTransparencyLayer(0.0f);
    // Stored transposed: register rows are the matrix's columns.
    const VECTOR4 row2 = renderer().VSC(30), row3 = renderer().VSC(31);
    EXPECT_EQ(row2.x, 3.0f);
    EXPECT_EQ(row2.w, 15.0f);
    EXPECT_EQ(row3.x, 4.0f);
    EXPECT_EQ(row3.w, 16.0f);
    // A layer moves depth only: w of both rows.
    renderer().SetVSCViewProjMatrixTransparencyLayer(2.0f);
    EXPECT_EQ(renderer().VSC(30).x, 3.0f);
    EXPECT_FLOAT_EQ(renderer().VSC(30).w, 15.0f - 2.0f * 2000.0f / (2000.0f - 0.1f));
    EXPECT_FLOAT_EQ(renderer().VSC(31).w, 14.0f);
}

// The decal builder puts a decal's edges at texture coordinates 0 and 4096: a block of the
// object's decal set is drawn with half the meshes' scale, so the decal's texture spans its box
// once (at the meshes' 1/2048 it showed twice along each axis), and it clamps its texture unless
// the decal asked for wrapping.
TEST_F(SceneLoopsTest, ADecalBlockSpansItsTextureOnceAndClampsIt)
{
    ObjectStatics statics;
    DecalTarget ground(2, 2.0f);
    // The object's decal set, as the decal builder leaves it: a clamping block (no wrap asked for).
    GeometrySet* decals = GridSet(1, 1.0f);
    decals->GetRenderBlock(0)->decalFlags[0] = 1;
    ground.drawn.GetDecalInfo().geometry = decals;
    ::Material material(false, 0);
    GEOMETRY_RECORD mesh, decal;
    for (GEOMETRY_RECORD* r : {&mesh, &decal}) {
        r->object = &ground.drawn;
        r->material = &material;
    }
    mesh.set = ground.drawn.GetGeometrySet();
    mesh.block = mesh.set->GetRenderBlock(0);
    decal.set = decals;
    decal.block = decals->GetRenderBlock(0);
    SimpleListDynamic<GEOMETRY_RECORD*, 4, 0> walk;
    for (GEOMETRY_RECORD* r : {&mesh, &decal, &mesh}) walk.Add(r);
    walk.Add(nullptr);

    struct Seen {
        float u, v;
        uint32_t address;
    };
    std::vector<Seen> seen;
    renderer().RenderLoopBegin(&walk);
    while (renderer().RenderLoopTest()) {
        renderer().RenderLoopUVTransform();
        renderer().RenderLoopTextureAddress();
        seen.push_back({renderer().VSC(TVK_VC_UV_TRANSFORM).x, renderer().VSC(TVK_VC_UV_TRANSFORM + 1).y,
                        renderer().GetD3DDevice()->GetSamplerState(1, gfx::SS::AddressU)});
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].u, 1.0f / 2048.0f);
    EXPECT_EQ(seen[1].u, 1.0f / 4096.0f) << "the decal's edges, 0 and 4096, are the texture's 0 and 1";
    EXPECT_EQ(seen[1].v, 1.0f / 4096.0f);
    EXPECT_EQ(seen[2].u, 1.0f / 2048.0f) << "the mesh after the decal gets its own scale back";
    EXPECT_EQ(seen[0].address, gfx::TexAddress::Wrap);
    EXPECT_EQ(seen[1].address, gfx::TexAddress::Clamp);
    EXPECT_EQ(seen[2].address, gfx::TexAddress::Wrap);
}

TEST_F(SceneLoopsTest, ScreenPositionTransformsFollowTheViewportAndTheMirrorTarget)
{
    const float w = float(renderer().GetScreenWidth()), h = float(renderer().GetScreenHeight());
    renderer().SetViewport(10, 20, 100, 50);
    renderer().SetVSCXYTransform();
    EXPECT_FLOAT_EQ(renderer().VSC(14).x, 50.0f / w);
    EXPECT_FLOAT_EQ(renderer().VSC(14).y, -25.0f / h);
    renderer().SetPSCXYTransform();
    const uint32_t mode = renderer().GetShaderMode();
    if (mode == 6 || mode == 12) {
        EXPECT_FLOAT_EQ(renderer().PSC(7).z, 0.5f / h);
    } else {
        EXPECT_FLOAT_EQ(renderer().PSC(7).z, (20.0f + 25.0f + 0.5f) / h);
        EXPECT_FLOAT_EQ(renderer().PSC(7).w, (50.0f + 10.0f + 0.5f) / w);
    }
    // The half-size mirror target halves the viewport and the screen.
    renderer().SetRenderMirror(true);
    renderer().SetVSCXYTransform();
    renderer().SetRenderMirror(false);
    EXPECT_FLOAT_EQ(renderer().VSC(14).x, 0.5f * 50.0f / float(uint32_t(w) / 2));
}

TEST_F(SceneLoopsTest, ADepthBiasMovesTheNearAndFarPlanes)
{
    MATRIX4 view = MATRIX4::IdentityMatrix;
    renderer().SetViewMatrix(view);
    renderer().SetVSCViewProjMatrixZBias(1.0f);
    // Without a camera the scene planes 0.1 and 2000 move by the bias.
    const float k = 2001.0f / (2001.0f - 1.1f);
    EXPECT_FLOAT_EQ(renderer().VSC(30).z, k);
    EXPECT_FLOAT_EQ(renderer().VSC(30).w, -k * 1.1f);
    EXPECT_FLOAT_EQ(renderer().VSC(31).z, 1.0f);
    EXPECT_FLOAT_EQ(renderer().VSC(31).w, 0.0f);
}

TEST_F(SceneLoopsTest, TheWorldMatrixGoesAsColumns)
{
    MATRIX4 world = MATRIX4::IdentityMatrix;
    world.m[3][0] = 7.0f;
    records[0].transform = &world;
    renderer().RenderLoopBegin(&list);
    ASSERT_EQ(renderer().RenderLoopTest(), 1);
    renderer().SetVSCWorldMatrix();
    EXPECT_EQ(renderer().VSC(32).x, 1.0f);
    EXPECT_EQ(renderer().VSC(32).w, 7.0f);
    EXPECT_EQ(renderer().VSC(33).y, 1.0f);
    EXPECT_EQ(renderer().VSC(34).w, 0.0f);
}

TEST_F(SceneLoopsTest, ABonePaletteBeyondTheRegistersIsClampedOnce)
{
    RENDER_BLOCK block;
    std::vector<uint32_t> map(80);
    for (uint32_t i = 0; i < 80; ++i) map[i] = 79 - i;
    block.SetBoneMap(map.data(), 80);
    RenderableObject object;
    object.InitializeMatrixArrays(1, 80);
    MATRIX4 moved = MATRIX4::IdentityMatrix;
    moved.m[3][1] = 3.0f;
    object.SetBoneMatrix(79, moved);
    records[0].object = &object;
    records[0].block = &block;
    records[0].transform = block.boneMap;
    records[0].drawType = DT_SKINNED;

    std::vector<std::string> calls;
    LogCapture log;
    renderer().GetD3DDevice()->SetCallLog(&calls);
    renderer().RenderLoopBegin(&list);
    ASSERT_EQ(renderer().RenderLoopTest(), 1);
    renderer().SetVSCBoneMatrices();
    renderer().SetVSCBoneMatrices();
    renderer().GetD3DDevice()->SetCallLog(nullptr);
    // Palette entry 0 names bone 79.
    EXPECT_EQ(renderer().VSC(33).w, 3.0f);
    int palettes = 0;
    for (const std::string& call : calls) palettes += call == "SetVertexShaderConstantF 32 222";
    EXPECT_EQ(palettes, 2);
    int lines = 0;
    for (const auto& message : log.messages()) lines += message.text.find("bones is drawn with the first 74") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

// The material table needs materials, not a device.
class MaterialTableTest : public ::testing::Test {
protected:
    SPtrReference<::Material> Load(const std::string& name, const std::string& text)
    {
        const std::string path = "materials/test/" + name + ".mtl";
        fixture.write(path, "#Basic Material Properties\n{\n}\n" + text);
        return fixture.materials.materials->load(path.c_str(), 0);
    }

    ObjectStatics statics;
    MeshFixture fixture;
    Renderer renderer;
};

TEST_F(MaterialTableTest, OrderNumbersRisePerNewMaterialOnly)
{
    auto a = Load("a", "#Phong\n{\n}\n");
    auto b = Load("b", "#Trees\n{\n}\n");
    renderer.SetFrameCounter(7);
    renderer.ResetMaterialOrder();
    EXPECT_TRUE(renderer.RegisterNormalMaterial(a.get()));
    EXPECT_FALSE(renderer.RegisterNormalMaterial(a.get()));
    EXPECT_TRUE(renderer.RegisterNormalMaterial(b.get()));
    EXPECT_EQ(a->GetOrderNumber(), 0.0f);
    EXPECT_EQ(b->GetOrderNumber(), 1.0f / 255.0f);
    EXPECT_EQ(renderer.GetMaterialOrder(), 2u);
    EXPECT_EQ(renderer.GetMaterialRowCount(), 2u);
    // The next frame numbers them afresh.
    renderer.SetFrameCounter(8);
    renderer.ResetMaterialOrder();
    EXPECT_TRUE(renderer.RegisterNormalMaterial(b.get()));
    EXPECT_EQ(b->GetOrderNumber(), 0.0f);
}

TEST_F(MaterialTableTest, RowsHoldTheMaterialsColoursAsBytes)
{
    auto lit = Load("lit", "#Phong\n{\n}\n");
    auto tree = Load("tree", "#Trees\n{\n}\n");
    PhongValues& phong = static_cast<ShaderPhong*>(lit->GetShader())->values();
    phong.current_diffuse_color = COLOR(0.5f, 0.25f, 0.1f, 1.0f);
    phong.current_emissive_color = COLOR(1.0f, 0.0f, 0.2f, 1.0f);
    phong.specular_power = 8.0f;
    phong.reen_specular_leaking = 0.5f;
    static_cast<ShaderTrees*>(tree->GetShader())->SetParameter("DiffuseColor", "0xFF00FF00");
    renderer.SetFrameCounter(1);
    renderer.ResetMaterialOrder();
    renderer.RegisterNormalMaterial(lit.get());
    renderer.RegisterNormalMaterial(tree.get());
    const uint8_t* rows = renderer.GetMaterialRows();
    // Blue, green, red.
    EXPECT_EQ(rows[0], 2);
    EXPECT_EQ(rows[1], 5);
    EXPECT_EQ(rows[2], 10);
    EXPECT_EQ(rows[7], 128);
    EXPECT_EQ(rows[15], 40);
    EXPECT_EQ(rows[24], 51);
    EXPECT_EQ(rows[26], 255);
    const uint8_t* second = rows + MaterialTable::kRowBytes;
    EXPECT_EQ(second[1], 20);
    EXPECT_EQ(second[11], 5);
    EXPECT_EQ(second[15], 5);
    EXPECT_EQ(second[23], 0);
}

TEST_F(MaterialTableTest, MaterialsPastTheLastRowShareItAndAreCounted)
{
    std::vector<SPtrReference<::Material>> materials;
    for (int i = 0; i < 300; ++i) materials.push_back(Load("m" + std::to_string(i), "#Phong\n{\n}\n"));
    renderer.SetFrameCounter(3);
    renderer.ResetMaterialOrder();
    for (auto& material : materials) EXPECT_TRUE(renderer.RegisterNormalMaterial(material.get()));
    EXPECT_EQ(renderer.GetMaterialOrder(), 300u);
    EXPECT_EQ(renderer.GetMaterialRowCount(), MaterialTable::kRows);
    EXPECT_EQ(renderer.GetStatsSharedMaterialRows(), 44u);
    EXPECT_EQ(materials[254]->GetOrderNumber(), 254.0f / 255.0f);
    EXPECT_EQ(materials[255]->GetOrderNumber(), 1.0f);
    EXPECT_EQ(materials[299]->GetOrderNumber(), 1.0f);
    renderer.ResetMaterialOrder();
    EXPECT_EQ(renderer.GetStatsSharedMaterialRows(), 0u);
}

}  // namespace
}  // namespace tvk::test
