// The script classes "GameObjective" and "GameObjectivesManager": every argument error's text,
// the forms of Add and SetProgress, the write-only texts, targets as objects, the constants, and
// objectives that scripts keep after the manager deleted them.
#include <gtest/gtest.h>

#include "gameplay/objects/ObjectivesFixture.h"
#include "script/ScriptBinding.h"
#include "support/ScriptCases.h"

namespace tvk::test {
namespace {

// Runs short Lua scripts against a real manager and then compares either the text a script
// returned or raised, or the C++ state left behind. The constructor publishes the world's manager,
// which the scripts call objectives, and the world's first two objects as crate and rock. Lua and
// C++ therefore see the same objectives. One Lua state serves a whole test, so globals and listed
// objectives carry over from one script to the next, and the rows of a table depend on their
// order.
class ObjectivesScriptTest : public ::testing::Test {
protected:
    ObjectivesScriptTest()
    {
        ScriptBinding<GameObjectivesManager>::PublishGlobal(state.L(), &w.manager);
        for (size_t i = 0; i < 2; ++i) {
            // Push leaves the userdata on the Lua stack and lua_setglobal pops it, so the stack is
            // level after each pass. Index 0 becomes crate and index 1 rock; the test that deletes
            // object 0 relies on this.
            ScriptBinding<TransformObject>::Push(state.L(), w.Object(i), false);
            lua_setglobal(state.L(), i == 0 ? "crate" : "rock");
        }
    }

