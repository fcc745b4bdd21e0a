// tvk-mesh and the demo meshes it builds: every demo file loads back with the recipe's objects,
// counts, parents, boxes, bone matrices, bodies and level-of-detail chain; the figure's container
// maps its five bodies to its five bones and its morph targets load; the crate's buffers, drawn
// on the device from a known view, cover the pixels its box projects to; what the engine would
// refuse is refused, writing nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "anim/MeshPhysics.h"
#include "anim/MeshRenderGeometry.h"
#include "anim/MorphTargets.h"
#include "foundation/CRC32.h"
#include "physics/PhySystem.h"
#include "physics/PhySystemData.h"
#include "platform/PathResolver.h"
#include "support/MeshFixture.h"
#include "support/PhysicsFixture.h"
#include "support/RendererHarness.h"
#include "support/ToolRunner.h"

namespace tvk::test {
namespace {

namespace fs = std::filesystem;

// The demo meshes are built before the tests run; the tests load copies of them, so this folder is
// only read.
const fs::path kDemoMeshes = BinaryDir() / "demo_data" / "Models" / "demo";

// The copies keep the Models/demo folder under the given root, because the tests load them by that
// relative path.
void CopyDemoMeshes(const fs::path& root)
{
    fs::create_directories(root / "Models" / "demo");
    // Only the folder's own entries are visited, so it has to stay flat: copy_file does not copy a
    // subfolder.
    for (const auto& entry : fs::directory_iterator(kDemoMeshes))
        fs::copy_file(entry.path(), root / "Models" / "demo" / entry.path().filename(), fs::copy_options::overwrite_existing);
    platform::PathResolver::Invalidate();
}

// Members are built in order of declaration and destroyed in reverse, so the physics scope exists
// before the first mesh is loaded and outlives the fixture that loads them.
class DemoMeshes : public ::testing::Test {
protected:
    void SetUp() override { CopyDemoMeshes(fixture.materials.harness.roots.data().path()); }
    PhysicsScope physics;
    MeshFixture fixture;
};

TEST_F(DemoMeshes, EveryDemoFileLoadsBackAsItsRecipeDescribesIt)
{
    MeshFile* ground = fixture.Load("Models\\demo\\ground.msh");
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->GetMeshCount(), 1);
    const RENDER_BLOCK* plane = ground->GetGeometrySet()->GetRenderBlock(0);
    // A plane of 32 by 32 cells has 33 vertices along each side, 1089 in all, and two triangles a
    // cell, 2048.
    EXPECT_EQ(plane->vertexCount, 33 * 33);
    EXPECT_EQ(plane->triangleCount, 2 * 32 * 32);
    EXPECT_FLOAT_EQ(ground->GetGeometrySet()->GetBoundingVolume().max.x, 32.0f);
    // Index 1088 is the last of the 1089 vertices. Texture coordinates are stored as whole numbers
    // with 2048 to one repeat, so 4 repeats read 8192.
    EXPECT_EQ(plane->vertices[1088].u, 4 * 2048) << "the far corner at 4 texture repeats";
    ASSERT_NE(ground->getPhyData(), nullptr);
    const PhyRigidBodyRecord& floor = ground->getPhyData()->records[0];
    EXPECT_STREQ(floor.name, "ground");
    // Bullet treats a body of mass 0 as static, which its triangle mesh shape for fixed ground
    // requires.
    EXPECT_FLOAT_EQ(floor.mass, 0.0f);
    ASSERT_EQ(floor.parts.size(), 1u);
    EXPECT_EQ(floor.parts[0].shapeType, PHY_SHAPE_TRIANGLE_MESH);
    EXPECT_EQ(floor.parts[0].builtIndices.size(), size_t(3 * 2 * 32 * 32)) << "the drawn ground's triangles";

