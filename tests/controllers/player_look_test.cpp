// The player's look: the view angles within their limits, the look axes' chain into them, the GUI's
// hold-off, the eye height, the camera placed from them, and the smooth and killer turns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "controllers/PlayerControllerFixture.h"
#include "controllers/PlayerGameplayModes.h"
#include "foundation/math/Angles.h"
#include "platform/Clock.h"
#include "scene/Camera.h"
#include "support/GuiFixture.h"
#include "world/World.h"

namespace tvk::test {
namespace {

constexpr float kLookDeg = 0.017453292f;
constexpr float kLookTwoPi = 6.2831855f;

class PlayerLookTest : public ::testing::Test {
protected:
    ~PlayerLookTest() override { platform::ResetClock(); }
    ScriptedPlayer& Ready() { return fixture.AddStartedPlayer(); }
    PlayerControllerFixture fixture;
};

// The pitch stays within its window (80 degrees either way by default), the yaw within its arc
// when one is set, and wraps into -pi..pi; with the view rolled over, the input turns the other way.
TEST_F(PlayerLookTest, ViewAnglesStayWithinTheirLimits)
{
    struct Case {
        const char* name;
        float arc_width;     // a yaw arc of this width about 0 (degrees); 0: none
        float pitch_window;  // a pitch window of this half width about level (degrees); 0: default
        VECTOR3 start;       // pitch, yaw, roll (degrees)
        float yaw_delta, pitch_delta;
        float pitch, yaw;  // expected (degrees; the pitch in 0..360)
    };
    const Case cases[] = {
        {"pitch +100 stops at 80", 0, 0, {0, 0, 0}, 0, 100, 80, 0},
        {"pitch -100 stops at 360 - 80", 0, 0, {0, 0, 0}, 0, -100, 280, 0},
        {"pitch within the window moves freely", 0, 0, {0, 0, 0}, 0, -30, 330, 0},
        {"yaw 40 in the arc -30..30 stops at 30", 60, 0, {0, 0, 0}, 40, 0, 0, 30},
        {"yaw 170 in the arc ends at 30, the nearer edge by cosine", 60, 0, {0, 0, 0}, 170, 0, 0, 30},
        {"yaw -50 in the arc stops at -30", 60, 0, {0, 0, 0}, -50, 0, 0, -30},
        {"200 to the right wraps to -160", 0, 0, {0, 0, 0}, 200, 0, 0, -160},
        {"200 to the left wraps to 160", 0, 0, {0, 0, 0}, -200, 0, 0, 160},
        {"rolled over, the input turns the other way", 0, 0, {0, 0, 100}, 10, 10, 350, -10},
        {"a window of 20 about level stops at 20", 0, 20, {0, 0, 0}, 0, 30, 20, 0},
        {"a window of 20 about level stops at 360 - 20", 0, 20, {0, 0, 0}, 0, -30, 340, 0},
    };
    ScriptedPlayer& player = Ready();
    for (const Case& c : cases) {
        player.ResetCameraLimits();
        player.SetCameraRotation(VECTOR3(0.0f, 0.0f, 0.0f));
        if (c.arc_width > 0.0f) player.SetCameraLimitAxisY(0.0f, c.arc_width * kLookDeg, 0.0f);
        if (c.pitch_window > 0.0f) player.SetCameraLimitAxisX(-c.pitch_window * kLookDeg, c.pitch_window * kLookDeg);
        player.SetCameraRotation(c.start * kLookDeg);
        player.ApplyCameraRotation(c.yaw_delta * kLookDeg, c.pitch_delta * kLookDeg);
        const VECTOR3 view = player.GetCameraRotation();
        EXPECT_NEAR(view.x, c.pitch * kLookDeg, 1e-4f) << c.name;
        EXPECT_NEAR(view.y, c.yaw * kLookDeg, 1e-4f) << c.name;
    }
    player.ResetCameraLimits();
    EXPECT_FALSE(player.IsYawLimitEnabled());
    EXPECT_NEAR(player.GetPitchLimitUp(), 80.0f * kLookDeg, 1e-5f);
    EXPECT_NEAR(player.GetPitchLimitDown(), kLookTwoPi - 80.0f * kLookDeg, 1e-5f);
}

TEST_F(PlayerLookTest, InterpolatedAngleStepsTheShortWayRound)
{
    struct Case {
        float current, target, step, expected;  // degrees
    };
    const Case cases[] = {
        {350, 10, 5, 355}, {350, 10, 30, 10}, {10, 350, 5, 5},   {10, 350, 30, 350},
        {10, 40, 5, 15},   {10, 40, 50, 40},  {40, 10, 5, 35},   {40, 10, 50, 10},
        {355, 2, 10, 2},   {5, 0, 10, 0},     {1, 359, 1.5f, 359.5f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(csControllerActorPlayer::GetInterpolatedAngle(c.current * kLookDeg, c.target * kLookDeg, c.step * kLookDeg),
                    c.expected * kLookDeg, 1e-4f)
            << c.current << " to " << c.target << " by " << c.step;
    }
}

// One frame's look counts turn the view by counts / 2500 x (0.32 x sensitivity + 1.3) x 0.3 (the
// reference field of view is the player camera's own), inverted and switched off as asked.
TEST_F(PlayerLookTest, LookAxesTurnTheViewThroughTheirChain)
{
    struct Case {
        const char* name;
        float horizontal, vertical;  // the axes' values (counts x 1000)
        bool invert_x, invert_y, look_x, look_y;
        float yaw_sign, pitch_sign;  // of the expected turn; 0: none
    };
    const Case cases[] = {
        {"both axes", 250.0f, -500.0f, false, false, true, true, 1.0f, 1.0f},
        {"inverted", 250.0f, -500.0f, true, true, true, true, -1.0f, -1.0f},
        {"horizontal look off", 250.0f, -500.0f, false, false, false, true, 0.0f, 1.0f},
        {"vertical look off", 250.0f, -500.0f, false, false, true, false, 1.0f, 0.0f},
    };
    ScriptedPlayer& player = Ready();
    const float scale = (1.0f * 0.32f + 1.3f) * 0.3f;
    for (const Case& c : cases) {
        player.SetInvertAxisX(c.invert_x);
        player.SetInvertAxisY(c.invert_y);
        if (c.look_x) player.EnableLookX();
        else player.DisableLookX();
        if (c.look_y) player.EnableLookY();
        else player.DisableLookY();
        const VECTOR3 before = player.GetCameraRotation();
        player.axes["LookHorizontal"] = c.horizontal;
        player.axes["LookVertical"] = c.vertical;
        fixture.Step();
        player.axes.clear();
        const VECTOR3 after = player.GetCameraRotation();
        const float yaw = c.yaw_sign * c.horizontal / 2500.0f * scale;
        const float pitch = c.pitch_sign * c.vertical / 2500.0f * scale;
        EXPECT_NEAR(mtSubAngles(after.y, before.y), yaw, 1e-5f) << c.name;
        EXPECT_NEAR(mtSubAngles(after.x, before.x), pitch, 1e-5f) << c.name;
        EXPECT_NEAR(player.GetYaw(), after.y, 1e-5f) << c.name << ": the body follows the view";
        fixture.Step();
        EXPECT_NEAR(mtSubAngles(player.GetCameraRotation().y, after.y), 0.0f, 1e-6f) << c.name << ": no input, no turn";
    }
}

// While a GUI page is current and for 200 ms after it closes, the look axes do not reach the view.
TEST_F(PlayerLookTest, LookWaitsTwoHundredMillisecondsAfterTheGui)
{
    ScriptedPlayer& player = Ready();
    GuiFixture gui;
    platform::SetManualTick(5000);
    gui.gui->SetCurrentPage(gui.AddPage(R"(<page name="menu"/>)"), false, true);
    player.axes["LookHorizontal"] = 250.0f;
    const auto turned = [&] {
        const float before = player.GetCameraRotation().y;
        fixture.Step();
        return std::fabs(mtSubAngles(player.GetCameraRotation().y, before)) > 1e-6f;
    };
    EXPECT_FALSE(turned()) << "a page is current";
    gui.gui->SetCurrentPage(static_cast<GuiPage*>(nullptr), true, true);
    platform::SetManualTick(5199);
    EXPECT_FALSE(turned()) << "199 ms after";
    platform::SetManualTick(5200);
    EXPECT_TRUE(turned()) << "200 ms after";
}

// The eye eases between the stand and crouch heights at 3 units a second, snaps to the stand
// height while translation is off, and the camera sits there with the view angles.
TEST_F(PlayerLookTest, EyeHeightEasesAndTheCameraSitsAtTheEye)
{
    ScriptedPlayer& player = Ready();
    const float dt = 1.0f / 30.0f;
    EXPECT_FLOAT_EQ(player.GetActualCameraHeight(), 1.5f);
    player.pressed.insert("Crouch");
    fixture.Step();
    ASSERT_TRUE(player.IsCrouched());
    EXPECT_NEAR(player.GetActualCameraHeight(), 1.5f - 3.0f * dt, 1e-5f);
    fixture.Step(2);
    EXPECT_NEAR(player.GetActualCameraHeight(), 1.5f - 9.0f * dt, 1e-5f);
    fixture.Step(10);
    EXPECT_FLOAT_EQ(player.GetActualCameraHeight(), 0.9f) << "it stops at the crouch height";

    Camera* camera = player.GetControlledCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(fixture.scene.world.GetCurrentCamera(), camera);
    const VECTOR3 eye = player.GetPosition() + VECTOR3(0.0f, 0.9f, 0.0f);
    EXPECT_NEAR(mtLength(camera->GetPosition() - eye), 0.0f, 1e-4f);
    EXPECT_NEAR(mtLength(camera->GetRotation() - player.GetCameraRotation()), 0.0f, 1e-5f);

    player.DisableTranslation();
    fixture.Step();
    EXPECT_FLOAT_EQ(player.GetActualCameraHeight(), 1.5f) << "translation off: the stand height, even crouched";
    player.EnableTranslation();

    player.SetStandCameraHeight(1.5f);
    player.AnimCameraHeight(0.5f, 1.0f);  // to 0.75 within a second
    fixture.Step(40);
    EXPECT_NEAR(player.GetActualCameraHeight(), 0.9f, 1e-5f) << "crouched, the crouch height wins";
}

// A frame places the camera from the eye and the view angles, bit for bit as a fresh placement
// would, also when its placement is skipped because the camera already holds it: after someone
// else moves or turns the camera, after a look, and after a frame that changed nothing.
TEST_F(PlayerLookTest, EachFramePlacesTheCameraAsAFreshPlacementWould)
{
    ScriptedPlayer& player = Ready();
    Camera* camera = player.GetControlledCamera();
    ASSERT_NE(camera, nullptr);
    const auto expectPlaced = [&](const char* when) {
        const VECTOR3 view = player.GetCameraRotation();
        Camera fresh;
        fresh.SetPosition(player.GetEyePosition());
        fresh.SetRotation(view);
        EXPECT_EQ(std::memcmp(&camera->GetCurrentMatrix(), &fresh.GetCurrentMatrix(), sizeof(MATRIX4)), 0) << when;
        EXPECT_EQ(std::memcmp(&camera->GetRotation(), &view, sizeof(VECTOR3)), 0) << when;
    };
    fixture.Step();
    expectPlaced("standing still");
    fixture.Step();
    expectPlaced("standing still, a frame later");

    camera->SetPosition(VECTOR3(30.0f, 2.0f, -4.0f));
    fixture.Step();
    expectPlaced("after the camera was moved by someone else");
    camera->SetRotation(VECTOR3(0.3f, 1.0f, 0.2f));
    fixture.Step();
    expectPlaced("after the camera was turned by someone else");
    camera->SetRotation(QUAT(VECTOR3(0.0f, 1.0f, 0.0f), 0.5f));
    camera->SetRotation(player.GetCameraRotation());
    camera->SetPosition(VECTOR3(1.0f, 0.0f, 0.0f));
    camera->SetPosition(player.GetEyePosition());
    fixture.Step();
    expectPlaced("after someone else wrote the same place back");

    player.axes["LookHorizontal"] = 250.0f;
    player.axes["LookVertical"] = -100.0f;
    fixture.Step();
    expectPlaced("after a look");
    player.axes.clear();
    fixture.Step();
    expectPlaced("the look ended");
}

// A smooth turn (the quick turn's: half a turn at rate 8, blocking input) reaches its target and
// ends; meanwhile look input turns nothing.
TEST_F(PlayerLookTest, SmoothTurnReachesItsTargetAndBlocksInputMeanwhile)
{
    ScriptedPlayer& player = Ready();
    const float start = player.GetCameraRotation().y;
    player.startInterpolateYaw(start + 3.14159265f, 8.0f, true, false, true);
    int frames = 0;
    while (player.IsInterpolatingYaw() && frames < 300) {
        const VECTOR3 before = player.GetCameraRotation();
        player.ApplyCameraRotation(0.5f, 0.5f);
        EXPECT_EQ(player.GetCameraRotation().y, before.y) << "frame " << frames;
        EXPECT_EQ(player.GetCameraRotation().x, before.x) << "frame " << frames;
        fixture.Step();
        ++frames;
    }
    EXPECT_FALSE(player.IsInterpolatingYaw()) << "the turn ends";
    EXPECT_GT(frames, 3);
    EXPECT_NEAR(std::fabs(mtSubAngles(player.GetCameraRotation().y, start)), 3.14159265f, 0.02f);
    EXPECT_NEAR(player.GetYaw(), player.GetCameraRotation().y, 1e-4f) << "the body turned with the view";
}

// After death the killer camera keeps the death position and turns the view toward the killer by
// at most 4 x the frame time a frame, holding the yaw against the setters; it ends when the killer
// is gone.
TEST_F(PlayerLookTest, KillerCameraTurnsTowardTheKillerUntilItIsGone)
{
    ScriptedPlayer& player = Ready();
    Actor* killer = fixture.AddActor<Actor>(7, INPUT_AI, VECTOR3(10.0f, 0.0f, 0.0f));
    fixture.Step();
    ASSERT_NEAR(player.GetCameraRotation().y, 0.0f, 1e-5f);
    player.SetKillerID(killer->GetID());
    ASSERT_TRUE(player.IsKillerPositionActive());
    const float step = 4.0f * fixture.scene.world.GetTimeDelta();
    ASSERT_GT(step, 0.0f);
    for (int i = 0; i < 3; ++i) player.UpdateCamera();
    EXPECT_NEAR(player.GetCameraRotation().y, 3.0f * step, 1e-4f) << "three steps toward +x";
    player.SetYaw(-1.0f, false);
    // The setter keeps the yaw, and its camera update takes the fourth step.
    EXPECT_NEAR(player.GetCameraRotation().y, 4.0f * step, 1e-4f) << "the setters keep the yaw";
    for (int i = 0; i < 60; ++i) player.UpdateCamera();
    EXPECT_NEAR(player.GetCameraRotation().y, 1.5707964f, 1e-4f) << "facing the killer";
    Camera* camera = player.GetControlledCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->GetRotation().y, 1.5707964f, 1e-4f);

    fixture.scene.world.ForgetObject(killer);
    delete killer;
    player.UpdateCamera();
    EXPECT_FALSE(player.IsKillerPositionActive());
}

// Leaning moves the eye 0.43 aside and 0.15 down at full lean and rolls the view by 0.15; the shoot
// and hit offsets turn the camera on top of the view angles without changing them.
TEST_F(PlayerLookTest, TheCameraTakesTheLeanAndTheViewOffsets)
{
    ScriptedPlayer& player = Ready();
    player.held.insert("LeanLeft");
    fixture.Step(30);
    ASSERT_FLOAT_EQ(player.GetLeanCurrent(), 1.0f);
    Camera* camera = player.GetControlledCamera();
    ASSERT_NE(camera, nullptr);
    const VECTOR3 eye = player.GetPosition() + VECTOR3(-0.43f, 1.5f - 0.15f, 0.0f);
    EXPECT_NEAR(mtLength(camera->GetPosition() - eye), 0.0f, 1e-4f) << "leaning left, facing +z";
    EXPECT_NEAR(camera->GetRotation().z, 0.15f, 1e-5f);
    EXPECT_NEAR(player.GetHeadRotation().z, 0.15f, 1e-5f);
    EXPECT_NEAR(player.GetCameraRotation().z, 0.0f, 1e-6f) << "the view angles keep no roll";
    player.held.clear();
    fixture.Step(30);

    *player.GetCameraRotHitOffset() = VECTOR3(0.02f, -0.03f, 0.0f);
    player.UpdateCamera();
    EXPECT_NEAR(mtLength(camera->GetRotation() - (player.GetCameraRotation() + VECTOR3(0.02f, -0.03f, 0.0f))), 0.0f,
                1e-5f);
    EXPECT_NEAR(mtLength(camera->GetPosition() - (player.GetPosition() + VECTOR3(0.0f, 1.5f, 0.0f))), 0.0f, 1e-4f);
}

// A scripted look-at turns the view toward its target at 4 x the difference a second and ends near
// it; look input meanwhile turns nothing. A target that is destroyed ends the look-at.
TEST_F(PlayerLookTest, ScriptedLookAtTurnsToItsTargetAndEndsWithIt)
{
    ScriptedPlayer& player = Ready();
    Actor* target = fixture.AddActor<Actor>(8, INPUT_AI, VECTOR3(10.0f, 0.0f, 0.0f));
    fixture.Step();
    player.LookAt(target);
    ASSERT_TRUE(player.IsLookAtActive());
    player.axes["LookHorizontal"] = -2500.0f;
    const float dt = 1.0f / 30.0f;
    fixture.Step();
    EXPECT_NEAR(player.GetCameraRotation().y, 4.0f * dt * 1.5707964f, 1e-4f) << "one step of the look-at only";
    player.axes.clear();
    int frames = 1;
    while (player.IsLookAtActive() && frames < 200) {
        fixture.Step();
        ++frames;
    }
    EXPECT_FALSE(player.IsLookAtActive());
    EXPECT_NEAR(player.GetCameraRotation().y, 1.5707964f, 0.1f);
    // The target's feet lie below the eye: the view looks down at them (a positive pitch).
    const VECTOR3 way = target->GetPosition() - player.GetEyePosition();
    const float down = std::atan2(-way.y, std::sqrt(way.x * way.x + way.z * way.z));
    EXPECT_NEAR(mtSubAngles(player.GetCameraRotation().x, down), 0.0f, 0.1f);

    player.SetYaw(-1.5f, false);
    player.LookAt(target);
    fixture.scene.world.ForgetObject(target);
    delete target;
    fixture.Step();
    EXPECT_FALSE(player.IsLookAtActive()) << "the target is gone";
    EXPECT_NEAR(player.GetCameraRotation().y, -1.5f, 1e-5f) << "and the view does not turn toward where it was";
    player.LookAt(nullptr);
    EXPECT_FALSE(player.IsLookAtActive());
}

class CameraModes : public PlayerGameplayModes {
public:
    void Initialize(BaseActor&) override {}
    void Reset() override {}
    void AdvanceTime(float) override {}
    bool IsActive() override { return combat || rail; }
    bool IsThirdPersonCombatActive() override { return combat; }
    bool IsRailActive() override { return rail; }
    void UpdateCamera(Camera& camera) override
    {
        ++placed;
        camera.SetRotation(camera.GetRotation() + VECTOR3(0.0f, 0.1f, 0.0f));
    }
    bool combat = false, rail = false;
    int placed = 0;
};

// Third-person combat and the rail mode place the camera themselves: the player hands it over (the
// rail mode after giving it the view angles) and keeps the angles the mode left as its head's.
TEST_F(PlayerLookTest, GameplayModesPlaceTheCameraThemselves)
{
    ScriptedPlayer& player = Ready();
    auto owned = std::make_unique<CameraModes>();
    CameraModes& modes = *owned;
    player.SetGP(std::move(owned));
    Camera* camera = player.GetControlledCamera();
    ASSERT_NE(camera, nullptr);
    player.SetCameraRotation(VECTOR3(0.2f, 0.3f, 0.0f));

    modes.combat = true;
    camera->SetPosition(VECTOR3(7.0f, 7.0f, 7.0f));
    player.UpdateCamera();
    EXPECT_EQ(modes.placed, 1);
    EXPECT_NEAR(mtLength(camera->GetPosition() - VECTOR3(7.0f, 7.0f, 7.0f)), 0.0f, 1e-6f) << "left to the mode";

    modes.combat = false;
    modes.rail = true;
    player.UpdateCamera();
    EXPECT_EQ(modes.placed, 2);
    EXPECT_NEAR(camera->GetRotation().y, 0.3f + 0.1f, 1e-5f) << "the view's yaw, then the mode's turn";
    EXPECT_NEAR(player.GetHeadRotation().y, 0.4f, 1e-5f) << "the head takes what the mode left";

    modes.rail = false;
    player.UpdateCamera();
    EXPECT_EQ(modes.placed, 2);
    EXPECT_NEAR(mtLength(camera->GetRotation() - VECTOR3(0.2f, 0.3f, 0.0f)), 0.0f, 1e-5f) << "the player's own again";
}

// A camera's place and angles put the actor under it: the eye at the camera, the view its angles.
TEST_F(PlayerLookTest, TheActorIsPlacedUnderACamera)
{
    ScriptedPlayer& player = Ready();
    player.SetPositionAndRotationFromCamera(VECTOR3(3.0f, 2.0f, 4.0f), VECTOR3(0.1f, 0.5f, 0.0f));
    EXPECT_NEAR(mtLength(player.GetPosition() - VECTOR3(3.0f, 0.5f, 4.0f)), 0.0f, 1e-5f);
    EXPECT_NEAR(player.GetYaw(), 0.5f, 1e-6f);
    EXPECT_NEAR(mtLength(player.GetCameraRotation() - VECTOR3(0.1f, 0.5f, 0.0f)), 0.0f, 1e-6f);
    Camera* camera = player.GetControlledCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(mtLength(camera->GetPosition() - VECTOR3(3.0f, 2.0f, 4.0f)), 0.0f, 1e-5f);
    EXPECT_NEAR(mtLength(camera->GetRotation() - VECTOR3(0.1f, 0.5f, 0.0f)), 0.0f, 1e-5f);
}

}  // namespace
}  // namespace tvk::test
