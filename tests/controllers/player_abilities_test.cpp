// The player's own actions: holding the breath, the quick turn, the flashlight and the hunter sense
// with their enable flags; the HUD sounds' slots; defence through the weapon's mode; input masking;
// the special animations of the first-person hands; last stand, which exists in a multiplayer game
// only; and the replay state's view angles.
#include <gtest/gtest.h>

#include <cmath>

#include "controllers/PlayerAbilityLink.h"
#include "controllers/PlayerControllerFixture.h"
#include "controllers/PlayerReplayLink.h"
#include "foundation/SessionManager.h"
#include "support/DefenceWeapon.h"

namespace tvk::test {
namespace {

// Drives a scripted player through single frames and reads the outcome from its controller, its
// actor properties or a double that records calls. Input is given by action name: a held action
// stays on until it is cleared, while a press is inserted anew for each use. The ability link, the
// inventory link, the replay link and the session type are global, so whatever a test installs or
// sets has to be put back before its doubles go out of scope. The fixture does this for the
// ability link and the session type; tests that install another link restore it themselves.
class AbilityRecorder : public PlayerAbilityLink {
public:
    bool HasFlashlight(Actor&) override { return has_flashlight; }
    void SwitchFlashlight(Actor&) override { ++flashlight_switches; }
    // Keeps the attacker and the value for the test to compare; the vector and the flag are
    // dropped.
    void StartDefense(Actor&, BaseActor* attacker, const VECTOR3&, int32_t value, bool) override
    {
        defence_attacker = attacker;
        defence_value = value;
    }
    bool has_flashlight = false;
    int flashlight_switches = 0;
    BaseActor* defence_attacker = nullptr;
    int32_t defence_value = 0;
};

class WeaponHolder : public StanceEventRecorder {
public:
    ControllerWeapon* GetWeapon(Actor&) override { return weapon; }
    // Null stands for an unarmed player, which is how a test starts until it sets a weapon.
    ControllerWeapon* weapon = nullptr;
};

class PlayerAbilitiesTest : public ::testing::Test {
protected:
    PlayerAbilitiesTest() { PlayerAbilityLink::Install(&link); }
    // Runs before the link member is destroyed, so the global never points at a dead recorder. The
    // session type is reset for all tests here, because it would otherwise carry over into the
    // next one.
    ~PlayerAbilitiesTest() override
    {
        PlayerAbilityLink::Install(nullptr);
        SessionManager::ResetSessionType();
    }
    PlayerControllerFixture fixture;
    AbilityRecorder link;
};

TEST_F(PlayerAbilitiesTest, HoldingTheBreathLastsWhileTheActionIsOn)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    ActorProperties* properties = fixture.player_actor->GetActorProperties();
    player.held.insert("HoldBreath");
    fixture.Step(2);
    EXPECT_TRUE(properties->IsHoldingBreath());
    // Held actions stay in the set from frame to frame, so letting go means clearing it.
    player.held.clear();
    fixture.Step(1);
    EXPECT_FALSE(properties->IsHoldingBreath());
}

// The quick turn runs to the yaw + pi, blocking the look input, unless switched off.
TEST_F(PlayerAbilitiesTest, TheQuickTurnFollowsItsEnableFlag)
{
    ASSERT_TRUE(fixture.ready);
    uint32_t id = 1;
    for (bool enabled : {true, false}) {
        // Each round gets a player of its own, so the first one's turn cannot affect the second:
        // id 1 stands at x = 10, id 2 at x = 20.
        ScriptedPlayer& player = fixture.AddPlayer(VECTOR3(10.0f * float(id), 0.0f, 0.0f), id);
        ++id;
        fixture.Step(1);
        if (!enabled) player.DisableTurn180();
        // Taken before the press, as the starting point for measuring the turn.
        const float yaw = player.GetCameraRotation().y;
        player.pressed.insert("Turn180");
        fixture.Step(1);
        EXPECT_EQ(player.IsInterpolatingYaw(), enabled) << enabled;
        if (!enabled) continue;
        // Sixty frames give the turn time to finish before it is measured.
        fixture.Step(60);
        // The remainder brings the difference into -pi..pi, so a yaw that wraps still compares:
        // from 4.0 the turn ends at 7.1416, or 0.8584 after wrapping, and the difference is
        // -3.1416. Half a turn may come out with either sign, hence the absolute value below.
        const float turned = std::remainder(player.GetCameraRotation().y - yaw, 6.2831853f);
        EXPECT_NEAR(std::fabs(turned), 3.1415927f, 0.01f) << "half a turn";
    }
}

TEST_F(PlayerAbilitiesTest, TheFlashlightSwitchesOnlyWhenTheInventoryHasOne)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    player.pressed.insert("FlashLight");
    fixture.Step(1);
    EXPECT_EQ(link.flashlight_switches, 0);
    link.has_flashlight = true;
    player.pressed.insert("FlashLight");
    fixture.Step(1);
    // One and not two: the press made without a flashlight was not kept for later.
    EXPECT_EQ(link.flashlight_switches, 1);
}

