// The script class "AI" through its global "ai" in the script manager's state: the global's life
// with the manager, the sound-type constants, every method with good arguments, and the exact
// message of every wrong one (after which nothing has changed).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIBotVoices.h"
#include "ai/behaviour/AIManagerFixture.h"
#include "script/ScriptBinding.h"
#include "script/StaticRegistrations.h"
#include "support/ScriptFixture.h"

namespace tvk::test {
namespace {

// The engine's classes are declared before the script manager builds them into its state.
struct AIScriptRegistrations {
    // Running the registrations from a constructor turns them into something a fixture member can
    // do, so they take their place in the member order ahead of the script state.
    AIScriptRegistrations() { RunStaticRegistrations(); }
};

// The fixture's world holds three bots at known indices: 0 is alive and shown, 1 is hidden and 2
// is destroyed. The counts and the population tests below rely on exactly this mix, so a bot added
// here shifts their numbers.
class AIScriptTest : public ::testing::Test {
protected:
    AIScriptTest()
    {
        first = &w->AddBot(2, VECTOR3(0.0f, 0.0f, 0.0f));
        AIBot& hidden = w->AddBot(3, VECTOR3(1.0f, 0.0f, 0.0f));
        AIBot& dead = w->AddBot(4, VECTOR3(2.0f, 0.0f, 0.0f));
        // Every bot is initialized while still shown and alive; the hidden and destroyed states
        // are put on afterwards.
        for (AIBot* bot : *ai().GetBots()) bot->Initialize();
        hidden.GetActor()->SetHidden(true);
        static_cast<BotCharacter*>(dead.GetActor())->SetDestroyed(true);
        // Push leaves the actor's script value on the stack and lua_setglobal pops it, so the
        // stack ends balanced and scripts can name the actor as "first".
        ScriptBinding<BaseActor>::Push(runtime.state(), first->GetActor(), false);
        lua_setglobal(runtime.state(), "first");
    }
    // A destructor body runs before the members go, so the statics are reset while the world still
    // exists. State such as the pending kill of all bots is static and would otherwise reach the
    // next test.
    ~AIScriptTest() override { AI::ResetStatics(); }

    // This goes through the world, so it must not be called once a test has reset w.
    AI& ai() { return w->rig.ai; }
    AIBotVoices& voices() { return ai().GetVoices(); }
    std::string Run(const std::string& code) { return runtime.Eval(code); }

    // Both pointers are borrowed. Text built on the fly has to live until Expect returns.
    struct Case {
        const char* code;
        const char* expected;
    };
    // The cases run in order in one script state, so a later case sees the globals and switches an
    // earlier one left.
    void Expect(std::initializer_list<Case> cases)
    {
        // Results are compared as text: returned values joined by commas, an empty string when
        // nothing is returned, and "error: " before a raised message. EXPECT rather than ASSERT
        // lets the remaining cases run after a mismatch.
        for (const Case& c : cases) EXPECT_EQ(Run(c.code), c.expected) << c.code;
    }

