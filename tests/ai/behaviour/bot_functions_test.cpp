// The shared bot operations: the default path flags, transitions, the queries over the bots and
// the close-combat check with its cache.
#include <gtest/gtest.h>

#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "ai/behaviour/PointFixtures.h"
#include "ai/navigation/PathGraph.h"
#include "script/GameParams.h"
#include "support/PathGraphFixture.h"

namespace tvk::test {
namespace {

using F = AIBotFunctions;

// Checks the shared bot operations on bots placed in a small test world, each test setting up its
// bots, calling the operation and reading the result back from the bot. The AI's XML parameters
// are shared state reached through a global getter, and a test may rewrite template 0, so this
// fixture resets them both before and after each test. The close-combat tests below use a fixture
// of their own, which resets the game parameters instead.
class BotFunctionsTest : public ::testing::Test {
protected:
    BotFunctionsTest() { AI::XMLPrametersReset(); }
    ~BotFunctionsTest() override { AI::XMLPrametersReset(); }
    BotWorld w;
};

TEST_F(BotFunctionsTest, TheDefaultMoveFlagsComeFromTheTemplate)
{
    AIBot& bot = w.AddBot(2, VECTOR3(0.0f));
    AIXMLTemplateParams& set = AI::GetXMLParameters()->GetTemplate(0);
    // Run, the third stage and a variable speed.
    EXPECT_EQ(F::BotGetDefaultMoveParameters(&bot), 0x8041u);
    // Each setting feeds its own bits, so 0x8041 (0x8000, 0x40 and 0x1) turns into 0x1400 (0x1000
    // for the movement, 0x400 for stage 4), with the variable-speed bit gone.
    set.main.default_movement = 1;
    set.main.default_stage = 4;
    set.main.variable_speed = false;
    EXPECT_EQ(F::BotGetDefaultMoveParameters(&bot), 0x1400u);
    // Only the stage changes here: 0x400 gives way to 0x40, the same stage bit the reset template
    // gave. A stage of 9 therefore falls back to the third one instead of shifting into unrelated
    // flags.
    set.main.default_stage = 9;
    EXPECT_EQ(F::BotGetDefaultMoveParameters(&bot), 0x1040u);
}

TEST_F(BotFunctionsTest, TransitionsFollowThePointOrTheKindOfCharacter)
{
    AIBot& human = w.AddBot(2, VECTOR3(0.0f));
    AIBot& animal = w.AddBot(3, VECTOR3(0.0f));
    animal.GetActor()->SetType(OT_ANIMAL);
    // Without a base action point the kind of character decides the angles, 2 for the human and 1
    // for the animal. Once a point is set, the human gets 1 as well, so the point takes
    // precedence.
    EXPECT_EQ(F::BotGetTransitionMethod(&human), AITM_TRANSITION);
    EXPECT_EQ(F::BotGetTransitionAngles(&human), 2);
    EXPECT_EQ(F::BotGetTransitionAngles(&animal), 1);
    TestPoint point;
    human.SetBaseActionPoint(&point);
    EXPECT_EQ(F::BotGetTransitionMethod(&human), AITM_TRANSITION);
    EXPECT_EQ(F::BotGetTransitionAngles(&human), 1);

    F::BotResetTransition(&human);
    // The reset has to come first, because this setter fills in a transition only while none is
    // set. The method 0 stored here counts as a set value, so the second call with 1 and 1 changes
    // neither number.
    F::BotSetTransitionIfNotSet(&human, 2, 0);
    EXPECT_EQ(human.GetTransitionAngles(), 2);
    EXPECT_EQ(human.GetTransitionMethod(), 0);
    F::BotSetTransitionIfNotSet(&human, 1, 1);
    EXPECT_EQ(human.GetTransitionAngles(), 2) << "set values stay";
    EXPECT_EQ(human.GetTransitionMethod(), 0);

    point.SetLock(human.GetIndex());
    // Unlocking releases the lock held under the bot's index and also drops the bot's pointer to
    // the point, so no pointer to this local object is left behind.
    F::BotUnlockBaseActionPoint(&human);
    EXPECT_FALSE(point.IsLocked());
    EXPECT_EQ(human.GetBaseActionPoint(), nullptr);
}

TEST_F(BotFunctionsTest, EnemyAndActionQueriesSkipDeadHiddenAndFriendlyBots)
{
    const VECTOR3 here(0.0f);
    AIBot& dead = w.AddBot(2, VECTOR3(0.5f, 0.0f, 0.0f));
    AIBot& hidden = w.AddBot(3, VECTOR3(0.5f, 0.0f, 0.0f));
    AIBot& friendly = w.AddBot(4, VECTOR3(0.5f, 0.0f, 0.0f));
    AIBot& far = w.AddBot(5, VECTOR3(3.0f, 0.0f, 0.0f));
    AIBot& near = w.AddBot(6, VECTOR3(1.0f, 0.0f, 0.0f));
    AIBot& nearer = w.AddBot(7, VECTOR3(0.5f, 0.0f, 0.0f));
    // Team and state are varied separately: the dead and the hidden bot are enemies within the
    // radius, so only their state can rule them out, while the friendly one is ruled out by its
    // team alone.
    for (AIBot* bot : {&dead, &hidden, &far, &near, &nearer}) bot->GetActor()->SetTeamID(TEAM_ENEMY_FORCE);
    friendly.GetActor()->SetTeamID(TEAM_PLAYER_FORCE);
    static_cast<BotCharacter*>(dead.GetActor())->SetDestroyed(true);
    hidden.GetActor()->SetHidden(true);
    EXPECT_EQ(F::GetAliveEnemyBotInRadius(here, 1.0f, TEAM_PLAYER_FORCE), near.GetIndex())
        << "the lowest index within the radius, its edge included";
    // At radius 0.9 the bot at distance 1.0 drops out and the one at 0.5 answers. At 1.0 the
    // farther bot had won because the search goes by index, not by distance. Nothing lies within
    // 0.4, hence -1.
    EXPECT_EQ(F::GetAliveEnemyBotInRadius(here, 0.9f, TEAM_PLAYER_FORCE), nearer.GetIndex());
    EXPECT_EQ(F::GetAliveEnemyBotInRadius(here, 0.4f, TEAM_PLAYER_FORCE), -1);

    // The count looks at neither team nor distance. Five bots get the action; the dead, the hidden
    // and the disabled one drop out, which leaves two.
    for (AIBot* bot : {&dead, &hidden, &friendly, &far, &near}) bot->SetAction(7);
    near.Disable(false);
    EXPECT_EQ(F::GetNumBotsDoingAction(7), 2) << "the friendly and the far bot";
}

TEST_F(BotFunctionsTest, FreeAIBringsBackTheCollision)
{
    AIBot& bot = w.AddBot(2, VECTOR3(0.0f));
    // The collision is switched off beforehand so that the check after the return to free AI
    // proves that the switch itself turned it back on.
    bot.SetCollision(false, true);
    F::BotSwitchToScriptAI(&bot);
    EXPECT_EQ(bot.GetScripted(), AIBot::kScriptAI);
    F::BotSwitchToFreeAI(&bot);
    EXPECT_EQ(bot.GetScripted(), AIBot::kFreeAI);
    EXPECT_TRUE(bot.IsCollisionEnabled());
    EXPECT_FALSE(F::BotSendCustomParameter(&bot, 0x80000003u)) << "no behaviour to hear it";
}

TEST_F(BotFunctionsTest, ADirectionAwayFromAThreatOnTheBotIsTheBotsFacing)
{
    AIBot& bot = w.AddBot(2, VECTOR3(1.0f, 0.0f, 1.0f));
    // The threat is straight above the bot, so once the height is ignored there is no direction
    // left to normalise. The bot's facing stands in, and the result still has length 1.
    const VECTOR3 away = F::DirectionAwayFrom(&bot, VECTOR3(1.0f, 5.0f, 1.0f));
    const VECTOR3 facing = bot.GetDirection();
    EXPECT_FLOAT_EQ(away.x, facing.x);
    EXPECT_FLOAT_EQ(away.z, facing.z);
    EXPECT_FLOAT_EQ(mtLength(away), 1.0f);
    // From (4, 3, 5) to the bot at (1, 0, 1) the flat difference is (-3, 0, -4) with length 5,
    // which gives (-0.6, 0, -0.8). The height difference of 3 must not enter the length.
    const VECTOR3 flat = F::DirectionAwayFrom(&bot, VECTOR3(4.0f, 3.0f, 5.0f));
    EXPECT_FLOAT_EQ(flat.x, -0.6f);
    EXPECT_FLOAT_EQ(flat.y, 0.0f);
    EXPECT_FLOAT_EQ(flat.z, -0.8f);
}

// A bot at the lattice's first point against the player, with every close-combat switch on and a
// run distance of 8; a wall can stand between them and the graph can know a path length.
class CloseCombatTest : public ::testing::Test {
protected:
    CloseCombatTest()
    {
        // These are statics shared by the whole process, which is why the destructor resets them.
        // With all four switches on, the manager reports the flags 15 after Start.
        GameParams::AI_CLOSE_COMBAT_VS_PLAYER_ENABLED = true;
        GameParams::AI_CLOSE_COMBAT_VS_AI_ENABLED = true;
        GameParams::AI_CLOSE_COMBAT_RUN_VS_PLAYER_ENABLED = true;
        GameParams::AI_CLOSE_COMBAT_RUN_VS_AI_ENABLED = true;
        GameParams::AI_CLOSE_COMBAT_RUN_DISTANCE = 8.0f;
        GameParams::AI_CLOSE_COMBAT_RUN_DISTANCE_AI = 8.0f;
        player = w.AddPlayer(1, VECTOR3(1.0f, 0.0f, 0.0f));
        player->SetTeamID(TEAM_PLAYER_FORCE);
        bot = &w.AddBot(2, VECTOR3(0.0f));
        bot->GetActor()->SetTeamID(TEAM_ENEMY_FORCE);
        bot->GetActor()->SetAIXMLTemplate(0);
    }
    ~CloseCombatTest() override { GameParams::ResetStatics(); }
    void Start(bool wall)
    {
        // The wall stands at x = 0.5 and spans z from -1 to 1, so it cuts the line from the bot at
        // the origin to a player farther out along x. It goes into the graph before the AI is
        // initialised.
        if (wall) AddOutlineWall(w.rig.graph, VECTOR3(0.5f, 0.0f, -1.0f), VECTOR3(0.5f, 0.0f, 1.0f));
        w.rig.ai.Initialize();
        ASSERT_EQ(w.rig.ai.GetCloseCombatFlags(), 15);
        bot->SetCustomTarget(player);
    }
    void PathLengthToPlayer(float length)
    {
        // The path runs from the graph's first point, where the bot stands, to the point found at
        // the player's current position. The player must therefore be placed on a graph point
        // before this is called, and again before each new length.
        int to = -1;
        ASSERT_TRUE(w.rig.graph.FindPoint(player->GetPosition(), to));
        AIGraphPoint& from = w.rig.graph.GetAIGraphPoints()[0];
        from.CreatePathLengthList();
        from.AddPathLength(AIGraphPoint::PackGraphPathLength(length, to));
    }
    AICloseCombatCheck Check() { return F::BotCanCloseCombat(bot, true); }

