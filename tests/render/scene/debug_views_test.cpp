// The debug views and the console-preview pass: the information view's colours by lighting facts
// (the later flag wins; light codes mix; sums past the palette show its last entry), the keys each
// view and the console pass form reach programs of their own kind in the demo shader files, the
// console pass's table of lighting programs and fog constants, and on a device: the wireframe
// frame's edges in the objects' colours on black, the information view's colours of lit objects,
// the console pass's magenta marker and undrawn combinations, and the billboard grass that the
// solid and textured frames and the console frame draw first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/MeshRenderGeometry.h"
#include "anim/RenderBlock.h"
#include "foundation/math/Transform.h"
#include "materials/BillboardGrassGenerator.h"
#include "materials/GrassCollection.h"
#include "materials/RenderableObject.h"
#include "objects/GeometricObject.h"
#include "render/Renderer.h"
#include "render/ShaderIndex.h"
#include "render/ShaderManifest.h"
#include "render/ShaderRegisters.h"
#include "render/scene/BillboardGrass.h"
#include "render/scene/DebugViews.h"
#include "render/scene/RenderLists.h"
#include "render/scene/WiiPass.h"
#include "scene/Camera.h"
#include "scene/PointLight.h"
#include "support/GrassFixture.h"
#include "support/LevelFixture.h"
#include "support/MeshFixture.h"
#include "support/RendererHarness.h"
#include "support/TestSupport.h"

namespace tvk::test {
namespace {

bool SameColor(const COLOR& a, const COLOR& b)
{
    return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f && std::fabs(a.b - b.b) < 1e-4f &&
           std::fabs(a.a - b.a) < 1e-4f;
}

// ---- Information colours -------------------------------------------------------------------------

TEST(InfoColours, TheLaterFlagWinsLightCodesMixAndSumsPastThePaletteShowItsLastEntry)
{
    // The expected colours of the light palette by index: grey is entry 0, red entry 1, yellow
    // entry 3 and white entry 7, the last. The two colours below belong to the plain green and red
    // flags instead.
    const COLOR grey(0.3f, 0.3f, 0.3f, 1), red(1, 0, 0, 1), yellow(1, 1, 0, 1), white(1, 1, 1, 1);
    const COLOR green(0, 0.8f, 0, 1), darkRed(0.8f, 0, 0, 1);
    struct Case {
        const char* name;
        uint32_t flags;
        InfoFacts facts;
        bool set;
        COLOR color;
    };
    // The facts are, in order, the sum of the light codes, the number of lights and the block
    // number. Codes mix by adding: 1 + 2 gives index 3, yellow, and 1 + 2 + 4 gives 7, white. A
    // sum of 9 or of -1 lies outside 0 to 7 and must come out as white too.
    const Case cases[] = {
        {"count then green", kInfoLightCount | kInfoGreen, {0, 3, 0}, true, green},
        {"green then red", kInfoGreen | kInfoRed, {0, 0, 0}, true, darkRed},
        {"codes 1 and 2", kInfoLightCodes, {1 + 2, 0, 0}, true, yellow},
        {"code 1", kInfoLightCodes, {1, 0, 0}, true, red},
        {"no codes", kInfoLightCodes, {0, 0, 0}, true, grey},
        {"codes 1, 2 and 4", kInfoLightCodes, {7, 0, 0}, true, white},
        // Past the eight entries: the last one, not what lies beside the palette.
        {"codes summing to 9", kInfoLightCodes, {9, 0, 0}, true, white},
        {"a negative code", kInfoLightCodes, {-1, 0, 0}, true, white},
        {"no lights", kInfoLightCount, {0, 0, 0}, true, grey},
        {"six lights", kInfoLightCount, {0, 6, 0}, true, COLOR(1, 0, 1, 1)},
        {"nine lights", kInfoLightCount, {0, 9, 0}, true, white},
        {"block 34", kInfoByBlock, {0, 0, 34}, true, COLOR(0, 0, 1, 1)},
        {"block 32", kInfoByBlock, {0, 0, 32}, true, COLOR(0.9f, 0.9f, 0.9f, 1)},
        {"no colour flag", 0x20 | kDebugNoCulling, {3, 3, 3}, false, COLOR()},
    };
    for (const Case& c : cases) {
        COLOR color;
        EXPECT_EQ(InfoColor(c.flags, c.facts, color), c.set) << c.name;
        // The colour is compared only where one is expected. For the case without a colour flag
        // the return value alone counts, and its COLOR() entry is just a filler.
        if (c.set) {
            EXPECT_TRUE(SameColor(color, c.color)) << c.name << ": " << color.r << " " << color.g << " " << color.b;
        }
    }
}

// ---- Shader keys -------------------------------------------------------------------------------------

bool Defines(const std::string& program, const std::string& name)
{
    // A plain text search, so a longer define that begins with the name matches as well. An empty
    // program matches nothing, which is how a key without a program shows up as a failure in the
    // checks below.
    return program.find("#define " + name) != std::string::npos;
}

// Goes the same way as a draw call would: it forms the key, turns it into a table index and looks
// up the program there. The defines in the text found then tell whether the key reached the right
// kind of program.
TEST(DebugViewKeys, EveryKeyTheDebugViewsAndTheConsolePassFormReachesAProgramOfItsKind)
{
    ShaderManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.Load((SourceDir() / "data/shaders/manifest.txt").string(), error)) << error;
    const std::vector<std::string> vertex = SimpleShaderTable(manifest, "vs_pc_3h");
    const std::vector<std::string> pixel = SimpleShaderTable(manifest, "ps_pc_ati_3h");
    // An index past the end of the table yields an empty string instead of an invalid read.
    // Defines() is then false, so the EXPECT_TRUE checks report the bad key and the loops carry on
    // with the next one.
    const auto program = [](const std::vector<std::string>& table, uint32_t index) {
        return index < table.size() ? table[index] : std::string();
    };
    // The four draw types that need bones. The vertex programs must define SKINNED for exactly
    // these, since a mismatch in either direction would draw with the wrong vertex transform.
    const auto skinned = [](int32_t drawType) {
        return drawType == DT_SKINNED || drawType == DT_SKINNED_MORPH || drawType == DT_FUR_SKINNED ||
               drawType == DT_FUR_SKINNED_MORPH;
    };
    // Every draw type of every view: the mesh program that passes the colour on, skinned where the
    // draw type is.
    for (uint32_t base : {kWireframeVertexBase, kFlatVertexBase, kTexturedVertexBase, kTexturedFurVertexBase})
        for (int32_t drawType = DT_RIGID; drawType <= DT_FUR_SKINNED_MORPH; ++drawType) {
            // The textured fur base is combined only with the fur draw types, which start at
            // DT_FUR. The lower draw types are covered by the plain textured base.
            if (base == kTexturedFurVertexBase && drawType < DT_FUR) continue;
            // The draw type is ORed into the view's base, so a base must leave those low bits
            // clear. The DEBUG check that follows also guards the SKINNED one: an empty program
            // would agree with "not skinned" but cannot pass as DEBUG.
            const std::string vs = program(vertex, VertexShaderIndex(Renderer::Simple, base | uint32_t(drawType), 0));
            EXPECT_TRUE(Defines(vs, "DEBUG")) << base << " draw type " << drawType;
            EXPECT_EQ(Defines(vs, "SKINNED"), skinned(drawType)) << base << " draw type " << drawType;
        }
    // This constant is a table index already, as are the three pixel constants in the loop further
    // down. They must not go through VertexShaderIndex or PixelShaderIndex, unlike the billboard
    // keys, which do.
    EXPECT_TRUE(Defines(program(vertex, kTexturedLayerVertex), "DEBUG"));
    // The billboard grass of the solid and textured views and of the console pass.
    EXPECT_TRUE(Defines(program(vertex, VertexShaderIndex(Renderer::Simple, kBillboardSolidVertex, 0)), "FLAT"));
    EXPECT_TRUE(Defines(program(vertex, VertexShaderIndex(Renderer::Simple, kBillboardTexturedVertex, 0)), "TEXTURED"));
    EXPECT_TRUE(Defines(program(vertex, VertexShaderIndex(Renderer::Simple, kBillboardConsoleVertex, 0)), "CONSOLE"));
    EXPECT_TRUE(Defines(program(pixel, PixelShaderIndex(Renderer::Simple, kBillboardConsolePixel)), "CONSOLE"));
    for (uint32_t ps : {kTexturedPixel, kTexturedFurPixel, kTexturedLayerPixel})
        EXPECT_TRUE(Defines(program(pixel, ps), "TEXTURED")) << ps;

