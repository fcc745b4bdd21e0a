// The special passes on the demo yard as the game draws it (its still camera, played in this
// process): the gate lamp's glow brightens the picture around the lamp from the third frame the
// lamp is in view again (its occlusion query is read two frames late); a scene frame drawn with
// "no particles" (flag 0x100) differs from the same frame drawn normally only where the emitters'
// particles are; a fade set through the script manager's global "renderer" halves the picture's
// brightness and removing the filters restores it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "GameDependent_Talvek.h"
#include "core/pc/GameCorePC.h"
#include "foundation/math/Transform.h"
#include "render/Renderer.h"
#include "render/scene/ParticlePasses.h"
#include "scene/Camera.h"
#include "scene/Corona.h"
#include "script/luaScriptManager.h"
#include "support/LuaEval.h"
#include "support/YardGame.h"
#include "world/World.h"

namespace {

using tvk::test::Screenshot;

// The scene frame's flags as the world asks for them (every pass of the render lists), and the
// caller's "no particles".
constexpr uint32_t kYardScenePasses = 3;
constexpr uint32_t kYardNoParticles = 0x100;

// Where a world point lands in a picture of that size, seen by the camera.
void YardPixelOf(Camera& camera, const VECTOR3& point, uint32_t width, uint32_t height, float& x, float& y)
{
    VECTOR4 clip;
    mtTransform4(camera.GetViewProjMatrix(), VECTOR4(point.x, point.y, point.z, 1.0f), clip);
    x = (0.5f * clip.x / clip.w + 0.5f) * float(width);
    y = (0.5f - 0.5f * clip.y / clip.w) * float(height);
}

// A level camera's placement at `eye` looking along the horizontal direction `forward`.
MATRIX4 LookingAlong(const VECTOR3& eye, const VECTOR3& forward)
{
    MATRIX4 m = MATRIX4::IdentityMatrix;
    const float rows[3][3] = {{forward.z, 0.0f, -forward.x}, {0.0f, 1.0f, 0.0f}, {forward.x, 0.0f, forward.z}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[r][c] = rows[r][c];
    m.SetTranslation(eye);
    return m;
}

// The mean of the three channels (0..255) over the box [x0, x1) x [y0, y1), clipped to the shot.
double YardMean(const Screenshot& shot, int x0, int y0, int x1, int y1)
{
    double sum = 0.0;
    size_t count = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, int(shot.height)); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, int(shot.width)); ++x, ++count) {
            const uint8_t* p = &shot.rgb[(size_t(y) * shot.width + size_t(x)) * 3];
            sum += (p[0] + p[1] + p[2]) / 3.0;
        }
    return count ? sum / double(count) : 0.0;
}

class YardPasses : public ::testing::Test {
protected:
    // In play, with three seconds of it passed: the crates have fallen and rest, the fire burns.
    void SetUp() override
    {
        ASSERT_TRUE(game.Started());
        ASSERT_TRUE(game.RunUntilInPlay());
        for (int i = 0; i < 90; ++i) game.RunFrame();
        camera = tvk::test::YardGame::YardCamera();
        ASSERT_NE(camera, nullptr);
    }

    Screenshot Shot()
    {
        Screenshot shot = game.Shot();
        EXPECT_FALSE(shot.rgb.empty()) << "no screenshot";
        return shot;
    }

    // Runs frames until the picture's mean brightness holds still (textures still streaming in
    // change it, on a loaded machine for many frames); answers the last frame's shot.
    Screenshot SettledShot()
    {
        Screenshot shot;
        double previous = -1.0;
        for (int i = 0; i < 120; ++i) {
            game.RunFrame();
            shot = Shot();
            const double now = YardMean(shot, 0, 0, int(shot.width), int(shot.height));
            if (std::fabs(now - previous) < 0.25) break;
            previous = now;
        }
        return shot;
    }

    // One scene frame of the world as it stands (no time passes), drawn the world's way with the
    // extra flags, and read back.
    Screenshot SceneFrame(uint32_t extraFlags)
    {
        Renderer& r = *g_renderer;
        HWND window = game.Core().GetHWND();
        EXPECT_TRUE(r.BeginRendering(window));
        // The world's frame fills its lists and sets the camera, light and fog up; the frame
        // drawn over it is the one read.
        g_world->Render();
        r.PrepareShadowDirectionalRenderLists(&g_world->GetShadowList(), 0);
        r.PrepareEnvironmentRenderLists(&g_world->GetEnvironmentList(), 0);
        r.RenderSceneNormal(camera, &g_world->GetRenderList(), kYardScenePasses | extraFlags);
        r.EndRendering(window);
        return Shot();
    }

    GameDependent_Talvek rules;
    tvk::test::YardGame game{rules};
    Camera* camera = nullptr;
};