    MeshFile* crate = fixture.Load("Models\\demo\\crate.msh");
    ASSERT_NE(crate, nullptr);
    GeometrySet* set = crate->GetGeometrySet();
    // Four vertices for each of the six faces: corners are not shared, so each face can have its
    // own normals and texture coordinates.
    EXPECT_EQ(set->GetRenderBlock(0)->vertexCount, 24);
    EXPECT_FLOAT_EQ(set->GetBoundingVolume().min.y, 0.0f);
    EXPECT_FLOAT_EQ(set->GetBoundingVolume().max.y, 1.0f);
    // A level without a mesh of its own falls back to the nearest finer one: level 1 gives the
    // crate itself, level 3 gives level 2.
    EXPECT_EQ(set->GetLOD(1), set);
    EXPECT_NE(set->GetLOD(2), set);
    EXPECT_EQ(set->GetLOD(3), set->GetLOD(2));
    const PhyRigidBodyRecord& box = crate->getPhyData()->records[0];
    EXPECT_FLOAT_EQ(box.mass, 20.0f);
    EXPECT_EQ(box.parts[0].shapeType, PHY_SHAPE_BOX);
    // Row 3 of the matrix holds the translation, so this is the frame's height.
    EXPECT_FLOAT_EQ(box.parts[0].localFrame.m[3][1], 0.0f) << "a box's frame sits on its bottom face";

    MeshFile* orb = fixture.Load("Models\\demo\\orb.msh");
    ASSERT_NE(orb, nullptr);
    EXPECT_STREQ(orb->GetObjectName(1), "orb");
    EXPECT_NEAR(orb->GetGeometrySet()->GetBoundingVolume().max.y, 2.0f, 1e-4f);
    const PhyRigidBodyRecord& hulls = orb->getPhyData()->records[0];
    // The body has two parts, and its compound shape must have one child for each.
    ASSERT_EQ(hulls.parts.size(), 2u);
    EXPECT_EQ(hulls.parts[1].shapeType, PHY_SHAPE_CONVEX_HULL);
    EXPECT_EQ(hulls.compound->getNumChildShapes(), 2);

    MeshFile* figure = fixture.Load("Models\\demo\\figure.msh");
    ASSERT_NE(figure, nullptr);
    const char* bones[] = {"root", "spine", "head", "arm_l", "arm_r"};
    const char* parents[] = {"", "root", "spine", "spine", "spine"};
    // Object 0 is the skinned mesh, so the bones are objects 1 to 5 and the dummy after them is
    // object 6.
    for (int b = 0; b < 5; ++b) {
        EXPECT_STREQ(figure->GetObjectName(1 + b), bones[b]);
        const OBJECT_HEADER* header = figure->GetObjectHeader(1 + b);
        // The parent is stored as the checksum of its name; 0 marks an object without a parent,
        // here the root.
        EXPECT_EQ(header->parentCRC, *parents[b] ? CalcStringCRC32(parents[b]) : 0u) << bones[b];
        // The matrix takes a vertex from the mesh's space into the bone's, so a bone 1.5 up has
        // -1.5 here. This holds because header positions are measured from the mesh's origin, not
        // from the parent bone.
        EXPECT_FLOAT_EQ(figure->GetBoneMatrix(b)->m[3][1], -header->position.y) << "the inverse bind pose";
    }
    EXPECT_STREQ(figure->GetObjectName(6), "hand_tip");
    EXPECT_EQ(figure->GetObjectHeader(6)->parentCRC, CalcStringCRC32("arm_r"));
    const RENDER_BLOCK& skin = *figure->GetGeometrySet()->GetRenderBlock(0);
    EXPECT_EQ(skin.type, RBT_SKINNED);
    EXPECT_EQ(skin.boneCount, 5);
    // Four weights are packed as bytes into one value, with 255 standing for 1. A sum other than
    // 255 would scale the vertex as well as move it.
    for (int32_t v = 0; v < skin.vertexCount; ++v) {
        int sum = 0;
        for (int i = 0; i < 4; ++i) sum += PackedByte(skin.vertices[v].texcoord2, i);
        ASSERT_EQ(sum, 255) << "weights of vertex " << v;
    }
    MorphTargets* targets = figure->GetGeometrySet()->GetMorphTargets(0);
    ASSERT_NE(targets, nullptr);
    ASSERT_EQ(targets->GetTargetCount(), 1);
    EXPECT_STREQ(targets->GetTarget(0)->name, "body_nod");
    EXPECT_GT(targets->GetTarget(0)->scale, 0.05f);

