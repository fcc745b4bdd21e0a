// The stand, script and hard-script moods on the manager's lattice: a command hands a standing bot
// to the script, the script mood reads a command in the step it arrives, walks a new bot to its
// initial point and cuts hit reactions short near its point; the hard-script mood drops an order
// it cannot carry out and tells a cover to leave before a new order.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ai/behaviour/AIBehaviour.h"
#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AIHLBehaviourScript.h"
#include "ai/behaviour/AIHighLevel.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "ai/behaviour/PointFixtures.h"
#include "foundation/RndGen.h"

namespace tvk::test {
namespace {

// A low-level behaviour of any type that logs the leave word and its unbinding.
class LoggingBehaviour : public AIBehaviour {
public:
    LoggingBehaviour(AI* owner, AIBehaviourType type, std::vector<std::string>* log)
        : AIBehaviour(owner, type), m_log(log)
    {
    }
    void Start(AIBot* bot) override
    {
        if (!bot && GetBot()) m_log->push_back("unbound");
        AIBehaviour::Start(bot);
    }
    void SetParam(uint32_t word) override { m_log->push_back(word == AIBC_LEAVE_POINT ? "leave" : "word"); }
    using AIBehaviour::SetStatus;

private:
    std::vector<std::string>* m_log;
};

// A point that logs its events and answers an alert as the test says.
class ScriptPoint : public TestPoint {
public:
    bool OnEvent(const char* event, scClass* sender) override
    {
        events.emplace_back(event);
        return TestPoint::OnEvent(event, sender);
    }
    EAIPointEventHandling GetEventHandling(uint8_t kind) override
    {
        return kind == AIPEK_ALERT ? alert_handling : TestPoint::GetEventHandling(kind);
    }
    bool GetSpawn() override { return spawn; }

    std::vector<std::string> events;
    EAIPointEventHandling alert_handling = AIPEH_IGNORE;
    bool spawn = false;
};

class ScriptMoodsTest : public ::testing::Test {
protected:
    ScriptMoodsTest()
    {
        AI::XMLPrametersReset();
        character->SetAIXMLTemplate(0);
        bot.Initialize();
    }
    ~ScriptMoodsTest() override
    {
        bot.SetBehaviour(nullptr, 0);
        bot.SetHLBehaviour(nullptr);
        AI::XMLPrametersReset();
    }

    AI& ai() { return w.rig.ai; }
    // A point of the world of the given kind at the position.
    ScriptPoint* AddPoint(uint32_t id, uint32_t type, const VECTOR3& at)
    {
        auto* point = new ScriptPoint();
        point->SetType(type);
        point->SetID(id);
        w.world.AddObjectToWorld(point, true);
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetTranslation(at);
        point->SetCurrentMatrix(place);
        return point;
    }
    void Mood(uint8_t type) { ai().SetHLBehaviour(&bot, type); }
    void Step() { bot.GetHLBehaviour()->AdvanceTime(0.1f); }
    // A scripted bot walking to the point with a running behaviour.
    void WalkingTo(ScriptPoint* point)
    {
        bot.SetScripted(AIBot::kScriptAI);
        Mood(AIHL_SCRIPT);
        bot.SetBaseActionPoint(point);
        bot.SetAction(AIBA_MOVE_TO_POINT);
        bot.SetBehaviour(&other, 0);
        other.SetStatus(AIBS_RUNNING);
    }
    // A scripted bot whose work at the point it holds has ended.
    void DoneAt(ScriptPoint* point)
    {
        point->SetLock(bot.GetIndex());
        bot.SetScripted(AIBot::kScriptAI);
        Mood(AIHL_SCRIPT);
        bot.SetBaseActionPoint(point);
        bot.SetAction(AIBA_AT_POINT);
    }

    BotWorld w;
    BotCharacter* character = w.AddCharacter(2, INPUT_AI, VECTOR3(0.0f));
    AIBot& bot = w.AddBot(character);
    std::vector<std::string> log;
    // Outlive the fixture's unbinding.
    LoggingBehaviour idle{&w.rig.ai, AIBT_IDLE, &log};
    LoggingBehaviour cover{&w.rig.ai, AIBT_COVER, &log};
    LoggingBehaviour other{&w.rig.ai, AIBT_PATH_DYNAMIC, &log};
};

TEST_F(ScriptMoodsTest, AStandingBotKeepsItsIdleAndACommandHandsItToTheScript)
{
    Mood(AIHL_STAND);
    bot.SetAction(AIBA_AT_POINT);
    Step();
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_IDLE);
    EXPECT_EQ(bot.GetAction(), AIBA_NONE);