// A press switches the hunter sense on and the next press off; switched off as an ability, a
// running hunter sense ends.
TEST_F(PlayerAbilitiesTest, TheHunterSenseSwitchesWithItsKeyAndEndsWhenDisabled)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    ActorProperties* properties = ActorProperties::getPlayerAP();
    ASSERT_NE(properties, nullptr);
    player.pressed.insert("HunterSense");
    // Two frames for one press: if the press acted in both, the sense would be off again by the
    // check.
    fixture.Step(2);
    EXPECT_TRUE(properties->IsTurnedOnHS());
    EXPECT_TRUE(player.IsHunterSenseOn());
    player.pressed.insert("HunterSense");
    fixture.Step(1);
    EXPECT_FALSE(properties->IsTurnedOnHS());

    // Switched on once more, so that disabling the ability meets a running sense.
    player.pressed.insert("HunterSense");
    fixture.Step(2);
    ASSERT_TRUE(properties->IsTurnedOnHS());
    player.DisableHuntersense();
    // No key is pressed for this frame, so the sense ends because of the disabled ability alone.
    fixture.Step(1);
    EXPECT_FALSE(properties->IsTurnedOnHS());
    player.pressed.insert("HunterSense");
    fixture.Step(1);
    EXPECT_FALSE(properties->IsTurnedOnHS()) << "the key does nothing while the ability is off";
}

TEST_F(PlayerAbilitiesTest, DefenceGoesToTheWeaponsModeAndPlaysWhileItRuns)
{
    ASSERT_TRUE(fixture.ready);
    WeaponHolder holder;
    DefenceWeapon weapon;
    ControllerInventoryLink::Install(&holder);
    ScriptedPlayer& player = fixture.AddPlayer();
    EXPECT_FALSE(player.IsPlayingDefense()) << "no weapon";
    holder.weapon = &weapon;
    // Holding a weapon is not enough; its mode has to be the defence mode, which is set next.
    EXPECT_FALSE(player.IsPlayingDefense());
    weapon.mode_type = csControllerActorPlayer::kDefenceMode;
    EXPECT_TRUE(player.IsPlayingDefense());
    Actor* attacker = fixture.AddActor<Actor>(9, INPUT_AI, VECTOR3(0.0f, 0.0f, 2.0f));
    player.StartDefense(attacker, VECTOR3(0.0f, 1.0f, 1.0f), 3, false);
    EXPECT_EQ(link.defence_attacker, attacker);
    EXPECT_EQ(link.defence_value, 3);
    // The holder is a local and dies with this scope, so the fixture's recorder goes back in
    // first. An ASSERT placed after the Install above could return before this line and leave the
    // link dangling.
    ControllerInventoryLink::Install(&fixture.recorder);
}

TEST_F(PlayerAbilitiesTest, MaskingTheInputStopsThePlayerAndClearsItsVelocity)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    fixture.Step(2);
    player.held.insert("Forward");
    fixture.Step(10);
    // The player must really be moving, or the zero velocity below would hold without any masking.
    ASSERT_NE(player.GetMovementType(), MT_STAND);
    player.SetMaskInput(true);
    EXPECT_TRUE(player.GetMaskInput());
    // No frame runs between masking and this check, and Forward is still held, so the call itself
    // has to clear the velocity.
    EXPECT_EQ(mtLength(player.GetInputXZVelocity()), 0.0f);
    player.SetMaskInput(false);
    EXPECT_FALSE(player.GetMaskInput());
}

// The player's special animations play on the first-person hands: without them every call fails.
TEST_F(PlayerAbilitiesTest, SpecialAnimationsWithoutTheHandsAnswerNothing)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    EXPECT_EQ(player.LoadSpecialAnim("anims/ctl/special.ani"), 0);
    EXPECT_EQ(player.GetSpecialIndex("anims/ctl/special.ani"), 0);
    EXPECT_FALSE(player.PlaySpecialAnim(1, 0, true));
    EXPECT_FALSE(player.PlaySpecialAnimEx(1, 0, true, 1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(player.IsPlayingSpecial());
    // A null path gets the same 0 as a path that could not be loaded.
    EXPECT_EQ(player.LoadSpecialAnim(nullptr), 0);
}

// Last stand belongs to a multiplayer game: offline an injured player is not in it.
TEST_F(PlayerAbilitiesTest, LastStandExistsInAMultiplayerGameOnly)
{
    ASSERT_TRUE(fixture.ready);
    const int32_t sessions[] = {SessionManager::SESSION_NONE, SessionManager::SESSION_SERVER,
                                SessionManager::SESSION_CLIENT};
    // Paired by index with the sessions above: none gives false, server and client give true.
    const bool expected[] = {false, true, true};
    for (size_t i = 0; i < 3; ++i) {
        // Set before the player is added, so the player lives in this session from its first
        // frame.
        SessionManager::SetSessionType(sessions[i]);
        ScriptedPlayer& player = fixture.AddPlayer(VECTOR3(10.0f * float(i), 0.0f, 0.0f), uint32_t(i + 1));
        fixture.Step(1);
        ASSERT_TRUE(player.SetAnimState(AAS_INJURY, 1));
        // The player is injured in all three sessions, which leaves the session as the only cause
        // of a different answer.
        ASSERT_TRUE(player.IsInjuried());
        EXPECT_EQ(player.IsLastStand(), expected[i]) << sessions[i];
        EXPECT_FALSE(player.CanRevive()) << sessions[i] << ": no last-stand clip plays";
        player.LastStandRevival();  // no revival clip in the descriptor: nothing changes
        EXPECT_EQ(player.IsLastStand(), expected[i]) << sessions[i];
    }
}

TEST_F(PlayerAbilitiesTest, AReplayStatePutsItsViewAnglesBack)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    // The three values land in x, y and z of the camera rotation in this order. They all differ,
    // so a swapped pair would show.
    const csControllerActorPlayer::ReplayState state{0.3f, 1.2f, -0.1f};
    player.RestoreReplayState(&state);
    EXPECT_FLOAT_EQ(player.GetCameraRotation().x, 0.3f);
    EXPECT_FLOAT_EQ(player.GetCameraRotation().y, 1.2f);
    EXPECT_FLOAT_EQ(player.GetCameraRotation().z, -0.1f);
    // A null state is ignored and the angles restored before stay.
    player.RestoreReplayState(nullptr);
    EXPECT_FLOAT_EQ(player.GetCameraRotation().y, 1.2f);
}