    // The bust's mouth is the talk's "head": its lip and expression shapes keep the names the
    // talk's key points look for.
    MeshFile* bust = fixture.Load("Models\\demo\\bust.msh");
    ASSERT_NE(bust, nullptr);
    // The mouth belongs to the bust's second render block, so its morph targets are asked for by
    // index 1.
    MorphTargets* mouth = bust->GetGeometrySet()->GetMorphTargets(1);
    ASSERT_NE(mouth, nullptr);
    EXPECT_STREQ(mouth->GetBaseName(), "head");
    EXPECT_EQ(mouth->GetTargetCount(), 8);
    // Four of the eight shapes are looked up by name; an index of 0 or more means the name was
    // found.
    for (const char* shape : {"head01p", "head02p", "head05p", "head01e"})
        EXPECT_GE(mouth->GetMorphTargetIndex(shape), 0) << shape;
}

TEST_F(DemoMeshes, TheFiguresContainerMapsItsFiveBodiesToItsFiveBones)
{
    MeshContainer* figure = MeshContainer::Create(fixture.Load("Models\\demo\\figure.msh"));
    ASSERT_NE(figure, nullptr);
    PhySystem system;
    ASSERT_TRUE(SetPhySystemFromMeshContainer(system, figure));
    ASSERT_EQ(system.GetBulletSystem().GetBodyCount(), 5);
    const char* bones[] = {"root", "spine", "head", "arm_l", "arm_r"};
    // The two lookups run in opposite directions, from body to object and from bone name to body,
    // and must agree for each bone.
    for (int b = 0; b < 5; ++b) {
        EXPECT_EQ(figure->GetRbToObjMap()[b], figure->GetIndex(bones[b])) << bones[b];
        EXPECT_EQ(figure->GetRBIndex(bones[b]), b);
    }
    // This map goes from object to body. The dummy has no body of its own and takes that of its
    // parent arm_r, the fifth body, index 4.
    EXPECT_EQ(figure->GetNearestRBMap()[figure->GetIndex("hand_tip")], 4) << "the dummy moves with arm_r's body";
    EXPECT_EQ(figure->GetNearestRBMap()[0], -1) << "the skinned mesh has no parent body";
    figure->RemoveReference();
}

// One constant carries the whole view: x and y scale the position, z and w shift it. The vertex's
// depth is dropped, so the crate's front and back land on the same square, without perspective.
const char* const kFlatVs = R"(//tvk:vs
in vec4 in_POSITION0;
void vsMain()
{
    vec4 p = in_POSITION0;
    tvkSetPosition(vec4(p.x * vc[0].x + vc[0].z, p.y * vc[0].y + vc[0].w, 0.5, 1.0));
}
)";
const char* const kRedPs = R"(//tvk:ps
void psMain() { oC0 = vec4(1.0, 0.0, 0.0, 1.0); }
)";

