// The screen aim in a world: the field of view of the world's camera scales its rules, and in a
// rail mode's shooting state the auto-shot bonus puts the reticle on the nearest animal that is
// neither destroyed nor hidden.
#include <gtest/gtest.h>

#include <cmath>

#include "PlayerCameraFixture.h"
#include "controllers/PlayerCameraView.h"
#include "foundation/math/Transform.h"
#include "objects/DestroyableObject.h"
#include "objects/ObjectTypes.h"
#include "world/World.h"

namespace {

using tvk::test::CameraPlayer;

class FakeAnimal : public DestroyableObject {
public:
    FakeAnimal() { SetType(OT_ANIMAL); }
    const char* getObjTypeName() override { return "Animal"; }
    bool IsHidden() override { return hidden; }
    bool hidden = false;
};

class ShootingRailPlayer : public CameraPlayer {
public:
    bool IsRailModeShooting() override { return true; }
};

TEST(PlayerCameraWorld, TheWorldCamerasFieldOfViewScalesTheSecondAxis)
{
    CameraPlayer player;
    World world(true);
    Camera view;
    view.SetFov(2.0f * tvk::kReferenceFov);
    world.SetCurrentCamera(&view);
    EXPECT_FLOAT_EQ(tvk::PlayerViewFovScale(), 2.0f);
    player.actions["SALookHorizontal"] = 1000.0f;
    player.aim.UpdateSecondAxis();
    EXPECT_NEAR(player.aim.GetSecondAxis().x, 0.4f * 1.08f * 2.0f, 1e-5f);
    world.SetCurrentCamera(nullptr);
}

TEST(PlayerCameraWorld, TheAutoShotBonusPutsTheReticleOnTheNearestLiveAnimal)
{
    ShootingRailPlayer player;
    World world(true);
    auto add = [&](uint32_t id, const VECTOR3& at) {
        auto* animal = new FakeAnimal();
        animal->SetID(id);
        animal->SetPosition(at);
        world.AddObjectToWorld(animal, false);
        return animal;
    };
    add(501, VECTOR3(0.0f, 1.5f, 2.0f))->SetDestroyed(true);
    add(502, VECTOR3(-1.0f, 1.5f, 3.0f))->hidden = true;
    add(503, VECTOR3(2.0f, 0.0f, 8.0f));
    add(504, VECTOR3(-1.0f, 1.0f, 4.0f));
    player.gallery = true;
    player.aim.EnableAutoShotBonus(true);
    float look_x = 0.0f, look_y = 0.0f;
    player.aim.Update(0.1f, look_x, look_y);
    // The nearest live, shown animal is 504; its point is 0.5 above its position.
    VECTOR3 projected;
    float w = 0.0f;
    mtTransform4(player.camera.GetViewProjMatrix(), VECTOR3(-1.0f, 1.5f, 4.0f), projected, w);
    EXPECT_NEAR(player.aim.GetScreenPos().x, projected.x / std::fabs(w), 1e-5f);
    EXPECT_NEAR(player.aim.GetScreenPos().y, -projected.y / std::fabs(w), 1e-5f);
    EXPECT_LT(player.aim.GetScreenPos().x, 0.0f) << "left of the view";

    // Without the bonus the reticle stays where the look put it.
    player.aim.EnableAutoShotBonus(false);
    player.aim.SetScreenPos(VECTOR2(0.0f, 0.0f));
    player.aim.Update(0.1f, look_x, look_y);
    EXPECT_EQ(player.aim.GetScreenPos().x, 0.0f);
}

}  // namespace
