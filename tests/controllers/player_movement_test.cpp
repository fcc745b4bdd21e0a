// The player's movement from its actions: walking and strafing, sprint on stamina, jump, the frame
// mask, pushed moves, and what the template's controller element sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "controllers/ControllerSections.h"
#include "controllers/PlayerControllerFixture.h"
#include "files/XMLClass.h"
#include "support/TestSupport.h"

namespace tvk::test {
namespace {

class PlayerMovementTest : public ::testing::Test {
protected:
    PlayerControllerFixture fixture;
};

// Each movement key walks the player its way at the player's speed; the facing stays.
TEST_F(PlayerMovementTest, MovementKeysWalkThePlayerAlongItsAxes)
{
    struct Case {
        const char* key;
        int32_t direction;
        VECTOR3 axis;
    };
    const Case cases[] = {{"Forward", 0, VECTOR3(0.0f, 0.0f, 1.0f)},
                          {"StrafeRight", 2, VECTOR3(1.0f, 0.0f, 0.0f)},
                          {"Backward", 4, VECTOR3(0.0f, 0.0f, -1.0f)},
                          {"StrafeLeft", 6, VECTOR3(-1.0f, 0.0f, 0.0f)}};
    ASSERT_TRUE(fixture.ready);
    float x = -30.0f;
    uint32_t id = 1;
    for (const Case& c : cases) {
        ScriptedPlayer& player = fixture.AddPlayer(VECTOR3(x, 0.0f, 0.0f), id++);
        fixture.Step(3);
        const VECTOR3 start = player.GetPosition();
        player.held = {c.key};
        fixture.Step(30);
        EXPECT_EQ(player.GetMoveDirectionType(), c.direction) << c.key;
        EXPECT_EQ(player.GetMovementType(), MT_RUN) << c.key;
        const float speed = csActorAnimStates::GetMovementSpeedsPlayer(MT_RUN);
        EXPECT_NEAR(mtLength(player.GetInputMoveVelocity()), speed, 1e-4f) << c.key;
        const VECTOR3 moved = player.GetPosition() - start;
        EXPECT_GT(mtDot(moved, c.axis), 0.3f * speed) << c.key << ": along its axis";
        EXPECT_LT(std::fabs(mtDot(moved, VECTOR3(c.axis.z, 0.0f, -c.axis.x))), 0.05f) << c.key << ": not across";
        EXPECT_FLOAT_EQ(player.GetYaw(), 0.0f) << c.key;
        player.held.clear();
        fixture.Step(2);
        EXPECT_EQ(player.GetMovementType(), MT_STAND) << c.key << ": stops without input";
        x += 15.0f;
    }
}

// Sprint starts on a running player with stamina above a quarter, spends it while sprinting and
// recovers it after. Letting go of "Sprint" with no movement key held keeps the sprint; the next
// movement without "Sprint" ends it.
TEST_F(PlayerMovementTest, SprintRunsOnStaminaAndReleasingItWithoutMovementKeepsIt)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    ActorProperties& properties = *fixture.player_actor->GetActorProperties();
    fixture.Step(3);
    player.held = {"Forward", "Sprint"};
    fixture.Step(3);
    ASSERT_TRUE(player.IsSprinting());
    EXPECT_LT(properties.GetSprintStamina(), 8.0f) << "spent while sprinting";
    EXPECT_GE(player.GetVelocity(), csControllerActorPlayer::kSprintSpread);
    player.held.clear();
    fixture.Step(3);
    EXPECT_TRUE(player.IsSprinting()) << "no movement key: the sprint goes on";
    player.held = {"Forward"};
    fixture.Step();
    EXPECT_FALSE(player.IsSprinting()) << "moving without Sprint ends it";
    const float spent = properties.GetSprintStamina();
    fixture.Step(3);
    EXPECT_GT(properties.GetSprintStamina(), spent) << "recovers";

    struct Case {
        float stamina;
        bool sprints;
    };
    for (const Case& c : {Case{2.0f, false}, Case{2.1f, true}}) {
        player.held = {"Forward"};
        fixture.Step(2);
        properties.SetSprintStamina(c.stamina);
        player.held = {"Forward", "Sprint"};
        fixture.Step();
        EXPECT_EQ(player.IsSprinting(), c.sprints) << "stamina " << c.stamina << " of 8";
        player.held.clear();
        player.held = {"Forward"};
        fixture.Step();
    }
}

// A crouched player that sprints stands up first.
TEST_F(PlayerMovementTest, SprintStandsACrouchedPlayerUp)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    fixture.Step(3);
    player.pressed.insert("Crouch");
    player.held = {"Forward"};
    fixture.Step(2);
    ASSERT_TRUE(player.IsCrouched());
    EXPECT_EQ(player.GetMovementType(), MT_WALK) << "crouched, the player walks";
    player.held = {"Forward", "Sprint"};
    fixture.Step(3);
    EXPECT_FALSE(player.IsCrouched());
    EXPECT_TRUE(player.IsSprinting());
}