    // An idle already bound is kept, and the action left alone.
    bot.SetBehaviour(&idle, 0);
    bot.SetAction(AIBA_AT_POINT);
    Step();
    EXPECT_EQ(bot.GetBehaviour(), &idle);
    EXPECT_EQ(bot.GetAction(), AIBA_AT_POINT);

    bot.CommandTurn(character, 1.0f);
    Step();
    EXPECT_EQ(bot.GetBehaviour(), nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"unbound"});
    EXPECT_EQ(bot.GetScripted(), AIBot::kScriptAI);
    EXPECT_EQ(bot.GetAction(), AIBA_NONE);
    // The command waits for the script mood.
    EXPECT_TRUE(bot.IsNewCommandSet());
}

TEST_F(ScriptMoodsTest, AHandedOverCommandIsReadInTheStepItArrives)
{
    ScriptPoint* point = AddPoint(40, OT_AI_ACTION_POINT, VECTOR3(4.0f, 0.0f, 2.0f));
    bot.SetScripted(AIBot::kScriptAI);
    Mood(AIHL_SCRIPT);
    bot.SetAction(AIBA_NONE);
    bot.CommandMove(point, false);
    Step();
    EXPECT_FALSE(bot.IsNewCommandSet());
    EXPECT_EQ(bot.GetAction(), AIBA_MOVE_TO_POINT);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_PATH);
    EXPECT_EQ(bot.GetBaseActionPoint(), point);
    ASSERT_NE(bot.GetPath(), nullptr);

    // A turn binds the turn behaviour in the same step.
    bot.SetBehaviour(nullptr, 0);
    bot.SetAction(AIBA_NONE);
    bot.CommandTurn(point, 2.0f);
    Step();
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_SPECIAL_TURN);
    EXPECT_FALSE(bot.IsNewCommandSet());

    // Back to free AI, also in one step.
    bot.SetBehaviour(nullptr, 0);
    bot.SetAction(AIBA_NONE);
    bot.SwitchToFreeAI();
    Step();
    EXPECT_EQ(bot.GetScripted(), AIBot::kFreeAI);
    EXPECT_EQ(bot.GetCommand().type, uint32_t(SAIBotCommand::TYPE_NONE));
    EXPECT_FALSE(bot.IsNewCommandSet());
    EXPECT_EQ(bot.GetAction(), AIBA_NONE);
    EXPECT_EQ(bot.GetBaseActionPoint(), nullptr);
}

TEST_F(ScriptMoodsTest, ANewBotWalksToItsInitialPointOrFallsBackToFreeAI)
{
    bot.SetScripted(AIBot::kScriptAI);
    Mood(AIHL_SCRIPT);
    ASSERT_EQ(bot.GetAction(), AIBA_INITIAL_POINT);
    Step();
    EXPECT_EQ(bot.GetScripted(), AIBot::kFreeAI);
    EXPECT_EQ(bot.GetAction(), AIBA_NONE);

    ScriptPoint* point = AddPoint(41, OT_AI_ACTION_POINT, VECTOR3(4.0f, 0.0f, 2.0f));
    character->LinkObject(41, 0);
    bot.SetAction(AIBA_INITIAL_POINT);
    Step();
    EXPECT_EQ(bot.GetScripted(), AIBot::kScriptAI);
    EXPECT_EQ(bot.GetAction(), AIBA_MOVE_TO_POINT);
    EXPECT_EQ(bot.GetBaseActionPoint(), point);
    EXPECT_TRUE(point->IsLockOnly(bot.GetIndex()));
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_PATH);
}

