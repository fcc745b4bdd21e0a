// A local player's weapon and the player controller that holds it: the shake goes into the
// controller's camera kick angles (and so into the camera), automatic fire climbs the view, the
// controller's velocity makes the hip shot less accurate, and in a shooting gallery with the weapon
// hidden the flash starts on the controller's shoot ray.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "controllers/PlayerCameraScreenAim.h"
#include "controllers/PlayerControllerFixture.h"
#include "files/XMLClass.h"
#include "foundation/RndGen.h"
#include "objects/ObjectFactory.h"
#include "particles/Emitter.h"
#include "particles/Particle.h"
#include "scene/Camera.h"
#include "support/ParticleFixture.h"
#include "weapons/wsInventory.h"
#include "weapons/wsWeapon.h"

namespace tvk::test {
namespace {

class PlayerRecoilTest : public ::testing::Test {
protected:
    PlayerRecoilTest() : player(fixture.AddStartedPlayer()) {}
    ~PlayerRecoilTest() override { wsWeapon::ResetStatics(); }

    // A new weapon of the player's, made from definition attributes as its template makes one.
    void Arm(const std::string& attributes)
    {
        weapon = std::make_unique<wsWeapon>();
        weapon->Initialize();
        XMLClass xml;
        const std::string text = "<?xml version=\"1.0\"?>\n<weapon " + attributes + "/>\n";
        ASSERT_EQ(xml.Read(text.c_str(), 0), 0u);
        weapon->ParseXMLElement(&xml);
        weapon->SetOwner(fixture.player_actor);
        ASSERT_TRUE(weapon->IsOwnerLocalPlayer());
    }
    // The recoil of `frames` frames of barrel 0 firing with fire held for `held` seconds.
    void Fire(int frames, float held, float dt = 1.0f / 30.0f)
    {
        for (int i = 0; i < frames; ++i) {
            weapon->GetBarrel(false).time_since_shot = 0.0f;
            weapon->GetBarrel(false).fire_held_time = held;
            weapon->KickOffset(dt);
        }
    }
    float Pitch() { return player.GetCameraRotation().x; }

