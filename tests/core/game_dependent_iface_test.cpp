// The game-dependent interface's own behaviour: the death-screen messages, the events it answers,
// the player colours, and the script object "GameDependent" with its argument rules.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/GameDependentIface.h"
#include "foundation/RndGen.h"
#include "script/GameParams.h"
#include "support/LogCapture.h"
#include "support/ScriptFixture.h"

namespace {

// The game's side: the three hooks without engine body, and a record of what scripts reached.
class TestRules : public GameDependentIface {
public:
    void UpdateDeathScreen(float) override {}
    void InitDeathScreenMessages() override {}
    float GetPickUpTapTime() override { return 0.5f; }

    void InitMultiplayerGUI() override { ++multiplayer_gui_inits; }
    void StartObjectiveTimer(float seconds, const char* text, bool count_down) override
    {
        // The text may be null and must be replaced before it is joined to a string. Seconds print
        // with six decimals, so 2 seconds without a text, counting down, reads "timer 2.000000
        // (none) down".
        calls.push_back("timer " + std::to_string(seconds) + " " + (text ? text : "(none)") + " " +
                        (count_down ? "down" : "up"));
    }
    void AddTargetScore(int player, int score, int kind, int part, VECTOR3 p, uint32_t, uint32_t) override
    {
        // Only the x of the position is kept, cut to an integer, and the last two arguments are
        // not recorded. Player 1, score 2, kind 3, part 4 at (5, 0, 0) reads "score 1 2 3 4 5".
        calls.push_back("score " + std::to_string(player) + " " + std::to_string(score) + " " + std::to_string(kind) +
                        " " + std::to_string(part) + " " + std::to_string(int(p.x)));
    }
    bool AddStat(const char* name, int value) override
    {
        calls.push_back(std::string("stat ") + name + " " + std::to_string(value));
        return true;
    }
    // This hook leaves no record, so a successful scGetStat call does not disturb the checks on
    // calls.
    int GetStat(const char*) override { return 42; }
    bool HasCollectibleItem(int index) override
    {
        // The answer is true for every index, so a script that gets false knows that the call
        // never came this far.
        calls.push_back("has item " + std::to_string(index));
        return true;
    }
    void PickUpCollectibleItem(int index) override { calls.push_back("pick up item " + std::to_string(index)); }
    void MultistageGetNext(SimpleListDynamic<char*, 4, 0>* names) override
    {
        // Null entries are passed on as they are, which lets a test check how the script method
        // copes with them.
        for (char* name : stages) names->Add(name);
    }

