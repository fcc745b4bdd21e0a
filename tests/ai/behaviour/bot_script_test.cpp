// The script class "AIBot" in a real Lua state, reached the way level scripts reach it (the
// character's "Bot" property): argument errors, orders in the right and wrong scripted modes, the
// alert, points, parameter changes and their console lines, and a bot value kept past its bot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/behaviour/AIActionPoint.h"
#include "ai/behaviour/AIActorHost.h"
#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AISpawner.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "ai/behaviour/PointFixtures.h"
#include "ai/navigation/Zone.h"
#include "script/ScriptBinding.h"
#include "support/ScriptCases.h"
#include "world/WorldSeam.h"

namespace tvk::test {
namespace {

// Runs short Lua snippets against a live bot and checks both sides of the binding: what the script
// gets back and what state the bot ends in. The fixture builds a world with one driven character,
// publishes it and a few helper objects as Lua globals, and hands tables of code, expected success
// and expected text to the script state. ConsoleLines stands in as the game-flow seam for as long
// as it lives and keeps the printed lines, so a test can tell a raised error from a printed
// complaint or from silence. Cases in one test share the Lua state and the bot, so their order
// matters.
class ConsoleLines : public GameFlowSeam {
public:
    ConsoleLines() { GameFlowSeam::Install(this); }
    ~ConsoleLines() override { GameFlowSeam::Install(nullptr); }
    void ConsolePrint(const char* text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

class BotScriptTest : public ::testing::Test {
protected:
    BotScriptTest()
    {
        ActorAiHost::Install(&host);
        // The parameter templates are global and a script can change them, so they are reset here
        // and again in the destructor to keep one test's change out of the next.
        AI::XMLPrametersReset();
        character = w.AddCharacter(5, INPUT_AI, VECTOR3(0.0f, 0.0f, 0.0f));
        bot = &w.AddBot(character);
        bot->Initialize();
        Publish<BaseActor>("actor", character);
        Publish<TransformObject>("mark", &mark);
        Publish<AIZone>("zone", &zone);
        Publish<AIPointBase>("point", &point);
    }
    // This body runs before the members are destroyed, so the host is already uninstalled when the
    // world and its bots go.
    ~BotScriptTest() override
    {
        ActorAiHost::Install(nullptr);
        AI::XMLPrametersReset();
    }
    template <class T>
    void Publish(const char* name, T* object)
    {
        ScriptBinding<T>::Push(state.L(), object, false);
        lua_setglobal(state.L(), name);
    }
    void Expect(std::initializer_list<ScriptCase> cases) { ExpectScriptCases(state, cases); }

    AIActorHost host;
    BotWorld w;
    BotCharacter* character = nullptr;
    AIBot* bot = nullptr;
    TransformObject mark;
    AIZone zone;
    TestPoint point;
    ConsoleLines console;
    // Declared last and so destroyed first: the Lua state closes while the objects its globals
    // refer to still exist.
    ScriptTestState state;
};

TEST_F(BotScriptTest, TheCharactersBotIsAnAIBotAndOnlyADrivenCharacterHasOne)
{
    // The walker has AI input as well but was given no bot, so its Bot property reads nil: the
    // input type alone is not enough.
    BotCharacter* walker = w.AddCharacter(6, INPUT_AI, VECTOR3(3.0f, 0.0f, 0.0f));
    Publish<BaseActor>("walker", walker);
    Expect({
        {"return tostring(actor.Bot)", true, "AIBot"},
        {"return actor.Bot == actor.Bot, walker.Bot", true, "true, nil"},
    });
}

TEST_F(BotScriptTest, WrongArgumentsRaiseTheMethodsMessageAndChangeNothing)
{
    // The messages are not uniform, and scripts see them as they stand: most put a dot after
    // AIBot, while SetXMLParameter has a colon and a comma before a lower-case "expected".
    Expect({
        {"actor.Bot:SetPrimaryTarget(5)", false, "AIBot.SetPrimaryTarget: Wrong parameter 1! Expected BaseObject!"},
        {"actor.Bot:CommandMove(nil, true)", false, "AIBot.CommandMove: Wrong parameter 1! Expected TransformObject!"},
        {"actor.Bot:CommandMove(mark, 1)", false, "AIBot.CommandMove: Wrong parameter 2! Expected boolean!"},
        {"actor.Bot:CommandTurn('mark', 1)", false, "AIBot.CommandTurn: Wrong parameter 1! Expected TransformObject!"},
        {"actor.Bot:CommandTurn(mark, {})", false, "AIBot.CommandTurn: Wrong parameter 2! Expected number!"},
        {"actor.Bot:SetShootCount('many')", false, "AIBot.SetShootCount: Wrong parameter 1! Expected integer!"},
        {"actor.Bot:SetShootWaitTime()", false, "AIBot.SetShootWaitTime: Wrong parameter 1! Expected float!"},
        {"actor.Bot:SwitchZone(1)", false, "AIBot.SwitchZone: Wrong parameter 1! Expected AIZone!"},
        {"actor.Bot:SwitchZoneNow(nil)", false, "AIBot.SwitchZoneNow: Wrong parameter 1! Expected AIZone!"},
        {"actor.Bot:SwitchToHardScript(1)", false, "AIBot.SwitchToHardScript: Wrong parameter 1! Expected boolean!"},
        {"actor.Bot:HWalkTo()", false, "AIBot.HWalkTo: Wrong parameter 1! Expected TransformObject!"},
        {"actor.Bot:HRunTo(true)", false, "AIBot.HRunTo: Wrong parameter 1! Expected TransformObject!"},
        {"actor.Bot:HAimTo(0)", false, "AIBot.HAimTo: Wrong parameter 1! Expected TransformObject!"},
        {"actor.Bot:HFireTo('x')", false, "AIBot.HFireTo: Wrong parameter 1! Expected TransformObject!"},
        {"actor.Bot:SetXMLParameter({}, 'x')", false, "AIBot:SetXMLParameter: Wrong parameter 1, expected string!"},
        {"actor.Bot:SetXMLParameter('main.x', nil)", false, "AIBot:SetXMLParameter: Wrong parameter 2, expected string!"},
    });
    // Arguments are checked before anything is done: CommandMove(mark, 1) has a valid target, yet
    // no command is left behind by its wrong second argument.
    EXPECT_EQ(bot->GetCommand().type, uint32_t(SAIBotCommand::TYPE_NONE));
    EXPECT_EQ(bot->GetZone(), nullptr);
    EXPECT_EQ(bot->GetScripted(), AIBot::kFreeAI);
    EXPECT_EQ(bot->GetShootChainCount(), AIBot::kDefaultShootCount);
    EXPECT_TRUE(console.lines.empty());
}

TEST_F(BotScriptTest, AnObjectOfAnotherClassRaisesTheBindingsTypeError)
{
    // The argument is a bound object, only of the wrong class, so the error is the binding's own
    // and not the method's "Wrong parameter" text. The check therefore looks just for the expected
    // class name.
    const ScriptTestState::Result result = state.Run("actor.Bot:SwitchZone(mark)");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.text.find("AIZone"), std::string::npos) << result.text;
    EXPECT_EQ(bot->GetZone(), nullptr);
}

TEST_F(BotScriptTest, SetAlertClampsItsNumberAndComplainsAboutAnythingElse)
{
    // The cases build on each other: 'high' is refused and leaves the 64 set by the case before
    // it. A numeric string counts as a number, 300 is cut to 127, -5 is raised to 0, and the NaN
    // from 0/0 ends as 0.
    static const ScriptCase kCases[] = {
        {"actor.Bot:SetAlert(300) return actor.Bot:GetAlert()", true, "127"},
        {"actor.Bot:SetAlert(-5) return actor.Bot:GetAlert(), actor.Bot:IsAlert()", true, "0, false"},
        {"actor.Bot:SetAlert('64') return actor.Bot:GetAlert(), actor.Bot:IsAlert()", true, "64, true"},
        {"actor.Bot:SetAlert('high') return actor.Bot:GetAlert()", true, "64"},
        {"actor.Bot:SetAlert(0/0) return actor.Bot:GetAlert()", true, "0"},
    };
    ExpectScriptCases(state, kCases);
    // One line in all: only 'high' is complained about, while clamped numbers and NaN pass
    // silently.
    EXPECT_EQ(console.lines, std::vector<std::string>{"#800AIBot:SetAlert (ID=5): alert value 0..127 expected!"});
}

TEST_F(BotScriptTest, ALockedAlertIgnoresAlertAndSetAlert)
{
    // The lock set in the first case is still in force in the second, so 90 is ignored and 20
    // stays. After the unlock, Alert raises the value to 127.
    Expect({
        {"actor.Bot:SetAlert(20) actor.Bot:LockAlert() actor.Bot:Alert() return actor.Bot:GetAlert()", true, "20"},
        {"actor.Bot:SetAlert(90) return actor.Bot:GetAlert()", true, "20"},
        {"actor.Bot:UnlockAlert() actor.Bot:Alert() return actor.Bot:GetAlert()", true, "127"},
    });
}

TEST_F(BotScriptTest, EnableWithFalseKeepsTheActionAndAnyOtherValueStopsTheBot)
{
    // The action serves as a marker: it survives a call that leaves the bot's work alone and
    // becomes kActionNone when the call stops the bot.
    bot->SetAction(5);
    Expect({
        {"actor.Bot:Disable(false) return actor.Bot:IsEnabled()", true, "false"},
        {"actor.Bot:Enable(false) return actor.Bot:IsEnabled()", true, "true"},
    });
    EXPECT_EQ(bot->GetAction(), 5);
    Expect({{"actor.Bot:Enable(1)", true, ""}});
    EXPECT_EQ(bot->GetAction(), AIBot::kActionNone);
    // Enable(1) has just cleared the marker, so it is set again before Disable is tried without an
    // argument.
    bot->SetAction(5);
    Expect({{"actor.Bot:Disable() return actor.Bot:IsEnabled()", true, "false"}});
    EXPECT_EQ(bot->GetAction(), AIBot::kActionNone);
}

TEST_F(BotScriptTest, CommandsAreTakenOnlyInTheirScriptedMode)
{
    // Hard-script orders given to a bot in free AI are dropped without a Lua error, so a script
    // gets no sign that nothing happened.
    Expect({{"actor.Bot:HWalkTo(mark) actor.Bot:HFireTo(mark)", true, ""}});
    EXPECT_EQ(bot->GetCommand().type, uint32_t(SAIBotCommand::TYPE_NONE));
    EXPECT_FALSE(bot->IsNewCommandSet());

    Expect({{"actor.Bot:CommandMove(mark, true) return actor.Bot:IsFreeAI()", true, "true"}});
    EXPECT_EQ(bot->GetCommand().type, uint32_t(SAIBotCommand::TYPE_MOVE));
    // The script's true arrives as 1 in the command's param.
    EXPECT_EQ(bot->GetCommand().param, 1);
    EXPECT_EQ(bot->GetCommand().target, &mark);
    EXPECT_TRUE(bot->IsNewCommandSet());

    Expect({{"actor.Bot:SwitchToHardScript(false) actor.Bot:CommandTurn(mark, 2) return actor.Bot:IsFreeAI()", true,
             "false"}});
    // The turn was refused because the bot is now in hard script; the earlier move still standing
    // is the proof.
    EXPECT_EQ(bot->GetCommand().type, uint32_t(SAIBotCommand::TYPE_MOVE));
    Expect({{"actor.Bot:HRunTo(point)", true, ""}});
    EXPECT_EQ(bot->GetCommand().type, uint32_t(SAIBotCommand::TYPE_RUN_TO));
    EXPECT_EQ(bot->GetCommand().target, &point);
    // The way back to free AI is itself a command; the mode changes when it runs.
    Expect({{"actor.Bot:SwitchToFreeAI() return actor.Bot:IsFreeAI()", true, "false"}});
    EXPECT_EQ(bot->GetCommand().type, uint32_t(SAIBotCommand::TYPE_FREE_AI));
    // The command that leads back to free AI carries the scripted mode in its param.
    EXPECT_EQ(bot->GetCommand().param, AIBot::kHardScript);
}

TEST_F(BotScriptTest, SmallSwitchesReachTheBot)
{
    // Lua values are converted on the way in: 3.7 is cut to 3 for the integer parameter, and the
    // string '2.5' becomes a number.
    Expect({
        {"actor.Bot:SetShootCount(3.7) actor.Bot:SetShootWaitTime('2.5')", true, ""},
        {"actor.Bot:UsePlayerCollisions(false)", true, ""},
    });
    EXPECT_EQ(bot->GetShootChainCount(), 3);
    EXPECT_EQ(bot->GetShootWaitTime(), 2.5f);
    EXPECT_FALSE(bot->GetUsePlayerCollisions());
    // Any value but the boolean false switches the collisions on, so even the string 'no' does.
    Expect({{"actor.Bot:UsePlayerCollisions('no') actor.Bot:UseWalk()", true, ""}});
    EXPECT_TRUE(bot->GetUsePlayerCollisions());
    EXPECT_EQ(bot->Settings_GetAttackMovementType(), AIBot::kAttackWalk);
    Expect({{"actor.Bot:UseRun() actor.Bot:SwitchZoneNow(zone) return actor.Bot:HasTarget()", true, "false"}});
    EXPECT_EQ(bot->Settings_GetAttackMovementType(), AIBot::kAttackRun);
    EXPECT_EQ(bot->GetZone(), &zone);
    EXPECT_EQ(bot->GetActionTime(), 9999.0f);
}

TEST_F(BotScriptTest, HideIsCleanUnlessItsOnlyArgumentIsFalse)
{
    struct Case {
        const char* code;
        bool clean;
    };
    // The number of arguments counts as well as their value: Hide(false) is not clean, but
    // Hide(false, false) is, because false is then not the only argument.
    static const Case kCases[] = {
        {"actor.Bot:Hide(false)", false},
        {"actor.Bot:Hide(false, false)", true},
        {"actor.Bot:Hide()", true},
        {"actor.Bot:Hide(true, true)", true},
    };
    for (const Case& c : kCases) {
        // Shown again before each case, so that the hidden state checked below comes from this
        // call.
        character->SetHidden(false);
        ASSERT_TRUE(state.Run(c.code).ok) << c.code;
        EXPECT_TRUE(character->IsHidden()) << c.code;
        // A clean hide is expected to happen while the character counts as destroyed. That state
        // must not outlast the call, which the next check confirms.
        EXPECT_EQ(character->hidden_while_destroyed, c.clean) << c.code;
        EXPECT_FALSE(character->IsDead()) << c.code;
    }
}

TEST_F(BotScriptTest, PointsAndTargetsComeBackAsObjects)
{
    Expect({
        {"return actor.Bot:GetActionPoint(), actor.Bot:GetPrimaryTarget()", true, "nil, nil"},
        {"actor.Bot:SetPrimaryTarget(mark) return tostring(actor.Bot:GetPrimaryTarget())", true, "BaseObject"},
    });
    EXPECT_EQ(bot->GetPrimaryTarget(), &mark);
    bot->SetBaseActionPoint(&point);
    Expect({{"return tostring(actor.Bot:GetActionPoint()), actor.Bot:GetActionPointInPosition()", true,
             "AIPointBase, nil"}});
    // Having a base point is not enough for GetActionPointInPosition; it answers the point once
    // the bot is that point's user.
    point.SetUser(bot);
    Expect({{"return actor.Bot:GetActionPointInPosition() == actor.Bot:GetActionPoint()", true, "true"}});

    AISpawner spawner;
    Expect({{"return actor.Bot:GetSpawner()", true, "nil"}});
    bot->SetSpawner(&spawner);
    Expect({{"return tostring(actor.Bot:GetSpawner())", true, "AISpawner"}});
    // The spawner is a local and dies before the fixture's bot, so the bot must let go of it
    // first.
    bot->SetSpawner(nullptr);
}

TEST_F(BotScriptTest, RunsToChosenPointsComplainOnlyWhenNoFreePointServes)
{
    // A wrong argument raises a Lua error, but a search that finds no point only prints a line and
    // returns nothing, so the script runs on.
    Expect({
        {"actor.Bot:Escape()", false, "AIBot.Escape: Wrong parameter 1! Expected TransformObject!"},
        {"actor.Bot:NearestEscape(1)", false, "AIBot:NearestEscape: Wrong parameter 1! Expected TransformObject!"},
        {"actor.Bot:MoveToAttackingPoint('x')", false,
         "AIBot.MoveToAttackingPoint: Wrong parameter 1! Expected TransformObject!"},
        {"return actor.Bot:Escape(mark)", true, ""},
        {"return actor.Bot:NearestEscape(mark)", true, ""},
        {"return actor.Bot:MoveToAttackingPoint(mark)", true, ""},
    });
    EXPECT_EQ(console.lines, (std::vector<std::string>{
                                 "#800AIBot.Escape (ID=5): cannot find any free escape actionpoint!",
                                 "#800AIBot:NearestEscape (ID=5): cannot find any free escape actionpoint!",
                                 "#800AIBot.MoveToAttackingPoint (ID=5): cannot find any free attacking actionpoint!",
                             }));
    EXPECT_EQ(bot->GetCommand().type, uint32_t(SAIBotCommand::TYPE_NONE));

    // With a free escape point the bot is sent there, and nothing is printed.
    auto* point = new AIActionPoint();
    point->SetID(70);
    point->setUsage(AIActionPoint::AIAPU_ESCAPE);
    w.world.AddObjectToWorld(point, true);
    // The point has its ID and usage and is in the world before the entities are initialised, so
    // that the search for a free escape point can find it.
    w.rig.ai.GetEntities().Initialize();
    // Drops the three earlier complaints, so that an empty list afterwards speaks for this call
    // alone.
    console.lines.clear();
    Expect({{"actor.Bot:Escape(mark)", true, ""}});
    EXPECT_TRUE(console.lines.empty());
    EXPECT_EQ(bot->GetCommand().type, uint32_t(SAIBotCommand::TYPE_RUN_TO));
    EXPECT_EQ(bot->GetCommand().target, point);
}

TEST_F(BotScriptTest, SetXMLParameterAnswersItsResultAndPrintsTheFailure)
{
    // Three of the five calls fail, each for its own reason: a name without a dot, an unknown
    // variable, and text where a float is needed. Each prints one line, in call order. The number
    // 2 is accepted where a string is expected, because Lua converts it.
    Expect({
        {"return actor.Bot:SetXMLParameter('main.default_stage', 'whatever')", true, "true"},
        {"return actor.Bot:SetXMLParameter('nodot', '1')", true, "false"},
        {"return actor.Bot:SetXMLParameter('main.nonsense', '1')", true, "false"},
        {"return actor.Bot:SetXMLParameter('main.alert_decay_min', 'slow')", true, "false"},
        {"return actor.Bot:SetXMLParameter('main.alert_decay_min', 2)", true, "true"},
    });
    // The value lands in the template the character uses, not in the bot, so it would reach other
    // characters with the same template.
    EXPECT_EQ(AI::GetXMLParameters()->GetTemplate(character->GetAIXMLTemplate()).main.alert_decay_min, 2.0f);
    // Stops the test on a wrong count, since the lines below index the vector without a bounds
    // check.
    ASSERT_EQ(console.lines.size(), 3u);
    EXPECT_EQ(console.lines[0], "#800AIBot:SetXMLParameter (ID=5): wrong name format: nodot");
    EXPECT_EQ(console.lines[1], "#800AIBot:SetXMLParameter (ID=5): unknown variable: main.nonsense");
    EXPECT_EQ(console.lines[2], "#800AIBot:SetXMLParameter (ID=5): cannot set(float): main.alert_decay_min = slow");
}

TEST_F(BotScriptTest, ABotValueKeptPastItsBotAnswersAsADeletedObject)
{
    // Kept is a Lua global, so it outlives this run and still holds the bot value in the next one.
    Expect({{"kept = actor.Bot return kept:GetAlert()", true, "0"}});
    // The reset removes the bot while the character stays. The fixture's own bot pointer must not
    // be followed after this line.
    w.rig.ai.Reset();
    const ScriptTestState::Result result = state.Run("return kept:GetAlert()");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, "AIBot: Attempt to use a deleted object.");
    // Reading the property afresh gives nil and no error; only the value stored earlier raises
    // one.
    Expect({{"return actor.Bot", true, "nil"}});
}

}  // namespace
}  // namespace tvk::test