TEST_F(ScriptMoodsTest, NearItsPointAWalkingScriptBotCutsHitReactionsShort)
{
    struct Case {
        uint8_t action;
        float distance;
        bool cuts;
    };
    static const Case kCases[] = {
        {AIBA_MOVE_TO_POINT, 2.15f, true},
        {AIBA_MOVE_TO_POINT, 2.25f, false},
        {AIBA_AT_POINT, 0.5f, false},
    };
    ScriptPoint* point = AddPoint(42, OT_AI_ACTION_POINT, VECTOR3(0.0f));
    point->setDefaultEnterDistance(2.0f);
    Mood(AIHL_SCRIPT);
    bot.SetBaseActionPoint(point);
    for (const Case& c : kCases) {
        character->Place(VECTOR3(c.distance, 0.0f, 0.0f));
        bot.SetAction(c.action);
        EXPECT_EQ(bot.GetHLBehaviour()->OnHitAnimation(), c.cuts) << int(c.action) << " " << c.distance;
    }
    bot.SetBaseActionPoint(nullptr);
    bot.SetAction(AIBA_MOVE_TO_POINT);
    EXPECT_FALSE(bot.GetHLBehaviour()->OnHitAnimation());
}

TEST_F(ScriptMoodsTest, AHardScriptWalkNoPathReachesIsDroppedAndLeavesTheBotAsItWas)
{
    BotCharacter* far = w.AddCharacter(3, INPUT_AI, VECTOR3(100.0f, 0.0f, 100.0f));
    bot.SwitchToHardScript(false);
    Mood(AIHL_HARD_SCRIPT);
    Step();
    ASSERT_EQ(bot.GetAction(), AIBA_HARD_SCRIPT_IDLE);
    bot.SetBehaviour(&other, 0);
    bot.HWalkTo(far);
    Step();
    EXPECT_EQ(bot.GetCommand().type, uint32_t(SAIBotCommand::TYPE_NONE));
    EXPECT_EQ(bot.GetBehaviour(), &other);
    EXPECT_EQ(bot.GetAction(), AIBA_HARD_SCRIPT_IDLE);
    EXPECT_EQ(bot.GetPath(), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(ScriptMoodsTest, AHardScriptOrderFirstTellsTheCoverToLeave)
{
    BotCharacter* target = w.AddCharacter(3, INPUT_AI, VECTOR3(4.0f, 0.0f, 2.0f));
    bot.SwitchToHardScript(false);
    Mood(AIHL_HARD_SCRIPT);
    bot.SetBehaviour(&cover, 0);
    bot.HRunTo(target);
    Step();
    EXPECT_EQ(log, (std::vector<std::string>{"leave", "unbound"}));
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_PATH);
    EXPECT_EQ(bot.GetAction(), AIBA_HARD_SCRIPT_IDLE);
    EXPECT_EQ(bot.GetCommand().type, uint32_t(SAIBotCommand::TYPE_NONE));

    // Back to free AI lets go of everything.
    bot.SwitchToFreeAI();
    Step();
    EXPECT_EQ(bot.GetScripted(), AIBot::kFreeAI);
    EXPECT_EQ(bot.GetBehaviour(), nullptr);
    EXPECT_EQ(bot.GetPath(), nullptr);
    EXPECT_EQ(bot.GetAction(), AIBA_NONE);
}

TEST_F(ScriptMoodsTest, ArrivingAtAPointAnotherBotHoldsEndsTheScriptWithItsEnterEvent)
{
    ScriptPoint* point = AddPoint(43, OT_AI_ACTION_POINT, VECTOR3(0.0f));
    point->SetLock(7);
    WalkingTo(point);
    bot.SetMostImportantFeedback(AIFM_NEAR_END);
    Step();
    EXPECT_EQ(point->events, std::vector<std::string>{"OnEnter"});
    EXPECT_EQ(bot.GetScripted(), AIBot::kFreeAI);

    // A free point is taken up: the bot locks it and works there.
    point->Unlock(7);
    WalkingTo(point);
    Step();
    EXPECT_TRUE(point->IsLockOnly(bot.GetIndex()));
    EXPECT_EQ(bot.GetAction(), AIBA_AT_POINT);
    EXPECT_EQ(bot.GetActionTime(), 0.0f);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_ACTION_POINT);
}