    // Members are built in this order and destroyed in reverse: the registrations come before the
    // script state, and the world goes while that state still exists.
    AIScriptRegistrations registrations;
    ScriptRuntime runtime;
    // Made after the script manager, so that the manager publishes itself into its state.
    std::unique_ptr<BotWorld> w = std::make_unique<BotWorld>();
    AIBot* first = nullptr;
};

TEST_F(AIScriptTest, TheGlobalNamesTheManagerWhileItLives)
{
    // The script global "keep" holds on to the first manager's value, so later cases can compare
    // with it and call it after the name "ai" has moved on.
    Expect({{"keep = ai return ai ~= nil, ai:GetBotsCount()", "true,3"}});
    {
        // A second manager takes the name; the first one's end leaves the second's global alone.
        AIManagerRig second;
        // rawequal compares identity and skips any __eq metamethod, so two managers cannot pass as
        // equal.
        Expect({{"return rawequal(ai, keep)", "false"}});
        // The first manager ends while the name belongs to the second. The count of 0 in the next
        // case shows that the name still answers for the second manager, which has no bots.
        w.reset();
        Expect({{"return ai ~= nil, ai:GetBotsCount()", "true,0"}});
    }
    // With the second manager gone the name is empty; it does not fall back to an earlier holder.
    Expect({{"return ai", "nil"}});
    // Searching with rfind from position 0 can match only at the very start, so this is a prefix
    // test. The rest of the message is left open.
    const std::string kept = Run("return keep:GetBotsCount()");
    EXPECT_EQ(kept.rfind("error: ", 0), 0u) << "a kept value of a gone manager answers as a deleted object: " << kept;
}

TEST_F(AIScriptTest, TheSoundTypesAreConstantsOfTheClass)
{
    // The values read here run from 0 to 26 without a gap and then jump to 28; 27 is not asked
    // for.
    Expect({
        {"return ai.AIST_RANDOM, ai.AIST_ATTACK, ai.AIST_MOVE, ai.AIST_ATTACK_DIRECT, ai.AIST_ATTACK_COVER", "0,1,2,3,4"},
        {"return ai.AIST_ATTACK_BLIND, ai.AIST_ENEMY_SPOTED_FAR, ai.AIST_ENEMY_SPOTED_NEAR, ai.AIST_SOUND_NO_POS",
         "5,6,7,8"},
        {"return ai.AIST_SOUND_POS, ai.AIST_LOOSE_VISUAL, ai.AIST_PLAYER_DEAD, ai.AIST_PLAYER_HIT, ai.AIST_INJURY",
         "9,10,11,12,13"},
        {"return ai.AIST_ATTACK_CLOSE_COMBAT, ai.AIST_HIT_CHEST, ai.AIST_HIT_SPINE, ai.AIST_HIT_L_HAND", "14,15,16,17"},
        {"return ai.AIST_HIT_R_HAND, ai.AIST_HIT_L_LEG, ai.AIST_HIT_R_LEG, ai.AIST_GROUP_UNIT_DEAD", "18,19,20,21"},
        {"return ai.AIST_ENEMY_SPOTED_AGAIN, ai.AIST_PATROL, ai.AIST_HIT, ai.AIST_GRENADE", "22,23,24,25"},
        {"return ai.AIST_CHAIN_COVER_ME, ai.AIST_DEAD", "26,28"},
    });
}

TEST_F(AIScriptTest, TheSoundMethodsFillTheVoiceTableAndItsRules)
{
    // Arguments convert the way Lua converts them: the texts '2' and '2.5' pass as numbers, and
    // the number 5 passes as text. Only a value that cannot be converted is an error, which the
    // next test covers.
    Expect({
        {"ai:Load3DSound(ai.AIST_ATTACK, 'Sniper', 'EnemyForce', 'a.xbw')", ""},
        {"ai:Load3DSound('2', 5, 'Gone', 'b.xbw')", ""},
        {"ai:Load3DSoundChain(26, 'Commander', 'Neutral', 'c.xbw', 'd.xbw')", ""},
        {"ai:SetMinTimeBetweenSounds(1, 'Sniper', 'EnemyForce', '2.5')", ""},
        {"ai:SetMinTimeBetweenSounds(1, 'Sniper', 'EnemyForce', 4)", ""},
    });
    // Two single sounds give two records and the chain gives two more, one for the call and one
    // for its answer.
    ASSERT_EQ(voices().GetSoundCount(), 4);
    EXPECT_EQ(voices().GetSound(0)->type, AIST_ATTACK);
    EXPECT_EQ(voices().GetSound(0)->soldier_class, 1);
    EXPECT_EQ(voices().GetSound(0)->team, 1);
    EXPECT_EQ(voices().GetSound(1)->type, AIST_MOVE);
    EXPECT_EQ(voices().GetSound(1)->soldier_class, AIBotVoices::kAnyClass) << "the text \"5\" names no class";
    // A team name that is not known, here 'Gone', raises no error but makes the sound fit any
    // team.
    EXPECT_EQ(voices().GetSound(1)->team, AIBotVoices::kAnyTeam);
    // The call's record at index 2 stores the index of its answer, 3, so records have to keep
    // their places once added.
    EXPECT_EQ(voices().GetSound(2)->chain_answer, 3);
    EXPECT_EQ(voices().GetSound(3)->type, AIST_CHAIN_ANSWER);
    EXPECT_EQ(voices().GetSound(3)->soldier_class, 2);
    EXPECT_EQ(voices().GetSound(3)->team, 2);
    // Both rules name the same type, class and team, so the second replaces the first: one entry
    // remains and its 2.5 seconds have become 4.
    ASSERT_EQ(voices().GetMinTimeCount(), 1);
    EXPECT_EQ(voices().GetMinTime(0).seconds, 4.0f);
}

TEST_F(AIScriptTest, WrongArgumentsRaiseTheMethodsMessageAndChangeNothing)
{
    // The whole message is compared, so a change of wording or punctuation in a binding fails
    // here. A missing argument is treated like one of a wrong type, as in the calls that stop one
    // argument short.
    Expect({
        {"ai:Load3DSound(nil, 'a', 'b', 'c')", "error: AI.Load3DSound: Wrong parameter 1, expected int!"},
        {"ai:Load3DSound('one', 'a', 'b', 'c')", "error: AI.Load3DSound: Wrong parameter 1, expected int!"},
        {"ai:Load3DSound(1, {}, 'b', 'c')", "error: AI.LoadSound: Wrong parameter 2, expected string!"},
        {"ai:Load3DSound(1, 'a', nil, 'c')", "error: AI.LoadSound: Wrong parameter 3, expected string!"},
        {"ai:Load3DSound(1, 'a', 'b')", "error: AI.LoadSound: Wrong parameter 4, expected string!"},
        {"ai:Load3DSoundChain(true, 'a', 'b', 'c', 'd')", "error: AI.Load3DSoundChain: Wrong parameter 1, expected int!"},
        {"ai:Load3DSoundChain(1, nil, 'b', 'c', 'd')", "error: AI.Load3DSoundChain: Wrong parameter 2, expected string!"},
        {"ai:Load3DSoundChain(1, 'a', false, 'c', 'd')",
         "error: AI.Load3DSoundChain: Wrong parameter 3, expected string!"},
        {"ai:Load3DSoundChain(1, 'a', 'b', {}, 'd')", "error: AI.Load3DSoundChain: Wrong parameter 4, expected string!"},
        {"ai:Load3DSoundChain(1, 'a', 'b', 'c')", "error: AI.Load3DSoundChain: Wrong parameter 5, expected string!"},
        {"ai:SetMinTimeBetweenSounds({}, 'a', 'b', 1)",
         "error: AI.SetMinTimeBetweenSounds: Wrong parameter 1, expected int!"},
        {"ai:SetMinTimeBetweenSounds(1, nil, 'b', 1)",
         "error: AI.SetMinTimeBetweenSounds: Wrong parameter 2, expected string!"},
        {"ai:SetMinTimeBetweenSounds(1, 'a', true, 1)",
         "error: AI.SetMinTimeBetweenSounds: Wrong parameter 3, expected string!"},
        {"ai:SetMinTimeBetweenSounds(1, 'a', 'b', 'long')",
         "error: AI.SetMinTimeBetweenSounds: Wrong parameter 4, expected float!"},
        {"ai:AddGrenade(nil, 3)", "error: AI.AddGrenade: Wrong parameter 1! Expected TransformObject!"},
        {"ai:AddGrenade(first, 'soon')", "error: AI.AddGrenade: Wrong parameter 2, expected float!"},
        {"ai:GetNearestActorToPos(4, 1, 0)", "error: AI.GetNearestActorToPos: Wrong parameter 1! Expected TransformObject!"},
        {"ai:GetNearestActorToPos(first, nil, 0)", "error: AI.GetNearestActorToPos: Wrong parameter 2, expected float!"},
        {"ai:GetNearestActorToPos(first, 5)", "error: AI.GetNearestActorToPos: Wrong parameter 3, expected DWORD!"},
        {"ai:GetBot('first')", "error: AI.GetBot: Wrong parameter 1, expected integer!"},
        {"ai:GetBot()", "error: AI.GetBot: Wrong parameter 1, expected integer!"},
    });
    // Empty tables show that the arguments are checked before anything is stored: even the chain
    // call that lacks only its fifth argument leaves neither of its two records behind.
    EXPECT_EQ(voices().GetSoundCount(), 0);
    EXPECT_EQ(voices().GetMinTimeCount(), 0);
}

TEST_F(AIScriptTest, CountsAndBotsAreTheManagers)
{
    // The hidden bot counts neither as alive nor as visible, while the destroyed one still counts
    // as visible, hence 3, 1 and 2. GetBot hands out the bot's actor, as the same script value
    // that was pushed for "first". An index that is out of range or not whole gives nil and no
    // error.
    Expect({
        {"return ai:GetBotsCount(), ai:GetAliveBotsCount(), ai:GetVisibleBotsCount()", "3,1,2"},
        {"return ai:GetBotsCount(1, 'ignored')", "3"},
        {"return rawequal(ai:GetBot(0), first), ai:GetBot('0') ~= nil", "true,true"},
        {"return ai:GetBot(3), ai:GetBot(-1), ai:GetBot(0.5), ai:GetBot(2^40)", "nil,nil,nil,nil"},
        {"return ai:DebugScript()", ""},
    });
}

TEST_F(AIScriptTest, SwitchesReachTheirOwners)
{
    // Each switch is turned off and then on again, so both directions are seen whatever the state
    // at the start.
    Expect({
        {"ai:DenyAttack() ai:DenyAttackMove() ai:DenyDefenseMode() "
         "return ai:IsAttackAllowed(), ai:IsAttackMoveAllowed(), ai:IsDefenseModeAllowed()",
         "false,false,false"},
        {"ai:AllowAttack() ai:AllowAttackMove() ai:AllowDefenseMode() "
         "return ai:IsAttackAllowed(), ai:IsAttackMoveAllowed(), ai:IsDefenseModeAllowed()",
         "true,true,true"},
        {"ai:DisableTPC()", ""},
    });
    EXPECT_FALSE(ai().IsTPCEnabled());
    Run("ai:EnableTPC()");
    EXPECT_TRUE(ai().IsTPCEnabled());
    Run("ai:SetAlertFlag()");
    // While the script flag is set the global maximum reads 127, whatever the bots' own alerts
    // are.
    EXPECT_EQ(ai().GetAlert().Alert_GetGlobalMax(), 127.0f);
    Run("ai:ClearAlertFlag()");
    EXPECT_LT(ai().GetAlert().Alert_GetGlobalMax(), 127.0f);

    // Disabling the voices must leave this waiting event alone; it is enabling them again that
    // clears it to 0.
    first->SetSoundEvent(9);
    Run("ai:DisableVoices()");
    EXPECT_FALSE(voices().AreVoicesEnabled());
    EXPECT_EQ(first->GetSoundEvent(), 9);
    Run("ai:EnableVoices()");
    EXPECT_TRUE(voices().AreVoicesEnabled());
    EXPECT_EQ(first->GetSoundEvent(), 0) << "waiting events are dropped";
}

TEST_F(AIScriptTest, AGrenadeReachesARunningManagerAndTheNearestPlayerOfATeamIsFound)
{
    // The player stands 3 units from "first", inside the search distance of 5 used below and
    // outside that of 2.
    BaseActor* player = w->AddPlayer(1, VECTOR3(0.0f, 0.0f, 3.0f));
    ScriptBinding<BaseActor>::Push(runtime.state(), player, false);
    lua_setglobal(runtime.state(), "player");
    Run("ai:AddGrenade(first, 4)");
    EXPECT_FALSE(ai().IsGrenade()) << "a manager that is not running takes none";
    // Loading a block of a running manager switches the state, so the same AddGrenade call that
    // was ignored above is now taken.
    ASSERT_TRUE(LoadAIBlock(ai(), RunningBlock(ai(), false)));
    Run("ai:AddGrenade(first, 4)");
    EXPECT_TRUE(ai().IsGrenade());
    const std::string team = std::to_string(player->GetTeamID());
    // The c_str() pointers come from temporary strings, which live until the end of this full
    // statement and so outlast the Expect call. Storing the cases in a variable first would leave
    // them dangling.
    Expect({
        {("return rawequal(ai:GetNearestActorToPos(first, 5, " + team + "), player)").c_str(), "true"},
        {("return ai:GetNearestActorToPos(first, 2, " + team + ")").c_str(), "nil"},
        {("return ai:GetNearestActorToPos(first, 5, " + std::to_string(player->GetTeamID() + 1) + ")").c_str(), "nil"},
    });
}

TEST_F(AIScriptTest, PopulationCommandsReachTheLivingBots)
{
    // The fixture's loop has already run, so this bot has to be initialized by hand.
    AIBot& other = w->AddBot(5, VECTOR3(3.0f, 0.0f, 0.0f));
    other.Initialize();
    Run("ai:KillAllBots()");
    EXPECT_TRUE(AI::IsKillAllPending());
    EXPECT_FALSE(first->IsDead()) << "only at the end of the next advanced step";

    Run("ai:FreezeAllBots()");
    EXPECT_TRUE(first->IsFreezed());
    EXPECT_TRUE(other.IsFreezed());
    EXPECT_FALSE(ai().GetBot(1)->IsFreezed()) << "a hidden bot is left alone";
    EXPECT_FALSE(ai().GetBot(2)->IsFreezed()) << "and a dead one";
    Run("ai:UnfreezeAllBots()");
    EXPECT_FALSE(first->IsFreezed());
    EXPECT_FALSE(first->IsHidden());
    other.Freeze();
    // The count is taken after the freeze and before the script call, so a difference could come
    // only from HideAllBots.
    const int hides = static_cast<BotCharacter*>(other.GetActor())->hides;
    Run("ai:HideAllBots()");
    EXPECT_TRUE(first->IsHidden());
    EXPECT_EQ(static_cast<BotCharacter*>(other.GetActor())->hides, hides) << "a frozen bot is not hidden again";
}

}  // namespace
}  // namespace tvk::test