    // The console pass: each drawn combination's programs light the way the table says.
    const char* lightingDefine[] = {"AVERAGE", "LIGHTMAP", "VERTEX", "EMISSIVE", "EMISSIVE"};
    // Walks both console materials with each emissive setting, lighting types 0 to 4 and the whole
    // range of draw types. Lighting type 5 is left out because the table refuses it, as the next
    // test shows.
    for (int32_t type : {kPhongWii, kLayerWii})
        for (bool emissive : {false, true})
            for (int32_t lighting = 0; lighting <= 4; ++lighting)
                for (int32_t drawType = DT_RIGID; drawType <= DT_FUR_SKINNED_MORPH; ++drawType) {
                    WiiDraw draw;
                    // Combinations that are not drawn have no programs to look up. Which ones
                    // those are is not checked here but in the table test below, so a table that
                    // refused everything would pass this loop.
                    if (!ChooseWiiDraw(type, emissive, lighting, drawType, draw)) continue;
                    const std::string vs = program(vertex, VertexShaderIndex(Renderer::Simple, draw.vertex, 0));
                    const std::string ps = program(pixel, PixelShaderIndex(Renderer::Simple, draw.pixel));
                    // The define is picked by the numeric value of the lighting, so the array must
                    // keep the order of WiiLighting. Its last two entries are both EMISSIVE
                    // because a magenta draw uses the vertex program of the emissive one: skinned
                    // phong has vertex key 11 for either.
                    EXPECT_TRUE(Defines(vs, lightingDefine[size_t(draw.lighting)])) << draw.vertex;
                    EXPECT_EQ(Defines(vs, "SKINNED"), draw.bones) << draw.vertex;
                    EXPECT_TRUE(Defines(ps, "CONSOLE")) << draw.pixel;
                }
}

// ---- Console pass table ---------------------------------------------------------------------------

TEST(WiiPassTable, EachCombinationIsLitDrawnMagentaOrLeftOut)
{
    using L = WiiLighting;
    struct Case {
        const char* name;
        int32_t type;
        bool emissive;
        int32_t lighting, drawType;
        bool drawn;
        WiiDraw draw;
    };
    // Each expected draw begins with the lighting, the vertex key, the pixel key and whether bones
    // are used. The emissive setting wins over the lighting type, and a lighting type that the
    // draw type has no program for becomes Magenta: type 2 is a light map on a rigid phong block
    // but Magenta on a skinned one.
    const Case cases[] = {
        {"skinned phong, lighting 2", kPhongWii, false, 2, DT_SKINNED, true, {L::Magenta, 11, 6, true, 57}},
        {"skinned phong, averaged", kPhongWii, false, 1, DT_SKINNED, true, {L::Average, 14, 6, true, 57}},
        {"skinned phong, emissive", kPhongWii, true, 2, DT_SKINNED, true, {L::Emissive, 11, 6, true, 57}},
        {"rigid phong, light map", kPhongWii, false, 2, DT_RIGID, true, {L::Lightmap, 16, 7, false, 58}},
        {"rigid phong, vertex lit", kPhongWii, false, 3, DT_RIGID, true, {L::Vertex, 17, 6, false, 59}},
        {"rigid phong, averaged", kPhongWii, false, 1, DT_RIGID, true, {L::Average, 13, 6, false, 56}},
        {"card leaves, averaged", kPhongWii, false, 1, DT_CARD_LEAVES, true, {L::Average, 15, 6, false, 56}},
        {"card leaves, vertex", kPhongWii, false, 0, DT_CARD_LEAVES, true, {L::Magenta, 12, 6, false, 56}},
        {"mesh leaves, light map", kPhongWii, false, 2, DT_MESH_LEAVES, true, {L::Magenta, 10, 6, false, 56}},
        {"mesh leaves, emissive", kPhongWii, true, 4, DT_MESH_LEAVES, true, {L::Emissive, 10, 6, false, 56}},
        {"layer, averaged", kLayerWii, false, 1, DT_RIGID, true, {L::Average, 13, 8, false, 56}},
        {"layer, light map", kLayerWii, false, 2, DT_RIGID, true, {L::Lightmap, 16, 9, false, 58}},
        {"layer, vertex lit", kLayerWii, false, 4, DT_RIGID, true, {L::Vertex, 17, 8, false, 59}},
        {"layer of draw type 2", kLayerWii, false, 1, DT_SKINNED, false, {}},
        {"layer of mesh leaves", kLayerWii, false, 0, DT_MESH_LEAVES, false, {}},
        {"morphing phong", kPhongWii, false, 1, DT_RIGID_MORPH, false, {}},
        {"emissive fur", kPhongWii, true, 1, DT_FUR, false, {}},
        {"lighting type 5", kPhongWii, false, 5, DT_RIGID, false, {}},
        {"x-ray", kXrayWii, false, 1, DT_RIGID, false, {}},
    };
    for (const Case& c : cases) {
        WiiDraw draw;
        EXPECT_EQ(ChooseWiiDraw(c.type, c.emissive, c.lighting, c.drawType, draw), c.drawn) << c.name;
        // For a combination that is left out only the return value matters. The contents of the
        // draw are not part of the contract then, so the empty entries in the table are never
        // compared.
        if (c.drawn) {
            EXPECT_EQ(draw, c.draw) << c.name;
        }
    }
}

TEST(WiiPassTable, FogFunctionsAboveFourLeaveTheConstantsAsTheyAre)
{
    struct Case {
        bool fog;
        int32_t function;
        bool written;
        VECTOR4 first, second;
    };
    // With a fog range of 100 the scale is 1 / 100 = 0.01, negated for functions 3 and 4.
    // Functions 1 and 3 carry -8.2 in w, functions 2 and 4 in z. Fog switched off still counts as
    // written and gives zeros whatever the function is, so constants of an earlier draw cannot
    // linger.
    const Case cases[] = {
        {false, 3, true, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {true, 0, true, {0.01f, 0, 0, 1}, {0, 0, 1, 0}},
        {true, 1, true, {0.01f, 0, 0, -8.2f}, {0, -1, 0, 1}},
        {true, 2, true, {0.01f, 0, -8.2f, 0}, {0, -1, 0, 1}},
        {true, 3, true, {-0.01f, 1, 0, -8.2f}, {0, 1, 0, 0}},
        {true, 4, true, {-0.01f, 1, -8.2f, 0}, {0, 1, 0, 0}},
        {true, 5, false, {7, 7, 7, 7}, {7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        // The sevens are a marker that none of the written results contains. For function 5 they
        // must survive in both vectors, which shows that the call returned false without touching
        // either.
        VECTOR4 first(7, 7, 7, 7), second(7, 7, 7, 7);
        EXPECT_EQ(WiiFogConstants(c.fog, c.function, 100.0f, first, second), c.written) << c.function;
        for (int i = 0; i < 4; ++i) {
            // Reads x, y, z and w as four floats in a row, so that a failure names the component
            // by its index.
            EXPECT_FLOAT_EQ((&first.x)[i], (&c.first.x)[i]) << c.fog << " " << c.function << " " << i;
            EXPECT_FLOAT_EQ((&second.x)[i], (&c.second.x)[i]) << c.fog << " " << c.function << " " << i;
        }
    }
}

// ---- On a device ---------------------------------------------------------------------------------

constexpr uint32_t kViewWidth = 320, kViewHeight = 240;

// Objects of one quad each, standing upright and facing the camera, which stands at the origin
// looking along +z.
class DebugViewScene {
public:
    // A constructor cannot use the ASSERT macros, so the outcome of the device start is kept in ok
    // and each test asserts it first. The view-projection matrix is taken from the camera last,
    // because it depends on the position and field of view set before it.
    DebugViewScene()
    {
        ok = h.Init(true, kViewWidth, kViewHeight);
        fixture = std::make_unique<MeshFixture>();
        // The seam keeps a pointer to a member of this scene. The destructor therefore has to
        // install the harness's own geometry again before the member is gone.
        RenderGeometrySeam::Install(&geometry);
        camera.SetPosition(VECTOR3(0, 0, 0));
        // 60 degrees in radians, so the view reaches tan(30°), about 0.577 units to a side per
        // unit of distance. The tests' object positions rely on this.
        camera.SetFov(1.0471976f);
        h.renderer->SetCamera(&camera);
        h.renderer->SetViewProjMatrix(camera.GetViewProjMatrix());
    }
    // The order matters: first the renderer lets go of the camera, then the objects release their
    // buffers while the mesh geometry is still installed, then the seam is switched back, and last
    // come materials and fixture. The harness, the first member, is destroyed after the other
    // members.
    ~DebugViewScene()
    {
        h.renderer->SetCamera(nullptr);
        h.renderer->SetWireframe(false);
        for (auto& placed : objects) {
            // Both lists hold plain pointers to lights that the test owns. A test declares its
            // lights after the scene, so they are destroyed before this runs, and the lists are
            // emptied before the object itself is torn down.
            placed->object.GetDynamicLightList().Clear();
            placed->object.GetStaticLightList().Clear();
            // The object releases its set (and its buffers) before the seam and the renderer go.
            placed->object.~RenderableObject();
            // The explicit destructor call above ended this object's lifetime, but its Placed will
            // destroy it again in objects.clear(). Building a fresh, empty object in the same
            // storage gives that second destruction something valid to work on.
            new (&placed->object) RenderableObject();
        }
        RenderGeometrySeam::Install(&h.geometry);
        // The materials' textures came from the fixture's texture double: they go back to it.
        Renderer* const drawing = g_renderer;
        // The global renderer is hidden while objects, materials and fixture go, so that textures
        // return to the double and not to the real device. It is put back afterwards because the
        // harness is still to be destroyed.
        g_renderer = nullptr;
        objects.clear();
        materials.clear();
        fixture.reset();
        g_renderer = drawing;
    }

    // The object points to its owner, and members are destroyed in reverse order, so the object
    // goes first while its owner still exists. Each pair lives on the heap, which keeps both
    // addresses valid when the vector of objects grows.
    struct Placed {
        GeometricObject owner;
        RenderableObject object;
    };

    // A quad of half size `half` centred at `at`, in colour `color`, of the material `text` (a
    // block of kind `blockType`).
    RenderableObject& Add(const std::string& name, const std::string& text, const VECTOR3& at, float half,
                          const COLOR& color = COLOR(1, 1, 1, 1), int32_t blockType = RBT_RIGID)
    {
        // The file path comes from the name, so names must differ within a scene. The tests that
        // add objects in a loop append a running number for this.
        const std::string path = "materials/test/" + name + ".mtl";
        fixture->write(path, "#Basic Material Properties\n{\n}\n" + text);
        // This reference keeps the material alive until the destructor drops it, and the fixture
        // that loaded it is released only after that.
        materials.push_back(fixture->materials.materials->load(path.c_str(), 0));
        auto placed = std::make_unique<Placed>();
        // Allocated bare because the object takes it over in SetGeometrySet and releases it in its
        // own destructor. Nothing here may delete it.
        GeometrySet* set = new GeometrySet();
        AddMeshBlock(*set, QuadMesh("q", half), blockType);
        set->SetMaterial(0, materials.back());
        set->LoadRenderBlockBuffers();
        RenderableObject& object = placed->object;
        object.SetGeometrySet(set);
        object.InitializeMatrixArrays(1, 0);
        // The quad's up (+y) turns towards the camera (-z); its +z to +y.
        MATRIX4 m = MATRIX4::IdentityMatrix;
        // Rows are the images of the local axes and row 3 is the position, so a local point (x, y,
        // z) lands at (x, z, -y) plus the position. For a quad at (0, 0, 4) with half size 1 the
        // corner (1, 0, 1) becomes (1, 1, 4): the flat quad now stands upright.
        m.m[1][1] = 0.0f;
        m.m[1][2] = -1.0f;
        m.m[2][1] = 1.0f;
        m.m[2][2] = 0.0f;
        m.m[3][0] = at.x;
        m.m[3][1] = at.y;
        m.m[3][2] = at.z;
        object.SetMeshMatrix(0, m);
        object.SetColor(color);
        // The box is given in world space around the upright quad, 0.1 deep to either side. It has
        // to match the matrix above, since the environment frame works out its centre from such
        // boxes.
        placed->owner.SetBoundingVolume(
            BOUNDING_VOLUME(VECTOR3(at.x - half, at.y - half, at.z - 0.1f), VECTOR3(at.x + half, at.y + half, at.z + 0.1f)));
        object.SetOwner(&placed->owner);
        object.ClearLightDirtyFlag();
        // The list only borrows the pointer. A test may clear it to stop drawing earlier objects,
        // and these stay alive in the objects vector until the scene is destroyed.
        visible.Add(&object);
        objects.push_back(std::move(placed));
        return object;
    }

    // The pixel where the camera sees a point.
    bool PixelOf(const VECTOR3& p, int& x, int& y)
    {
        // Projects the point, divides by w and maps -1..1 to pixels, with y flipped because row 0
        // is the top. A point straight ahead has x = y = 0 after the divide and lands on pixel
        // (160, 120).
        VECTOR4 clip;
        mtTransform4(camera.GetViewProjMatrix(), VECTOR4(p.x, p.y, p.z, 1.0f), clip);
        // A point level with or behind the camera has no pixel, and the divide below would fail or
        // mirror it.
        if (clip.w <= 0.0f) return false;
        x = int((0.5f * clip.x / clip.w + 0.5f) * float(kViewWidth));
        y = int((0.5f - 0.5f * clip.y / clip.w) * float(kViewHeight));
        // The outermost ring of pixels is refused as well, so that a caller may look at the eight
        // neighbours of the result without leaving the image.
        return x >= 1 && y >= 1 && x < int(kViewWidth) - 1 && y < int(kViewHeight) - 1;
    }

    Renderer& renderer() { return *h.renderer; }

    RendererHarness h;
    bool ok = false;
    ObjectStatics statics;
    std::unique_ptr<MeshFixture> fixture;
    MeshRenderGeometry geometry;
    Camera camera;
    std::vector<SPtrReference<Material>> materials;
    std::vector<std::unique_ptr<Placed>> objects;
    SimpleListDynamic<RenderableObject*, 4, 0> visible;
};

// Drops the top byte, the alpha, so colours compare the same whatever alpha the target holds:
// 0xFFFF0000 and 0x00FF0000 are both red.
uint32_t Rgb(uint32_t pixel) { return pixel & 0xFFFFFFu; }

// A red quad at `left` and a green one at `right` (half size 1) seen in wireframe: nothing but
// black and the two colours, each side's middle an edge pixel, a point inside off the diagonal
// black.
void ExpectEdgesOnBlack(DebugViewScene& scene, const std::vector<uint32_t>& pixels, const VECTOR3& left,
                        const VECTOR3& right, const char* frame)
{
    // The loops index the image by width and height, so a short read-back has to stop here. The
    // ASSERT leaves only this helper; the calling test goes on with its next frame.
    ASSERT_EQ(pixels.size(), size_t(kViewWidth) * kViewHeight) << frame;

    // Nothing but black and the two colours; red left of the middle, green right of it.
    size_t reds = 0, greens = 0, others = 0, misplaced = 0;
    for (uint32_t y = 0; y < kViewHeight; ++y)
        for (uint32_t x = 0; x < kViewWidth; ++x) {
            // The comparison is exact on purpose. A pixel that was shaded, blended or smoothed
            // would be neither black nor one of the two colours and would be counted among the
            // others.
            const uint32_t p = Rgb(pixels[size_t(y) * kViewWidth + x]);
            if (p == 0xFF0000u) {
                ++reds;
                // Adds 1 when the comparison holds: red belongs to columns 0 to 159 and green to
                // columns 160 to 319.
                misplaced += x >= kViewWidth / 2;
            } else if (p == 0x00FF00u) {
                ++greens;
                misplaced += x < kViewWidth / 2;
            } else if (p != 0) {
                ++others;
            }
        }
    EXPECT_EQ(others, 0u) << frame;
    EXPECT_EQ(misplaced, 0u) << frame;
    // Edges, not faces: each quad's outline (and diagonal) covers a few hundred pixels of the
    // several thousand its face would.
    EXPECT_GT(reds, 150u) << frame;
    EXPECT_GT(greens, 150u) << frame;
    EXPECT_LT(reds, 1500u) << frame;
    EXPECT_LT(greens, 1500u) << frame;

    // Looks at the 3 by 3 pixels around the projected point, since a line may be rasterised one
    // pixel beside it. The margin that PixelOf keeps makes these reads stay in the image, and a
    // point out of view counts as not found.
    const auto near = [&](const VECTOR3& p, uint32_t color) {
        int x = 0, y = 0;
        if (!scene.PixelOf(p, x, y)) return false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Rgb(pixels[size_t(y + dy) * kViewWidth + size_t(x + dx)]) == color) return true;
        return false;
    };
    for (const auto& [centre, color] : {std::pair{left, 0xFF0000u}, std::pair{right, 0x00FF00u}}) {
        // Each side's middle is an edge pixel; a point inside, off the diagonal, stays black.
        EXPECT_TRUE(near(centre + VECTOR3(0.0f, 1.0f, 0.0f), color)) << frame << ": top edge";
        EXPECT_TRUE(near(centre + VECTOR3(-1.0f, 0.0f, 0.0f), color)) << frame << ": left edge";
        EXPECT_TRUE(near(centre + VECTOR3(1.0f, 0.0f, 0.0f), color)) << frame << ": right edge";
        EXPECT_TRUE(near(centre + VECTOR3(0.0f, -1.0f, 0.0f), color)) << frame << ": bottom edge";
        int x = 0, y = 0;
        // The quad's two possible diagonals are y = x and y = -x from its centre. The offset (0.5,
        // 0.1) is on neither, so the test holds whichever way the quad is split into triangles.
        ASSERT_TRUE(scene.PixelOf(centre + VECTOR3(0.5f, 0.1f, 0.0f), x, y));
        EXPECT_EQ(Rgb(pixels[size_t(y) * kViewWidth + size_t(x)]), 0u) << frame << ": inside";
    }
}

TEST(DebugViewPicture, WireframeModeDrawsEdgePixelsInTheObjectsColoursOnBlack)
{
    DebugViewScene scene;
    ASSERT_TRUE(scene.ok);
    // A red quad on the left, a green one on the right, both opaque Phong.
    const VECTOR3 left(-1.3f, 0.0f, 5.0f), right(1.3f, 0.0f, 5.0f);
    scene.Add("red", "#Phong\n{\n}\n", left, 1.0f, COLOR(1, 0, 0, 1));
    scene.Add("green", "#Phong\n{\n}\n", right, 1.0f, COLOR(0, 1, 0, 1));
    Renderer& r = scene.renderer();
    // The mode stays set on the renderer for both frames of the loop. The scene's destructor
    // switches it off again.
    r.SetWireframe(true);
    // The game's frame and the console-preview frame alike; the frame start clears to black.
    for (bool console : {false, true}) {
        ASSERT_TRUE(r.BeginRendering(scene.h.window->get()));
        if (console) r.RenderSceneNormalWii(&scene.camera, &scene.visible, 0);
        else r.RenderSceneNormal(&scene.camera, &scene.visible, 0);
        // The picture is fetched while the frame is still open, before EndRendering finishes it.
        // The other picture tests keep the same order.
        const std::vector<uint32_t> pixels = scene.h.ReadBackBuffer();
        r.EndRendering(nullptr);
        ExpectEdgesOnBlack(scene, pixels, left, right, console ? "console frame" : "scene frame");
    }
}

// Draws the wall solid, which fills the depth buffer, and then the quad behind it in wireframe,
// once with the depth test and once without. The first run is the control that shows the wall
// really hides the quad.
TEST(DebugViewPicture, WithFlag0x200TheWireframeShowsEdgesThroughWalls)
{
    DebugViewScene scene;
    ASSERT_TRUE(scene.ok);
    // A blue wall in front of a red quad.
    RenderableObject& wall = scene.Add("wall", "#Phong\n{\n}\n", VECTOR3(0.0f, 0.0f, 3.0f), 2.0f, COLOR(0, 0, 1, 1));
    RenderableObject& behind = scene.Add("behind", "#Phong\n{\n}\n", VECTOR3(0.0f, 0.0f, 6.0f), 1.0f, COLOR(1, 0, 0, 1));
    Renderer& r = scene.renderer();
    r.PrepareNormalRenderLists(&scene.visible, 0);
    NormalListSet& n = r.GetSceneLists().normal;
    ASSERT_EQ(n.opaque.Count(), 2);
    // Picks out the records of one object so that the two can go through different passes, and
    // ends the list with a null entry. The pointers refer into the prepared opaque list, so it
    // must not be prepared again while they are in use.
    const auto listOf = [&](const RenderableObject& object) {
        Renderer::RecordPointerList list;
        for (GEOMETRY_RECORD& record : n.opaque.values)
            if (record.object == &object) list.Add(&record);
        list.Add(nullptr);
        return list;
    };
    const Renderer::RecordPointerList wallList = listOf(wall), behindList = listOf(behind);
    for (uint32_t flags : {0u, kDebugNoDepthTest}) {
        ASSERT_TRUE(r.BeginRendering(scene.h.window->get()));
        // The passes are called directly here and not through a whole scene frame, so the test
        // clears the target itself. Clearing depth in each round keeps the previous round's wall
        // from deciding this one.
        r.GetD3DDevice()->Clear(gfx::Clear::Target | gfx::Clear::ZBuffer | gfx::Clear::Stencil, 0xFF000000u, 1.0f, 0);
        r.RenderSolid(&wallList, 0);
        r.RenderWireframe(&behindList, flags);
        const std::vector<uint32_t> pixels = scene.h.ReadBackBuffer();
        r.EndRendering(nullptr);
        // The wall reaches 2 / 3 = 0.67 units per unit of distance and the quad behind only 1 / 6
        // = 0.17, so the wall covers it entirely. That is why exactly zero red pixels can be
        // demanded with the depth test on.
        const size_t reds = size_t(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return Rgb(p) == 0xFF0000u; }));
        if (flags) EXPECT_GT(reds, 100u) << "seen through the wall";
        else EXPECT_EQ(reds, 0u) << "hidden by the wall";
    }
}

TEST(DebugViewPicture, TheSolidViewFillsEachObjectWithItsColour)
{
    DebugViewScene scene;
    ASSERT_TRUE(scene.ok);
    const VECTOR3 left(-1.3f, 0.0f, 5.0f), right(1.3f, 0.0f, 5.0f);
    scene.Add("red", "#Phong\n{\n}\n", left, 1.0f, COLOR(1, 0, 0, 1));
    scene.Add("blue", "#Phong\n{\n}\n", right, 1.0f, COLOR(0, 0, 1, 1));
    Renderer& r = scene.renderer();
    ASSERT_TRUE(r.BeginRendering(scene.h.window->get()));
    r.GetD3DDevice()->Clear(gfx::Clear::Target | gfx::Clear::ZBuffer | gfx::Clear::Stencil, 0xFF000000u, 1.0f, 0);
    r.RenderSceneSolid(&scene.camera, &scene.visible, 0);
    const std::vector<uint32_t> pixels = scene.h.ReadBackBuffer();
    r.EndRendering(nullptr);
    // Two points inside the quads and two outside. The quads end at x = -0.3 and x = 0.3, so the
    // middle of the view lies in the gap, and y = 1.6 is above their top edge at 1. The colours
    // must match exactly, which also shows that no lighting is applied.
    const std::pair<VECTOR3, uint32_t> seen[] = {{left + VECTOR3(0.5f, 0.1f, 0.0f), 0xFF0000u},
                                                 {right + VECTOR3(-0.4f, -0.6f, 0.0f), 0x0000FFu},
                                                 {VECTOR3(0.0f, 0.0f, 5.0f), 0u},
                                                 {VECTOR3(0.0f, 1.6f, 5.0f), 0u}};
    for (const auto& [point, color] : seen) {
        int x = 0, y = 0;
        ASSERT_TRUE(scene.PixelOf(point, x, y));
        EXPECT_EQ(Rgb(pixels[size_t(y) * kViewWidth + size_t(x)]), color) << point.x << " " << point.y;
    }
}

TEST(DebugViewPicture, TheInformationViewColoursABlockByItsObjectsLights)
{
    DebugViewScene scene;
    ASSERT_TRUE(scene.ok);
    const VECTOR3 centre(0.0f, 0.0f, 4.0f);
    RenderableObject& object = scene.Add("lit", "#Phong\n{\n}\n", centre, 1.0f);
    std::vector<std::unique_ptr<PointLight>> lights;
    // Creates a light with the given debug code. The vector owns it, and the returned pointer
    // stays valid when the vector grows because each light is allocated on its own.
    const auto light = [&](int32_t code) {
        lights.push_back(std::make_unique<PointLight>());
        lights.back()->SetDebugColor(code);
        return lights.back().get();
    };
    object.GetStaticLightList().Add(light(1));
    object.GetDynamicLightList().Add(light(2));
    // Code 0 adds nothing to the sum, so the mix stays 1 + 2 = 3, yellow, taken from the static
    // and the dynamic list together. The object now has one static and nine dynamic lights, enough
    // to run past the eight palette entries.
    for (int i = 0; i < 8; ++i) object.GetDynamicLightList().Add(light(0));
    Renderer& r = scene.renderer();
    r.PrepareNormalRenderLists(&scene.visible, 0);
    NormalListSet& n = r.GetSceneLists().normal;
    ASSERT_EQ(n.opaque.Count(), 1);

    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t color;
    };
    // The same object and lists serve the three cases, and only the flags change. The green of the
    // last one is 0.8 * 255 = 204, which is 0xCC.
    const Case cases[] = {
        {"codes 1 and 2: yellow", kInfoLightCodes, 0xFFFF00u},
        {"nine lights: white", kInfoLightCount, 0xFFFFFFu},
        {"green wins over the count", kInfoLightCount | kInfoGreen, 0x00CC00u},
    };
    int x = 0, y = 0;
    ASSERT_TRUE(scene.PixelOf(centre + VECTOR3(0.3f, 0.1f, 0.0f), x, y));
    for (const Case& c : cases) {
        ASSERT_TRUE(r.BeginRendering(scene.h.window->get()));
        r.GetD3DDevice()->Clear(gfx::Clear::Target | gfx::Clear::ZBuffer | gfx::Clear::Stencil, 0xFF000000u, 1.0f, 0);
        r.RenderInfo(&n.opaque.pointers, c.flags);
        const std::vector<uint32_t> pixels = scene.h.ReadBackBuffer();
        r.EndRendering(nullptr);
        const uint32_t seen = Rgb(pixels[size_t(y) * kViewWidth + size_t(x)]);
        // 0.8 of 255 may round either way.
        const auto channel = [](uint32_t p, int shift) { return int(p >> shift & 0xFF); };
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(channel(seen, shift), channel(c.color, shift), 1) << c.name << std::hex << " 0x" << seen;
    }
}

