// The screen aim: which source aims the shots in each style and state, how the reticle moves and
// what becomes of the look input, the pointer's turn at the screen's edge, the eased screen lerp
// (bounded past a second), the cursor-out timer and recentring (which leaves a lock's or a lerp's
// view alone), the second axis, the breathing sway and the shoot matrix of each source.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "PlayerCameraFixture.h"
#include "actors/ActorProperties.h"
#include "controllers/PlayerCameraView.h"
#include "gui/Gui.h"
#include "gui/GuiPage.h"
#include "support/GuiFixture.h"
#include "support/MathExpect.h"

namespace {

using tvk::test::CameraPlayer;
using tvk::test::ExpectNear;

// Feeds a CameraPlayer's screen aim one frame at a time and checks what comes out. A test sets the
// player's style and state flags, passes the look amounts to Update by reference, and reads back
// what Update left of them together with the reticle, the crosshair and the sway. Update also
// chooses the shoot matrix source, and UpdateShootMatrix then works out the position and direction
// from it, so a test that changes the state calls them in that order. The lock, the lerp and the
// sway belong to the same player, so their state alters what the aim does.
constexpr float kStep = 0.1f;

// After a reset the source is the camera, the shoot direction is +z, the cursor-out timer is full
// at 2 and the reticule matrix counts as invalid until a later update produces one.
TEST(PlayerCameraScreenAim, ResetCentresEverythingAndKeepsThePlayer)
{
    CameraPlayer player;
    player.aim.SetScreenPos(VECTOR2(0.5f, 0.5f));
    player.aim.SetCameraAimRotOffset(VECTOR3(1.0f, 1.0f, 1.0f));
    player.aim.Reset();
    EXPECT_EQ(player.aim.GetScreenPos().x, 0.0f);
    EXPECT_EQ(player.aim.GetCameraAimRotOffset().x, 0.0f);
    ExpectNear(player.aim.GetShootDirection(), VECTOR3(0.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(player.aim.GetCursorOutTimer(), 2.0f);
    EXPECT_EQ(player.aim.GetShootMatrixSource(), csPlayerCameraScreenAim::SOURCE_CAMERA);
    ExpectNear(player.aim.GetReticuleMatrix(), MATRIX4::IdentityMatrix, 0.0f);
    EXPECT_FALSE(player.aim.IsValidReticuleMatrix());
    player.aim.UpdateShootMatrix();
    // Still linked to the player.
    ExpectNear(player.aim.GetShootPosition(), player.eye);
}

TEST(PlayerCameraScreenAim, MouseStyleNotAimingPassesTheLookOnAndShowsOnlyTheSecondSway)
{
    CameraPlayer player;
    player.sway.SetAmplitudes(1.0f, 1.0f);
    player.sway.SetWeightRising(false, true);
    // Two seconds of rising weight give the second sway an offset that can be told from zero; the
    // assertion below keeps the later equality checks from passing on 0 == 0.
    for (int i = 0; i < 20; ++i) player.sway.AdvanceTime(kStep);
    ASSERT_NE(player.sway.GetSecondOffset().x, 0.0f);
    float look_x = 0.3f, look_y = -0.2f;
    player.aim.Update(kStep, look_x, look_y);
    EXPECT_EQ(look_x, 0.3f);
    EXPECT_EQ(look_y, -0.2f);
    // The sway goes only into the final position. The stored screen position stays 0, so the
    // offset does not pile up from frame to frame.
    EXPECT_EQ(player.aim.GetFinalScreenPos().x, player.sway.GetSecondOffset().x);
    EXPECT_EQ(player.aim.GetFinalScreenPos().y, player.sway.GetSecondOffset().y);
    EXPECT_EQ(player.aim.GetScreenPos().x, 0.0f);
    EXPECT_EQ(player.crosshair.x, 0.0f) << "the crosshair stays centred in mouse style";
    // The test had set this weight rising, so it was Update that turned it off; the offset still
    // shows in this frame.
    EXPECT_FALSE(player.sway.IsWeight2Rising());
}

// A look amount either moves the reticle or is handed back for the view, not both. The pointer
// without aiming moves the reticle by 0.4 of the look (0.1 gives 0.04); the other rows that use it
// up move it by the full 0.1. A lock frees the reticle even in mouse style, since the view is no
// longer the player's to turn. The first sway needs the scope and no lock.
TEST(PlayerCameraScreenAim, TheSourceTheReticleAndTheSwayFollowStyleAndState)
{
    struct Case {
        const char* name;
        bool aiming, scope, pointer, lock, second_axis;
        csPlayerCameraScreenAim::ShootMatrixSource source;
        float screen_x;  // after a look of 0.1 from the centre
        float look_out;  // the look amount handed back
        bool sway1, sway2;
    };
    using S = csPlayerCameraScreenAim;
    const Case cases[] = {
        {"mouse, not aiming", false, false, false, false, false, S::SOURCE_CAMERA, 0.0f, 0.1f, false, false},
        {"pointer, not aiming", false, false, true, false, false, S::SOURCE_SCREEN_POINT, 0.04f, 0.0f, false, false},
        {"mouse, aiming", true, false, false, false, false, S::SOURCE_MOVABLE_RETICULE, 0.0f, 0.1f, false, true},
        {"mouse, scope", true, true, false, false, false, S::SOURCE_CAMERA, 0.0f, 0.1f, true, false},
        {"pointer, aiming", true, false, true, false, false, S::SOURCE_MOVABLE_RETICULE, 0.1f, 0.0f, false, true},
        {"pointer, scope", true, true, true, false, false, S::SOURCE_SCREEN_POINT, 0.1f, 0.0f, true, true},
        {"lock, aiming", true, false, false, true, false, S::SOURCE_MOVABLE_RETICULE, 0.1f, 0.0f, false, true},
        {"lock, scope", true, true, false, true, false, S::SOURCE_SCREEN_POINT, 0.1f, 0.0f, false, true},
        {"second axis", false, false, false, false, true, S::SOURCE_SCREEN_POINT, 0.1f, 0.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraPlayer player;
        std::unique_ptr<Camera> target;
        if (c.lock) {
            target = std::make_unique<Camera>();
            target->SetID(401);
            target->SetPosition(VECTOR3(0.0f, 1.5f, 10.0f));
            // With a time of 0 no lerp starts, so the rows with a lock show the effect of the lock
            // alone.
            player.lock.SetTarget(target.get(), 0.0f);
        }
        player.aiming = c.aiming;
        player.scope = c.scope;
        player.gallery = c.pointer;
        player.second_axis = c.second_axis;
        float look_x = 0.1f, look_y = 0.0f;
        player.aim.Update(kStep, look_x, look_y);
        EXPECT_EQ(player.aim.GetShootMatrixSource(), c.source);
        EXPECT_NEAR(player.aim.GetScreenPos().x, c.screen_x, 1e-6f);
        EXPECT_NEAR(look_x, c.look_out, 1e-6f);
        EXPECT_EQ(player.sway.IsWeight1Rising(), c.sway1);
        EXPECT_EQ(player.sway.IsWeight2Rising(), c.sway2);
    }
}

// The turn grows with the distance past 0.9, counted in parts of the remaining 0.1, at 2.4 per
// unit of time sideways and half that vertically. For x = 0.95 that is 0.05 * 0.1 * 2.4 / 0.1 =
// 0.12, and for x = -1 it is -0.24. Exactly 0.9 still lies inside the dead zone.
TEST(PlayerCameraScreenAim, InPointerStyleTheViewTurnsOnlyBeyondTheDeadZone)
{
    struct Case {
        float x, y;
        float look_x, look_y;
    };
    const Case cases[] = {
        {0.95f, 0.0f, 0.05f * kStep * 2.4f / 0.1f, 0.0f},
        {0.9f, 0.0f, 0.0f, 0.0f},
        {-1.0f, 0.95f, -0.1f * kStep * 2.4f / 0.1f, 0.05f * kStep * 1.2f / 0.1f},
        {0.5f, -0.9f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        CameraPlayer player;
        player.gallery = true;
        player.aim.SetScreenPos(VECTOR2(c.x, c.y));
        float look_x = 0.0f, look_y = 0.0f;
        player.aim.Update(kStep, look_x, look_y);
        EXPECT_NEAR(look_x, c.look_x, 1e-6f);
        EXPECT_NEAR(look_y, c.look_y, 1e-6f);
        // The same turn is also kept as the last update axis, so it can be read after the caller's
        // look amounts have changed.
        EXPECT_NEAR(player.aim.GetLastUpdateAxis().x, c.look_x, 1e-6f);
        EXPECT_NEAR(player.aim.GetLastUpdateAxis().y, c.look_y, 1e-6f);
        EXPECT_NEAR(player.crosshair.x, c.x * 0.5f, 1e-6f) << "the crosshair follows the reticle";
    }
}

// The sideways position turns the yaw and the vertical one the pitch. A position of 0.45 earns
// half the largest turn, so plain proportion would give 1.11 of it at 1.0; the expected yaw shows
// that it stops at the whole.
TEST(PlayerCameraScreenAim, TheDeadZoneRotationTurnsByAtMostItsLargestTurn)
{
    CameraPlayer player;
    player.gallery = true;
    player.aiming = true;
    csPlayerCameraScreenAim::s_death_zone_cam_rot_enabled = true;
    player.aim.SetScreenPos(VECTOR2(1.0f, 0.45f));
    float look_x = 0.0f, look_y = 0.0f;
    player.aim.Update(kStep, look_x, look_y);
    // Smoothed: 5 % of the new offset a frame.
    EXPECT_NEAR(player.aim.GetCameraAimRotOffset().y, 0.05f * csPlayerCameraScreenAim::kMaxDeadZoneTurn, 1e-6f);
    EXPECT_NEAR(player.aim.GetCameraAimRotOffset().x, 0.05f * csPlayerCameraScreenAim::kMaxDeadZoneTurn * 0.5f, 1e-6f);
}

// The weight is taken from the seconds left, not from a share of the lerp's length, and before
// this frame's step is subtracted. A lerp of 0.25 therefore begins at 0.0625 * 2.5 = 0.15625 of
// the start position, so 0.5 becomes 0.078125. Only a lerp of a second or more begins at the full
// start position.
TEST(PlayerCameraScreenAim, TheScreenLerpEasesBackAndHoldsItsStartPastOneSecond)
{
    struct Case {
        float time;
        float share;  // of the start position in the next frame's final position
    };
    // The weight t^2 (3 - 2 t) is taken at min(t, 1): a lerp of 2 s holds the start, where the
    // plain curve (-4 at t = 2) would throw the reticle off the screen.
    const Case cases[] = {{0.5f, 0.5f}, {0.25f, 0.15625f}, {1.0f, 1.0f}, {2.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        CameraPlayer player;
        player.gallery = true;
        player.aiming = true;
        player.aim.SetScreenPos(VECTOR2(0.5f, 0.2f));
        float look_x = 0.0f, look_y = 0.0f;
        // This frame has to come first: it produces the final position that StartScreenLerp takes
        // as its starting point.
        player.aim.Update(kStep, look_x, look_y);
        ASSERT_NEAR(player.aim.GetFinalScreenPos().x, 0.5f, 1e-6f);
        player.aim.StartScreenLerp(c.time);
        // With the reticle itself back at the centre, whatever the next final position shows is
        // the share left of the start.
        player.aim.SetScreenPos(VECTOR2(0.0f, 0.0f));
        player.aim.Update(kStep, look_x, look_y);
        EXPECT_NEAR(player.aim.GetFinalScreenPos().x, 0.5f * c.share, 1e-6f);
        EXPECT_NEAR(player.aim.GetFinalScreenPos().y, 0.2f * c.share, 1e-6f);
        EXPECT_LE(std::fabs(player.aim.GetFinalScreenPos().x), 1.0f);
        EXPECT_NEAR(player.aim.GetScreenLerpTime(), std::max(0.0f, c.time - kStep), 1e-6f);
    }
}

// While the pointer is on the screen the timer is held at 2. Once it is off, updates of 0.5 bring
// it to 1.5, 1.0 and 0.5 without recentring, and the fourth reaches 0 and recentres.
TEST(PlayerCameraScreenAim, TheCursorOutTimerHoldsWhileThePointerIsValidAndElseCountsDownToRecentring)
{
    CameraPlayer player;
    player.gallery = true;
    player.aim.SetScreenPos(VECTOR2(0.3f, 0.0f));
    float look_x = 0.0f, look_y = 0.0f;
    player.aim.Update(0.5f, look_x, look_y);
    EXPECT_EQ(player.aim.GetCursorOutTimer(), 2.0f);
    player.pointer_on_screen = false;
    for (float expected : {1.5f, 1.0f, 0.5f}) {
        player.aim.Update(0.5f, look_x, look_y);
        EXPECT_FLOAT_EQ(player.aim.GetCursorOutTimer(), expected);
        EXPECT_FALSE(player.aim.IsRecentred());
    }
    player.aim.SetCursorOutScreenPos(VECTOR3(0.3f, 0.7f, 0.0f));
    // A look amount given on the recentring frame is swallowed, so it cannot push the view away
    // from the rotation set there.
    look_x = 0.2f;
    player.aim.Update(0.5f, look_x, look_y);
    EXPECT_EQ(player.aim.GetCursorOutTimer(), 0.0f);
    EXPECT_TRUE(player.aim.IsRecentred());
    EXPECT_EQ(look_x, 0.0f);
    EXPECT_EQ(player.aim.GetFinalScreenPos().x, 0.0f);
    // The pointer went out: the view takes the cursor-out rotation, its pitch eased toward level.
    ExpectNear(player.rotation, VECTOR3(0.27f, 0.7f, 0.0f));
    player.pointer_on_screen = true;
    player.aim.Update(0.5f, look_x, look_y);
    EXPECT_EQ(player.aim.GetCursorOutTimer(), 2.0f);
}

// A single step is enough to recentre here, and it uses up both look amounts. What must not happen
// is the write of the cursor-out rotation, since that would fight the lock or the lerp over the
// view.
TEST(PlayerCameraScreenAim, RecentringLeavesTheViewToTheLockOrTheLerpThatTurnsIt)
{
    struct Case {
        const char* name;
        bool lock;
    };
    for (const Case& c : {Case{"lock", true}, Case{"lerp", false}}) {
        SCOPED_TRACE(c.name);
        CameraPlayer player;
        Camera target;
        target.SetID(402);
        target.SetPosition(VECTOR3(5.0f, 1.5f, 5.0f));
        if (c.lock) player.lock.SetTarget(&target, 0.0f);
        else player.lerp.Start(VECTOR3(1.0f, 0.0f, 0.0f), 1.0f, false);
        player.aim.SetCursorOutScreenPos(VECTOR3(0.3f, 0.0f, 0.0f));
        // This rotation differs from the stored cursor-out one, and neither the lock nor the lerp
        // is advanced afterwards, so any change to it would have to come from Update.
        player.rotation = VECTOR3(0.1f, 0.8f, 0.0f);
        float look_x = 0.2f, look_y = 0.1f;
        player.aim.Update(kStep, look_x, look_y);
        EXPECT_TRUE(player.aim.IsRecentred());
        EXPECT_EQ(look_x, 0.0f);
        EXPECT_EQ(look_y, 0.0f);
        ExpectNear(player.rotation, VECTOR3(0.1f, 0.8f, 0.0f));
    }
}

TEST(PlayerCameraScreenAim, TheSecondAxisComesFromTheScreenAimActionsScaledBySensitivityAndFov)
{
    CameraPlayer player;
    player.actions["SALookHorizontal"] = 1000.0f;
    player.actions["SALookVertical"] = -500.0f;
    // This comes to (0.4 + 0.5) * 1.2 = 1.08. An action value of 1000 counts as 0.4, so the
    // horizontal axis is 0.432, and -500 gives -0.216 vertically. Inverting the look flips only
    // the vertical sign.
    const float k = (2.0f * 1.0f / 5.0f + 0.5f) * 1.2f;  // sensitivity 1, the reference field of view
    player.aim.UpdateSecondAxis();
    EXPECT_NEAR(player.aim.GetSecondAxis().x, 0.4f * k, 1e-6f);
    EXPECT_NEAR(player.aim.GetSecondAxis().y, -0.2f * k, 1e-6f);
    player.invert_look = true;
    player.aim.UpdateSecondAxis();
    EXPECT_NEAR(player.aim.GetSecondAxis().y, 0.2f * k, 1e-6f);

    tvk::test::GuiFixture gui;
    // A current page takes the controls, although both actions still report their values. The axis
    // has to drop to 0 rather than keep its last value, or the reticle would go on drifting behind
    // the menu.
    g_gui->SetCurrentPage(gui.AddPage("<page name=\"menu\"/>"), true, true);
    player.aim.UpdateSecondAxis();
    EXPECT_EQ(player.aim.GetSecondAxis().x, 0.0f) << "the GUI holds the controls";
    float look_x = 0.3f, look_y = 0.0f;
    player.aim.Update(kStep, look_x, look_y);
    EXPECT_EQ(look_x, 0.3f) << "held controls leave the frame's look alone";
}

// Amplitude A comes from the vertical breath sway and B from the horizontal one, each times ten:
// 0.004 gives 0.04 and 0.002 gives 0.02. Breathing sets the second sway rising even in mouse style
// without aiming, where it would otherwise rest.
TEST(PlayerCameraScreenAim, BreathingSwaysTheAimUnlessTheBreathIsHeld)
{
    CameraPlayer player;
    ActorProperties properties(nullptr);
    properties.SetBreathSwayAmplitude(VECTOR2(0.002f, 0.004f));
    player.properties = &properties;
    player.breathing = true;
    float look_x = 0.0f, look_y = 0.0f;
    player.aim.Update(kStep, look_x, look_y);
    EXPECT_FLOAT_EQ(player.sway.GetAmplitudeA(), 0.04f);
    EXPECT_FLOAT_EQ(player.sway.GetAmplitudeB(), 0.02f);
    EXPECT_EQ(player.sway.GetRateMin(), 3.0f);
    EXPECT_EQ(player.sway.GetRateMax(), 4.0f);
    EXPECT_TRUE(player.sway.IsWeight2Rising());
    // Holding the breath is tested with hold time left; this makes sure the properties start with
    // some.
    ASSERT_GT(properties.GetBreathHoldTime(), 0.0f);
    properties.SetHoldingBreath(true);
    player.aiming = true;
    player.scope = true;
    player.aim.Update(kStep, look_x, look_y);
    EXPECT_FALSE(player.sway.IsWeight1Rising()) << "a held breath stills the scope's sway";
    EXPECT_FALSE(player.sway.IsWeight2Rising());
    // The breathing flag is still set, but without properties the held breath no longer counts,
    // and the first sway rises as it does for a plain mouse scope.
    player.properties = nullptr;
    player.aim.Update(kStep, look_x, look_y);
    EXPECT_TRUE(player.sway.IsWeight1Rising()) << "no properties: no breathing step";
}

TEST(PlayerCameraScreenAim, EachSourceGivesItsShootPositionAndDirection)
{
    CameraPlayer player;
    player.camera.SetRotation(VECTOR3(0.0f, 0.0f, 0.0f));
    const VECTOR3 eye = player.camera.GetPosition();
    float look_x = 0.0f, look_y = 0.0f;

    // Mouse style without aiming selects the camera source: shots leave from the eye along the
    // camera's own axis, and no reticule matrix is made.
    player.aim.Update(kStep, look_x, look_y);
    player.aim.UpdateShootMatrix();
    ExpectNear(player.aim.GetShootPosition(), eye);
    ExpectNear(player.aim.GetShootDirection(), VECTOR3(0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(player.aim.IsValidReticuleMatrix());

    // The screen point at the right edge: 30 degrees off the axis with a field of view of 60.
    player.gallery = true;
    player.aim.SetScreenPos(VECTOR2(1.0f, 0.0f));
    player.aim.Update(kStep, look_x, look_y);
    ASSERT_EQ(player.aim.GetShootMatrixSource(), csPlayerCameraScreenAim::SOURCE_SCREEN_POINT);
    player.aim.UpdateShootMatrix();
    const VECTOR3 d = player.aim.GetShootDirection();
    EXPECT_NEAR(d.x / d.z, std::tan(tvk::kReferenceFov * 0.5f), 1e-5f);
    EXPECT_NEAR(d.y, 0.0f, 1e-6f);
    // The shoot position is the aimed point on a plane 0.1 ahead of the eye, not the eye itself.
    // At 30 degrees off the axis the distance to it grows to 0.1 / cos(30) = 0.1155.
    EXPECT_NEAR(mtLength(player.aim.GetShootPosition() - eye), 0.1f / std::cos(tvk::kReferenceFov * 0.5f), 1e-5f);

    // The movable reticule: the camera turned by x times half the field of view over 60 degrees.
    player.aiming = true;
    // Half the camera's field of view, so that the turn of the shot and that of the weapon's
    // reticule come out different and cannot be mixed up unnoticed.
    player.model_fov = tvk::kReferenceFov * 0.5f;
    player.aim.SetScreenPos(VECTOR2(0.8f, 0.0f));
    // The frame at the right edge left 0.24 in look_x. While aiming in pointer style that would be
    // added to the reticle and move it off the 0.8 this step relies on.
    look_x = look_y = 0.0f;  // the edge turn of the last frame handed some back
    player.aim.Update(kStep, look_x, look_y);
    ASSERT_EQ(player.aim.GetShootMatrixSource(), csPlayerCameraScreenAim::SOURCE_MOVABLE_RETICULE);
    ASSERT_NEAR(player.aim.GetFinalScreenPos().x, 0.8f, 1e-6f);
    player.aim.UpdateShootMatrix();
    // Half of 60 degrees over 60 degrees is 0.5, and 0.8 * 0.5 = 0.4 radians. With the model's
    // field of view of 30 degrees the factor is 0.25, which gives the 0.2 expected below.
    ExpectNear(player.aim.GetShootDirection(), VECTOR3(std::sin(0.4f), 0.0f, std::cos(0.4f)));
    ExpectNear(player.aim.GetShootPosition(), eye);
    ASSERT_TRUE(player.aim.IsValidReticuleMatrix());
    // The weapon model's reticule turns by its own field of view.
    ExpectNear(player.aim.GetReticuleMatrix().GetZVector(), VECTOR3(std::sin(0.2f), 0.0f, std::cos(0.2f)));
    ExpectNear(player.aim.GetReticuleMatrix().GetTranslation(), eye);

    player.controlled = false;
    // The matrix was valid a moment ago, so this call has to clear the flag itself; otherwise a
    // stale reticule matrix would go on being used.
    player.aim.UpdateShootMatrix();
    EXPECT_FALSE(player.aim.IsValidReticuleMatrix()) << "no controlled object: nothing is aimed";
}

TEST(PlayerCameraScreenAim, ALerpToTheAimTurnsTheViewToWhereTheCentreLooks)
{
    CameraPlayer player;
    player.camera.SetRotation(VECTOR3(0.0f, 0.6f, 0.0f));
    // The reticle is at the centre, so the aim direction is the camera's own, yaw 0.6. The
    // player's rotation is a separate value and reaches it only through the lerp, over five steps
    // of 0.1.
    player.aim.StartCameraLerpToAim(0.5f, tvk::kReferenceFov);
    ASSERT_TRUE(player.lerp.IsActive());
    for (int i = 0; i < 5; ++i) player.lerp.AdvanceTime(kStep);
    EXPECT_NEAR(player.rotation.y, 0.6f, 1e-4f);
    EXPECT_NEAR(player.rotation.x, 0.0f, 1e-4f);
}

// Pointer style would normally use up the look of 0.3 and move the reticle by 0.12, so the
// unchanged values show that Update left before that step.
TEST(PlayerCameraScreenAim, WithoutAControlledObjectTheFrameChangesNothing)
{
    CameraPlayer player;
    player.controlled = false;
    player.gallery = true;
    float look_x = 0.3f, look_y = 0.0f;
    player.aim.Update(kStep, look_x, look_y);
    EXPECT_EQ(look_x, 0.3f);
    EXPECT_EQ(player.aim.GetScreenPos().x, 0.0f);
    // The crosshair follows the reticle at half its value, so 9 is far beyond anything Update
    // would write; it can only be the value from before the call.
    EXPECT_EQ(player.crosshair.x, 9.0f) << "the HUD is not touched";
}

}  // namespace