// A client's replay buffer: one record, a switch for its play-back, and whether it has a record.
class ReplayBuffer : public PlayerReplayLink {
public:
    bool IsReplaying() override { return replaying; }
    // Notes who asked even when it has no record to give; the test reads this to see that the
    // record was requested for the right actor.
    ReplayState* GetSlot(BaseObject& actor) override
    {
        asked = &actor;
        return has_slot ? &slot : nullptr;
    }
    bool replaying = false;
    bool has_slot = true;
    BaseObject* asked = nullptr;
    // -9 is none of the angles the test sets, so a slot that still holds it was not written.
    ReplayState slot{-9.0f, -9.0f, -9.0f};
};

// Each frame a client's local player leaves its view angles in the record of the command being
// sent; nothing while the buffer plays back, for a remote player's stand-in, offline or on a server.
TEST_F(PlayerAbilitiesTest, AClientsLocalPlayerStoresItsViewAnglesInTheCommandsRecord)
{
    ASSERT_TRUE(fixture.ready);
    ReplayBuffer buffer;
    PlayerReplayLink::Install(&buffer);
    fixture.AddPlayer();
    Actor* remote = fixture.AddActor<Actor>(2, INPUT_REMOTE_PLAYER, VECTOR3(3.0f, 0.0f, 0.0f));
    struct Case {
        const char* name;
        int32_t session;
        bool remote, replaying, has_slot, stored;
    };
    const Case cases[] = {
        {"client, local player", SessionManager::SESSION_CLIENT, false, false, true, true},
        {"client, playing back", SessionManager::SESSION_CLIENT, false, true, true, false},
        {"client, no record", SessionManager::SESSION_CLIENT, false, false, false, false},
        {"client, a remote player", SessionManager::SESSION_CLIENT, true, false, true, false},
        {"server", SessionManager::SESSION_SERVER, false, false, true, false},
        {"offline", SessionManager::SESSION_NONE, false, false, true, false},
    };
    for (const Case& c : cases) {
        SessionManager::SetSessionType(c.session);
        buffer.replaying = c.replaying;
        buffer.has_slot = c.has_slot;
        // Put back for each case, or the angles stored by the first one would look like a store in
        // the next.
        buffer.slot = ReplayState{-9.0f, -9.0f, -9.0f};
        // The cast gives both branches one common type, so the reference binds to the actor
        // itself.
        BaseActor& actor = c.remote ? static_cast<BaseActor&>(*remote) : *fixture.player_actor;
        auto& controller = static_cast<csControllerActorPlayer&>(*actor.GetControllerActor());
        controller.SetCameraRotation(VECTOR3(0.25f, 1.5f, 0.05f));
        // Advances the chosen actor alone, so a store in the remote case could not come from the
        // local player.
        fixture.Advance(actor, 1);
        // Read after the frame, because the record has to hold the angles the frame ended with,
        // not merely those set before it.
        const VECTOR3 view = controller.GetCameraRotation();
        if (c.stored) {
            EXPECT_EQ(buffer.asked, &actor) << c.name;
            EXPECT_FLOAT_EQ(buffer.slot.pitch, view.x) << c.name;
            EXPECT_FLOAT_EQ(buffer.slot.yaw, view.y) << c.name;
            EXPECT_FLOAT_EQ(buffer.slot.roll, view.z) << c.name;
            EXPECT_NEAR(buffer.slot.yaw, 1.5f, 1e-3f) << c.name << ": the angles of this frame";
        } else {
            // The yaw alone is enough here: a store would have replaced -9 with about 1.5.
            EXPECT_EQ(buffer.slot.yaw, -9.0f) << c.name;
        }
    }
    // The buffer is a local of this test, so the global link is cleared before it goes away.
    PlayerReplayLink::Install(nullptr);
}

}  // namespace
}  // namespace tvk::test