    // Members are destroyed in reverse order, so the Lua state closes first, while the manager and
    // the objects its userdata refer to still exist. Keep the state last.
    ConsoleLines console;
    ObjectivesWorld w;
    ScriptTestState state;
};

TEST_F(ObjectivesScriptTest, ArgumentErrors)
{
    // Each row gives the script, whether it should succeed, and the expected text, which for a
    // failing script is the error message. Rows that start with a valid Add(1) reach the same
    // objective again, because Add returns a listed id instead of making a second one.
    const ScriptCase cases[] = {
        {"objectives:Add('x')", false, "Add: Wrong parameter, expected int!"},
        {"objectives:Add(1, 2, 3, 4, 'x')", false, "Add: Wrong parameters, expected int, int, int, int, int!"},
        {"objectives:Add()", false, "Add: Wrong number of parameters, expected int or (int, int, int, int, int)!"},
        {"objectives:Add(1, 2)", false, "Add: Wrong number of parameters, expected int or (int, int, int, int, int)!"},
        {"objectives:Get('x')", false, "Get: Wrong parameter, expected int!"},
        {"objectives:Remove(nil)", false, "Remove: Wrong parameter, expected int!"},
        {"objectives:SetPrimaryObjective({})", false, "SetPrimaryObjective: Wrong parameter, expected int!"},
        {"objectives:SetPrimaryChallenge()", false, "SetPrimaryChallenge: Wrong parameter, expected int!"},
        {"objectives:AddChallenge(1, 'x')", false, "AddChallenge: Wrong parameters, expected int, int!"},
        {"objectives:AddChallenge(1)", false, "AddChallenge: Wrong number of parameters, expected int, int!"},
        {"local o = objectives:Add(1); o.Priority = 'x'", false, "setPriority: Wrong parameter, expected int!"},
        {"local o = objectives:Add(1); o.TextID = true", false, "setTextID: Wrong parameter, expected int!"},
        {"local o = objectives:Add(1); o.DetailsTextID = nil", false, "setDetailsTextID: Wrong parameter, expected int!"},
        {"local o = objectives:Add(1); o.TargetObject = 5", false, "setTargetObject: Wrong parameter, expected userdata!"},
        {"local o = objectives:Add(1); o.TargetObject = o", false, "setTargetObject: Wrong parameter, expected userdata!"},
        {"local o = objectives:Add(1); o.Active = 1", false, "setActive: Wrong parameter, expected bool!"},
        {"local o = objectives:Add(1); o.Completed = 'yes'", false, "setCompleted: Wrong parameter, expected bool!"},
        {"local o = objectives:Add(1); o.Progress = {}", false, "setProgress: Wrong parameter, expected int!"},
        {"local o = objectives:Add(1); o.StartScreenScript = 5", false,
         "setStartScreenScript: Wrong parameter, expected string!"},
        {"local o = objectives:Add(1); o.EndScreenScript = false", false,
         "setEndScreenScript: Wrong parameter, expected string!"},
        {"local o = objectives:Add(1); o:AddSubTargetObject(3)", false,
         "AddSubTargetObject: Wrong parameter, expected userdata!"},
        {"local o = objectives:Add(1); o:SetSubTargetAccomplished()", false,
         "SetSubTargetAccomplished: Wrong parameter, expected userdata!"},
        {"local o = objectives:Add(1); o:Complete('side')", false, "Complete: Wrong parameter, expected int!"},
        {"local o = objectives:Add(1); o:SetProgress(1, 'x')", false, "SetProgress: Wrong parameters, expected int, (int)!"},
        {"local o = objectives:Add(1); o:SetProgress('x')", false, "SetProgress: Wrong parameter, expected int, (int)!"},
        {"local o = objectives:Add(1); o:SetProgress(1, 2, 3)", false, "SetProgress: Wrong parameter, expected int, (int)!"},
        {"local o = objectives:Add(1); return o.StartScreenScript", false,
         "property: error - there is read protection for the property (StartScreenScript)."},
        // The manager has no writable property, so the binding knows no member to write.
        {"objectives.Count = 3", false, "indexDispatcher: error - unknown index (Count)."},
    };
    ExpectScriptCases(state, cases);
    // The many valid Add(1) calls share one objective, so the count ends at 1 however many rows
    // run.
    EXPECT_EQ(w.manager.GetCount(), 1) << "the failed calls added nothing";
    // A new objective is inactive, so this shows that the rejected writes to Active and Completed
    // and the rejected Complete call changed nothing.
    EXPECT_EQ(w.manager.Get(1)->GetState(), GameObjective::STATE_INACTIVE);
    // The valid Add(1) calls ran too, so an empty list also shows that adding sends no change
    // code.
    EXPECT_TRUE(w.calls.empty());
}

TEST_F(ObjectivesScriptTest, TheManagersMembers)
{
    // The rows build on each other. Objective 1 comes from the second row and challenge 2 from the
    // fourth; removing 2 gives true, then false, and leaves no primary challenge because 2 held
    // that place. A new row must fit the list as it stands at that point.
    const ScriptCase cases[] = {
        {"return objectives.Count, objectives:Get(1)", true, "0, nil"},
        {"local o = objectives:Add(1, 10, 20, 30, 40); return o.TextID, objectives.Count", true, "1, 1"},
        {"return objectives:Add(1) == objectives:Get(1)", true, "true"},
        {"return objectives:AddChallenge(2, 50).TextID", true, "2"},
        {"return objectives:SetPrimaryObjective(1), objectives:GetPrimaryObjective().TextID", true, "true, 1"},
        {"return objectives:SetPrimaryChallenge(2), objectives:GetPrimaryChallenge().TextID", true, "true, 2"},
        {"return objectives:SetPrimaryObjective(7), objectives:SetPrimaryChallenge(7)", true, "false, false"},
        {"return objectives:Remove(2), objectives:Remove(2), objectives:GetPrimaryChallenge()", true, "true, false, nil"},
        {"return objectives.END_SCREEN_PRIMARY, objectives.END_SCREEN_SIDE", true, "0, 1"},
        {"return objectives.PROGRESS_TRACK, objectives.PROGRESS_HUNT, objectives.PROGRESS_CLAIM", true, "0, 1, 2"},
        {"objectives:RemoveAllObjectives(); return objectives.Count", true, "0"},
    };
    ExpectScriptCases(state, cases);
    int medals[4] = {};
    // Id 1 was first added with medals 10, 20, 30 and 40, and Add keeps a listed objective. A 40
    // in the last place would mean the old objective had survived the clearing.
    w.manager.Add(1)->GetMedalsScore(medals[0], medals[1], medals[2], medals[3]);
    EXPECT_EQ(medals[3], 0) << "RemoveAllObjectives made a new one";
}

TEST_F(ObjectivesScriptTest, TheObjectivesMembers)
{
    // The first row stores o as a global, so the later rows work on that one objective. Setting
    // Completed clears Active, and taking Completed back makes it active again. With two
    // sub-targets, accomplishing crate leaves one open and accomplishing rock completes the
    // objective.
    const ScriptCase cases[] = {
        {"o = objectives:Add(5); return o.Active, o.Completed, o.Priority, o.DetailsTextID, o.TargetObject", true,
         "false, false, 0, -1, nil"},
        {"o.Active = true; return o.Active", true, "true"},
        {"o.Completed = true; return o.Completed, o.Active", true, "true, false"},
        {"o.Completed = false; return o.Active", true, "true"},
        {"o.Priority = 4; o.TextID = 6; o.DetailsTextID = 8; return o.Priority, o.TextID, o.DetailsTextID", true,
         "4, 6, 8"},
        {"o.TargetObject = crate; return o.TargetObject == crate", true, "true"},
        {"o.TargetObject = nil; return o.TargetObject", true, "nil"},
        {"o:AddSubTargetObject(crate); o:AddSubTargetObject(rock); return o:GetActiveSubTargetCount()", true, "2"},
        {"o:SetSubTargetAccomplished(crate); return o:GetActiveSubTargetCount(), o.Completed", true, "1, false"},
        {"o:SetSubTargetAccomplished(rock); return o.Completed", true, "true"},
        {"o:Complete(1); return o.Completed", true, "true"},
        {"o.StartScreenScript = 'go()'; o.EndScreenScript = 'done()'", true, ""},
    };
    ExpectScriptCases(state, cases);
    // The objective was added as 5, but a script set its TextID to 6. The manager finds objectives
    // by their current text id, so 6 is the id to ask for.
    GameObjective* o = w.manager.Get(6);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetEndScreenType(), GameObjective::END_SCREEN_SIDE);
    EXPECT_STREQ(o->GetStartScreenScript(), "go()");
    EXPECT_STREQ(o->GetEndScreenScript(), "done()");
    EXPECT_TRUE(state.Run("o.StartScreenScript = ''").ok);
    EXPECT_EQ(o->GetStartScreenScript(), nullptr);
}

TEST_F(ObjectivesScriptTest, SetProgressForms)
{
    struct Case {
        const char* code;
        int progress, alt;
    };
    // The rows run in order on one objective, so the second text carries over. The first call sets
    // it to 900, a second argument of 0 keeps 900, writing the Progress property does not touch
    // it, and the call with one argument resets it to -1.
    const Case cases[] = {
        {"o:SetProgress(3, 900)", 3, 900},
        {"o:SetProgress(4, 0)", 4, 900},
        {"o.Progress = 5", 5, 900},
        {"o:SetProgress(6)", 6, -1},
    };
    // Without local, o is a Lua global and outlives this Run call, which the scripts in the loop
    // need.
    ASSERT_TRUE(state.Run("o = objectives:Add(1)").ok);
    GameObjective* o = w.manager.Get(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // TakeCalls also empties the record, so the comparison below sees just the calls of this
        // row.
        w.TakeCalls();
        ASSERT_TRUE(state.Run(c.code).ok);
        EXPECT_EQ(o->GetProgress(), c.progress);
        EXPECT_EQ(o->GetAltTextID(), c.alt);
        // Each pair is the objective's text id and the change code. Every form must send code 6
        // exactly once, even when it changes both the progress and the second text.
        EXPECT_EQ(w.TakeCalls(), (std::vector<std::pair<int, int>>{{1, 6}}));
    }
}

TEST_F(ObjectivesScriptTest, AnObjectiveKeptPastItsRemovalIsAnError)
{
    // Both names are Lua globals, so the scripts still hold the objectives after the manager has
    // let them go.
    ASSERT_TRUE(state.Run("kept = objectives:Add(1); other = objectives:Add(2)").ok);
    ASSERT_TRUE(state.Run("return objectives:Remove(1)").ok);
    EXPECT_EQ(state.Run("return kept.TextID").text, "GameObjective: Attempt to use a deleted object.");
    // The second objective goes by the other path, a clearing from C++ instead of a Remove from a
    // script, and is then written instead of read. Both paths must cut the link between the
    // script's value and the object.
    w.manager.RemoveAllObjectives();
    EXPECT_EQ(state.Run("other.Active = true").text, "GameObjective: Attempt to use a deleted object.");
}

TEST_F(ObjectivesScriptTest, ATargetDeletedByTheWorldReadsAsNil)
{
    ASSERT_TRUE(state.Run("o = objectives:Add(1); o.TargetObject = crate").ok);
    // Destroys the object behind crate while the objective still names it as target. Unlike a
    // deleted objective, a deleted target raises no error when read through the objective.
    w.objects[0].reset();
    EXPECT_EQ(state.Run("return o.TargetObject").text, "nil");
}

}  // namespace
}  // namespace tvk::test