TEST_F(ScriptMoodsTest, AnAlertedWalkerIsLetGoWhenItsPointSaysSo)
{
    ScriptPoint* point = AddPoint(44, OT_AI_ACTION_POINT, VECTOR3(4.0f, 0.0f, 0.0f));
    point->SetLock(bot.GetIndex());
    WalkingTo(point);
    bot.SetAlert(100.0f);
    Step();
    EXPECT_EQ(bot.GetAction(), AIBA_MOVE_TO_POINT);  // the point ignores alerts
    point->alert_handling = AIPEH_FREE_AI;
    Step();
    EXPECT_EQ(bot.GetScripted(), AIBot::kFreeAI);
    EXPECT_EQ(log, (std::vector<std::string>{"leave", "unbound"}));
    EXPECT_EQ(bot.GetBaseActionPoint(), nullptr);
    EXPECT_FALSE(point->IsLocked());
    EXPECT_EQ(bot.GetAction(), AIBA_NONE);
}

TEST_F(ScriptMoodsTest, FinishedWorkAtACoverFreesItAndTheBot)
{
    ScriptPoint* point = AddPoint(45, OT_AI_COVER_STATIC, VECTOR3(0.0f));
    DoneAt(point);
    Step();
    EXPECT_FALSE(point->IsLocked());
    EXPECT_EQ(bot.GetBaseActionPoint(), nullptr);
    EXPECT_EQ(bot.GetScripted(), AIBot::kFreeAI);
    EXPECT_EQ(bot.GetAction(), AIBA_NONE);
}

TEST_F(ScriptMoodsTest, ABotOnASpawnPointStartsThereAndAStaggeredWaitCountsItsSteps)
{
    ScriptPoint* point = AddPoint(46, OT_AI_ACTION_POINT, VECTOR3(4.0f, 0.0f, 0.0f));
    point->spawn = true;
    character->LinkObject(46, 0);
    Mood(AIHL_SCRIPT);
    Step();
    EXPECT_EQ(bot.GetAction(), AIBA_ON_SPAWN_POINT);
    EXPECT_EQ(bot.GetBaseActionPoint(), point);
    EXPECT_TRUE(point->IsLockOnly(bot.GetIndex()));
    EXPECT_EQ(bot.GetScripted(), AIBot::kScriptAI);
    Step();
    EXPECT_EQ(bot.GetAction(), AIBA_AT_POINT);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_ACTION_POINT);

    bot.SetAction(AIBA_STAGGERED_WAIT);
    bot.SetWaitFrames(2);
    Step();
    Step();
    EXPECT_EQ(bot.GetWaitFrames(), 0);
    EXPECT_EQ(bot.GetAction(), AIBA_STAGGERED_WAIT);
    Step();
    EXPECT_EQ(bot.GetAction(), AIBA_NONE);
}

TEST_F(ScriptMoodsTest, AScriptCommandThatCannotBeCarriedOutIsDroppedAndAnArrivalEndsAMove)
{
    AIHighLevel& pass = ai().GetHighLevel();
    BotCharacter* someone = w.AddCharacter(3, INPUT_AI, VECTOR3(2.0f, 0.0f, 0.0f));
    bot.SetScripted(AIBot::kScriptAI);
    bot.SetAction(AIBA_READ_COMMAND);
    bot.CommandMove(someone, true);  // not a point
    EXPECT_FALSE(pass.HighLevelScriptCommands(&bot));
    EXPECT_EQ(bot.GetCommand().type, uint32_t(SAIBotCommand::TYPE_NONE));
    EXPECT_FALSE(bot.IsNewCommandSet());
    EXPECT_EQ(bot.GetAction(), AIBA_NONE);

    // A fire order of the hard script (type 5) that reaches the script's pass is dropped.
    bot.CommandMove(someone, true);
    bot.SwitchToHardScript(false);
    bot.HFireTo(someone);
    ASSERT_EQ(bot.GetCommand().type, uint32_t(SAIBotCommand::TYPE_FIRE_TO));
    ASSERT_TRUE(bot.IsNewCommandSet());
    bot.SetAction(AIBA_READ_COMMAND);
    bot.IncActionTime(1.0f);
    EXPECT_FALSE(pass.HighLevelScriptCommands(&bot));
    EXPECT_EQ(bot.GetCommand().type, uint32_t(SAIBotCommand::TYPE_NONE));
    EXPECT_FALSE(bot.IsNewCommandSet());
    EXPECT_EQ(bot.GetAction(), AIBA_NONE);
    EXPECT_EQ(bot.GetActionTime(), 0.0f);
    bot.SetScripted(AIBot::kScriptAI);

    // A move under way ends when its walk reports the arrival.
    ScriptPoint* point = AddPoint(47, OT_AI_ACTION_POINT, VECTOR3(4.0f, 0.0f, 2.0f));
    bot.CommandMove(point, true);
    EXPECT_FALSE(pass.HighLevelScriptCommands(&bot));
    ASSERT_EQ(bot.GetBehaviourType(), AIBT_PATH);
    EXPECT_FALSE(pass.HighLevelScriptCommands(&bot));  // still walking
    EXPECT_EQ(bot.GetCommand().type, uint32_t(SAIBotCommand::TYPE_MOVE));
    bot.SetMostImportantFeedback(AIFM_NEAR_END);
    EXPECT_TRUE(pass.HighLevelScriptCommands(&bot));
    EXPECT_EQ(bot.GetAction(), AIBA_MOVE_TO_POINT);
    EXPECT_EQ(bot.GetBaseActionPoint(), point);
    EXPECT_EQ(bot.GetCommand().type, uint32_t(SAIBotCommand::TYPE_NONE));

    // A bot no manager owns cannot be given behaviours: its command is dropped.
    AIBot orphan(nullptr, 9);
    orphan.CommandMove(point, false);
    EXPECT_FALSE(pass.HighLevelScriptCommands(&orphan));
    EXPECT_EQ(orphan.GetCommand().type, uint32_t(SAIBotCommand::TYPE_NONE));
}