TEST(DebugViewPicture, TheEnvironmentFrameDrawsItsObjectsAsTheSky)
{
    DebugViewScene scene;
    ASSERT_TRUE(scene.ok);
    // Two far quads, ahead and behind, whose boxes centre on the camera's spot (the environment
    // centre is the middle of its objects' boxes, at height 0).
    scene.Add("sky_ahead", "#Phong\n{\n}\n", VECTOR3(0.0f, 0.0f, 20.0f), 10.0f);
    scene.Add("sky_behind", "#Phong\n{\n}\n", VECTOR3(0.0f, 0.0f, -20.0f), 10.0f);
    scene.camera.SetPosition(VECTOR3(0.0f, 0.0f, 0.0f));
    Renderer& r = scene.renderer();
    ASSERT_TRUE(r.BeginRendering(scene.h.window->get()));
    r.GetD3DDevice()->Clear(gfx::Clear::Target | gfx::Clear::ZBuffer | gfx::Clear::Stencil, 0xFFFFFFFFu, 1.0f, 0);
    r.RenderSceneEnvironment(&scene.camera, &scene.visible, 0);
    const std::vector<uint32_t> pixels = scene.h.ReadBackBuffer();
    r.EndRendering(nullptr);
    // No lists were prepared beforehand: the environment frame fills its own list from the visible
    // objects. Both quads must be in it, although the one behind the camera cannot be seen.
    EXPECT_EQ(r.GetSceneLists().environment.Count(), 2);
    // The quad ahead fills the view's middle; its untextured map samples black over the white
    // clear, which stays at the corner.
    int x = 0, y = 0;
    ASSERT_TRUE(scene.PixelOf(VECTOR3(3.0f, 1.0f, 20.0f), x, y));
    EXPECT_NE(Rgb(pixels[size_t(y) * kViewWidth + size_t(x)]), 0xFFFFFFu);
    // The quad ahead reaches 10 / 20 = 0.5 units per unit of distance, short of the view's edge at
    // 0.577, so the first pixel, the top left corner, is not covered.
    EXPECT_EQ(Rgb(pixels[0]), 0xFFFFFFu);
}

