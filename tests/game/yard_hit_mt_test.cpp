// A shot in a running game: the demo yard with its still camera played in this process as game_exe
// plays it (the title's rules, the real renderer on SDL's offscreen driver, the demo data root). A
// bullet's hit on the ground along a ray from the yard camera goes through the ground's own hit
// handling and the game's hit seam; the frames drawn after it show a dark mark at the point, the
// frame before shows none, and the world's reset takes the mark away again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "GameDependent_Talvek.h"
#include "core/GameStateManager.h"
#include "core/WorldTasks.h"
#include "core/pc/GameCorePC.h"
#include "files/FileObject.h"
#include "foundation/MTL.h"
#include "foundation/math/Transform.h"
#include "materials/DecalInterface.h"
#include "objects/DamageInfo.h"
#include "objects/DestroyableObject.h"
#include "physics/PhyWorld.h"
#include "platform/Clock.h"
#include "platform/Roots.h"
#include "platform/Window.h"
#include "render/Renderer.h"
#include "render/ScreenShots.h"
#include "scene/Camera.h"
#include "support/Screenshot.h"
#include "support/SdlEvents.h"
#include "support/TestSupport.h"
#include "world/World.h"

namespace {

namespace fs = std::filesystem;

constexpr int kArchives = 12;
constexpr int kLoadFrames = 3000;
// The point of open ground the shot strikes (right of the fire pit, clear of the baked marks and of
// the shadows of the crates, which fall again after the reset).
const VECTOR3 kTarget(4.5f, 0.0f, 6.0f);
// A mark darkens its point by more than this (means of 8-bit channels).
constexpr float kMarkStep = 20.0f;

class YardHit : public ::testing::Test {
protected:
    void SetUp() override
    {
        tvk::test::UseOffscreenVideo();
        tvk::platform::SetDataRoot((tvk::test::BinaryDir() / "demo_data").string());
        tvk::platform::SetUserRoot(user.path().string());
        tvk::platform::SetFixedStepDivisor(30.0);
        for (int i = 1; i <= kArchives; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%02d.tvk", i);
            FileObject::AddFileLibrary(name, 0);
        }
        MTL::SetMainThread();
        rules = new GameDependent_Talvek();
        GameCore::SetGameDependendIface(rules);
        rules->Initialize();
        GameCore::SetDWTitleID(1);
        core = GameCorePC::NewGameCorePC();
        GameCorePC::InitData data;
        data.command_line = "maps\\demo\\yard_still.qew -windowed";
        std::strcpy(data.window_title, "Talvek");
        ASSERT_TRUE(core->Initialize(&data));
        core->DoPostInit();
        GameCore::SetControllerActiveSchema(0, 0);
        GameCore::SetControllerActiveSchemaMP(0, 0);
        GameCore::SetViolence(false);
    }
    void TearDown() override
    {
        // A load still running keeps the engine: it must not meet it taken down.
        for (int i = 0; i < kLoadFrames && tvk::WorldTaskRunning(); ++i) core->RunFrame();
        delete core;
        GameCore::SetGameDependendIface(nullptr);
        delete rules;
        FileObject::ResetFileLibrary();
        tvk::platform::ResetWindowStatics();
        tvk::platform::ResetClock();
        tvk::platform::ResetRoots();
    }

    bool RunUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < kLoadFrames; ++i) {
            core->RunFrame();
            if (done()) return true;
        }
        return false;
    }
    static Camera* YardCamera()
    {
        auto* camera = g_world ? dynamic_cast<Camera*>(g_world->GetCurrentCamera()) : nullptr;
        return camera && camera->GetName() && std::strcmp(camera->GetName(), "yard_camera") == 0 ? camera : nullptr;
    }
    // The frame just drawn, read back from the screen.
    tvk::test::Screenshot Shot()
    {
        tvk::test::Screenshot shot;
        baseString name;
        EXPECT_TRUE(g_renderer && tvk::MakeScreenShotFile(*g_renderer, false, &name));
        std::string file = name.c_str();
        std::replace(file.begin(), file.end(), '\\', '/');
        EXPECT_TRUE(shot.Load(user.path() / file)) << file;
        return shot;
    }
    // The darkest of the 3 x 3 pixels about the target's place in the picture.
    float DarkestAtTarget(const tvk::test::Screenshot& shot, Camera& camera) const
    {
        VECTOR4 clip;
        mtTransform4(camera.GetViewProjMatrix(), VECTOR4(kTarget.x, kTarget.y, kTarget.z, 1.0f), clip);
        const int cx = int((0.5f * clip.x / clip.w + 0.5f) * float(shot.width));
        const int cy = int((0.5f - 0.5f * clip.y / clip.w) * float(shot.height));
        EXPECT_TRUE(cx > 1 && cy > 1 && cx + 2 < int(shot.width) && cy + 2 < int(shot.height)) << cx << " " << cy;
        float darkest = 255.0f;
        for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, int(shot.height) - 1); ++y)
            for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, int(shot.width) - 1); ++x) {
                const uint8_t* p = &shot.rgb[(size_t(y) * shot.width + size_t(x)) * 3];
                darkest = std::min(darkest, float(p[0] + p[1] + p[2]) / 3.0f);
            }
        return darkest;
    }

    tvk::test::TempDir user;
    GameDependent_Talvek* rules = nullptr;
    GameCorePC* core = nullptr;
};

