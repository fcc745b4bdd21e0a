// Coronas in whole scene frames: the demo yard's lamp glow, seen from the yard's camera, brightens
// the picture around the lamp from the third frame it is in view (its occlusion query is read two
// frames late); a corona behind the camera is never queried.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/math/Transform.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "scene/Corona.h"
#include "support/RendererHarness.h"
#include "support/SceneFixture.h"

namespace tvk::test {
namespace {

constexpr uint32_t kShotWidth = 320, kShotHeight = 240;

TEST(CoronaFrame, TheYardLampsGlowBrightensItsRegionFromTheThirdFrameInView)
{
    RendererHarness h(SmallDesktopPreset("gl", kShotWidth, kShotHeight), kShotWidth, kShotHeight);
    ASSERT_TRUE(h.Init(true, kShotWidth, kShotHeight));
    Renderer& r = *h.renderer;
    TEXTURE_STRUCT white;
    white.texture = r.GetD3DDevice()->CreateTexture(8, 8, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed);
    white.width = white.height = 8;
    const std::vector<uint8_t> texels(8 * 8 * 4, 0xFF);
    r.UpdateTexture(&white, texels.data(), 4);

    SceneWorld scene;
    // The yard's camera and its gate lamp's glow ("gate_lamp_glow", size 0.6).
    auto* camera = scene.Add(new Camera());
    camera->SetID(1);
    camera->SetPosition(VECTOR3(0.0f, 3.0f, -8.0f));
    camera->SetFov(1.0471976f);
    auto* glow = scene.Add(new Corona());
    glow->SetID(2);
    glow->SetPosition(VECTOR3(-3.0f, 3.0f, 2.0f));
    glow->SetSize(0.6f);
    glow->UpdateCurrentColor();
    glow->SetTexture(&white);
    auto* behind = scene.Add(new Corona());
    behind->SetID(3);
    behind->SetPosition(VECTOR3(0.0f, 3.0f, -20.0f));
    behind->SetTexture(&white);
    scene.Build();
    camera->Activate();

    VECTOR4 clip;
    mtTransform4(camera->GetViewProjMatrix(), VECTOR4(-3.0f, 3.0f, 2.0f, 1.0f), clip);
    const int cx = int((0.5f * clip.x / clip.w + 0.5f) * float(kShotWidth));
    const int cy = int((0.5f - 0.5f * clip.y / clip.w) * float(kShotHeight));
    ASSERT_GT(cx, 8);
    ASSERT_GT(cy, 8);
    // The mean brightness (0..255) of the 9 x 9 pixels about the lamp.
    const auto brightness = [&](const std::vector<uint32_t>& pixels) {
        double sum = 0.0;
        for (int y = cy - 4; y <= cy + 4; ++y)
            for (int x = cx - 4; x <= cx + 4; ++x) {
                const uint32_t p = pixels[size_t(y) * kShotWidth + size_t(x)];
                sum += double((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3.0;
            }
        return sum / 81.0;
    };
    // Whole scene frames through the world, as the game draws them.
    std::vector<double> frames;
    for (int frame = 0; frame < 5; ++frame) {
        ASSERT_TRUE(r.BeginRendering(h.window->get()));
        scene.world.Render();
        frames.push_back(brightness(h.ReadBackBuffer()));
        r.EndRendering(nullptr);
    }
    EXPECT_LT(frames[0], 20.0);
    EXPECT_LT(frames[1], 20.0) << "no visibility for two frames";
    for (int frame = 2; frame < 5; ++frame) EXPECT_GT(frames[size_t(frame)], frames[0] + 60.0) << frame;
    EXPECT_GT(glow->GetRenderVisibility(), 1.0f) << "a corona in full view reaches about 4";
    EXPECT_EQ(behind->GetOcclusionQueryFrame(0), OcclusionRecords::NO_QUERY);
    EXPECT_EQ(behind->GetOcclusionQueryFrame(1), OcclusionRecords::NO_QUERY);

    r.SetCamera(nullptr);
    glow->SetTexture(nullptr);
    behind->SetTexture(nullptr);
    r.SetTexture(0, static_cast<TEXTURE_STRUCT*>(nullptr));
    static_cast<gfx::Texture*>(white.texture)->Release();
}

}  // namespace
}  // namespace tvk::test
