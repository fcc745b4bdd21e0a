// The tweak controllers: the world tweak's items, lights and renderer values with their limits,
// the weapon tweak's flags and mask.
#include <gtest/gtest.h>

#include "controllers/WeaponTweak.h"
#include "controllers/WorldTweak.h"
#include "render/Renderer.h"
#include "scene/AmbientLight.h"
#include "support/DebugToolsFixture.h"

namespace {

// The tests drive the two tweak controllers as a user would, through simulated keys: a key goes
// down on the rig, a frame polls the input and advances the world tweak, and the outcome is read
// back from the renderer, the light or the player's input mask. A test has to activate a
// controller before its keys count. A key pressed without Tap stays down, so its change repeats in
// each following frame.
class TweakControllers : public ::testing::Test, public tvk::test::DebugToolsFixture {
protected:
    TweakControllers()
    {
        player = AddActor(10, INPUT_LOCAL_PLAYER);
        world_tweak.Initialize(nullptr);
        weapon_tweak.Initialize(nullptr);
    }
    // The weapon tweak's flags are static and outlive the fixture, so they are put back for the
    // next test.
    ~TweakControllers() override { csControllerWeaponTweak::ResetStatics(); }

    void Frame(float dt = 0.1f)
    {
        // The poll comes first, so that the step sees the key changes made since the last frame.
        rig.Poll();
        world_tweak.AdvanceTime(dt);
    }
    // Presses and releases the key over two frames.
    void Tap(SDL_Scancode key)
    {
        rig.Key(key, true);
        Frame();
        // The release needs a frame of its own: without it a second Tap of the same key would find
        // the key still down and not count as a new press.
        rig.Key(key, false);
        Frame();
    }

    PlayerActor* player = nullptr;
    Renderer renderer;
    csControllerWorldTweak world_tweak;
    csControllerWeaponTweak weapon_tweak;
};

TEST_F(TweakControllers, ItemsWrapBothWays)
{
    world_tweak.Activate();
    EXPECT_TRUE(ControllerOf(player).GetMaskInput());
    EXPECT_EQ(world_tweak.GetSelectedItem(), csControllerWorldTweak::kAmbient);
    Tap(SDL_SCANCODE_UP);
    EXPECT_EQ(world_tweak.GetSelectedItem(), csControllerWorldTweak::kHdr) << "before 0 comes HDR";
    Tap(SDL_SCANCODE_DOWN);
    EXPECT_EQ(world_tweak.GetSelectedItem(), csControllerWorldTweak::kAmbient);
    world_tweak.Deactivate();
    EXPECT_FALSE(ControllerOf(player).GetMaskInput());
}

TEST_F(TweakControllers, BlurValuesStopAtTheirFloorAndCeiling)
{
    // The maximum depth goes below its floor in the first frame (0.5 - 1 = -0.5), and the
    // intensity would reach 0.95 + 10 x 0.01 = 1.05, so both have to be clamped.
    renderer.SetDOFParam(5.0f, 0.5f, 0.95f);
    world_tweak.Activate();
    Tap(SDL_SCANCODE_DOWN);
    Tap(SDL_SCANCODE_DOWN);
    ASSERT_EQ(world_tweak.GetSelectedItem(), csControllerWorldTweak::kBlur);
    rig.Key(SDL_SCANCODE_KP_5, true);  // Param2Down: the maximum depth, 1 a frame
    rig.Key(SDL_SCANCODE_KP_9, true);  // Param3Up: the intensity, 0.01 a frame
    for (int i = 0; i < 10; ++i) Frame();
    float min_depth = 0.0f, max_depth = 0.0f, intensity = 0.0f;
    renderer.GetDOFParam(min_depth, max_depth, intensity);
    EXPECT_FLOAT_EQ(max_depth, csControllerWorldTweak::kMinBlurValue);
    EXPECT_FLOAT_EQ(intensity, 1.0f);
    EXPECT_FLOAT_EQ(min_depth, 5.0f) << "untouched";
}

TEST_F(TweakControllers, HdrValuesKeepTheirRanges)
{
    // The average starts 0.02 below its ceiling and the darkening 0.05 above its floor. Both must
    // arrive within five frames and then stay there.
    renderer.SetHDRParam(0.98f, 0.05f, 1.0f, 2.0f, 0.3f, true);
    world_tweak.Activate();
    Tap(SDL_SCANCODE_UP);
    ASSERT_EQ(world_tweak.GetSelectedItem(), csControllerWorldTweak::kHdr);
    rig.Key(SDL_SCANCODE_KP_7, true);  // Param1Up: the average intensity
    rig.Key(SDL_SCANCODE_KP_5, true);  // Param2Down: the maximum darkening
    for (int i = 0; i < 5; ++i) Frame();
    float average = 0.0f, darkening = 0.0f, brightening = 0.0f, blur = 0.0f, rays = 0.0f;
    renderer.GetHDRParam(average, darkening, brightening, blur, rays);
    EXPECT_FLOAT_EQ(average, 1.0f);
    EXPECT_FLOAT_EQ(darkening, 0.0f);
    EXPECT_FLOAT_EQ(brightening, 1.0f);
    EXPECT_FLOAT_EQ(rays, 0.3f);
}

TEST_F(TweakControllers, TheFirstAmbientLightIsEditedWithinZeroToOne)
{
    auto* light = new AmbientLight();
    light->SetID(20);
    light->SetIntensity(0.9f);
    light->SetColor(COLOR(0.1f, 0.5f, 0.5f, 1.0f));
    // The light joins the world before Activate, and the tweak holds it right after, with no frame
    // run in between.
    world->AddObjectToWorld(light, false);
    world_tweak.Activate();
    ASSERT_EQ(world_tweak.GetAmbientLight(), light);
    EXPECT_EQ(world_tweak.GetDirectionalLight(), nullptr);
    rig.Key(SDL_SCANCODE_KP_7, true);  // Param1Up: the intensity
    rig.Key(SDL_SCANCODE_KP_5, true);  // Param2Down: red
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_FLOAT_EQ(light->GetIntensity(), 1.0f);
    EXPECT_FLOAT_EQ(light->GetColor().r, 0.0f);
    EXPECT_FLOAT_EQ(light->GetColor().g, 0.5f) << "untouched";
}

TEST_F(TweakControllers, TheWeaponTweakFlagsTheWeaponsAndMasksThePlayer)
{
    // No frame runs in this test: Activate and Deactivate alone set and clear the flag and the
    // mask.
    weapon_tweak.Activate();
    EXPECT_TRUE(weapon_tweak.IsActive());
    EXPECT_TRUE(csControllerWeaponTweak::s_weapon_tweak);
    EXPECT_EQ(csControllerWeaponTweak::s_tweak_mode_ix, -1);
    EXPECT_TRUE(ControllerOf(player).GetMaskInput());
    weapon_tweak.Deactivate();
    EXPECT_FALSE(csControllerWeaponTweak::s_weapon_tweak);
    EXPECT_FALSE(ControllerOf(player).GetMaskInput());
}

}  // namespace
