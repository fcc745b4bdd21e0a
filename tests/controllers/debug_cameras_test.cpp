// The debug controller and its fly camera: the tools and their sets, the flight's speed
// multiplier and its text, the boost, the pitch limit, the player's mask and camera, and a player
// controller's actor put where the flight ended.
#include <gtest/gtest.h>

#include "controllers/DebugController.h"
#include "controllers/FreeCamera.h"
#include "controllers/PlayerControllerFixture.h"
#include "controllers/WeaponTweak.h"
#include "controllers/WorldTweak.h"
#include "input/KeyBindings.h"
#include "scene/Camera.h"
#include "support/DebugToolsFixture.h"

namespace {

// Gives the world a local player and a current camera before any flight starts, since activation
// needs the player and takes its view from that camera.
class DebugCameras : public ::testing::Test, public tvk::test::DebugToolsFixture {
protected:
    DebugCameras()
    {
        player = AddActor(10, INPUT_LOCAL_PLAYER);
        view = new Camera();
        view->SetID(11);
        view->SetPosition({1.0f, 2.0f, 3.0f});
        view->SetRotation(VECTOR3{0.2f, 0.5f, 0.0f});
        world->AddObjectToWorld(view, false);
        world->SetCurrentCamera(view);
        // The fly camera is fetched after Initialize; the pointer belongs to debug and must not be
        // used once debug is gone.
        debug.Initialize(nullptr);
        fly = debug.GetFlyCameraController();
    }

    // One frame of dt seconds: the input poll, then the flight.
    void Frame(float dt = 0.1f)
    {
        // The poll has to come first, or the flight would work with the input of the frame before
        // and each count of frames below would be off by one.
        rig.Poll();
        fly->AdvanceTime(dt);
    }

