// A shot in a running game: the demo yard with its still camera played in this process as game_exe
// plays it (the title's rules, the real renderer on SDL's offscreen driver, the demo data root). A
// bullet's hit on the ground along a ray from the yard camera goes through the ground's own hit
// handling and the game's hit seam; the frames drawn after it show a dark mark at the point, the
// frame before shows none, and the world's reset takes the mark away again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "GameDependent_Talvek.h"
#include "foundation/RndGen.h"
#include "foundation/math/Transform.h"
#include "materials/DecalInterface.h"
#include "objects/DamageInfo.h"
#include "objects/DestroyableObject.h"
#include "physics/PhyWorld.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "support/Screenshot.h"
#include "support/YardGame.h"
#include "world/World.h"

namespace {

// The point of open ground the shot strikes (right of the fire pit, clear of the baked marks and of
// the shadows of the crates, which fall again after the reset).
const VECTOR3 kTarget(4.5f, 0.0f, 6.0f);
// A mark darkens its point by more than this (means of 8-bit channels).
constexpr float kMarkStep = 20.0f;

class YardHit : public ::testing::Test {
protected:
    void RunFrame() { game.RunFrame(); }
    static Camera* YardCamera() { return tvk::test::YardGame::YardCamera(); }
    tvk::test::Screenshot Shot()
    {
        tvk::test::Screenshot shot = game.Shot();
        EXPECT_FALSE(shot.rgb.empty()) << "no screenshot";
        return shot;
    }
    // The darkest of the 3 x 3 pixels about the target's place in the picture.
    float DarkestAtTarget(const tvk::test::Screenshot& shot, Camera& camera) const
    {
        const float darkest = tvk::test::DarkestAbout(shot, camera.GetViewProjMatrix(), kTarget);
        EXPECT_GE(darkest, 0.0f) << "the target lies in the picture";
        return darkest;
    }

    GameDependent_Talvek rules;
    // The mark is a few pixels across at the target: it needs the full window.
    tvk::test::YardGame game{rules, tvk::test::YardGame::Window::kFull};
};

TEST_F(YardHit, AShotOnTheGroundShowsAMarkInTheNextFrameAndTheResetTakesItAway)
{
    // In play: the level handed over and its camera made current by its script.
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.RunUntilInPlay());
    for (int i = 0; i < 3; ++i) RunFrame();
    Camera* camera = YardCamera();
    ASSERT_NE(camera, nullptr);
    // The dynamic crates fall as play begins and their shadows pass over the ground, and textures
    // still streaming in change the picture (on a loaded machine, for many frames): let three
    // seconds of play pass, then wait until the target's place looks the same two frames running.
    for (int i = 0; i < 90; ++i) RunFrame();
    ASSERT_TRUE(game.RunUntilQuiet());
    float previous = -1.0f;
    for (int i = 0; i < 120; ++i) {
        RunFrame();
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

    RunFrame();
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
    // The mark's size and turn are drawn from the shared generator, whose state depends on all
    // that drew before (particles, timing): a fixed seed gives the same mark every run, and one
    // that does not shrink to a sliver seen at this grazing angle.
    g_global_rnd.Seed(1);
    ground->PointHit(hit, &stop);
    ASSERT_EQ(DecalInterface::GetDecalCount(), decals + 1) << "the shot in the camera's view lays a decal";
    // The next frame builds the decal; its block reaches the device through the render queue,
    // whose drain stops after 30 ms a frame, so on a loaded machine it may show a few frames later.
    const float unmarked = DarkestAtTarget(before, *camera);
    ASSERT_TRUE(game.RunUntilQuiet());
    float marked = DarkestAtTarget(Shot(), *camera);
    for (int i = 0; i < 30 && !(marked + kMarkStep < unmarked); ++i) {
        RunFrame();
        marked = DarkestAtTarget(Shot(), *camera);
    }
    EXPECT_LT(marked + kMarkStep, unmarked) << "the frames after the shot show its mark";

    g_world->Reset();
    EXPECT_EQ(DecalInterface::GetDecalCount(), 0) << "the shots' decals last until the level is reset";
    // Seen from the same camera again.
    camera->Activate();
    for (int i = 0; i < 3; ++i) RunFrame();
    EXPECT_GT(DarkestAtTarget(Shot(), *camera), marked + kMarkStep) << "the reset took the mark away";
}

}  // namespace
