// A bot on a mounted gun: the three pose clips make the gun's mixer a blender; putting the bot on
// the gun places it at the gun facing the gun's way, takes its capsule out of physics, hides what
// its right hand holds and poses it through its own blender, whose pitch weights follow the gun's
// aim at its target; the bot leaves when its target comes closer than the release distance, or,
// dead, at the gun's next frame (without its capsule back).
#include <gtest/gtest.h>

#include "actors/ActorProperties.h"
#include "anim/asAbstractAnimableObject.h"
#include "controllers/ControllerFixture.h"
#include "foundation/math/Angles.h"
#include "gameplay/objects/MountedWeapon.h"

namespace tvk::test {
namespace {

constexpr float kBotStep = 1.0f / 30.0f;
constexpr float kBotDeg = 0.017453292f;

class MountedWeaponBotTest : public ::testing::Test {
protected:
    MountedWeaponBotTest()
    {
        // The local player, whose controller loads the pose clips.
        Actor* player = fixture.AddActor<Actor>(1, ControllableObject::kFirstLocalPlayer, VECTOR3(0.0f, 0.0f, -20.0f));
        fixture.scene.world.AddPlayer(player);
        bot = fixture.AddActor<Actor>(2, INPUT_AI, VECTOR3(5.0f, 0.0f, 0.0f));
        bot->SetActorProperties(new ActorProperties(bot));
        bot->SetHidden(false);
        target = fixture.AddActor<Actor>(3, INPUT_AI, VECTOR3(0.0f, 0.0f, 40.0f));
    }
    // The gun at the origin turned by the yaw, with the figure for its mesh, the pose clips and its
    // muzzle (without which it does not aim), attacking the target.
    MountedWeapon& AddGun(float yaw_degrees)
    {
        auto* gun = new MountedWeapon();
        gun->SetID(50);
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetRotationY(yaw_degrees * kBotDeg);
        gun->SetBaseMatrix(place);
        fixture.scene.world.AddObjectToWorld(gun, true);
        gun->Initialize();
        fixture.anim.Figure();
        gun->SetMesh("models/figure.msh");
        fixture.anim.settle();
        gun->LoadSpecialAnims("anims/ctl/idle.ani", "anims/ctl/walk.ani", "anims/ctl/special.ani");
        gun->CreateShootEmitter("", "pin_muzzle");
        gun->scSetAttackTarget(target);
        return *gun;
    }
    static asAbstractAnimableObject* BlenderOf(asAnimationMixer* mixer)
    {
        asAbstractAnimableObject* body = mixer ? mixer->GetAnimableObject() : nullptr;
        return body ? body->GetComponent("Blender") : nullptr;
    }
    static float Yaw(const MATRIX4& m) { return mtGetYawFromDirVector(m.GetRow(2)); }