// A frame with the frame mask set does nothing of the player's and clears the mask.
TEST_F(PlayerMovementTest, AMaskedFrameDoesNothingAndClearsTheMask)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    fixture.Step(3);
    player.SetFrameMaskInput(true);
    player.held = {"Forward"};
    player.pressed = {"Jump"};
    fixture.Step();
    EXPECT_FALSE(player.GetFrameMaskInput());
    EXPECT_EQ(player.GetMovementType(), MT_STAND);
    EXPECT_EQ(player.GetJumpRequests(), 0);
    fixture.Step();
    EXPECT_EQ(player.GetMovementType(), MT_RUN) << "the next frame moves";
}

// "Jump" asks the base for a jump, except while leaning; translation switched off stops the player.
TEST_F(PlayerMovementTest, JumpAndTheTranslationSwitch)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    fixture.Step(3);
    player.held = {"LeanRight"};
    fixture.Step();
    ASSERT_TRUE(player.IsLeaning());
    player.pressed = {"Jump"};
    fixture.Step();
    EXPECT_EQ(player.GetJumpRequests(), 0) << "no jump while leaning";
    player.held.clear();
    fixture.Step();
    player.pressed = {"Jump"};
    fixture.Step();
    EXPECT_GT(player.GetJumpRequests(), 0);

    fixture.Step(20);
    player.held = {"Forward"};
    fixture.Step(3);
    ASSERT_EQ(player.GetMovementType(), MT_RUN);
    player.DisableTranslation();
    EXPECT_FLOAT_EQ(mtLength(player.GetInputXZVelocity()), 0.0f);
    EXPECT_EQ(player.GetMovementType(), MT_STAND);
    fixture.Step(2);
    EXPECT_EQ(player.GetMovementType(), MT_STAND) << "the keys no longer move it";
    player.EnableTranslation();
    fixture.Step();
    EXPECT_EQ(player.GetMovementType(), MT_RUN);
}

// The push's direction by its angle to the facing (+z): sectors of 45 degrees, left side 5 to 7.
TEST_F(PlayerMovementTest, APushMovesTheWayOfItsSector)
{
    struct Case {
        float degrees;  // of the push from the facing, towards +x
        int32_t direction;
    };
    const Case cases[] = {{0.0f, 0},    {30.0f, 1},   {90.0f, 2},   {120.0f, 3}, {180.0f, 4},
                          {-30.0f, 7},  {-90.0f, 6},  {-150.0f, 5}, {-170.0f, 4}};
    for (const Case& c : cases) {
        const float a = c.degrees * 3.14159265f / 180.0f;
        const VECTOR3 push(std::sin(a), 0.0f, std::cos(a));
        EXPECT_EQ(csControllerActorPlayer::PushMoveDirection(push, VECTOR3(0.0f, 0.0f, 1.0f)), c.direction)
            << c.degrees;
    }
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    fixture.Step(3);
    player.StartPushMove(VECTOR3(1.0f, 0.0f, 0.0f), 0.2f);
    EXPECT_TRUE(player.IsPushMove());
    player.StartPushMove(VECTOR3(0.0f, 0.0f, -1.0f), 1.0f);
    fixture.Step();
    EXPECT_EQ(player.GetMoveDirectionType(), 2) << "a second push while one runs is ignored";
    fixture.Step(6);
    EXPECT_FALSE(player.IsPushMove());
}