TEST(DemoCrate, ItsBuffersDrawnFromTheFrontCoverItsSquare)
{
    RendererHarness h;
    ASSERT_TRUE(h.Init());
    MeshRenderGeometry geometry;
    // The test's own geometry replaces the harness's, so that real mesh buffers are uploaded and
    // drawn.
    RenderGeometrySeam::Install(&geometry);
    CopyDemoMeshes(h.roots.data().path());
    auto* crate = new MeshFile(1, false, false);
    GeometrySet* set = crate->GetGeometrySet();
    ASSERT_TRUE(set->LoadMesh("Models\\demo\\crate.msh", 0, crate));
    set->LoadRenderBlockBuffers();
    const RENDER_BLOCK* block = set->GetRenderBlock(0);
    ASSERT_GE(block->vertexBuffer.slot, 0) << "uploaded on the render thread at once";
    ASSERT_GE(block->triangleBuffer.slot, 0);

    Renderer* r = h.renderer.get();
    ASSERT_TRUE(r->BeginRendering(h.window->get()));
    gfx::Device& device = *r->GetD3DDevice();
    // Cleared to opaque black, so that a red pixel can only come from the crate.
    device.Clear(gfx::Clear::Target | gfx::Clear::ZBuffer, 0xFF000000, 1.0f, 0);
    // The front view: 100 pixels a unit, the crate's bottom edge 70 pixels above the bottom row.
    const float width = float(r->GetScreenWidth()), height = float(r->GetScreenHeight());
    const float scale = 100.0f, bottom = height - 70.0f;
    // Turns units into clip space, where the screen is 2 wide and 2 high with y upward. With a
    // height of 600, bottom is 530 and the shift is -0.767; a point at y = 1 adds 0.333 and lands
    // on row 430, which is 100 rows above the bottom edge.
    const float c0[4] = {2.0f * scale / width, 2.0f * scale / height, 0.0f, 1.0f - 2.0f * bottom / height};
    gfx::VertexShader* vs = device.CreateVertexShader(kFlatVs, uint32_t(std::strlen(kFlatVs)));
    gfx::PixelShader* ps = device.CreatePixelShader(kRedPs, uint32_t(std::strlen(kRedPs)));
    // The shader reads only the position, three floats at the start of each vertex, so no other
    // part of the vertex is declared.
    const gfx::VertexElement elements[] = {{0, 0, gfx::DeclType::Float3, 0, gfx::DeclUsage::Position, 0}, gfx::kDeclEnd};
    gfx::VertexDeclaration* declaration = device.CreateVertexDeclaration(elements);
    ASSERT_TRUE(vs && ps && declaration);
    device.SetVertexShader(vs);
    device.SetPixelShader(ps);
    device.SetVertexDeclaration(declaration);
    device.SetVertexShaderConstantF(0, c0, 1);
    // Without culling and depth test the result does not depend on the winding of the triangles or
    // on which face is drawn first.
    device.SetRenderState(gfx::RS::CullMode, gfx::Cull::None);
    device.SetRenderState(gfx::RS::ZEnable, 0);
    // The block must be made current first, since the draw call takes no arguments and uses what
    // is set here.
    r->SetCurrentRenderBlock(nullptr, set, 0, set->GetRenderBlock(0));
    r->DrawPrimitiveTriangles();
    const std::vector<uint32_t> pixels = h.ReadBackBuffer();
    r->EndRendering(nullptr);

    // The square spans x -0.5..0.5 and y 0..1: 100 x 100 pixels centred on the screen's middle
    // column, from row (bottom - 100) to row bottom.
    const uint32_t w = r->GetScreenWidth();
    int red = 0;
    for (uint32_t p : pixels) red += p == 0xFFFF0000u;
    // A square one pixel larger on each side has 102 x 102 = 10404 pixels, 404 more than expected,
    // which is exactly the tolerance.
    EXPECT_NEAR(red, 100 * 100, 2 * 100 + 2 * 100 + 4) << "within a pixel of the square's edges";
    // Pixels are stored row by row from the top, so y counts downward here.
    const auto at = [&](int x, int y) { return pixels[size_t(y) * w + size_t(x)]; };
    const int cx = int(w) / 2, top = int(bottom) - 100;
    // The count alone would accept a square in the wrong place. These points lie inside and just
    // outside its edges: the half width is 50, so 48 from the middle is red and 53 is black.
    EXPECT_EQ(at(cx, top + 50), 0xFFFF0000u);
    EXPECT_EQ(at(cx - 48, top + 2), 0xFFFF0000u);
    EXPECT_EQ(at(cx + 48, int(bottom) - 2), 0xFFFF0000u);
    EXPECT_EQ(at(cx - 53, top + 50), 0xFF000000u);
    EXPECT_EQ(at(cx, top - 3), 0xFF000000u);
    EXPECT_EQ(at(cx, int(bottom) + 3), 0xFF000000u);

    vs->Release();
    ps->Release();
    declaration->Release();
    delete set;
    // The harness's geometry goes back before the local one is destroyed at the end of the test,
    // or the seam would point to a dead object.
    RenderGeometrySeam::Install(&h.geometry);
}

