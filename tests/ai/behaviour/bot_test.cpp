// The bot: its start values, its life cycle and switches, the script commands and the small
// queries.
#include <gtest/gtest.h>

#include "ai/behaviour/AIBotFixture.h"
#include "ai/navigation/Zone.h"

namespace tvk::test {
namespace {

// Each test gets its own world with one bot at (1, 0, 2). The members are built in the order they
// stand here, so the world must stay first: the bot comes out of it, and the character out of the
// bot. The cast is unchecked and relies on the fixture having given the bot a BotCharacter.
class AIBotTest : public ::testing::Test {
protected:
    BotWorld w;
    AIBot& bot = w.AddBot(2, VECTOR3(1.0f, 0.0f, 2.0f));
    BotCharacter& character = *static_cast<BotCharacter*>(bot.GetActor());
};

TEST_F(AIBotTest, AFreshBotHasItsStartValuesAndItsCharacterKnowsIt)
{
    EXPECT_EQ(bot.GetIndex(), 0);
    EXPECT_EQ(character.GetAIBotIndex(), 0);
    EXPECT_EQ(bot.GetHLBehaviourAlert0(), 1);
    EXPECT_EQ(bot.GetHLBehaviourAlert1(), 2);
    EXPECT_EQ(bot.GetHLBehaviourAlert2(), 3);
    EXPECT_EQ(bot.GetCurrentTargetIndex(), -1);
    EXPECT_EQ(bot.GetShootChainCount(), 999);
    EXPECT_TRUE(bot.IsEnabled());
    EXPECT_TRUE(bot.IsReadyToRespawn());
    EXPECT_TRUE(bot.IsFreeAI());
    EXPECT_EQ(bot.Settings_GetAttackMovementType(), AIBot::kAttackRun);
    EXPECT_EQ(bot.GetCCCheck(), -1);
    EXPECT_EQ(bot.GetTransitionMethod(), -1);
    EXPECT_EQ(bot.GetLastUsedCover(), -1);
    EXPECT_FLOAT_EQ(bot.GetTimeOnCurrentTarget(), 999.0f);
    EXPECT_FLOAT_EQ(bot.GetPlayerLastSeenTime(), 1000.0f);
    EXPECT_FLOAT_EQ(bot.Alert_GetTimer(), -1.0f);
    EXPECT_FALSE(bot.IsWallHit());
    EXPECT_STREQ(bot.getObjTypeName(), "AIBot");
}

// This test stays off the fixture because the player has to be in the world before the bot is
// made. The fixture's bot would already exist without one.
TEST(AIBot, TheLastSeenPlayerPositionStartsAtTheLocalPlayer)
{
    BotWorld w;
    w.AddPlayer(1, VECTOR3(4.0f, 0.0f, -3.0f));
    AIBot& bot = w.AddBot(2, VECTOR3(0.0f, 0.0f, 0.0f));
    // The position starts at 9 so that the checks for 4 and -3 prove it was really written.
    VECTOR3 seen(9.0f);
    EXPECT_FLOAT_EQ(bot.GetPlayerLastSeenPos(&seen), 1000.0f);
    EXPECT_FLOAT_EQ(seen.x, 4.0f);
    EXPECT_FLOAT_EQ(seen.z, -3.0f);
}

// Action, shoot count and transition are disturbed first, so the values checked after Initialize
// come from that call. The transition method ends at 0, not at the -1 of a fresh bot.
TEST_F(AIBotTest, InitializeAndRespawnStartTheBotLookingForItsInitialPoint)
{
    bot.SetAction(5);
    bot.SetShootCount(3);
    bot.SetTransition(2, 2);
    bot.Initialize();
    EXPECT_EQ(bot.GetAction(), AIBot::kActionInitialPoint);
    EXPECT_EQ(bot.GetShootChainCount(), 999);
    EXPECT_EQ(bot.GetTransitionMethod(), 0);
    EXPECT_TRUE(bot.GetUsePlayerCollisions());
    EXPECT_TRUE(bot.IsFreeAI());

    bot.Tracking_Enable();
    bot.SetHLState(AIBot::kHLAlerted);
    bot.Respawn();
    EXPECT_FALSE(bot.IsReadyToRespawn());
    EXPECT_EQ(bot.GetScripted(), AIBot::kScriptAI);
    EXPECT_EQ(bot.GetHLState(), AIBot::kHLScript);
    EXPECT_FALSE(bot.Tracking_IsEnabled());
    EXPECT_EQ(character.respawns, 1);
    // Respawn has to restart the prediction at the character's own place, (1, 0, 2). With no
    // motion measured since, the predicted point is that place.
    VECTOR3 predicted;
    bot.Prediction_GetPosition(&predicted);
    EXPECT_FLOAT_EQ(predicted.x, 1.0f);
    EXPECT_FLOAT_EQ(predicted.z, 2.0f);
}

TEST_F(AIBotTest, CommandsAreTakenOnlyInTheirScriptedModes)
{
    // Free AI takes script commands; a null target changes nothing.
    bot.CommandMove(nullptr, true);
    EXPECT_EQ(bot.GetCommand().type, SAIBotCommand::TYPE_NONE);
    bot.CommandMove(&character, true);
    EXPECT_EQ(bot.GetCommand().type, SAIBotCommand::TYPE_MOVE);
    EXPECT_EQ(bot.GetCommand().param, 1);
    EXPECT_TRUE(bot.IsNewCommandSet());
    EXPECT_FALSE(bot.IsNextCommandFree());
    // Hard-script commands are not taken in free AI.
    bot.HRunTo(&character);
    // The earlier move command is still there, which shows that HRunTo left the slot alone.
    EXPECT_EQ(bot.GetCommand().type, SAIBotCommand::TYPE_MOVE);

    bot.SwitchToHardScript(false);
    EXPECT_EQ(bot.GetScripted(), AIBot::kHardScript);
    EXPECT_EQ(bot.GetAction(), AIBot::kActionHardScript);
    // The slot is emptied first. Otherwise the old move command would still fill it, and TYPE_NONE
    // could not show that CommandTurn was refused under the hard script.
    bot.ClearCommand();
    bot.CommandTurn(&character, 2.0f);
    EXPECT_EQ(bot.GetCommand().type, SAIBotCommand::TYPE_NONE);
    bot.HFireTo(&character);
    EXPECT_EQ(bot.GetCommand().type, SAIBotCommand::TYPE_FIRE_TO);
    EXPECT_EQ(bot.GetCommand().param, 2);
    // HFireTo fills the slot without raising the new-command flag, unlike CommandMove in free AI
    // above.
    EXPECT_FALSE(bot.IsNewCommandSet());

    bot.SwitchToFreeAI();
    EXPECT_EQ(bot.GetCommand().type, SAIBotCommand::TYPE_FREE_AI);
    // The command carries the mode the bot is leaving, here the hard script.
    EXPECT_EQ(bot.GetCommand().param, AIBot::kHardScript);
    EXPECT_TRUE(bot.IsNewCommandSet());
    EXPECT_TRUE(bot.IsNextCommandFree());
    // The mode changes when the command runs, not here.
    EXPECT_EQ(bot.GetScripted(), AIBot::kHardScript);
}

TEST_F(AIBotTest, SwitchToFreeAIInFreeAIDoesNothing)
{
    bot.SetFeedback(0);
    bot.SwitchToFreeAI();
    EXPECT_EQ(bot.GetCommand().type, SAIBotCommand::TYPE_NONE);
    EXPECT_FALSE(bot.IsNewCommandSet());
}

// In script AI the stored state comes back as a command and the store is emptied. Under the hard
// script the load is refused and the state stays stored, so it is not lost.
TEST_F(AIBotTest, StoredStateGoesBackOnlyOutsideHardScript)
{
    bot.SetScripted(AIBot::kScriptAI);
    bot.SpecialAction_Start();
    EXPECT_TRUE(bot.StoredState_Is());
    bot.StoredState_LoadAndDoCommand();
    EXPECT_EQ(bot.GetCommand().type, SAIBotCommand::TYPE_STORED_STATE);
    EXPECT_FALSE(bot.StoredState_Is());

    // The first load used up the state and left its command in the slot. Both are set up anew so
    // that the second half sees only its own effects.
    bot.ClearCommand();
    bot.StoredState_Save();
    bot.SetScripted(AIBot::kHardScript);
    bot.StoredState_LoadAndDoCommand();
    EXPECT_EQ(bot.GetCommand().type, SAIBotCommand::TYPE_NONE);
    EXPECT_TRUE(bot.StoredState_Is());
}

// The first End has no stored state behind it and leaves the action clock at 0. After a Start in
// script AI, End runs five steps of 0.01 s, which gives 0.05.
TEST_F(AIBotTest, SpecialActionEndCatchesUpFiveStepsOnlyWhenAStateWasStored)
{
    bot.SpecialAction_End();
    EXPECT_FLOAT_EQ(bot.GetActionTime(), 0.0f);
    bot.SetScripted(AIBot::kScriptAI);
    bot.SpecialAction_Start();
    bot.SpecialAction_End();
    EXPECT_NEAR(bot.GetActionTime(), 0.05f, 1e-6f);
}

TEST_F(AIBotTest, HideOnAHiddenCharacterChangesNothing)
{
    character.SetHidden(true);
    bot.Hide(true);
    bot.HideAndDrop(false);
    EXPECT_EQ(character.hides + character.drops + character.shows, 0);
}

// The character is shown once before it is hidden once. The destroyed mark is up only around the
// hide: the character notes it at that moment, and it is down again when the call returns.
TEST_F(AIBotTest, ACleanHideShowsTheBodyAndHidesItMarkedDestroyed)
{
    bot.Hide(true);
    EXPECT_EQ(character.shows, 1);
    EXPECT_EQ(character.hides, 1);
    EXPECT_TRUE(character.hidden_while_destroyed);
    EXPECT_FALSE(character.GetDestroyed());
    EXPECT_TRUE(bot.IsHidden());
}

// Freezing also hides the bot, so Kill has to unfreeze it before blows can count. With three blows
// needed, exactly three are dealt.
TEST_F(AIBotTest, KillUnfreezesAFrozenHiddenBotAndDamagesItUntilItDies)
{
    bot.Freeze();
    EXPECT_TRUE(bot.IsFreezed());
    EXPECT_TRUE(bot.IsHidden());
    character.blows_to_die = 3;
    bot.Kill();
    EXPECT_FALSE(bot.IsFreezed());
    EXPECT_EQ(character.unfreezes, 1);
    EXPECT_EQ(character.blows, 3);
    EXPECT_TRUE(bot.IsDead());
    // A dead bot that is not frozen takes no further blows.
    bot.Kill();
    EXPECT_EQ(character.blows, 3);
}

// The limit ends the loop for a character that does not die. Here 1000 blows would be needed and
// 100 are dealt, so a caller can't rely on Kill leaving a dead bot.
TEST_F(AIBotTest, KillGivesUpAfterAHundredBlows)
{
    character.blows_to_die = 1000;
    bot.Kill();
    EXPECT_EQ(character.blows, 100);
}

TEST_F(AIBotTest, ZoneSwitchesMoveTheActionClock)
{
    auto* zone = new AIZone();
    w.world.AddObjectToWorld(zone, true);
    bot.SetAction(3);
    bot.IncActionTime(5.0f);
    bot.SwitchZone(zone);
    // The clock stood at 5. Entering another zone may set it back by less than one second, so it
    // lands above 4 and at most at 5. Switching to the zone the bot is already in must leave it
    // exactly as it was.
    EXPECT_GT(bot.GetActionTime(), 4.0f);
    EXPECT_LE(bot.GetActionTime(), 5.0f);
    const float after = bot.GetActionTime();
    bot.SwitchZone(zone);
    EXPECT_EQ(bot.GetActionTime(), after);
    bot.SwitchZoneNow(nullptr);
    EXPECT_FLOAT_EQ(bot.GetActionTime(), 9999.0f);
    EXPECT_EQ(bot.GetZone(), nullptr);
}

TEST(AIBotQueries, TransitionsAndStrafeMirrors)
{
    struct Case {
        int8_t angles;
        int32_t method;
        bool need;
    };
    // A transition is needed only when both the angles and the method are above 0. The first four
    // cases each fail one of the two conditions, with 0 and with -1.
    const Case cases[] = {{0, 1, false}, {-1, 1, false}, {1, 0, false}, {1, -1, false}, {1, 1, true}, {2, 3, true}};
    BotWorld w;
    AIBot& bot = w.AddBot(2, VECTOR3(0.0f));
    for (const Case& c : cases) {
        bot.SetTransition(c.angles, c.method);
        EXPECT_EQ(bot.NeedTransition(), c.need) << int(c.angles) << " " << c.method;
    }
    // Types 1 to 7 mirror to 8 minus themselves, so 1 becomes 7 and 4 stays 4. Types 0 and 8 are
    // their own mirrors and must be kept out of that formula, which would swap them.
    const int32_t mirrored[] = {0, 7, 6, 5, 4, 3, 2, 1, 8};
    for (int32_t strafe = 0; strafe <= 8; ++strafe) EXPECT_EQ(AIBot::InverseStrafeType(strafe), mirrored[strafe]);
}

TEST_F(AIBotTest, ThirdPersonCombatFollowsTheBotsModeAndTheManagersSwitch)
{
    // The attack-only limit is lifted first, so that the manager's switch decides the next two
    // answers.
    bot.DisableTPCAllowedOnlyInAttack();
    EXPECT_TRUE(bot.GetCanActivateTPC());
    w.rig.ai.EnableTPC(false);
    EXPECT_FALSE(bot.GetCanActivateTPC());
    // The bot's own setting outranks the manager's switch, which is still off here.
    bot.EnableTPC();
    EXPECT_TRUE(bot.GetCanActivateTPC());
    bot.DisableTPC();
    EXPECT_FALSE(bot.GetCanActivateTPC());
    bot.EnableTPC();
    bot.EnableTPCAllowedOnlyInAttack();
    EXPECT_FALSE(bot.GetCanActivateTPC());
    // Action 7 counts as an attack, so the limit set above lets it through.
    bot.SetAction(7);
    EXPECT_TRUE(bot.GetCanActivateTPC());
    // Close combat counts only while the behaviour says so; without one it does not.
    bot.SetAction(23);
    EXPECT_FALSE(bot.GetCanActivateTPC());
    // A destroyed character rules third person combat out even in action 7, which was allowed a
    // moment ago.
    character.SetDestroyed(true);
    bot.SetAction(7);
    EXPECT_FALSE(bot.GetCanActivateTPC());
}

// The waiting 5 is given out once. The second call finds nothing waiting and no behaviour to ask,
// and gets 20. For the most important feedback, a later lower value does not replace a higher one:
// 4 then 2 stays 4.
TEST_F(AIBotTest, FeedbackWaitingWinsOverTheBehavioursAndIsCollectedOnce)
{
    bot.SetFeedback(5);
    EXPECT_EQ(bot.GetFeedback(), 5);
    EXPECT_EQ(bot.GetFeedback(), 20);
    bot.SetMostImportantFeedback(4);
    bot.SetMostImportantFeedback(2);
    EXPECT_EQ(bot.GetMostImportantFeedback(), 4);
}

// Reading the peer also clears it, so a caller that needs it twice must keep the first answer.
TEST_F(AIBotTest, TheCloseCombatPeerIsHandedOverOnce)
{
    AIBot& other = w.AddBot(3, VECTOR3(0.0f));
    bot.SetCloseCombatPeer(&other);
    EXPECT_EQ(bot.GetCloseCombatPeer(), &other);
    EXPECT_EQ(bot.GetCloseCombatPeer(), nullptr);
}

}  // namespace
}  // namespace tvk::test