TEST_F(YardHit, AShotOnTheGroundShowsAMarkInTheNextFrameAndTheResetTakesItAway)
{
    // In play: the level handed over and its camera made current by its script.
    ASSERT_TRUE(RunUntil([] { return !tvk::WorldTaskRunning() && YardCamera() != nullptr; }));
    for (int i = 0; i < 3; ++i) core->RunFrame();
    Camera* camera = YardCamera();
    ASSERT_NE(camera, nullptr);
    // The dynamic crates fall as play begins and their shadows pass over the ground, and textures
    // still streaming in change the picture (on a loaded machine, for many frames): let three
    // seconds of play pass, then wait until the target's place looks the same two frames running.
    for (int i = 0; i < 90; ++i) core->RunFrame();
    float previous = -1.0f;
    for (int i = 0; i < 120; ++i) {
        core->RunFrame();
        const float now = DarkestAtTarget(Shot(), *camera);
        if (std::fabs(now - previous) < 0.5f) break;
        previous = now;
    }

    const VECTOR3 from = camera->GetPosition();
    const PhyRaycastInput ray(from, from + (kTarget - from) * 2.0f, 1, false, nullptr);
    PhyRaycastOutput out;
    ASSERT_NE(PhyWorld::GetExisting(), nullptr);
    PhyWorld::GetExisting()->WorldRayCast(ray, out);
    ASSERT_TRUE(out.hit);
    auto* ground = dynamic_cast<DestroyableObject*>(out.collidable);
    ASSERT_NE(ground, nullptr);
    ASSERT_STREQ(ground->GetName(), "ground");

    core->RunFrame();
    const tvk::test::Screenshot before = Shot();
    DamageInfo hit;
    hit.SetHitKind(DamageInfo::KIND_BULLET);
    hit.SetDamage(10.0f);
    hit.SetHitObject(ground);
    hit.SetHitPosition(out.GetHitPosition(ray));
    hit.SetHitNormal(out.normal);
    hit.SetDirection(kTarget - from);
    hit.SetHitId2(out.renderableIndex);
    hit.SetHitId1(out.blockIndex);
    const int32_t decals = DecalInterface::GetDecalCount();
    float stop = 1.0f;
    ground->PointHit(hit, &stop);
    ASSERT_EQ(DecalInterface::GetDecalCount(), decals + 1) << "the shot in the camera's view lays a decal";
    // The next frame builds the decal; its block reaches the device through the render queue,
    // whose drain stops after 30 ms a frame, so on a loaded machine it may show a few frames later.
    const float unmarked = DarkestAtTarget(before, *camera);
    float marked = unmarked;
    for (int i = 0; i < 30 && !(marked + kMarkStep < unmarked); ++i) {
        core->RunFrame();
        marked = DarkestAtTarget(Shot(), *camera);
    }
    EXPECT_LT(marked + kMarkStep, unmarked) << "the frames after the shot show its mark";

    g_world->Reset();
    EXPECT_EQ(DecalInterface::GetDecalCount(), 0) << "the shots' decals last until the level is reset";
    // Seen from the same camera again.
    camera->Activate();
    for (int i = 0; i < 3; ++i) core->RunFrame();
    EXPECT_GT(DarkestAtTarget(Shot(), *camera), marked + kMarkStep) << "the reset took the mark away";
}

}  // namespace