TEST_F(ScriptMoodsTest, FinishedWorkAtAnActionPointGoesOnToALinkedPoint)
{
    ScriptPoint* here = AddPoint(50, OT_AI_ACTION_POINT, VECTOR3(0.0f));
    ScriptPoint* next = AddPoint(51, OT_AI_ACTION_POINT, VECTOR3(4.0f, 0.0f, 2.0f));
    here->LinkObject(51, 1);
    DoneAt(here);
    Step();
    EXPECT_EQ(bot.GetBaseActionPoint(), next);
    EXPECT_TRUE(next->IsLockOnly(bot.GetIndex()));
    EXPECT_FALSE(here->IsLocked());
    EXPECT_EQ(bot.GetAction(), AIBA_MOVE_TO_POINT);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_PATH);
    EXPECT_EQ(bot.GetScripted(), AIBot::kScriptAI);
    EXPECT_EQ(bot.GetLastUsedCover(), -1);
}

TEST_F(ScriptMoodsTest, TheNextLinkedPointSettingPicksAmongSeveral)
{
    struct Case {
        int32_t selection;
        uint32_t chosen;
    };
    // From (2, 0, 0) with the player far along +x: point 61 (linked first) lies towards him, 62
    // away. Unknown values take the first.
    static const Case kCases[] = {
        {AIBotFunctions::kNextPointFirst, 61}, {AIBotFunctions::kNextPointAwayFromPlayer, 62}, {7, 61}, {-1, 61}};
    w.AddPlayer(1, VECTOR3(40.0f, 0.0f, 0.0f));
    ScriptPoint* here = AddPoint(60, OT_AI_ACTION_POINT, VECTOR3(2.0f, 0.0f, 0.0f));
    AddPoint(61, OT_AI_ACTION_POINT, VECTOR3(4.0f, 0.0f, 2.0f));
    AddPoint(62, OT_AI_ACTION_POINT, VECTOR3(0.0f, 0.0f, 2.0f));
    here->LinkObject(61, 1);
    here->LinkObject(62, 1);
    character->Place(VECTOR3(2.0f, 0.0f, 0.0f));
    for (const Case& c : kCases) {
        here->setNextPointSelection(c.selection);
        bot.SetBaseActionPoint(here);
        ASSERT_TRUE(AIBotFunctions::BotFromPointToPoint(&bot, true)) << c.selection;
        ASSERT_NE(bot.GetBaseActionPoint(), nullptr);
        EXPECT_EQ(bot.GetBaseActionPoint()->GetID(), c.chosen) << c.selection;
        bot.GetBaseActionPoint()->Unlock(bot.GetIndex());
    }
    // The random choice, seeded, takes each of the two in turn at some draw.
    g_global_rnd.Seed(5);
    here->setNextPointSelection(AIBotFunctions::kNextPointRandom);
    std::set<uint32_t> chosen;
    for (int i = 0; i < 16; ++i) {
        bot.SetBaseActionPoint(here);
        ASSERT_TRUE(AIBotFunctions::BotFromPointToPoint(&bot, true));
        chosen.insert(bot.GetBaseActionPoint()->GetID());
        bot.GetBaseActionPoint()->Unlock(bot.GetIndex());
    }
    EXPECT_EQ(chosen, (std::set<uint32_t>{61, 62}));
    // A point not linked from the base point is not moved on to.
    bot.SetBaseActionPoint(here);
    ScriptPoint* elsewhere = AddPoint(63, OT_AI_ACTION_POINT, VECTOR3(4.0f, 0.0f, 0.0f));
    EXPECT_FALSE(AIBotFunctions::BotFromPointToPoint(&bot, elsewhere));
    EXPECT_EQ(bot.GetBaseActionPoint(), here);
}