// The controller element: camera heights, the sprint's look ratio (clamped) and jump, the hunter
// sense's speed, the detection table; unknown elements, missing attributes and values that are not
// finite numbers change nothing.
TEST_F(PlayerMovementTest, TheControllerElementSetsCameraSprintAndDetection)
{
    csControllerActorPlayer player;
    ParseControllerElement(player,
          "<controller><camera stand_height=\"1.6\" crouch_height=\"0.8\"/>"
          "<sprint rotation_ratio=\"1.7\" can_jump=\"true\"/><hunter_sense speed_koef=\"0.4\"/>"
          "<unknown stand_height=\"9\"/>"
          "<noise_system><stage3><walk noise_duration=\"2.5\" visual_coeff=\"0.5\"/>"
          "<sprint noise_duration=\"4\"/></stage3><stage9><walk noise_duration=\"7\"/></stage9>"
          "<stage1><Walk noise_duration=\"7\"/></stage1></noise_system></controller>");
    EXPECT_FLOAT_EQ(player.GetStandCameraHeight(), 1.6f);
    EXPECT_FLOAT_EQ(player.GetActualCameraHeight(), 1.6f);
    EXPECT_FLOAT_EQ(player.GetCrouchCameraHeight(), 0.8f);
    EXPECT_FLOAT_EQ(player.GetSprintRotationRatio(), 1.0f) << "clamped to 0..1";
    EXPECT_TRUE(player.CanJumpWhileSprinting());
    EXPECT_FLOAT_EQ(player.GetHunterSenseSpeedKoef(), 0.4f);
    struct Case {
        int32_t row, column;
        float noise, visual;
    };
    const Case cases[] = {{2, 1, 2.5f, 0.5f}, {2, 3, 4.0f, 1.0f}, {0, 1, 0.0f, 1.0f}, {3, 1, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        const TPlayerDetectionParameter* entry = player.GetDetectionParameter(c.row, c.column);
        ASSERT_NE(entry, nullptr);
        EXPECT_FLOAT_EQ(entry->noiseDuration, c.noise) << c.row << "," << c.column;
        EXPECT_FLOAT_EQ(entry->visualCoeff, c.visual) << c.row << "," << c.column;
    }
    EXPECT_EQ(player.GetDetectionParameter(5, 0), nullptr);
    // Values that are not finite numbers are refused.
    ParseControllerElement(player, "<controller><camera stand_height=\"nan\" crouch_height=\"inf\"/>"
                                   "<hunter_sense speed_koef=\"-inf\"/><noise_system><stage3>"
                                   "<walk noise_duration=\"nan\" visual_coeff=\"1e39\"/></stage3></noise_system>"
                                   "</controller>");
    EXPECT_FLOAT_EQ(player.GetStandCameraHeight(), 1.6f);
    EXPECT_FLOAT_EQ(player.GetCrouchCameraHeight(), 0.8f);
    EXPECT_FLOAT_EQ(player.GetHunterSenseSpeedKoef(), 0.4f);
    EXPECT_FLOAT_EQ(player.GetDetectionParameter(2, 1)->noiseDuration, 2.5f);
    EXPECT_FLOAT_EQ(player.GetDetectionParameter(2, 1)->visualCoeff, 0.5f);
    ParseControllerElement(player, "<controller><sprint rotation_ratio=\"-2\" can_jump=\"yes\"/></controller>");
    EXPECT_FLOAT_EQ(player.GetSprintRotationRatio(), 0.0f);
    EXPECT_FALSE(player.CanJumpWhileSprinting()) << "only \"true\" is true";
}

// The demo player's template: the eye heights, the sprint, the quieter, less visible crouch and the
// bullet camera's particles (a definition the demo data holds).
TEST_F(PlayerMovementTest, TheDemoPlayerTemplateGivesItsControllerTheDemoValues)
{
    std::ifstream in(SourceDir() / "data" / "models" / "actors" / "player" / "player_template.xml");
    std::stringstream text;
    text << in.rdbuf();
    XMLClass document;
    ASSERT_EQ(document.Read(text.str(), 0), 0u);
    csControllerActorPlayer player;
    ParseControllerSections(player, document);
    EXPECT_EQ(player.GetSchemasCount(), 3) << "one key set per control layout";
    EXPECT_FLOAT_EQ(player.GetStandCameraHeight(), 1.5f);
    EXPECT_FLOAT_EQ(player.GetCrouchCameraHeight(), 0.9f);
    EXPECT_FALSE(player.CanJumpWhileSprinting());
    EXPECT_FLOAT_EQ(player.GetDetectionParameter(2, 2)->noiseDuration, 2.0f) << "standing, running";
    EXPECT_FLOAT_EQ(player.GetDetectionParameter(3, 1)->noiseDuration, 0.5f) << "crouched, walking";
    EXPECT_FLOAT_EQ(player.GetDetectionParameter(3, 1)->visualCoeff, 0.6f);
    std::string particles = player.GetBulletCameraParticles();
    EXPECT_EQ(particles, "particles\\weapons\\tracer");
    std::replace(particles.begin(), particles.end(), '\\', '/');
    EXPECT_TRUE(std::filesystem::is_regular_file(BinaryDir() / "demo_data" / (particles + ".ptd"))) << particles;
}

// Every HUD sound the controller loads is a sound of the demo data.
TEST(PlayerHudSounds, TheDemoDataHoldsEachHudSoundTheControllerLoads)
{
    for (const char* file : csControllerActorPlayer::kHudSoundFiles) {
        std::string path(file);
        std::replace(path.begin(), path.end(), '\\', '/');
        const std::filesystem::path built = BinaryDir() / "demo_data" / path;
        ASSERT_TRUE(std::filesystem::is_regular_file(built)) << built;
        EXPECT_GT(std::filesystem::file_size(built), 64u) << built;
    }
}

// The detection entry of the stage and gait; a stage beyond the table reads its first entry.
TEST_F(PlayerMovementTest, TheDetectionEntryFollowsStageAndGait)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    fixture.Step(3);
    EXPECT_EQ(player.GetDetectionParameterForCurrentStage(), player.GetDetectionParameter(2, 0));
    player.held = {"Forward"};
    fixture.Step(2);
    EXPECT_EQ(player.GetDetectionParameterForCurrentStage(), player.GetDetectionParameter(2, 2));
    player.SetAnimState(AAS_STAGE, 10);
    EXPECT_EQ(player.GetDetectionParameterForCurrentStage(), player.GetDetectionParameter(0, 0));
}

}  // namespace
}  // namespace tvk::test
