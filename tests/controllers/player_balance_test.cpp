// The player's balance walk: the beam's far end, the walk to the start point, the strafe keys
// against the tilt, the fall and the restart, and the end of the beam.
#include <gtest/gtest.h>

#include <cmath>

#include "actors/ActorGameHost.h"
#include "controllers/PlayerControllerFixture.h"
#include "objects/BaseTrigger.h"
#include "objects/TransformObject.h"

namespace tvk::test {
namespace {

class DeathScreenRecorder : public ActorGameHost {
public:
    DeathScreenRecorder() { ActorGameHost::Install(this); }
    ~DeathScreenRecorder() override { ActorGameHost::Install(nullptr); }
    void ShowDeathScreen(uint32_t reason) override { reasons.push_back(reason); }
    std::vector<uint32_t> reasons;
};

class PlayerBalanceTest : public ::testing::Test {
protected:
    template <class Object = TransformObject>
    Object* AddPoint(uint32_t id, const VECTOR3& at)
    {
        auto* object = new Object();
        object->SetID(id);
        object->SetPosition(at);
        fixture.scene.world.AddObjectToWorld(object, true);
        return object;
    }
    // A beam from (0, 0, 2) to a far end at (0, 0, 20), linked, for a player at the origin.
    TransformObject* AddBeam()
    {
        TransformObject* beam = AddPoint(50, VECTOR3(0.0f, 0.0f, 2.0f));
        AddPoint(51, VECTOR3(0.0f, 0.0f, 20.0f));
        beam->LinkObject(51, 1);
        return beam;
    }
    // Starts the walk and advances until the player stands at the start point facing the far end.
    ScriptedPlayer& WalkToStart(float difficulty)
    {
        ScriptedPlayer& player = fixture.AddPlayer(VECTOR3(1.0f, 0.0f, 5.0f));
        fixture.Step(2);
        player.StartBalance(AddBeam(), difficulty);
        for (int i = 0; i < 120 && player.IsBalanceWalkingToStart(); ++i) fixture.Step();
        return player;
    }

    PlayerControllerFixture fixture;
    DeathScreenRecorder title;
};

// The far end is the first linked transform object; with several links a trigger is passed over,
// but a single link to a trigger is taken.
TEST_F(PlayerBalanceTest, FarEndIsTheFirstFittingLink)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    fixture.Step(2);
    struct Case {
        const char* name;
        bool trigger_first;
        bool point_second;
        bool balancing;
        float end_z;
    };
    const Case cases[] = {
        {"a single link to a trigger", true, false, true, 10.0f},
        {"a trigger before a point", true, true, true, 12.0f},
        {"a point alone", false, true, true, 12.0f},
        {"no links", false, false, false, 0.0f},
    };
    uint32_t id = 100;
    for (const Case& c : cases) {
        TransformObject* beam = AddPoint(id++, VECTOR3(0.0f, 0.0f, 1.0f));
        if (c.trigger_first) {
            AddPoint<BaseTrigger>(id, VECTOR3(0.0f, 0.0f, 10.0f));
            beam->LinkObject(id++, 1);
        }
        if (c.point_second) {
            AddPoint(id, VECTOR3(0.0f, 0.0f, 12.0f));
            beam->LinkObject(id++, 1);
        }
        player.StartBalance(beam, 0.5f);
        EXPECT_EQ(player.IsBalancing(), c.balancing) << c.name;
        if (c.balancing) {
            EXPECT_FLOAT_EQ(player.GetBalanceEnd().z, c.end_z) << c.name;
        }
        player.EndBalance();
    }
}

// The walk starts at the beam's point nearest the player, walks there at 3 u/s, then faces the far
// end; the difficulty is clamped and a second start is ignored.
TEST_F(PlayerBalanceTest, WalksToTheNearestPointThenFacesTheEnd)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer(VECTOR3(1.0f, 0.0f, 5.0f));
    fixture.Step(2);
    TransformObject* beam = AddBeam();
    player.StartBalance(beam, 3.0f);
    ASSERT_TRUE(player.IsBalancing());
    EXPECT_FLOAT_EQ(player.GetBalanceDifficulty(), 1.0f);
    EXPECT_NEAR(player.GetBalanceStart().x, 0.0f, 1e-5f);
    EXPECT_NEAR(player.GetBalanceStart().z, 5.0f, 1e-5f);
    EXPECT_GE(player.GetBalancePushTimer(), 1.0f);
    EXPECT_LE(player.GetBalancePushTimer(), 2.0f);
    EXPECT_TRUE(player.IsLookAtActive());

    player.StartBalance(beam, 0.0f);
    EXPECT_FLOAT_EQ(player.GetBalanceDifficulty(), 1.0f) << "a second start is ignored";

    const float x0 = player.GetPosition().x;
    fixture.Step();
    EXPECT_NEAR(x0 - player.GetPosition().x, 3.0f / 30.0f, 1e-3f) << "the walk to the start at 3 u/s";