    ControllerFixture fixture;
    Actor* bot = nullptr;
    Actor* target = nullptr;
};

TEST_F(MountedWeaponBotTest, TheBotIsPlacedAndPosedAtTheGunAndFollowsItsAim)
{
    MountedWeapon& gun = AddGun(30.0f);
    ASSERT_NE(BlenderOf(gun.GetWeaponMixer()), nullptr) << "the pose clips make the gun's mixer a blender";
    ASSERT_TRUE(ControllerFixture::ControllerOf(*bot).IsCapsuleInPhysics());

    gun.UseAIWeapon(bot);
    ASSERT_EQ(gun.GetUser(), bot);
    EXPECT_FALSE(ControllerFixture::ControllerOf(*bot).IsCapsuleInPhysics());
    EXPECT_NEAR(mtLength(bot->GetPosition() - gun.GetPosition()), 0.0f, 1e-3f) << "the figure has no \"pin_actor\"";
    EXPECT_NEAR(mtWrapAnglePI(Yaw(bot->GetCurrentMatrix()) - Yaw(gun.GetCurrentMatrix())), 0.0f, 1e-3f);
    EXPECT_FALSE(bot->GetActorProperties()->GetEnablePlayHitAnim());
    ASSERT_NE(BlenderOf(bot->GetAnimationMixer()), nullptr);
    EXPECT_EQ(bot->GetAnimationMixer()->GetBlenderTargetWeight(0), 0.0f);

    // A second bot finds the gun taken.
    Actor* other = fixture.AddActor<Actor>(4, INPUT_AI, VECTOR3(-5.0f, 0.0f, 0.0f));
    other->SetHidden(false);
    gun.UseAIWeapon(other);
    EXPECT_EQ(gun.GetUser(), bot);
    EXPECT_TRUE(ControllerFixture::ControllerOf(*other).IsCapsuleInPhysics());

    // The target high ahead: the gun pitches towards it and the poses blend away from the middle.
    MATRIX4 high = MATRIX4::IdentityMatrix;
    high.SetTranslation(gun.GetPosition() + gun.GetDirection() * 10.0f + VECTOR3(0.0f, 6.0f, 0.0f));
    target->SetCurrentMatrix(high);
    // The world's clock runs: the gun tests its line of sight to the target every 0.2 s.
    for (int i = 0; i < 30; ++i) {
        fixture.scene.world.SetTimeValue(fixture.scene.world.GetTimeValue() + kBotStep);
        gun.AdvanceTime(kBotStep);
    }
    asAnimationMixer& poses = *bot->GetAnimationMixer();
    const float middle = poses.GetBlenderTargetWeight(1);
    EXPECT_LT(middle, 1.0f);
    EXPECT_NEAR(poses.GetBlenderTargetWeight(2) + poses.GetBlenderTargetWeight(3), 1.0f - middle, 1e-4f);
    EXPECT_GT(poses.GetBlenderTargetWeight(2) + poses.GetBlenderTargetWeight(3), 0.0f);
    EXPECT_EQ(gun.GetUser(), bot) << "the target is beyond the release distance";

    // The target walks up within the release distance: the bot leaves, its capsule back.
    gun.setAi_auto_release_mw_distance(4);
    MATRIX4 near = MATRIX4::IdentityMatrix;
    near.SetTranslation(bot->GetPosition() + VECTOR3(2.0f, 0.0f, 0.0f));
    target->SetCurrentMatrix(near);
    gun.AdvanceTime(kBotStep);
    EXPECT_EQ(gun.GetUser(), nullptr);
    EXPECT_TRUE(ControllerFixture::ControllerOf(*bot).IsCapsuleInPhysics());
    EXPECT_TRUE(bot->GetActorProperties()->GetEnablePlayHitAnim());
    EXPECT_EQ(BlenderOf(bot->GetAnimationMixer()), nullptr) << "the poses leave the bot's mixer";
}

TEST_F(MountedWeaponBotTest, ADeadBotIsReleasedAtTheGunsNextFrameWithoutItsCapsule)
{
    MountedWeapon& gun = AddGun(0.0f);
    gun.UseAIWeapon(bot);
    ASSERT_EQ(gun.GetUser(), bot);
    bot->SetDestroyed(true);
    EXPECT_EQ(gun.GetUser(), bot) << "until the gun's frame";
    gun.AdvanceTime(kBotStep);
    EXPECT_EQ(gun.GetUser(), nullptr);
    EXPECT_FALSE(ControllerFixture::ControllerOf(*bot).IsCapsuleInPhysics()) << "a dead bot stays out of physics";
    EXPECT_EQ(BlenderOf(bot->GetAnimationMixer()), nullptr);

    // A hidden bot is never put on the gun.
    Actor* hidden = fixture.AddActor<Actor>(5, INPUT_AI, VECTOR3(-5.0f, 0.0f, 0.0f));
    hidden->SetHidden(true);
    gun.UseAIWeapon(hidden);
    EXPECT_EQ(gun.GetUser(), nullptr);
}

}  // namespace
}  // namespace tvk::test