TEST_F(ScriptMoodsTest, AMoveOnEventTakesTheNearestLinkedCoverOrElseFreesTheBotOnlyWhenAsked)
{
    BotCharacter* enemy = w.AddCharacter(3, INPUT_AI, VECTOR3(4.0f, 0.0f, 0.0f));
    ScriptPoint* here = AddPoint(70, OT_AI_ACTION_POINT, VECTOR3(0.0f));
    ScriptPoint* far_cover = AddPoint(71, OT_AI_COVER_STATIC, VECTOR3(4.0f, 0.0f, 2.0f));
    ScriptPoint* near_cover = AddPoint(72, OT_AI_COVER_STATIC, VECTOR3(2.0f, 0.0f, 2.0f));
    here->LinkObject(71, 1);
    here->LinkObject(72, 1);
    bot.SetScripted(AIBot::kScriptAI);
    bot.SetCustomTarget(enemy);
    bot.SetBaseActionPoint(here);
    here->SetLock(bot.GetIndex());
    AIBotFunctions::BotDoEventHandling(&bot, AIPEH_NEXT_POINT, "Alert");
    EXPECT_EQ(bot.GetBaseActionPoint(), near_cover);
    EXPECT_TRUE(near_cover->IsLockOnly(bot.GetIndex()));
    EXPECT_FALSE(far_cover->IsLocked());
    EXPECT_FALSE(here->IsLocked());
    EXPECT_EQ(bot.GetAction(), AIBA_MOVE_TO_POINT);
    EXPECT_EQ(bot.GetScripted(), AIBot::kScriptAI);

    // Nothing linked: "move on" frees the bot, "move on only" leaves it where it is.
    ScriptPoint* alone = AddPoint(73, OT_AI_ACTION_POINT, VECTOR3(4.0f, 0.0f, 0.0f));
    bot.SetBaseActionPoint(alone);
    AIBotFunctions::BotDoEventHandling(&bot, AIPEH_NEXT_POINT_ONLY, "Alert");
    EXPECT_EQ(bot.GetBaseActionPoint(), alone);
    EXPECT_EQ(bot.GetScripted(), AIBot::kScriptAI);
    AIBotFunctions::BotDoEventHandling(&bot, AIPEH_NEXT_POINT, "Alert");
    EXPECT_EQ(bot.GetBaseActionPoint(), nullptr);
    EXPECT_EQ(bot.GetScripted(), AIBot::kFreeAI);
    EXPECT_EQ(bot.GetAction(), AIBA_NONE);
}

