// A mirror in whole scene frames: for a title that makes mirror targets, a mirror standing in front
// of the camera shows a red crate that stands behind the camera, drawn through the world's scene
// frame (the mirror's plane from its surface, the walk of the objects the mirror sees, the
// reflected view into the mirror's target, the mirror pass on its surface), and the same mirror
// with no crate behind the camera shows none.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "anim/GeometrySet.h"
#include "anim/MeshRenderGeometry.h"
#include "foundation/math/Transform.h"
#include "materials/RenderableObject.h"
#include "render/Renderer.h"
#include "render/scene/RenderLists.h"
#include "render/scene/ScenePassTrace.h"
#include "scene/Camera.h"
#include "support/MeshFixture.h"
#include "support/RendererHarness.h"
#include "support/SceneFixture.h"
#include "support/ShownObject.h"

namespace tvk::test {
namespace {

constexpr uint32_t kMirrorShotWidth = 320, kMirrorShotHeight = 240;

// The renderer of a title that makes mirror targets (the game-dependent interface answers title 0)
// and a world with the camera at (0, 1, 0) looking along +z and a 3 x 3 mirror facing it at z = 4.
// The crate, when there is one, is a red 2 x 2 x 2 box centred 3 behind the camera, so only the
// mirror can show it: its reflection lies 11 in front, in the middle of the mirror.
class MirrorFrame {
public:
    explicit MirrorFrame(bool withCrate)
    {
        // Such a title reads no player settings: it draws with the high shading set.
        h.host.gameNameId = 0;
        ok = h.Init(true, kMirrorShotWidth, kMirrorShotHeight);
        if (!ok) return;
        fixture = std::make_unique<MeshFixture>();
        RenderGeometrySeam::Install(&geometry);
        // Textures are never loaded: the colours come from the materials' own values.
        fixture->write("materials/test/mirror.mtl", "#Basic Material Properties\n{\n}\n#Mirror\n{\n"
                                                    "RefractionIntensity = 0\nMirrorColor = \"( 1 1 1 1 )\"\n}\n");
        fixture->write("materials/test/red.mtl", "#Basic Material Properties\n{\n}\n#Phong\n{\n"
                                                 "EmissiveColor = 0xFFFF0000\nEmissiveIntensity = 1\n}\n");
        mirrorMaterial = fixture->materials.materials->load("materials/test/mirror.mtl", 0);
        redMaterial = fixture->materials.materials->load("materials/test/red.mtl", 0);

        camera = scene.Add(new Camera());
        camera->SetID(1);
        camera->SetPosition(VECTOR3(0.0f, 1.0f, 0.0f));
        camera->SetFov(1.0471976f);
        // The quad of the fixture lies in the xz plane facing up: turned to face -z, at z = 4.
        MATRIX4 facing = MATRIX4::IdentityMatrix;
        facing.m[1][1] = 0.0f;
        facing.m[1][2] = -1.0f;
        facing.m[2][1] = 1.0f;
        facing.m[2][2] = 0.0f;
        facing.SetTranslation(VECTOR3(0.0f, 1.0f, 4.0f));
        mirror = scene.Add(new ShownObject(2, QuadMesh("mirror", 1.5f), mirrorMaterial, facing,
                                           VECTOR3(-1.5f, -0.5f, 3.95f), VECTOR3(1.5f, 2.5f, 4.05f)));
        if (withCrate) {
            const VECTOR3 centre(0.0f, 1.0f, -3.0f);
            crate = scene.Add(new ShownObject(3, BoxShape("crate", VECTOR3(2.0f, 2.0f, 2.0f)), redMaterial,
                                              PlacedAt(centre), centre - VECTOR3(1.0f), centre + VECTOR3(1.0f)));
        }
        scene.Build();
        camera->Activate();
    }
    ~MirrorFrame()
    {
        if (!ok) return;
        ReleaseShownScene(h, {mirror, crate}, {&mirrorMaterial, &redMaterial}, fixture);
    }

    std::vector<uint32_t> Frame() { return DrawWorldFrame(h, scene); }
    // Where a world point lands in the picture.
    void PixelOf(const VECTOR3& point, int& x, int& y)
    {
        VECTOR4 clip;
        mtTransform4(camera->GetViewProjMatrix(), VECTOR4(point.x, point.y, point.z, 1.0f), clip);
        x = int((0.5f * clip.x / clip.w + 0.5f) * float(kMirrorShotWidth));
        y = int((0.5f - 0.5f * clip.y / clip.w) * float(kMirrorShotHeight));
    }

    RendererHarness h{SmallDesktopPreset("gl", kMirrorShotWidth, kMirrorShotHeight), kMirrorShotWidth,
                      kMirrorShotHeight};
    bool ok = false;
    std::unique_ptr<MeshFixture> fixture;
    MeshRenderGeometry geometry;
    SPtrReference<Material> mirrorMaterial, redMaterial;
    SceneWorld scene;
    Camera* camera = nullptr;
    ShownObject* mirror = nullptr;
    ShownObject* crate = nullptr;
};

TEST(MirrorFrame, AMirrorInFrontOfTheCameraShowsTheRedCrateStandingBehindIt)
{
    for (const bool withCrate : {true, false}) {
        MirrorFrame frame(withCrate);
        ASSERT_TRUE(frame.ok);
        // The middle of the mirror, where the crate's reflection stands, and a place on the mirror
        // beside it, where the mirror shows its view's grey background.
        int cx = 0, cy = 0, sx = 0, sy = 0;
        frame.PixelOf(VECTOR3(0.0f, 1.0f, 4.0f), cx, cy);
        frame.PixelOf(VECTOR3(1.1f, 1.0f, 4.0f), sx, sy);
        for (const int v : {cx, cy, sx, sy}) ASSERT_GT(v, 8);
        ASSERT_LT(sx + 8, int(kMirrorShotWidth));
        ASSERT_LT(cy + 8, int(kMirrorShotHeight));
        for (int i = 0; i < 3; ++i) {
            const std::vector<uint32_t> pixels = frame.Frame();
            ASSERT_EQ(pixels.size(), size_t(kMirrorShotWidth) * kMirrorShotHeight);
            Renderer& r = *frame.h.renderer;
            EXPECT_EQ(r.GetSceneLists().mirrorPlanes.GetInUse(), 1) << "frame " << i;
            const std::vector<ScenePass>& passes = ScenePassesOf(r);
            EXPECT_EQ(std::count(passes.begin(), passes.end(), ScenePass::MirrorView), 1) << "frame " << i;
            const MeanColor middle = MeanAbout(pixels, kMirrorShotWidth, cx, cy),
                            beside = MeanAbout(pixels, kMirrorShotWidth, sx, sy);
            EXPECT_GT(beside.r, 30.0) << "frame " << i << ": the mirror shows its view";
            EXPECT_NEAR(beside.r, beside.g, 4.0) << "frame " << i;
            if (withCrate) {
                EXPECT_GT(middle.r, 100.0) << "frame " << i;
                EXPECT_LT(middle.g + middle.b, 20.0) << "frame " << i;
            } else {
                EXPECT_NEAR(middle.r, beside.r, 4.0) << "frame " << i << ": no crate, no red";
            }
        }
    }
}

}  // namespace
}  // namespace tvk::test