    PlayerControllerFixture fixture;
    ScriptedPlayer& player;
    std::unique_ptr<wsWeapon> weapon;
};

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

TEST_F(PlayerRecoilTest, TheShakeBecomesTheControllersCameraKickAnglesAndTurnsTheCamera)
{
    ASSERT_TRUE(fixture.ready);
    Arm("rate_of_fire=\"2\" auto_mode=\"false\"");
    g_global_rnd.Seed(5);
    Fire(6, 0.0f);
    const VECTOR3 kick = weapon->GetKickCamRot();
    ASSERT_GT(mtLength(kick), 0.0f);
    EXPECT_EQ(mtDistance(player.GetCameraRotShootOffset(), kick), 0.0f);

    // The camera is placed from the view angles with the kick on top.
    fixture.Step();
    const Camera* camera = fixture.player_actor->GetCamera();
    ASSERT_NE(camera, nullptr);
    const VECTOR3 shaken = camera->GetRotation();
    player.SetCameraRotShootOffset(VECTOR3(0.0f, 0.0f, 0.0f));
    fixture.Step();
    EXPECT_NEAR(mtDistance(shaken - camera->GetRotation(), kick), 0.0f, 1e-5f);
    player.SetCameraRotShootOffset(kick);

    // Nothing fired: the shake dies away in the controller too.
    weapon->GetBarrel(false).time_since_shot = 1.0f;
    weapon->KickOffset(1.0f / 30.0f);
    EXPECT_LT(mtLength(weapon->GetKickCamRot()), mtLength(kick));
    EXPECT_EQ(mtDistance(player.GetCameraRotShootOffset(), weapon->GetKickCamRot()), 0.0f);
    weapon->KickOffset(0.2f);
    EXPECT_EQ(mtLength(player.GetCameraRotShootOffset()), 0.0f) << "a long frame damps it to rest";
}

TEST_F(PlayerRecoilTest, HeldAutomaticFireClimbsTheViewPastItsStartTime)
{
    ASSERT_TRUE(fixture.ready);
    struct Case {
        const char* name;
        const char* attributes;
        float held;
        float climb;  // radians a frame of 1/30 s
    };
    // 0.15 × u × dt × π/2 × up speed × min(held − start, 0.6), start 0.6 s by default.
    const float rate = 0.15f * (1.0f / 30.0f) * std::numbers::pi_v<float> / 2.0f;
    const Case cases[] = {
        {"before the start time", "rate_of_fire=\"10\"", 0.5f, 0.0f},
        {"0.3 s past it", "rate_of_fire=\"10\"", 0.9f, rate * 0.3f},
        {"at most 0.6 s counts", "rate_of_fire=\"10\"", 3.0f, rate * 0.6f},
        {"its own start and speed", "rate_of_fire=\"10\" shoot_up_start_time=\"0.2\" shoot_up_speed=\"2\"", 0.5f,
         rate * 2.0f * 0.3f},
        {"semi-automatic: no climb", "rate_of_fire=\"10\" auto_mode=\"false\"", 3.0f, 0.0f},
        {"too slow for automatic: no climb", "rate_of_fire=\"4\"", 3.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Arm(c.attributes);
        player.SetCameraRotation(VECTOR3(0.0f, 0.0f, 0.0f));
        player.SetCameraRotShootOffset(VECTOR3(0.0f, 0.0f, 0.0f));
        g_global_rnd.Seed(3);
        Fire(1, c.held);
        // The pitch goes down from level, wrapped into 0..2π.
        const float pitch = Pitch() > std::numbers::pi_v<float> ? Pitch() - kTwoPi : Pitch();
        EXPECT_NEAR(pitch, -c.climb, 1e-6f) << c.name;
    }
}

// Rail play's flickering field of view takes the place of the shake and the climb.
TEST_F(PlayerRecoilTest, RailPlaysFieldOfViewKickLeavesTheViewAlone)
{
    ASSERT_TRUE(fixture.ready);
    Arm("rate_of_fire=\"10\" rail_mode_kick_fov_duration=\"0.2\" rail_mode_kick_fov_amplitude=\"0.05\"");
    player.SetCameraRotation(VECTOR3(0.0f, 0.0f, 0.0f));
    g_global_rnd.Seed(5);
    Fire(6, 3.0f);
    ASSERT_GT(mtLength(weapon->GetKickCamRot()), 0.0f);
    EXPECT_EQ(mtLength(player.GetCameraRotShootOffset()), 0.0f);
    EXPECT_EQ(Pitch(), 0.0f);
}

TEST_F(PlayerRecoilTest, AViewAlreadyLookingSteeplyUpDoesNotClimb)
{
    ASSERT_TRUE(fixture.ready);
    Arm("rate_of_fire=\"10\"");
    // 60 degrees up: the camera's view direction has a vertical component of about 0.87.
    player.SetCameraRotation(VECTOR3(kTwoPi - 60.0f * std::numbers::pi_v<float> / 180.0f, 0.0f, 0.0f));
    fixture.Step();
    ASSERT_GT(fixture.player_actor->GetCamera()->GetDirection().y, 0.8f);
    const float before = Pitch();
    Fire(1, 3.0f);
    EXPECT_FLOAT_EQ(Pitch(), before);
}

TEST_F(PlayerRecoilTest, TheControllersVelocityLowersTheHipAccuracy)
{
    ASSERT_TRUE(fixture.ready);
    Arm("accuracy=\"0.9\" aim_accuracy=\"1.0\"");
    weapon->GetBarrel(false).fire_held_time = 1.0f;  // the base accuracy itself
    fixture.Step();
    ASSERT_EQ(player.GetVelocity(), 0.0f) << "standing still, looking nowhere";
    EXPECT_NEAR(weapon->GetActualAccuracy(1.0f), 0.9f, 1e-6f);

    player.axes["LookHorizontal"] = 50.0f;
    fixture.Step();
    const float v = player.GetVelocity();
    ASSERT_GT(v, 0.0f) << "turning the view spreads the crosshair";
    EXPECT_NEAR(weapon->GetActualAccuracy(1.0f), 0.9f / (1.0f + 0.2f * v), 1e-6f);
}

TEST_F(PlayerRecoilTest, InAShootingGalleryWithTheWeaponHiddenOnlyTheShotPinsFlashStartsOnTheShootRay)
{
    ASSERT_TRUE(fixture.ready);
    ObjectFactory::getInstance().registerObjects();
    ParticleStatics particles;
    constexpr char kFlash[] = "particles\\test\\gallery_flash";
    Particle* flash = Particle::CreateParticle();
    flash->SetName(kFlash);
    AddEmitter(*flash, 0, nullptr, {{"0", "1", "1"}});
    Particle::ComputeFlags(false);

    Actor& actor = *fixture.player_actor;
    wsInventory inventory;
    inventory.SetOwner(&actor);
    actor.AttachInventory(&inventory);
    Arm("");
    const int shot = weapon->AddShootEmitter(kFlash, "pin_shot", false);
    const int tip = weapon->AddShootEmitter(kFlash, "hand_tip", false);
    ASSERT_GE(shot, 0);
    ASSERT_GE(tip, 0);
    weapon->wsItem::GetAnimationMixer()->SetMeshContainer(fixture.anim.Figure());
    weapon->wsItem::GetAnimationMixer()->CreateAnimableObject();
    ASSERT_NE(weapon->GetAnimableObject(), nullptr);
    ASSERT_TRUE(actor.IsFirstPersonView());
    inventory.StartShootingGallery();
    inventory.HideWeapon();

    weapon->GetBarrel(false).shot_particles_pending = true;
    weapon->AfterAdvanceTime();
    Emitter* onRay = weapon->GetEmitter(shot, true);
    ASSERT_TRUE(onRay->IsActive());
    EXPECT_FALSE(weapon->GetEmitter(tip, true)->IsActive()) << "only the shot pin's flash";
    const csPlayerCameraScreenAim* aim = player.GetCameraScreenAim();
    EXPECT_NEAR(mtDistance(onRay->GetPosition(), aim->GetShootPosition() + aim->GetShootDirection() * 0.1f), 0.0f,
                1e-5f);
    EXPECT_FLOAT_EQ(onRay->GetFovBias(), actor.GetCamera()->GetFov()) << "the view camera's field of view";

    weapon.reset();
    actor.AttachInventory(nullptr);
    Emitter::ResetEmitters();
}

}  // namespace
}  // namespace tvk::test