    PlayerActor* player = nullptr;
    Camera* view = nullptr;
    csDebugController debug;
    csControllerFlyCamera* fly = nullptr;
};

TEST_F(DebugCameras, TheDebugControllerMakesItsToolsWithTheirSets)
{
    ASSERT_NE(fly, nullptr);
    ASSERT_NE(debug.GetWeaponTweakController(), nullptr);
    ASSERT_NE(debug.GetWorldTweakController(), nullptr);
    // The two arrays run in parallel: tool i must have exactly one set, read from section i.
    const csBaseController* tools[] = {&debug, fly, debug.GetWeaponTweakController(), debug.GetWorldTweakController()};
    const char* sections[] = {"debug", "flycamera", "weapontweak", "worldtweak"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(tools[i]->GetSchemasCount(), 1) << sections[i];
        ASSERT_NE(tools[i]->GetBindings(0), nullptr) << sections[i];
        EXPECT_STREQ(tools[i]->GetBindings(0)->GetSectionName(), sections[i]);
    }
    EXPECT_FALSE(debug.IsHudHidden());
    EXPECT_FALSE(fly->IsActive());
    EXPECT_EQ(fly->GetSpeedMultiplier(), 16.0f);
    debug.Reset();
    EXPECT_EQ(debug.GetStopwatchMilliseconds(), 0.0f);
}

TEST_F(DebugCameras, ActivatingTakesThePlayersViewAndMasksItUntilDeactivated)
{
    fly->Activate();
    ASSERT_TRUE(fly->IsActive());
    auto* camera = dynamic_cast<Camera*>(world->GetFlyCamera());
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(world->GetCurrentCamera(), camera);
    // The height of 2 and the yaw of 0.5 are those the constructor gave to view, so the flight
    // starts from the view the player had.
    EXPECT_EQ(camera->GetPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(camera->GetRotation().y, 0.5f);
    EXPECT_TRUE(ControllerOf(player).GetMaskInput());
    fly->Deactivate();
    EXPECT_FALSE(fly->IsActive());
    EXPECT_FALSE(ControllerOf(player).GetMaskInput());
    EXPECT_EQ(world->GetCurrentCamera(), view);
}

TEST_F(DebugCameras, WithoutALocalPlayerNothingHappens)
{
    // The camera stays current, so the missing player alone is what keeps Activate from starting a
    // flight.
    world->RemoveLocalPlayer(player);
    fly->Activate();
    EXPECT_FALSE(fly->IsActive());
    EXPECT_EQ(world->GetCurrentCamera(), view);
}

TEST_F(DebugCameras, TheSpeedMultiplierGrowsToAHundredAndItsTextStaysTwoSeconds)
{
    fly->Activate();
    rig.Key(SDL_SCANCODE_PAGEUP, true);
    Frame();
    EXPECT_NEAR(fly->GetSpeedMultiplier(), 17.6f, 1e-4f) << "about 1.6 per 0.1 s from 16";
    // The change sets the text's time to 2 s, and the same frame then takes off its own 0.1 s.
    EXPECT_NEAR(fly->GetMultiplierDisplayTime(), 1.9f, 1e-5f);
    // At a constant 1.6 a frame, forty more frames would end at 17.6 + 64 = 81.6. Reaching 100
    // shows that the step grows with the multiplier, and the exact match shows that it stops
    // there.
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(fly->GetSpeedMultiplier(), 100.0f);
    rig.Key(SDL_SCANCODE_PAGEUP, false);
    for (int i = 0; i < 15; ++i) Frame();
    // The last frame with the key held left 1.9 s, and fifteen frames without it take off 1.5.
    EXPECT_NEAR(fly->GetMultiplierDisplayTime(), 0.4f, 1e-4f) << "shown for 2 s after the last change";
    // Ten frames would take 1.0 s from the 0.4 left, so the time has to stop at zero and not go
    // negative.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(fly->GetMultiplierDisplayTime(), 0.0f);
    rig.Key(SDL_SCANCODE_PAGEDOWN, true);
    for (int i = 0; i < 200; ++i) Frame();
    EXPECT_EQ(fly->GetSpeedMultiplier(), 1.0f);
}

TEST_F(DebugCameras, TheModifierFliesFiveTimesAsFar)
{
    fly->Activate();
    Camera* camera = dynamic_cast<Camera*>(world->GetCurrentCamera());
    ASSERT_NE(camera, nullptr);
    rig.Key(SDL_SCANCODE_W, true);
    VECTOR3 before = camera->GetPosition();
    Frame();
    VECTOR3 plain = camera->GetPosition();
    plain -= before;
    // W stays down, so this frame differs from the one before by the modifier alone.
    rig.Key(SDL_SCANCODE_LSHIFT, true);
    before = camera->GetPosition();
    Frame();
    VECTOR3 boosted = camera->GetPosition();
    boosted -= before;
    const float plain_length = std::sqrt(plain.x * plain.x + plain.y * plain.y + plain.z * plain.z);
    const float boosted_length = std::sqrt(boosted.x * boosted.x + boosted.y * boosted.y + boosted.z * boosted.z);
    // 0.1 s at the starting multiplier of 16 is 1.6 units, which makes the boosted frame 8.
    EXPECT_NEAR(plain_length, 0.1f * 16.0f, 1e-4f) << "direction x dt x multiplier";
    EXPECT_NEAR(boosted_length, 5.0f * plain_length, 1e-4f);
}

TEST_F(DebugCameras, LookingUpStopsAtEightyDegrees)
{
    fly->Activate();
    Camera* camera = dynamic_cast<Camera*>(world->GetCurrentCamera());
    ASSERT_NE(camera, nullptr);
    for (int i = 0; i < 6; ++i) {
        rig.Motion(0, 400);
        Frame();
    }
    EXPECT_FLOAT_EQ(camera->GetRotation().x, csControllerFlyCamera::kMaxPitch);
    // Twice as many frames as on the way up, because the pitch now has to cross from one limit to
    // the other.
    for (int i = 0; i < 12; ++i) {
        rig.Motion(0, -400);
        Frame();
    }
    EXPECT_FLOAT_EQ(camera->GetRotation().x, -csControllerFlyCamera::kMaxPitch);
}

// The cameras of the player fixture's world, its fly camera among them (installed before the world).
class FlyBackCameras : public tvk::WorldSeam {
public:
    // Installing here and uninstalling in the destructor ties the seam to this object's lifetime,
    // so a test that ends early still removes it.
    FlyBackCameras() { Install(this); }
    ~FlyBackCameras() override { Uninstall(this); }
    // A copy would never have been installed, yet its destructor would call Uninstall.
    FlyBackCameras(const FlyBackCameras&) = delete;
    FlyBackCameras& operator=(const FlyBackCameras&) = delete;
    ClipObject* CreateCamera(World&) override { return new Camera(); }
};

class FlyBack : public ::testing::Test {
protected:
    // Must stay declared above the fixture: the cameras are then in place before the fixture
    // builds its world, and are removed after that world is gone.
    FlyBackCameras cameras;
    tvk::test::PlayerControllerFixture fixture;
};

TEST_F(FlyBack, DeactivatingPutsThePlayerWhereTheFlightEndedLookingItsWay)
{
    tvk::test::ScriptedPlayer& player = fixture.AddStartedPlayer();
    World& world = fixture.scene.world;
    Camera* eye = player.GetControlledCamera();
    ASSERT_NE(eye, nullptr);
    ASSERT_EQ(world.GetCurrentCamera(), eye);
    csControllerFlyCamera fly;
    fly.Activate();
    ASSERT_TRUE(fly.IsActive());
    auto* flight = dynamic_cast<Camera*>(world.GetFlyCamera());
    ASSERT_NE(flight, nullptr);
    // The flight camera is moved directly, with no input or frames, so the end of the flight is
    // known exactly.
    flight->SetPosition(VECTOR3(4.0f, 2.5f, -3.0f));
    flight->SetRotation(VECTOR3(-0.3f, 1.0f, 0.0f));

    fly.Deactivate();
    EXPECT_FALSE(player.GetMaskInput());
    EXPECT_EQ(world.GetCurrentCamera(), eye);
    // The match is made at the eye and not at the body's origin, so the actor has to be placed
    // with the eye's offset from it taken into account.
    EXPECT_NEAR(mtLength(eye->GetPosition() - flight->GetPosition()), 0.0f, 1e-4f);
    EXPECT_NEAR(mtLength(eye->GetDirection() - flight->GetDirection()), 0.0f, 1e-4f);
    EXPECT_NEAR(player.GetYaw(), 1.0f, 1e-5f) << "the body turned with the view";
}

}  // namespace