TEST(DebugViewPicture, TheTexturedViewAndTheConsolePassDrawWithTheirPrograms)
{
    // Each program pair draws over a white target: the quad's untextured maps sample black.
    struct Case {
        const char* name;
        const char* material;
        bool console;
        int32_t lighting;
        int32_t blockType;
    };
    const Case cases[] = {
        {"textured phong", "#Phong\n{\n}\n", false, 0, RBT_RIGID},
        {"textured layer", "#Layer\n{\n}\n", false, 0, RBT_RIGID},
        {"textured mesh leaves", "#Phong\n{\n}\n", false, 0, RBT_MESH_LEAVES},
        {"console phong, averaged", "#Phong\n{\n}\n", true, 1, RBT_RIGID},
        {"console phong, light-mapped", "#Phong\n{\n}\n", true, 2, RBT_RIGID},
        {"console phong, vertex lit", "#Phong\n{\n}\n", true, 0, RBT_RIGID},
        {"console phong leaves, magenta", "#Phong\n{\n}\n", true, 2, RBT_MESH_LEAVES},
        {"console layer, averaged", "#Layer\n{\n}\n", true, 1, RBT_RIGID},
        {"console layer, light-mapped", "#Layer\n{\n}\n", true, 2, RBT_RIGID},
        {"console layer, vertex lit", "#Layer\n{\n}\n", true, 3, RBT_RIGID},
    };
    DebugViewScene scene;
    ASSERT_TRUE(scene.ok);
    Renderer& r = scene.renderer();
    const VECTOR3 centre(0.0f, 0.0f, 4.0f);
    int x = 0, y = 0;
    ASSERT_TRUE(scene.PixelOf(centre + VECTOR3(0.3f, 0.1f, 0.0f), x, y));
    int index = 0;
    for (const Case& c : cases) {
        // One scene serves all the cases. Without this the earlier quads, standing at the same
        // place, would be drawn too and the count of one record below would fail.
        scene.visible.Clear();
        scene.Add("drawn" + std::to_string(index++), c.material, centre, 1.0f, COLOR(1, 1, 1, 1), c.blockType)
            .SetWiiLightingType(c.lighting);
        // The console pass has its own way of sorting objects into lists, but both calls fill the
        // same normal list set. The lighting type is therefore set before either of them runs.
        if (c.console) r.PrepareNormalWiiRenderLists(&scene.visible, 0);
        else r.PrepareNormalRenderLists(&scene.visible, 0);
        NormalListSet& n = r.GetSceneLists().normal;
        ASSERT_EQ(n.opaque.Count(), 1) << c.name;
        ASSERT_TRUE(r.BeginRendering(scene.h.window->get()));
        r.GetD3DDevice()->Clear(gfx::Clear::Target | gfx::Clear::ZBuffer | gfx::Clear::Stencil, 0xFFFFFFFFu, 1.0f, 0);
        if (c.console) r.RenderNormalWii(&n.opaque.pointers, 0);
        else r.RenderTextured(&n.opaque.pointers, 0);
        const std::vector<uint32_t> pixels = scene.h.ReadBackBuffer();
        r.EndRendering(nullptr);
        // Shows only that the program pair put something on the target; black and the magenta
        // marker pass alike. The choice of programs is checked by the key and table tests above.
        EXPECT_NE(Rgb(pixels[size_t(y) * kViewWidth + size_t(x)]), 0xFFFFFFu) << c.name;
        EXPECT_EQ(Rgb(pixels[0]), 0xFFFFFFu) << c.name << ": the corner keeps the clear colour";
    }
}

