// The player's stance: crouching and standing up where the physics character's capsules fit, and
// leaning with its wall check.
#include <gtest/gtest.h>

#include "controllers/PlayerControllerFixture.h"

namespace tvk::test {
namespace {

class PlayerStanceTest : public ::testing::Test {
protected:
    PlayerControllerFixture fixture;
};

// What overhangs the player decides: crouching needs either capsule to fit, standing up is refused
// only where the crouched one fits and the standing one does not (a beam at 1.2).
TEST_F(PlayerStanceTest, CrouchAndStandFollowTheStanceTests)
{
    struct Case {
        const char* name;
        float overhang;       // bottom of a slab over the player, placed after the start; 0: none
        bool start_crouched;  // crouched in the open first
        bool crouch;          // the request
        bool crouched_after;
        const char* event;  // sent to the inventory; null: none
    };
    const Case cases[] = {
        {"crouch in the open", 0.0f, false, true, true, "OnCrouch"},
        {"stand up in the open", 0.0f, true, false, false, "OnStand"},
        {"stand up under a beam at 1.2", 1.2f, true, false, true, nullptr},
        {"crouch under a slab at 0.6: neither capsule fits", 0.6f, false, true, false, nullptr},
        {"stand up under a slab at 0.6: neither capsule fits", 0.6f, true, false, false, "OnStand"},
        {"crouch when crouched", 0.0f, true, true, true, nullptr},
    };
    ASSERT_TRUE(fixture.ready);
    float x = -30.0f;
    uint32_t id = 1;
    for (const Case& c : cases) {
        ScriptedPlayer& player = fixture.AddPlayer(VECTOR3(x, 0.0f, 0.0f), id++);
        fixture.Step(3);
        ASSERT_EQ(player.GetStage(), 2) << c.name;
        if (c.start_crouched) {
            player.Crouch(true);
            ASSERT_TRUE(player.IsCrouched()) << c.name;
        }
        if (c.overhang > 0.0f)
            fixture.AddBox(VECTOR3(x - 1.0f, c.overhang, -1.0f), VECTOR3(x + 1.0f, c.overhang + 0.3f, 1.0f));
        fixture.recorder.events.clear();
        player.Crouch(c.crouch);
        EXPECT_EQ(player.IsCrouched(), c.crouched_after) << c.name;
        EXPECT_FLOAT_EQ(player.GetHeight(), c.crouched_after ? 0.9f : 1.5f) << c.name << ": the capsule size";
        if (c.event) {
            ASSERT_EQ(fixture.recorder.events.size(), 1u) << c.name;
            EXPECT_EQ(fixture.recorder.events[0], c.event) << c.name;
        } else {
            EXPECT_TRUE(fixture.recorder.events.empty()) << c.name;
        }
        x += 10.0f;
    }
}

// Crouched under the beam, the crouch key cannot stand the player up: it stays crouched, frame
// after frame, and stands once it has walked out from under the beam.
TEST_F(PlayerStanceTest, UnderALowBeamTheCrouchKeyCannotStandThePlayerUp)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    fixture.Step(3);
    player.pressed.insert("Crouch");
    fixture.Step();
    ASSERT_TRUE(player.IsCrouched());
    fixture.AddBox(VECTOR3(-2.0f, 1.2f, -2.0f), VECTOR3(2.0f, 1.5f, 2.0f));
    for (int i = 0; i < 3; ++i) {
        player.pressed.insert("Crouch");
        fixture.Step(2);
        EXPECT_TRUE(player.IsCrouched()) << "try " << i;
    }
    player.SetPosition(VECTOR3(5.0f, 0.0f, 0.0f), false);
    fixture.Step();
    player.pressed.insert("Crouch");
    fixture.Step();
    EXPECT_FALSE(player.IsCrouched()) << "out from under the beam";
}

// Both lean keys together lean left; either alone leans its way; none leans back.
TEST_F(PlayerStanceTest, LeanKeysSetTheTargetAndLeftWins)
{
    struct Case {
        bool left, right;
        float target;
        bool leaning;
    };
    const Case cases[] = {{true, true, 1.0f, true}, {true, false, 1.0f, true}, {false, true, -1.0f, true},
                          {false, false, 0.0f, false}};
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    fixture.Step(3);
    for (const Case& c : cases) {
        player.held.clear();
        if (c.left) player.held.insert("LeanLeft");
        if (c.right) player.held.insert("LeanRight");
        fixture.Step();
        EXPECT_FLOAT_EQ(player.GetLeanTarget(), c.target) << c.left << c.right;
        EXPECT_EQ(player.IsLeaning(), c.leaning) << c.left << c.right;
    }
    // The head eases towards the lean at 5 a second and sits half a unit aside at full lean.
    player.held = {"LeanLeft"};
    fixture.Step(12);
    EXPECT_FLOAT_EQ(player.GetLeanCurrent(), 1.0f);
    EXPECT_NEAR(player.GetLeanOffset().x, -0.5f, 1e-4f) << "left of a player facing +z";
}

// A wall within 0.7 on the leaning side keeps the target at 0, and for a tenth of a second after
// the check the lean stays blocked; the free side leans.
TEST_F(PlayerStanceTest, AWallBesideThePlayerBlocksTheLeanTowardsIt)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    fixture.AddBox(VECTOR3(-1.5f, 0.0f, -3.0f), VECTOR3(-0.6f, 3.0f, 3.0f));  // face 0.6 to the left
    fixture.Step(3);
    player.held = {"LeanLeft"};
    for (int i = 0; i < 6; ++i) {
        fixture.Step();
        EXPECT_FLOAT_EQ(player.GetLeanTarget(), 0.0f) << "frame " << i;
    }
    EXPECT_FLOAT_EQ(player.GetLeanCurrent(), 0.0f);
    player.held = {"LeanRight"};
    fixture.Step();
    EXPECT_FLOAT_EQ(player.GetLeanTarget(), 0.0f) << "still blocked for 0.1 s after the last hit";
    fixture.Step(4);
    EXPECT_FLOAT_EQ(player.GetLeanTarget(), -1.0f) << "the right side is free";
}

// While leaning the movement keys give no direction and no velocity.
TEST_F(PlayerStanceTest, WhileLeaningTheMovementInputGivesNothing)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    fixture.Step(3);
    player.held = {"LeanLeft", "Forward"};
    fixture.Step();
    ASSERT_TRUE(player.IsLeaning());
    EXPECT_EQ(player.GetMoveDirectionTypeFromInput(), -1);
    EXPECT_FLOAT_EQ(mtLength(player.GetInputMoveVelocity()), 0.0f);
    player.held = {"Forward"};
    fixture.Step();
    EXPECT_EQ(player.GetMoveDirectionTypeFromInput(), 0) << "the lean is over";
}

}  // namespace
}  // namespace tvk::test
