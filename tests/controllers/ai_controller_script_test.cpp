// The script class "csControllerActorAI": every argument error's exact text, bot speeds and the close
// fight from a script, and the methods of "csControllerActor" on the same object.
#include <gtest/gtest.h>

#include "controllers/AIControllerFixture.h"
#include "script/ScriptBinding.h"
#include "support/ScriptCases.h"

namespace tvk::test {
namespace {

// Runs Lua calls against one AI controller that is bound as the global ai, and checks both the
// answers in Lua and the effect in C++. Each ScriptCase holds the chunk, whether it should
// succeed, and the expected result or error text. The cases of a test work on the same Lua state
// and soldier, so what one case changes is still there for the next.
class AIControllerScriptTest : public ::testing::Test {
protected:
    AIControllerScriptTest()
    {
        soldier = fixture.AddActor(1);
        ScriptBinding<csControllerActorAI>::Push(state.L(), &AIControllerFixture::Controller(*soldier), false);
        lua_setglobal(state.L(), "ai");
    }
    csControllerActorAI& ai() { return AIControllerFixture::Controller(*soldier); }

    // Members are destroyed in reverse order, so the Lua state goes before the fixture whose
    // controller it refers to.
    AIControllerFixture fixture;
    ScriptTestState state;
    Actor* soldier = nullptr;
};

TEST_F(AIControllerScriptTest, EveryArgumentErrorRaisesItsText)
{
    // The parameter counts leave out the object before the colon. Types are not converted: the
    // string '1' is refused as an int although Lua could convert it, and 1 is refused as a bool.
    // 1e12 is a number but lies beyond the int range.
    const ScriptCase cases[] = {
        {"ai:scSetMovementSpeedBot(1, 0, 0)", false,
         "scSetMovementSpeedBot: Wrong number of parameters, expected 4 parameters (int, int, int, float)!"},
        {"ai:scSetMovementSpeedBot(1, 0, 0, 1, 1)", false,
         "scSetMovementSpeedBot: Wrong number of parameters, expected 4 parameters (int, int, int, float)!"},
        {"ai:scSetMovementSpeedBot('1', 0, 0, 1)", false, "scSetMovementSpeedBot: Wrong 1. parameter, expected int!"},
        {"ai:scSetMovementSpeedBot(1, true, 0, 1)", false, "scSetMovementSpeedBot: Wrong 2. parameter, expected int!"},
        {"ai:scSetMovementSpeedBot(1, 0, 1e12, 1)", false, "scSetMovementSpeedBot: Wrong 3. parameter, expected int!"},
        {"ai:scSetMovementSpeedBot(1, 0, 0, 'fast')", false,
         "scSetMovementSpeedBot: Wrong 4. parameter, expected float!"},
        {"ai:scStartCloseFight(1, 1)", false,
         "scStartCloseFight: Wrong number of parameters, expected 3 parameters (int, int, bool)!"},
        {"ai:scStartCloseFight(nil, 1, true)", false, "scStartCloseFight: Wrong 1. parameter, expected int!"},
        {"ai:scStartCloseFight(1, {}, true)", false, "scStartCloseFight: Wrong 2. parameter, expected int!"},
        {"ai:scStartCloseFight(1, 1, 1)", false, "scStartCloseFight: Wrong 3. parameter, expected bool!"},
        {"ai:scDoCloseFightRun(1)", false,
         "scDoCloseFightRun: Wrong number of parameters, expected 2 parameters (int, bool)!"},
        {"ai:scDoCloseFightRun('butt', true)", false, "scDoCloseFightRun: Wrong 1. parameter, expected int!"},
        {"ai:scDoCloseFightRun(1, 'yes')", false, "scDoCloseFightRun: Wrong 2. parameter, expected bool!"},
    };
    ExpectScriptCases(state, cases);
    EXPECT_FLOAT_EQ(ai().GetMovementSpeed(MT_WALK, 0, 0), 1.3f) << "a refused call changes nothing";
}

TEST_F(AIControllerScriptTest, ScriptsSetBotSpeedsAndStartTheCloseFight)
{
    // Direction 9 is well typed but out of range: no error is raised and nothing is stored. The
    // refused close-fight requests come before the one that starts the attack checked below.
    const ScriptCase cases[] = {
        {"ai:scSetMovementSpeedBot(1, 0, 0, 2.25)", true, ""},
        {"ai:scSetMovementSpeedBot(1, 9, 0, 3)", true, ""},
        {"return ai:scDoCloseFightRun(1, false)", true, "false"},
        {"return ai:scStartCloseFight(0, 1, true)", true, "false"},
        {"return ai:scStartCloseFight(1, 1, true)", true, "true"},
        {"return ai:scIsCrouched()", true, "false"},
    };
    ExpectScriptCases(state, cases);
    EXPECT_FLOAT_EQ(ai().GetMovementSpeed(MT_WALK, 0, 0), 2.25f);
    EXPECT_TRUE(ai().IsDoingCloseFight(csControllerActorAI::CFA_ATTACK_STAND));
}

}  // namespace
}  // namespace tvk::test