    int multiplayer_gui_inits = 0;
    std::vector<std::string> calls;
    std::vector<char*> stages;
};

TEST(GameDependentIface, ShowDeathScreenDrawsAmongTheReasonsMessages)
{
    TestRules rules;
    rules.AddDeathScreenMessage(3, 100, "voice\\a.xbw");
    rules.AddDeathScreenMessage(3, 200, "");
    // A fixed seed makes the 2000 draws repeatable from run to run.
    g_global_rnd.Seed(7);
    int hundred = 0;
    int two_hundred = 0;
    for (int i = 0; i < 2000; ++i) {
        rules.ShowDeathScreen(3);
        if (rules.GetDeathScreenMessageId() == 100) {
            ++hundred;
            EXPECT_STREQ(rules.GetDeathScreenVoicePath(), "voice\\a.xbw");
        } else {
            ASSERT_EQ(rules.GetDeathScreenMessageId(), 200u);
            ++two_hundred;
            // A message without a voice file takes the default one.
            EXPECT_STREQ(rules.GetDeathScreenVoicePath(), GameDependentIface::DEFAULT_DEATH_VOICE);
        }
    }
    // With equal chances each message is expected 1000 times. The standard deviation is about 22,
    // from the root of 2000 * 0.5 * 0.5, so a margin of 120 is more than five deviations and still
    // catches a lopsided draw.
    EXPECT_NEAR(hundred, 1000, 120);
    EXPECT_NEAR(two_hundred, 1000, 120);
}

TEST(GameDependentIface, ReasonsWithoutMessagesLeaveTheCurrentOneAlone)
{
    TestRules rules;
    EXPECT_EQ(rules.GetDeathScreenMessageId(), GameDependentIface::NO_DEATH_SCREEN_MESSAGE);
    EXPECT_EQ(rules.GetDeathScreenVoicePath(), nullptr);
    // A null voice path is accepted, and the message can still be shown.
    rules.AddDeathScreenMessage(1, 10, nullptr);
    rules.ShowDeathScreen(1);
    rules.ShowDeathScreen(99);  // unknown reason
    EXPECT_EQ(rules.GetDeathScreenMessageId(), 10u);
    // This empties the reason's list but keeps the reason known: its list is still found, with no
    // entries. ResetDeathScreenMessages further down forgets the reasons themselves, so the lookup
    // then gives null.
    rules.ResetDeathScreensForReasonId(1);
    rules.ShowDeathScreen(1);  // known, but empty
    EXPECT_EQ(rules.GetDeathScreenMessageId(), 10u);
    ASSERT_NE(rules.GetDeathScreenMessages(1), nullptr);
    EXPECT_TRUE(rules.GetDeathScreenMessages(1)->empty());

    rules.ResetDeathScreenMessageId();
    EXPECT_EQ(rules.GetDeathScreenMessageId(), GameDependentIface::NO_DEATH_SCREEN_MESSAGE);
    rules.ResetDeathScreenMessages();
    EXPECT_EQ(rules.GetDeathScreenMessages(1), nullptr);
    EXPECT_EQ(rules.GetDeathScreenVoicePath(), nullptr);
}

TEST(GameDependentIface, OverlongVoicePathIsCutAtItsField)
{
    TestRules rules;
    const std::string path(400, 'v');
    rules.AddDeathScreenMessage(2, 5, path.c_str());
    const auto* messages = rules.GetDeathScreenMessages(2);
    ASSERT_NE(messages, nullptr);
    // One byte of the field is kept for the terminator, so at most its size minus one characters
    // survive. Building a std::string reads up to that terminator, so the cut text must be
    // properly ended as well.
    EXPECT_EQ(std::string((*messages)[0].voice_path), path.substr(0, GameDependentIface::DEATH_SCREEN_VOICE_PATH_SIZE - 1));
}

TEST(GameDependentIface, DefaultEventsAndHooks)
{
    TestRules rules;
    // The time is set to a nonzero value first, so that the 0 after OnLevelBegin can only come
    // from the event.
    rules.SetDeathScreenTime(3.0f);
    EXPECT_TRUE(rules.OnEvent("OnLevelBegin", nullptr));
    EXPECT_EQ(rules.GetDeathScreenTime(), 0.0f);
    EXPECT_TRUE(rules.OnEvent("OnNewGame", nullptr));
    // The return value tells whether the event was handled. An event without a default answer
    // gives false, and so does a null name, which must not be dereferenced.
    EXPECT_FALSE(rules.OnEvent("OnExitLevel", nullptr));
    EXPECT_FALSE(rules.OnEvent(nullptr, nullptr));

    // PostInit is what calls the multiplayer GUI hook, exactly once.
    rules.PostInit();
    EXPECT_EQ(rules.multiplayer_gui_inits, 1);
    rules.SetMissionFailed(true);
    EXPECT_TRUE(rules.IsMissionFailed());
}

TEST(GameDependentIface, PlayerColoursComeFromTheGameParametersAndStayInTheTable)
{
    // The colours are read from static game parameters, which are reset here so that changes made
    // elsewhere in the program cannot show up.
    GameParams::ResetStatics();
    TestRules rules;
    EXPECT_EQ(rules.GetPlayerColor(1), 0xFF41FF65u);
    EXPECT_EQ(rules.GetPlayerColor(3), 0xFFD941FFu);
    // Out of the table: the first player's colour, never a read past it.
    EXPECT_EQ(rules.GetPlayerColor(4), GameParams::PLAYER_COLOR[0]);
    // Index 3 is the last one in the table, so 4 and -1 test the first step past either end.
    EXPECT_EQ(rules.GetPlayerColor(-1), GameParams::PLAYER_COLOR[0]);
}

// The runtime is a fixture member, so it exists before a test builds its rules object and outlives
// it. The object needs that order: it publishes itself as a script global when built and removes
// that global when destroyed.
class GameDependentScriptTest : public ::testing::Test {
protected:
    tvk::test::ScriptRuntime runtime;
};

TEST_F(GameDependentScriptTest, TheObjectIsTheGlobalWhileItLives)
{
    {
        TestRules rules;
        EXPECT_EQ(runtime.Eval("return tostring(GameDependent ~= nil)"), "true");
        EXPECT_EQ(runtime.Eval("return GameDependentIface.ID_RSDR_THORNY_PLANTS, GameDependentIface.ID_RSDR_RESERVED_COUNT"),
                  "15,20");
        // The second global keeps its own reference to the script object. Clearing GameDependent
        // does not touch it, so the script can still try a call after the C++ object is gone.
        EXPECT_EQ(runtime.Eval("saved = GameDependent"), "");
    }
    EXPECT_EQ(runtime.Eval("return GameDependent"), "nil");
    // A reference a script kept is refused once the object is gone.
    EXPECT_EQ(runtime.Eval("saved:scCivilianKill()").rfind("error:", 0), 0u);
}

TEST_F(GameDependentScriptTest, AScriptsMetatableOnTheGlobalTableNeverRunsWhenTheObjectGoes)
{
    int touched = 0;
    {
        TestRules rules;
        // The metatable is put in place while the object is alive, so its destructor has to deal
        // with it. The counter stays at 0 only if the global is removed by raw access, which runs
        // no metamethod.
        tvk::test::HideGlobalsBehindRaisingMetatable(runtime.state(), {"GameDependent"}, &touched);
    }
    EXPECT_EQ(touched, 0);
    // A successor's global stays when an older object goes.
    auto first = std::make_unique<TestRules>();
    // The second object takes over the global. When the first one is destroyed it must see that
    // the global is no longer its own and leave it; only the second one's end clears it.
    auto second = std::make_unique<TestRules>();
    first.reset();
    // The script uses rawget because the raising metatable is still set. A plain read of the name
    // could run its handler and change the counter.
    EXPECT_EQ(runtime.Eval("return tostring(rawget(_G, 'GameDependent') ~= nil)"), "true");
    second.reset();
    EXPECT_EQ(runtime.Eval("return rawget(_G, 'GameDependent')"), "nil");
    EXPECT_EQ(touched, 0);
}

TEST_F(GameDependentScriptTest, MethodsCheckTheirArguments)
{
    TestRules rules;
    // Each case pairs a script with the text Eval gives back: results joined by commas, or "error:
    // " followed by the message.
    struct Case {
        const char* code;
        const char* expected;
    };
    // Where a method takes optional arguments, their number selects the message:
    // scStartObjectiveTimer complains about the float alone with one argument and about the whole
    // list with two or three. Item indexes that do not fit are dropped without an error.
    // 4294967298 is 2^32 + 2 and would become item 2 if cut to 32 bits, and the hook would then
    // answer true, so false shows that it was not called. Likewise 0.5 and -4294967296 must not
    // turn into item 0.
    const Case cases[] = {
        {"GameDependent:scAddDeathScreenMessage(1, 2)",
         "error: GameDependentIface:scAddDeathScreenMessage: Wrong params! Expected Integer, Integer and String!"},
        {"GameDependent:scShowDeathScreen('x')", "error: GameDependentIface:scShowDeathScreen: Wrong param! Expected integer!"},
        {"GameDependent:scResetDeathScreenMessagesForReasonId()",
         "error: GameDependentIface:scResetDeathScreenMessagesForReasonId: Wrong param! Expected integer!"},
        {"GameDependent:scAddStat(1)", "error: GameDependentIface:scAddStat: Wrong params! Expected string and integer!"},
        {"GameDependent:scGetStat()", "error: GameDependentIface:scGetStat: Wrong param! Expected string!"},
        {"GameDependent:scStartObjectiveTimer('a')",
         "error: GameDependentIface:scStartObjectiveTimer: Wrong param! Expected float!"},
        {"GameDependent:scStartObjectiveTimer(1, {})",
         "error: GameDependentIface:scStartObjectiveTimer: Wrong params! Expected float, (string), (bool)!"},
        {"GameDependent:scStartObjectiveTimer(1, 'a', 2)",
         "error: GameDependentIface:scStartObjectiveTimer: Wrong params! Expected float, (string), (bool)!"},
        {"GameDependent:scStartObjectiveTimer()",
         "error: GameDependentIface:scStartObjectiveTimer: Wrong number of params! Expected float, (string), (bool)!"},
        {"GameDependent:scHasCollectibleItem('a')",
         "error: GameDependentIface:scHasCollectibleItem: Wrong param! Expected integer index!"},
        {"GameDependent:scPickUpCollectibleItem()",
         "error: GameDependentIface:scPickUpCollectibleItem: Wrong param! Expected integer index!"},
        {"GameDependent:scAttachBonus('b', 3)",
         "error: GameDependentIface:scAttachBonus: Wrong params! Expected string, TransformObject!"},
        {"GameDependent:scRemoveBonus(VECTOR3:new(1, 2, 3))",
         "error: GameDependentIface:scRemoveBonus: Wrong param! Expected TransformObject!"},
        {"GameDependent:scAddTargetScore(1, 2, 3)",
         "error: GameDependentIface:scAddTargetScore: Wrong params! Expected int, int, int and VECTOR3!"},
        {"GameDependent:scMultistageSetNext()", "error: GameDependentIface:scMultistageSetNext: Wrong params! Expected string!"},
        {"GameDependent:scResetCombo(1)", "error: GameDependentIface:scResetCombo: Wrong params! Expected bool!"},
        {"GameDependent:scSetMaxCivilianKills('x')",
         "error: GameDependentIface:scSetMaxCivilianKills: Wrong param! Expected integer!"},
        {"GameDependent:scSetMaxPaintballHits(nil)",
         "error: GameDependentIface:scSetMaxPaintballHits: Wrong param! Expected integer!"},
        {"return GameDependent:scGetStat('kills'), GameDependent:scIsHotseat(), GameDependent:scHasCollectibleItem(4294967298)",
         "42,false,false"},
        {"GameDependent:scPickUpCollectibleItem(0.5) GameDependent:scPickUpCollectibleItem(-4294967296)", ""},
        {"return GameDependent:scStopObjectiveTimer(), GameDependent:scGetSGTypeName()", "0,"},
    };
    for (const Case& c : cases) EXPECT_EQ(runtime.Eval(c.code), c.expected) << c.code;
    // Refused calls reached no hook.
    EXPECT_TRUE(rules.calls.empty());
}

TEST_F(GameDependentScriptTest, MethodsReachTheirHooks)
{
    TestRules rules;
    // Message 77 is the only one for reason 4, so the random draw has a single possible result.
    EXPECT_EQ(runtime.Eval("GameDependent:scAddDeathScreenMessage(4, 77, 'v.xbw') GameDependent:scShowDeathScreen(4)"), "");
    EXPECT_EQ(rules.GetDeathScreenMessageId(), 77u);
    EXPECT_EQ(runtime.Eval("GameDependent:scAddStat('kills', 3)"), "");
    // A string that holds a number is accepted as an index, so '5' reaches the hook as 5, while
    // 'a' is refused with an error.
    EXPECT_EQ(runtime.Eval("GameDependent:scPickUpCollectibleItem(2) return GameDependent:scHasCollectibleItem('5')"), "true");
    // A non-string second argument of three starts the timer without a text.
    EXPECT_EQ(runtime.Eval("GameDependent:scStartObjectiveTimer(2, 5, true) GameDependent:scStartObjectiveTimer(1, 'go')"),
              "");
    // The records must match in order as well as in content, so a missing, extra or swapped hook
    // call fails here.
    EXPECT_EQ(rules.calls,
              (std::vector<std::string>{"stat kills 3", "pick up item 2", "has item 5", "timer 2.000000 (none) down",
                                        "timer 1.000000 go up"}));
}

TEST_F(GameDependentScriptTest, TargetScoreWithoutPlayerDefaultsAndAlwaysSaysSo)
{
    TestRules rules;
    tvk::test::LogCapture log;
    // With five arguments the player comes first and nothing is logged.
    EXPECT_EQ(runtime.Eval("GameDependent:scAddTargetScore(1, 2, 3, 4, VECTOR3:new(5, 0, 0))"), "");
    EXPECT_FALSE(log.contains("First parameter"));
    // With four arguments the values move up one place: 7, 8 and 9 are score, kind and part, and
    // the player becomes 0. The record is therefore "score 0 7 8 9 6".
    EXPECT_EQ(runtime.Eval("GameDependent:scAddTargetScore(7, 8, 9, VECTOR3:new(6, 0, 0))"), "");
    // Wrong kinds do nothing, but the four-argument form still prints its line.
    EXPECT_EQ(runtime.Eval("GameDependent:scAddTargetScore('a', 8, 9, {})"), "");
    // The five-argument form with a wrong kind is dropped silently: no error, no hook call and no
    // line about a default.
    EXPECT_EQ(runtime.Eval("GameDependent:scAddTargetScore(1, 2, 3, 'x', VECTOR3:new(5, 0, 0))"), "");
    EXPECT_EQ(rules.calls, (std::vector<std::string>{"score 1 2 3 4 5", "score 0 7 8 9 6"}));
    int lines = 0;
    for (const auto& m : log.messages())
        if (m.text == "!!!GameDependent:scAddTargetScore: First parameter (player_id) missing, default 0 was used!") ++lines;
    // The two lines come from the two four-argument calls, the good one and the one with wrong
    // kinds.
    EXPECT_EQ(lines, 2);
}

TEST_F(GameDependentScriptTest, MultistageNamesComeBackAsSeparateResults)
{
    TestRules rules;
    char first[] = "stage_a";
    char second[] = "stage_b";
    // The null in the middle must be skipped and not end the list or become a result, so three
    // entries give two names. The names are local arrays because the list holds non-const char
    // pointers.
    rules.stages = {first, nullptr, second};
    EXPECT_EQ(runtime.Eval("return GameDependent:scMultistageGetNext()"), "stage_a,stage_b");
}

}  // namespace