TEST(TvkMesh, TheSameRecipeWritesTheSameFiles)
{
    TempDir first, second;
    const std::string recipe = (SourceDir() / "data/meshes/demo.mesh").string();
    ASSERT_EQ(RunBuiltTool("tvk-mesh", {recipe, first.path().string()}), 0);
    ASSERT_EQ(RunBuiltTool("tvk-mesh", {recipe, second.path().string()}), 0);
    int files = 0;
    // Files are compared byte for byte under the same name in both folders; the count below makes
    // sure that the loop saw the full set.
    for (const auto& entry : fs::directory_iterator(first.path() / "Models/demo")) {
        ++files;
        EXPECT_EQ(ReadWholeFile(entry.path()), ReadWholeFile(second.path() / "Models/demo" / entry.path().filename()))
            << entry.path().filename();
    }
    EXPECT_EQ(files, 18) << "ground, crate, crate_lod2, orb, figure, figure_body.qmt, bust, bust_head.qmt, ragdoll, "
                            "room_a, room_b, room_cell, yard_cell, room_portal, sky, glass, grass_blade and beam; no "
                            "modelling mesh left";
}

TEST(TvkMesh, WhatTheEngineWouldRefuseIsRefused)
{
    struct Case {
        const char* what;
        const char* recipe;
    };
    const std::string longName(64, 'b');
    // The mesh has the same long name as the body, so the body does name an object and only the
    // length is left to refuse.
    const std::string bodyName = "folder m\nfile a\nmesh " + longName + "\nbox 1 1 1\nend\nbody " + longName + " 1\nbox p 1 1 1\nend\nend\n";
    // Each recipe is kept small around the fault its label names. The plane of 256 by 256 cells,
    // for one, needs 257 x 257 = 66049 vertices, just over the limit.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a body name of 64 characters", bodyName},
        {"more than 65,535 vertices", "folder m\nfile a\nmesh a\nplane 1 1 256 256\nend\nend\n"},
        {"a proxy without its suffix", "folder m\nfile a\nmesh a\nbox 1 1 1\nend\nbody a 1\nproxy wall box 1 1 1\nend\nend\n"},
        {"a named mesh part naming no mesh", "folder m\nfile a\nbone b - 0 0 0\nmesh a\nbox 1 1 1\nend\nbody a 1\nmesh b\nend\nend\n"},
        {"texture coordinates past the format", "folder m\nfile a\nmesh a\nuvscale 9\nbox 1 1 1\nend\nend\n"},
        {"a capsule shorter than its caps", "folder m\nfile a\nmesh a\ncapsule 1 1 8\nend\nend\n"},
        {"an unknown directive", "folder m\nfile a\nmesh a\ncone 1 1\nend\nend\n"},
        {"a folder outside OUTDIR", "folder ../m\nfile a\nend\n"},
        {"a skinned primitive without bones", "folder m\nfile a\nbone b - 0 0 0\nskinned a\nbox 1 1 1\nend\nend\n"},
        {"a block left open", "folder m\nfile a\nmesh a\n"},
        {"a sphere of negative counts", "folder m\nfile a\nmesh a\nsphere 1 -5 -5\nend\nend\n"},
        {"a cylinder of no segments", "folder m\nfile a\nmesh a\ncylinder 1 1 0\nend\nend\n"},
        {"a plane of a fractional count", "folder m\nfile a\nmesh a\nplane 1 1 2.5 2\nend\nend\n"},
        {"a bone's parent naming nothing", "folder m\nfile a\nbone b c 0 0 0\nend\n"},
        {"bones parenting each other", "folder m\nfile a\nbone b c 0 0 0\nbone c b 0 0 0\nend\n"},
        {"a dummy its own parent", "folder m\nfile a\nbone b - 0 0 0\ndummy d d 0 0 0\nend\n"},
        {"a mesh's parent naming nothing", "folder m\nfile a\nmesh a\nparent x\nbox 1 1 1\nend\nend\n"},
        {"a body naming no object", "folder m\nfile a\nmesh a\nbox 1 1 1\nend\nbody b 1\nbox p 1 1 1\nend\nend\n"},
    };
    for (const auto& [what, text] : cases) {
        // A fresh folder for each case, so no output of an earlier one can be taken for this
        // one's.
        TempDir dir;
        dir.write("r.mesh", text);
        std::string output;
        EXPECT_EQ(RunBuiltTool("tvk-mesh", {(dir.path() / "r.mesh").string(), (dir.path() / "out").string()}, &output), 1)
            << what;
        EXPECT_FALSE(fs::exists(dir.path() / "out/m/a.msh")) << what;
    }
}

}  // namespace
}  // namespace tvk::test