    BotWorld w;
    BotCharacter* player = nullptr;
    AIBot* bot = nullptr;
};

TEST_F(CloseCombatTest, APlayerWithinReachOnAClearLineIsFoughtAndNeverCached)
{
    Start(false);
    EXPECT_EQ(Check(), AICC_FIGHT);
    EXPECT_EQ(Check(), AICC_FIGHT);
    // -1 means that no answer is stored. A fight on a clear line leaves it so, and the next check
    // looks at the situation afresh.
    EXPECT_EQ(bot->GetCCCheck(), -1);
    // A friend is never fought, and the answer is kept.
    bot->GetActor()->SetTeamID(TEAM_PLAYER_FORCE);
    EXPECT_EQ(Check(), AICC_NO);
    EXPECT_EQ(bot->GetCCCheck(), 0);
}

TEST_F(CloseCombatTest, BehindAWallTheBotRunsOnlyWhenThePathIsBarelyLonger)
{
    struct Case {
        float distance, path;
        AICloseCombatCheck expected;
    };
    // Squares are compared, the straight distance squared times 1.1 against the path squared, so a
    // path may be about 1.049 times the distance (the root of 1.1) before the bot refuses to run.
    static const Case kCases[] = {
        {2.5f, 3.0f, AICC_NO},             // 6.25 x 1.1 = 6.875 is below 9
        {3.0f, 3.1f, AICC_RUN_TO_PLAYER},  // 9.9 is at least 9.61
        {9.0f, -1.0f, AICC_NO},            // beyond the run distance (and off the graph)
    };
    Start(true);
    for (const Case& c : kCases) {
        player->Place(VECTOR3(c.distance, 0.0f, 0.0f));
        if (c.path > 0.0f) PathLengthToPlayer(c.path);
        // Without this the answer of the case before would still be held, as no time passes
        // between the cases.
        bot->SetCCCheck(-1);
        EXPECT_EQ(Check(), c.expected) << c.distance;
        EXPECT_EQ(bot->GetCCCheck(), c.expected) << "every answer behind the wall is cached";
    }
}

TEST_F(CloseCombatTest, ACachedAnswerHoldsForHalfASecond)
{
    Start(true);
    player->Place(VECTOR3(3.0f, 0.0f, 0.0f));
    PathLengthToPlayer(3.1f);
    ASSERT_EQ(Check(), AICC_RUN_TO_PLAYER);
    // At 30 the player is far beyond the run distance of 8, so a fresh check must refuse. Still
    // getting the run order after exactly 0.5 seconds shows the stored answer at work; at 0.6 it
    // has expired.
    player->Place(VECTOR3(30.0f, 0.0f, 0.0f));
    bot->AdvanceTime(0.5f);
    EXPECT_EQ(Check(), AICC_RUN_TO_PLAYER);
    bot->AdvanceTime(0.1f);
    EXPECT_EQ(Check(), AICC_NO);
}

TEST_F(CloseCombatTest, AnotherBotFightingThePlayerKeepsTheRestFromRunning)
{
    Start(true);
    player->Place(VECTOR3(3.0f, 0.0f, 0.0f));
    PathLengthToPlayer(3.1f);
    AIBot& other = w.AddBot(3, VECTOR3(4.0f, 0.0f, 0.0f));
    other.SetAction(7);
    EXPECT_EQ(Check(), AICC_NO);
    // A destroyed bot no longer counts as fighting the player, so the run is allowed again. The
    // stored refusal has to be cleared by hand, since no time has passed to let it expire.
    static_cast<BotCharacter*>(other.GetActor())->SetDestroyed(true);
    bot->SetCCCheck(-1);
    EXPECT_EQ(Check(), AICC_RUN_TO_PLAYER);
}

TEST_F(CloseCombatTest, AnotherBotIsFoughtOnlyWithinReachOfALivingActor)
{
    Start(false);
    AIBot& other = w.AddBot(3, VECTOR3(1.5f, 0.0f, 0.0f));
    bot->SetCustomTarget(other.GetActor());
    // With false the check is made against the bot's custom target instead of the player. No time
    // passes before the next check, so the change from a fight to a refusal shows that this fight
    // answer is not held either.
    EXPECT_EQ(F::BotCanCloseCombat(bot, false), AICC_FIGHT);
    auto* body = static_cast<BotCharacter*>(other.GetActor());
    body->Place(VECTOR3(1.5f, 1.5f, 0.0f));
    EXPECT_EQ(F::BotCanCloseCombat(bot, false), AICC_NO) << "too far above";
    body->Place(VECTOR3(1.5f, 0.0f, 0.0f));
    body->SetDestroyed(true);
    EXPECT_EQ(F::BotCanCloseCombat(bot, false), AICC_NO);
}

TEST_F(CloseCombatTest, TheCloseCombatOrderFightsOrRunsToThePlayerAndOtherModesTryTheBots)
{
    // (The close-combat behaviour of people, type 6, has no class: the order binds none.)
    Start(false);
    TestPoint held;
    // The bot starts out holding a locked point, to show that accepting the fight gives up both
    // the lock and the pointer.
    held.SetLock(bot->GetIndex());
    bot->SetBaseActionPoint(&held);
    EXPECT_TRUE(F::BotCloseCombat(bot, 1, AICC_NO));
    EXPECT_EQ(bot->GetAction(), AIBA_IN_CLOSE_COMBAT);
    EXPECT_EQ(bot->GetBaseActionPoint(), nullptr);
    EXPECT_FALSE(held.IsLocked());

    // The player far off, another bot within reach: mode 1 tries only the player, -1 and 0 the bot.
    player->Place(VECTOR3(30.0f, 0.0f, 0.0f));
    AIBot& other = w.AddBot(3, VECTOR3(1.5f, 0.0f, 0.0f));
    bot->SetCustomTarget(other.GetActor());
    for (int8_t mode : {int8_t(1), int8_t(-1), int8_t(0)}) {
        // Each mode starts without an action and without a stored answer, so that neither the
        // refusal of mode 1 nor the fight of a later mode can carry over into the next pass.
        bot->SetAction(AIBA_NONE);
        bot->SetCCCheck(-1);
        EXPECT_EQ(F::BotCloseCombat(bot, mode, AICC_NO), mode != 1) << int(mode);
        EXPECT_EQ(bot->GetAction(), mode != 1 ? AIBA_IN_CLOSE_COMBAT : AIBA_NONE) << int(mode);
    }
    // A bot of the player's side does not go for him.
    bot->GetActor()->SetTeamID(TEAM_PLAYER_FORCE);
    // The player is back at distance 1, where the first order was accepted, so the shared team is
    // what refuses this one. The action stays untouched on refusal.
    player->Place(VECTOR3(1.0f, 0.0f, 0.0f));
    bot->SetCustomTarget(nullptr);
    bot->SetAction(AIBA_NONE);
    EXPECT_FALSE(F::BotCloseCombat(bot, 1, AICC_NO));
    EXPECT_EQ(bot->GetAction(), AIBA_NONE);
}

TEST_F(CloseCombatTest, BehindAWallTheCloseCombatOrderRunsToThePlayerFirst)
{
    Start(true);
    player->Place(VECTOR3(3.0f, 0.0f, 0.0f));
    // This is the pair from the cases above, 3.0 against 3.1, that allows a run. The order
    // succeeds, but the bot gets a path to follow and the running action rather than the fighting
    // one.
    PathLengthToPlayer(3.1f);
    ASSERT_TRUE(F::BotCloseCombat(bot, 1, AICC_NO));
    EXPECT_EQ(bot->GetBehaviourType(), AIBT_PATH);
    EXPECT_EQ(bot->GetAction(), AIBA_RUN_TO_CLOSE_COMBAT);
    ASSERT_NE(bot->GetPath(), nullptr);
    EXPECT_GT(bot->GetPath()->nodes.GetCount(), 0);
}

}  // namespace
}  // namespace tvk::test