    for (int i = 0; i < 120 && player.IsBalanceWalkingToStart(); ++i) fixture.Step();
    ASSERT_FALSE(player.IsBalanceWalkingToStart());
    EXPECT_NEAR(player.GetBalanceDir().z, 1.0f, 0.02f);
    EXPECT_NEAR(player.GetYaw(), 0.0f, 0.02f) << "facing along the beam";
}

// Holding both strafe keys counts as right; the strength follows the sensitivity (1 here).
TEST_F(PlayerBalanceTest, StrafeKeysPushAgainstTheTiltRightWins)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    const float strength = (2.0f / 5.0f + 0.5f) * 1.2f;
    struct Case {
        bool left, right;
        float input;
    };
    const Case cases[] = {{false, false, 0.0f}, {true, false, -strength}, {false, true, strength}, {true, true, strength}};
    for (const Case& c : cases) {
        player.held.clear();
        if (c.left) player.held.insert("StrafeLeft");
        if (c.right) player.held.insert("StrafeRight");
        EXPECT_FLOAT_EQ(player.GetBalanceInput(), c.input) << c.left << c.right;
    }
}

// On the beam the strafe keys do not move the player and backing off is not possible.
TEST_F(PlayerBalanceTest, MovementInputOnlyGoesForward)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = WalkToStart(0.0f);
    ASSERT_TRUE(player.IsBalancing());
    const char* const ignored[] = {"StrafeLeft", "StrafeRight", "Backward"};
    for (const char* key : ignored) {
        player.held = {key};
        EXPECT_EQ(player.GetMoveDirectionTypeFromInput(), -1) << key;
    }
    player.held = {"Forward"};
    EXPECT_EQ(player.GetMoveDirectionTypeFromInput(), 0);
}

// Leaning on one strafe key tips the player over: past 0.99 the fall timer runs; once it passes 1 the player sinks and the death screen (14) is asked for. The restart puts
// the player back at the start with the tilt gone.
TEST_F(PlayerBalanceTest, HeldTiltFallsAndRestartReturnsToTheStart)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = WalkToStart(0.0f);
    ASSERT_TRUE(player.IsBalancing());
    const VECTOR3 start = player.GetBalanceStart();
    player.held = {"StrafeLeft"};
    for (int i = 0; i < 600 && player.GetBalanceFallTimer() <= 1.0f; ++i) fixture.Step();
    ASSERT_GT(player.GetBalanceFallTimer(), 1.0f);
    EXPECT_GT(player.GetBalanceTilt(), 0.99f) << "the left key tips to positive tilt";
    const float y0 = player.GetPosition().y;
    fixture.Step(10);
    EXPECT_LT(player.GetPosition().y, y0) << "the player sinks";
    ASSERT_FALSE(title.reasons.empty());
    EXPECT_EQ(title.reasons.back(), 14u);

    player.held.clear();
    player.RestartBalance();
    EXPECT_TRUE(player.IsBalancing());
    EXPECT_FLOAT_EQ(player.GetBalanceTilt(), 0.0f);
    EXPECT_FLOAT_EQ(player.GetBalanceFallTimer(), 0.0f);
    EXPECT_NEAR(player.GetPosition().x, start.x, 1e-4f);
    EXPECT_NEAR(player.GetPosition().z, start.z, 1e-4f);
    EXPECT_FLOAT_EQ(player.GetPitch(), 0.0f);
}

// Walking past the far end ends the walk and gives the weapon's input back.
TEST_F(PlayerBalanceTest, PassingTheEndEndsTheWalk)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = WalkToStart(0.0f);
    ASSERT_TRUE(player.IsBalancing());
    EXPECT_NE(fixture.player_actor->GetMaskInput() & Actor::MI_WEAPON, 0u);
    player.SetPosition(VECTOR3(0.0f, 0.0f, 20.5f), false);
    fixture.Step();
    EXPECT_FALSE(player.IsBalancing());
    EXPECT_EQ(fixture.player_actor->GetMaskInput() & Actor::MI_WEAPON, 0u);
}

// A player already standing on the far end has no way to walk: the walk ends there instead of
// turning to a yaw of no direction.
TEST_F(PlayerBalanceTest, StartingOnTheFarEndEndsTheWalk)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer(VECTOR3(0.0f, 0.0f, 20.0f));
    fixture.Step(2);
    TransformObject* beam = AddBeam();
    // A beam whose far end is where the player stands, so that the start point is the end.
    player.StartBalance(beam, 0.5f);
    ASSERT_TRUE(player.IsBalancing());
    // The end lies straight below the eye, beyond the pitch window: the look-at is let go.
    player.LookAt(nullptr);
    for (int i = 0; i < 120 && player.IsBalancing() && player.IsBalanceWalkingToStart(); ++i) fixture.Step();
    EXPECT_FALSE(player.IsBalancing());
    EXPECT_TRUE(std::isfinite(player.GetYaw()));
    EXPECT_TRUE(std::isfinite(player.GetBalanceDir().x));
}

}  // namespace
}  // namespace tvk::test