TEST(DebugViewPicture, TheSolidTexturedAndConsoleFramesDrawTheBillboardGrassFirst)
{
    DebugViewScene scene;
    ASSERT_TRUE(scene.ok);
    GrassStatics grass;
    GrassCollection collection;
    // The billboard stands 4 units from the camera, well inside both distances, so these limits do
    // not keep it from being drawn.
    collection.SetNGDistance(50.0f);
    collection.SetWiiDistance(50.0f);
    // One billboard a unit across standing on y -0.5 ahead of the camera, red in the console's
    // colour, in both trees; a blue quad beside it, so that the lists are not empty.
    BILLBOARD_GRASS_ITEM item;
    item.x = 0.0f;
    item.y = -0.5f;
    item.z = 4.0f;
    // 4096 stands for a size of one unit. The billboard rises from y = -0.5 to 0.5, and the point
    // sampled below, at y = 0, is in its middle.
    item.scale = 4096;
    // Red in 5-6-5 bits: the top five are all set and the rest are zero, which gives 0xFF0000 in
    // the console frame.
    item.color = 0xF800;
    item.collection = &collection;
    // The console frame and the other two read different trees, so the item goes into both. The
    // trees are shared state, hence the reset to fresh bounds, which contain the item at (0, 4),
    // before inserting.
    for (GrassQuadTree* tree : {&BillboardGrassGenerator::GetQuadTreeNG(), &BillboardGrassGenerator::GetQuadTreeWii()}) {
        tree->Reset(-64.0f, -64.0f, 64.0f, 64.0f, 5);
        tree->Insert(item);
    }
    // Its near edge appears at 1.5 / 6 = 0.25 and the billboard's edge at 0.5 / 4 = 0.125, so the
    // two do not overlap and each can be sampled alone.
    const VECTOR3 quad(2.0f, 0.0f, 6.0f);
    scene.Add("beside", "#Phong\n{\n}\n", quad, 0.5f, COLOR(0, 0, 1, 1));
    int bx = 0, by = 0;
    ASSERT_TRUE(scene.PixelOf(VECTOR3(0.0f, 0.0f, 4.0f), bx, by));

    enum class Frame { Solid, Textured, Console };
    struct Case {
        const char* name;
        Frame frame;
        uint32_t flags;
        uint32_t billboard;
    };
    // A clear colour that neither the grass nor the quad (black where its maps are missing) shows.
    constexpr uint32_t kClear = 0x204060u;
    // Solid and textured: the grey of the views (the textured one on the all-white texture);
    // the console: the item's colour. Without the world's flag no grass is drawn.
    const Case cases[] = {
        {"solid", Frame::Solid, 0x2, 0x7F7F7Fu},        {"textured", Frame::Textured, 0x2, 0x7F7F7Fu},
        {"console", Frame::Console, 0x2, 0xFF0000u},    {"solid, no world flag", Frame::Solid, 0, kClear},
        {"console, no world flag", Frame::Console, 0, kClear},
    };
    Renderer& r = scene.renderer();
    for (const Case& c : cases) {
        ASSERT_TRUE(r.BeginRendering(scene.h.window->get()));
        r.GetD3DDevice()->Clear(gfx::Clear::Target | gfx::Clear::ZBuffer | gfx::Clear::Stencil, 0xFF000000u | kClear,
                                1.0f, 0);
        if (c.frame == Frame::Solid) r.RenderSceneSolid(&scene.camera, &scene.visible, c.flags);
        else if (c.frame == Frame::Textured) r.RenderSceneTextured(&scene.camera, &scene.visible, c.flags);
        else r.RenderSceneNormalWii(&scene.camera, &scene.visible, c.flags);
        const std::vector<uint32_t> pixels = scene.h.ReadBackBuffer();
        r.EndRendering(nullptr);
        ASSERT_EQ(pixels.size(), size_t(kViewWidth) * kViewHeight) << c.name;
        const uint32_t seen = Rgb(pixels[size_t(by) * kViewWidth + size_t(bx)]);
        for (int shift : {0, 8, 16}) {
            const int got = int((seen >> shift) & 0xFFu), want = int((c.billboard >> shift) & 0xFFu);
            // One step of tolerance per channel, because half of 255 is 127.5 and may become 0x7F
            // or 0x80.
            EXPECT_NEAR(got, want, 1) << c.name << ": channel at bit " << shift << " of 0x" << std::hex << seen;
        }
        int qx = 0, qy = 0;
        ASSERT_TRUE(scene.PixelOf(quad, qx, qy));
        // The quad must appear with and without the grass flag. This way a clear colour at the
        // billboard's pixel means that the grass was left out, not that the frame drew nothing.
        EXPECT_NE(Rgb(pixels[size_t(qy) * kViewWidth + size_t(qx)]), kClear) << c.name << ": the list is drawn too";
    }
}