TEST_F(YardPasses, TheGateLampsGlowBrightensItsRegionFromTheThirdFrameTheLampIsInView)
{
    auto* glow = dynamic_cast<Corona*>(BaseObject::FindObject("gate_lamp_glow", nullptr, 0));
    ASSERT_NE(glow, nullptr);
    const VECTOR3 lamp = glow->GetPosition();
    // The lamp stands left of the yard's view: the camera turns to it until the picture settles,
    // away from it for a few frames (the lamp behind it: its glow is placed nowhere and queried
    // never), and back.
    const VECTOR3 eye = camera->GetPosition();
    const VECTOR3 toLamp = Normalize(VECTOR3(lamp.x - eye.x, 0.0f, lamp.z - eye.z));
    camera->SetCurrentMatrix(LookingAlong(eye, toLamp));
    SettledShot();
    camera->SetCurrentMatrix(LookingAlong(eye, toLamp * -1.0f));
    for (int i = 0; i < 4; ++i) game.RunFrame();
    camera->SetCurrentMatrix(LookingAlong(eye, toLamp));
    std::vector<double> around;
    std::vector<float> visibility;
    for (int frame = 0; frame < 5; ++frame) {
        game.RunFrame();
        const Screenshot shot = Shot();
        ASSERT_FALSE(shot.rgb.empty());
        float x = 0, y = 0;
        YardPixelOf(*camera, lamp, shot.width, shot.height, x, y);
        ASSERT_TRUE(x > 8 && y > 8 && x + 8 < float(shot.width) && y + 8 < float(shot.height)) << x << " " << y;
        around.push_back(YardMean(shot, int(x) - 4, int(y) - 4, int(x) + 5, int(y) + 5));
        visibility.push_back(glow->GetRenderVisibility());
    }
    EXPECT_EQ(visibility[0], 0.0f);
    EXPECT_EQ(visibility[1], 0.0f) << "no visibility for two frames";
    for (size_t frame = 2; frame < 5; ++frame) {
        EXPECT_GT(visibility[frame], 1.0f) << frame << ": a glow in full view reaches about 4";
        EXPECT_GT(around[frame], around[1] + 30.0) << frame;
    }
    EXPECT_NEAR(around[1], around[0], 10.0) << "the two frames without the glow look alike";
}

TEST_F(YardPasses, AFrameWithoutParticlesDiffersFromTheNormalFrameOnlyWhereTheParticlesAre)
{
    const Screenshot normal = SceneFrame(0);
    // The frame's particle quads, as the particle system wrote them for that frame.
    const tvk::ParticleFrame& particles = g_renderer->GetParticleFrame();
    ASSERT_GT(particles.unitCount, 0) << "the fire pit and the smoke burn";
    std::vector<uint8_t> inParticles(size_t(normal.width) * normal.height, 0);
    // Each quad's screen box, widened by what the blurs of the post filters spread.
    constexpr int kSpread = 8;
    for (int32_t i = 0; i < particles.unitCount; ++i) {
        const ParticleRenderUnit& unit = particles.units[size_t(i)];
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const VECTOR3& corner : {unit.corner0, unit.corner1, unit.corner2, unit.corner3}) {
            float x = 0, y = 0;
            YardPixelOf(*camera, corner, normal.width, normal.height, x, y);
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
        for (int y = std::max(int(y0) - kSpread, 0); y < std::min(int(y1) + kSpread, int(normal.height)); ++y)
            for (int x = std::max(int(x0) - kSpread, 0); x < std::min(int(x1) + kSpread, int(normal.width)); ++x)
                inParticles[size_t(y) * normal.width + size_t(x)] = 1;
    }
    const Screenshot bare = SceneFrame(kYardNoParticles);
    EXPECT_EQ(g_renderer->GetParticleFrame().unitCount, particles.unitCount) << "computed all the same";
    const Screenshot again = SceneFrame(0);
    ASSERT_EQ(bare.rgb.size(), normal.rgb.size());
    ASSERT_EQ(again.rgb.size(), normal.rgb.size());
    size_t differInside = 0, differOutside = 0, redrawnDiffer = 0;
    for (size_t p = 0; p < inParticles.size(); ++p) {
        const auto differ = [&](const Screenshot& a, const Screenshot& b) {
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(a.rgb[p * 3 + c]) - int(b.rgb[p * 3 + c])) > 2) return true;
            return false;
        };
        if (differ(normal, bare)) ++(inParticles[p] ? differInside : differOutside);
        if (differ(normal, again)) ++redrawnDiffer;
    }
    EXPECT_EQ(redrawnDiffer, 0u) << "the same frame drawn again looks the same";
    EXPECT_GT(differInside, 1000u) << "without particles the fire and the smoke are gone";
    EXPECT_EQ(differOutside, 0u) << "nothing else changes";
}

TEST_F(YardPasses, AScriptedFadeHalvesTheNextShotsBrightnessAndRemovingTheFiltersRestoresIt)
{
    luaScriptManager* scripts = luaScriptManager::getInstance();
    ASSERT_NE(scripts, nullptr);
    lua_State* L = scripts->getLuaState();
    const auto brightness = [&] {
        game.RunFrame();
        const Screenshot shot = Shot();
        return YardMean(shot, 0, 0, int(shot.width), int(shot.height));
    };
    const Screenshot settled = SettledShot();
    const double plain = YardMean(settled, 0, 0, int(settled.width), int(settled.height));
    ASSERT_GT(plain, 20.0);
    EXPECT_EQ(tvk::test::EvalLua(L, "renderer:SetFadeFilterParam(0.5)"), "");
    EXPECT_NEAR(brightness() / plain, 0.5, 0.05);
    EXPECT_EQ(tvk::test::EvalLua(L, "renderer:RemoveAllFilters()"), "");
    EXPECT_NEAR(brightness() / plain, 1.0, 0.1);
}

}  // namespace
