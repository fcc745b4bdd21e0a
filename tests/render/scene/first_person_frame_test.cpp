// First-person (Z-bias) objects in whole scene frames: an object with the Z-bias flag standing
// behind a wall is drawn over the wall, through its own near-field projection, in the normal and
// the high shading set; without the flag the same object is hidden by the wall.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "anim/MeshRenderGeometry.h"
#include "materials/RenderableObject.h"
#include "render/Renderer.h"
#include "render/scene/RenderLists.h"
#include "scene/Camera.h"
#include "support/MeshFixture.h"
#include "support/RendererHarness.h"
#include "support/SceneFixture.h"
#include "support/ShownObject.h"

namespace tvk::test {
namespace {

constexpr uint32_t kHeldShotWidth = 320, kHeldShotHeight = 240;
constexpr float kHeldViewFov = 1.0471976f;

// The camera at (0, 1, 0) looks along +z at a green wall 4 wide and high, 0.2 thick, at z = 3; a red
// 1 x 1 x 1 box stands behind it at z = 5, in the middle of the view, with or without the Z-bias
// flag (and the view's field of view as its own).
class FirstPersonFrame {
public:
    FirstPersonFrame(const char* shadowQuality, bool zBias)
    {
        h.host.settings["shadow_quality"] = shadowQuality;
        ok = h.Init(true, kHeldShotWidth, kHeldShotHeight);
        if (!ok) return;
        fixture = std::make_unique<MeshFixture>();
        RenderGeometrySeam::Install(&geometry);
        // Textures are never loaded: the colours come from the materials' own values.
        fixture->write("materials/test/green.mtl", "#Basic Material Properties\n{\n}\n#Phong\n{\n"
                                                   "EmissiveColor = 0xFF00FF00\nEmissiveIntensity = 1\n}\n");
        fixture->write("materials/test/red.mtl", "#Basic Material Properties\n{\n}\n#Phong\n{\n"
                                                 "EmissiveColor = 0xFFFF0000\nEmissiveIntensity = 1\n}\n");
        greenMaterial = fixture->materials.materials->load("materials/test/green.mtl", 0);
        redMaterial = fixture->materials.materials->load("materials/test/red.mtl", 0);

        camera = scene.Add(new Camera());
        camera->SetID(1);
        camera->SetPosition(VECTOR3(0.0f, 1.0f, 0.0f));
        camera->SetFov(kHeldViewFov);
        const VECTOR3 wallCentre(0.0f, 1.0f, 3.0f), wallHalf(2.0f, 2.0f, 0.1f);
        wall = scene.Add(new ShownObject(2, BoxShape("wall", wallHalf * 2.0f), greenMaterial, PlacedAt(wallCentre),
                                         wallCentre - wallHalf, wallCentre + wallHalf));
        const VECTOR3 heldCentre(0.0f, 1.0f, 5.0f), heldHalf(0.5f);
        held = scene.Add(new ShownObject(3, BoxShape("held", heldHalf * 2.0f), redMaterial, PlacedAt(heldCentre),
                                         heldCentre - heldHalf, heldCentre + heldHalf));
        if (zBias) {
            held->drawn.SetZBiasFlag();
            held->drawn.SetFOV(kHeldViewFov);
        }
        scene.Build();
        camera->Activate();
    }
    ~FirstPersonFrame()
    {
        if (!ok) return;
        ReleaseShownScene(h, {wall, held}, {&greenMaterial, &redMaterial}, fixture);
    }

    std::vector<uint32_t> Frame() { return DrawWorldFrame(h, scene); }

    RendererHarness h{SmallDesktopPreset("gl", kHeldShotWidth, kHeldShotHeight), kHeldShotWidth, kHeldShotHeight};
    bool ok = false;
    std::unique_ptr<MeshFixture> fixture;
    MeshRenderGeometry geometry;
    SPtrReference<Material> greenMaterial, redMaterial;
    SceneWorld scene;
    Camera* camera = nullptr;
    ShownObject* wall = nullptr;
    ShownObject* held = nullptr;
};

TEST(FirstPersonFrame, AZBiasObjectBehindAWallIsDrawnOverItAndAPlainOneIsHidden)
{
    // Shadow quality 1 draws with the normal set (depth pre-pass, forward lighting), 2 with the
    // high set (geometry buffer, shade passes).
    for (const char* quality : {"1", "2"})
        for (const bool zBias : {true, false}) {
            FirstPersonFrame frame(quality, zBias);
            ASSERT_TRUE(frame.ok);
            for (int i = 0; i < 2; ++i) {
                const std::vector<uint32_t> pixels = frame.Frame();
                ASSERT_EQ(pixels.size(), size_t(kHeldShotWidth) * kHeldShotHeight);
                const tvk::NormalListSet& n = frame.h.renderer->GetSceneLists().normal;
                EXPECT_EQ(n.zBiasOpaque.Count(), zBias ? 1 : 0);
                // The middle of the view shows the box or the wall; the wall's edge region beside the
                // box shows the wall either way.
                const MeanColor middle = MeanAbout(pixels, kHeldShotWidth, kHeldShotWidth / 2, kHeldShotHeight / 2);
                const MeanColor beside = MeanAbout(pixels, kHeldShotWidth, kHeldShotWidth / 2 + 70, kHeldShotHeight / 2);
                const auto where = ::testing::Message() << "quality " << quality << ", Z-bias " << zBias << ", frame " << i;
                EXPECT_GT(beside.g, 100.0) << where << ": the wall";
                EXPECT_LT(beside.r, 30.0) << where;
                if (zBias) {
                    EXPECT_GT(middle.r, 100.0) << where << ": the held box over the wall";
                    EXPECT_LT(middle.g, 30.0) << where;
                } else {
                    EXPECT_GT(middle.g, 100.0) << where << ": the wall hides the box";
                    EXPECT_LT(middle.r, 30.0) << where;
                }
            }
            // The scene's projection is back after the frame.
            EXPECT_FLOAT_EQ(frame.camera->GetFov(), kHeldViewFov);
            EXPECT_FLOAT_EQ(frame.camera->GetZNear(), 0.1f);
        }
}

}  // namespace
}  // namespace tvk::test