// Judges the pass by the device calls it makes and by the colour constant it leaves behind, not by
// pixels. One open frame is therefore enough for all cases, and no picture is read back.
TEST(WiiPassOnDevice, AnUnlitCombinationDrawsMagentaAndAnUndrawnOneNothing)
{
    DebugViewScene scene;
    ASSERT_TRUE(scene.ok);
    struct Case {
        const char* name;
        const char* material;
        int32_t lighting;
        int32_t blockType;
        bool xrayList;
        size_t draws;
        bool magenta;
    };
    // The expected draw count separates two outcomes that look alike in the lists: each case has
    // one record in its list, but for the layer leaves and the X-ray material the pass issues no
    // draw call for it.
    const Case cases[] = {
        {"phong leaves, light-mapped", "#Phong\n{\n}\n", 2, RBT_MESH_LEAVES, false, 1, true},
        {"phong, averaged", "#Phong\n{\n}\n", 1, RBT_RIGID, false, 1, false},
        {"layer leaves", "#Layer\n{\n}\n", 1, RBT_MESH_LEAVES, false, 0, false},
        // The console X-ray list holds it; this pass draws nothing of it.
        {"x-ray", "#Phong\n{\n}\n#XRAYWii\n{\n}\n", 1, RBT_RIGID, true, 0, false},
    };
    Renderer& r = scene.renderer();
    ASSERT_TRUE(r.BeginRendering(scene.h.window->get()));
    int index = 0;
    for (const Case& c : cases) {
        scene.visible.Clear();
        RenderableObject& object =
            scene.Add("wii" + std::to_string(index++), c.material, VECTOR3(0, 0, 4), 1.0f, COLOR(1, 1, 1, 1), c.blockType);
        object.SetWiiLightingType(c.lighting);
        ASSERT_EQ(object.GetWiiLightingType(), c.lighting) << c.name;
        r.PrepareNormalWiiRenderLists(&scene.visible, 0);
        NormalListSet& n = r.GetSceneLists().normal;
        // Reset for each case, since the constant outlives a draw. Otherwise the magenta of the
        // first case would still be there when the averaged one, which must not set it, is
        // checked.
        r.VSC(TVK_VC_COLOR) = VECTOR4(0, 0, 0, 0);
        std::vector<std::string> calls;
        // The log is attached only around the pass itself, so work done while preparing the lists
        // is not counted. It is detached again right after, because the vector is destroyed at the
        // end of this round.
        r.GetD3DDevice()->SetCallLog(&calls);
        RenderList& list = c.xrayList ? n.xray : n.opaque;
        ASSERT_EQ(list.Count(), 1) << c.name;
        r.RenderNormalWii(&list.pointers, 0);
        r.GetD3DDevice()->SetCallLog(nullptr);
        // rfind with position 0 tests whether the entry starts with the name. Both names are
        // needed, as an indexed draw does not begin with "DrawPrimitive".
        const size_t draws = size_t(std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
            return call.rfind("DrawPrimitive", 0) == 0 || call.rfind("DrawIndexedPrimitive", 0) == 0;
        }));
        EXPECT_EQ(draws, c.draws) << c.name;
        const VECTOR4& color = r.VSC(TVK_VC_COLOR);
        EXPECT_EQ(color.x == 1.0f && color.y == 0.0f && color.z == 1.0f && color.w == 1.0f, c.magenta) << c.name;
    }
    r.EndRendering(nullptr);
}

}  // namespace
}  // namespace tvk::test