// A cover whose target leaves its arc or range moves its bot on ("move on"). A link given only from
// the point to the cover ("out") reads as incoming at the cover and is not followed back: the bot
// falls to free AI, where a soldier's script mood waits for a command. A link without a direction
// is followed either way: the bot walks back to the point, and from the point can take the cover.
TEST_F(ScriptMoodsTest, ACoverMovesItsBotBackToAPointOnlyAlongALinkWithoutDirection)
{
    struct Case {
        int8_t direction;  // of the point's link to the cover
        bool walks_back;
    };
    static const Case kCases[] = {{BaseObject::CONST_LINK_DIR_OUT, false}, {BaseObject::CONST_LINK_DIR_NONE, true}};
    BotCharacter* enemy = w.AddCharacter(3, INPUT_AI, VECTOR3(16.0f, 0.0f, 0.0f));
    uint32_t id = 80;
    for (const Case& c : kCases) {
        SCOPED_TRACE(int(c.direction));
        ScriptPoint* ring = AddPoint(id, OT_AI_ACTION_POINT, VECTOR3(0.0f));
        ScriptPoint* cover = AddPoint(id + 1, OT_AI_COVER_STATIC, VECTOR3(4.0f, 0.0f, 2.0f));
        ring->LinkObject(cover->GetID(), c.direction);
        cover->LinkObject(ring->GetID(), int8_t(-c.direction));
        id += 2;
        bot.SetScripted(AIBot::kScriptAI);
        bot.SetCustomTarget(enemy);
        bot.SetBaseActionPoint(ring);
        ASSERT_TRUE(AIBotFunctions::BotFromPointToCover(&bot, true, true));
        ASSERT_EQ(bot.GetBaseActionPoint(), cover);
        AIBotFunctions::BotDoEventHandling(&bot, AIPEH_NEXT_POINT, "OnEnemyArcClose");
        EXPECT_FALSE(cover->IsLocked());
        if (c.walks_back) {
            EXPECT_EQ(bot.GetBaseActionPoint(), ring);
            EXPECT_EQ(bot.GetAction(), AIBA_MOVE_TO_POINT);
            EXPECT_EQ(bot.GetBehaviourType(), AIBT_PATH);
            EXPECT_EQ(bot.GetScripted(), AIBot::kScriptAI);
            ring->Unlock(bot.GetIndex());
        } else {
            EXPECT_EQ(bot.GetBaseActionPoint(), nullptr);
            EXPECT_EQ(bot.GetAction(), AIBA_NONE);
            EXPECT_EQ(bot.GetScripted(), AIBot::kFreeAI);
        }
    }
}

// Hiding or hard-scripting a bot lets its point go; a point another bot works at keeps that bot.
TEST_F(ScriptMoodsTest, AHiddenOrHardScriptedBotLetsItsPointGo)
{
    AIBot& worker = w.AddBot(3, VECTOR3(2.0f, 0.0f, 0.0f));
    ScriptPoint* point = AddPoint(80, OT_AI_ACTION_POINT, VECTOR3(0.0f));
    point->SetUser(&worker);
    point->SetLock(bot.GetIndex());
    bot.SetBaseActionPoint(point);
    bot.Hide(false);
    EXPECT_EQ(point->GetBot(), &worker);
    EXPECT_TRUE(point->events.empty());
    EXPECT_FALSE(point->IsLocked());
    EXPECT_EQ(bot.GetBaseActionPoint(), nullptr);

    point->SetUser(&bot);
    point->SetLock(worker.GetIndex());
    worker.SetBaseActionPoint(point);
    worker.SwitchToHardScript(false);
    EXPECT_FALSE(point->IsLocked());
    EXPECT_EQ(worker.GetBaseActionPoint(), nullptr);
}

TEST_F(ScriptMoodsTest, AHardScriptWalkToAPointEndsThereAndAFireOrderTakesTheTarget)
{
    ScriptPoint* point = AddPoint(90, OT_AI_ACTION_POINT, VECTOR3(4.0f, 0.0f, 2.0f));
    bot.SwitchToHardScript(false);
    Mood(AIHL_HARD_SCRIPT);
    bot.HWalkTo(point);
    Step();
    EXPECT_EQ(bot.GetAction(), AIBA_RUN_TO_COVER);
    EXPECT_EQ(bot.GetBaseActionPoint(), point);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_PATH);
    Step();
    EXPECT_EQ(bot.GetAction(), AIBA_RUN_TO_COVER) << "still walking";
    bot.SetMostImportantFeedback(AIFM_NEAR_END);
    Step();
    EXPECT_EQ(bot.GetAction(), AIBA_HARD_SCRIPT_IDLE);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_ACTION_POINT);

    BotCharacter* enemy = w.AddCharacter(3, INPUT_AI, VECTOR3(2.0f, 0.0f, 0.0f));
    bot.HFireTo(enemy);
    Step();
    EXPECT_EQ(bot.GetTarget(), enemy);
    EXPECT_EQ(bot.GetAction(), AIBA_HARD_SCRIPT_IDLE);
    EXPECT_EQ(bot.GetBehaviourType(), AIBT_OPEN_SPACE_ATTACK);
    EXPECT_EQ(bot.GetCommand().type, uint32_t(SAIBotCommand::TYPE_NONE));
}

}  // namespace
}  // namespace tvk::test
