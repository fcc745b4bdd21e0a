// The script classes "Target" and "TargetState": every argument error's text, the indexed and the
// short forms, a state of another target refused, and states and their vectors that a script keeps
// after the target reloaded its handler file.
#include <gtest/gtest.h>

#include "gameplay/objects/TargetFixture.h"
#include "script/ScriptBinding.h"
#include "support/ScriptCases.h"

namespace tvk::test {
namespace {

// Runs short Lua chunks against two live targets and compares the returned values or the error
// text. The fixture binds the targets to the globals a and b and keeps C++ pointers to the same
// objects, so a test can check in the engine what a script did or failed to do. Two targets are
// needed to show that a state belongs to one target, even though both have states of the same
// names. Changes made by one row of a table stay for the rows after it, so the order of rows
// matters.
class TargetScriptTest : public ::testing::Test, public TargetWorld {
protected:
    TargetScriptTest()
    {
        a = Add();
        b = Add();
        // Push leaves the object on the Lua stack and lua_setglobal pops it, so the stack is level
        // again before the second target is bound.
        ScriptBinding<Target>::Push(state.L(), a, false);
        lua_setglobal(state.L(), "a");
        ScriptBinding<Target>::Push(state.L(), b, false);
        lua_setglobal(state.L(), "b");
    }

    RecordedTarget* a = nullptr;
    RecordedTarget* b = nullptr;
    // Members are destroyed before base classes, so this goes while the TargetWorld base and its
    // world still exist.
    ScriptTestState state;
};

TEST_F(TargetScriptTest, ArgumentErrors)
{
    // Indices count from zero, handler first and then mark. The loaded target has two handlers,
    // with two marks on the first and one on the second, so (0, 5) and (1, 1) miss a mark while
    // (2) misses a handler. The row that sets (1, 0) to red succeeds and shows the last valid
    // pair. The state taken from b is refused although a has a "down" too: what counts is the
    // target, not the name.
    const ScriptCase cases[] = {
        {"a:GetState({})", false, "getState: Wrong parameter, expected string!"},
        {"a:GetActiveState(7)", false, "getState: handler index out of bound!"},
        {"a:SetActiveState(9, a:GetState('down'))", false, "setState: handler index out of bound!"},
        {"a:SetActiveState(0, 5)", false, "setState: Wrong parameter, expected UserData!"},
        {"a:SetActiveState(b:GetState('down'))", false, "setState: the state is not one of this target's!"},
        {"a:GetElapsedTime(-1)", false, "getElapsedTime: handler index out of bound!"},
        {"a:GetTargetHealth(2)", false, "getElapsedTime: handler index out of bound!"},
        {"a:GetTimeBonus(0, 5)", false, "getTimeBonus: handler or mark index out of bound!"},
        {"a:SetTimeBonus('x')", false, "setTimeBonus: wrong params! (int,int,bool) or (bool) excepted!"},
        {"a:SetTimeBonus(0, true)", false, "setTimeBonus: wrong params! (int,int,bool) or (bool) excepted!"},
        {"a:SetDistanceBonus(3, 0, true)", false, "setDistanceBonus: handler or mark index out of bound!"},
        {"a:GetDistanceBonus(1, 1)", false, "getDistanceBonus: handler or mark index out of bound!"},
        {"a:GetColorScheme(5, 0)", false, "getColorScheme: handler or mark index out of bound!"},
        {"a:SetColorScheme(0)", false, "setColorScheme: wrong params! (int,int,string) or (string) excepted!"},
        {"a:SetColorScheme(0, 0, {})", false, "setColorScheme: wrong params! (int,int,string) or (string) excepted!"},
        {"a:SetColorScheme(4, 0, 'red')", false, "setColorScheme: handler or mark index out of bound!"},
        {"a:SetColorScheme(1, 0, 'red') return a:GetColorScheme(1, 0)", true, "red"},
        {"a:SetTimerColor(5)", false, "SetTimerColor: Wrong parameter, expected COLOR!"},
        {"a:SetAutoAim(1)", false, "SetAutoAim: Wrong parameter, expected boolean!"},
        {"a:GetState('up').SpringStrength = 'x'", false, "TargetState.SpringStrength: Wrong parameter! Expected Number!"},
        {"a:GetState('up').Duration = {}", false, "TargetState.Duration: Wrong parameter! Expected Number!"},
        {"a:GetState('up').AnimType = 'x'", false, "TargetState.AnimType: Wrong parameter! Expected Number!"},
        {"a:GetState('up').StartPos = 3", false, "TargetState.StartPos: Wrong parameter! Expected VECTOR3!"},
        {"a:GetState('up').Gravity = a", false, "TargetState.Gravity: Wrong parameter! Expected VECTOR3!"},
        {"a:GetState('up').TargetActive = 1", false, "TargetState.TargetActive: Wrong parameter! Expected UserData!"},
        {"a:GetState('up').NextState = 1", false, "TargetState.NextState: Wrong parameter! Expected UserData!"},
        {"a:GetState('up').OnHitState = b:GetState('up')", false,
         "TargetState.OnHitState: Wrong parameter! Expected UserData!"},
    };
    ExpectScriptCases(state, cases);
    // The refused SetActiveState rows must leave the first handler in its start state, and the
    // refused assignment to NextState must leave the link read from the file.
    EXPECT_EQ(a->GetHandlers()[0]->GetCurrentState(), a->FindState("up")) << "no failed call changed a state";
    EXPECT_EQ(a->FindState("up")->NextState, a->FindState("wait"));
}

TEST_F(TargetScriptTest, TheMembers)
{
    // Rows build on each other: "down" set without an index shows up at index 0, since the short
    // form means the first handler. Setting the time bonus of mark 1 leaves the short form false,
    // because that form reads a different mark. A number given to AnimType loses its fraction, 3.7
    // becoming 3, while a string given to Penalty reads back as false without an error. Two
    // lookups of one state compare equal in Lua.
    const ScriptCase cases[] = {
        {"return a:IsActive(), a:GetState('nope'), a:GetState('wait').Name", true, "true, nil, wait"},
        {"return a:GetActiveState().Name, a:GetActiveState(1).Name, a.ActiveState.Name", true, "up, wait, up"},
        {"a:SetActiveState(a:GetState('down')); return a:GetActiveState(0).Name", true, "down"},
        {"a:SetActiveState(1, a:GetState('swing')); return a:GetActiveState(1).Name", true, "swing"},
        {"a.ActiveState = a:GetState('wait'); return a.ActiveState.Name", true, "wait"},
        {"return a:GetElapsedTime(), a:GetTargetHealth(1)", true, "0, 100"},
        {"a:SetTimeBonus(0, 1, true); return a:GetTimeBonus(0, 1), a:GetTimeBonus()", true, "true, false"},
        {"a:SetDistanceBonus(true); return a:GetDistanceBonus(), a:GetDistanceBonus('x')", true, "true, true"},
        {"return a:GetColorScheme()", true, ""},
        {"local s = a:GetState('up'); s.Duration = 2; s.AnimType = 3.7; return s.Duration, s.AnimType", true, "2, 3"},
        {"local s = a:GetState('up'); s.Penalty = 'x'; s.Visible = false; return s.Penalty, s.Visible", true,
         "false, false"},
        {"local s = a:GetState('down'); s.NextState = a:GetState('up'); return s.NextState.Name", true, "up"},
        {"local s = a:GetState('down'); s.NextState = nil; return s.NextState", true, "nil"},
        {"local s = a:GetState('up'); return s.NextState == a:GetState('wait')", true, "true"},
        {"return TargetState.TARGET_HANDLER_ANIM_TYPE_THROW", true, "3"},
    };
    ExpectScriptCases(state, cases);
    // The indexed call reached mark 1 and the short call reached mark 0, seen here from the C++
    // side.
    EXPECT_TRUE(a->GetHandlers()[0]->GetMarks()[1]->GetTimeBonus());
    EXPECT_TRUE(a->GetHandlers()[0]->GetMarks()[0]->GetDistanceBonus());

    // Writing through a vector view changes the state without marking it as given.
    TargetState* swing = a->FindState("swing");
    EXPECT_TRUE(state.Run("a:GetState('swing').StartPos.y = 4").ok);
    EXPECT_FLOAT_EQ(swing->StartPos.y, 4.0f);
    EXPECT_FALSE(swing->StartPosGiven);
    // Assigning a whole vector goes through the state's own member, and that is what sets the
    // flag; writing one component through the view bypasses it.
    EXPECT_TRUE(state.Run("a:GetState('swing').EndRot = VECTOR3:new(1, 2, 3)").ok);
    EXPECT_TRUE(swing->EndRotGiven);
    EXPECT_FLOAT_EQ(swing->EndRot.z, 3.0f);
}

TEST_F(TargetScriptTest, KeptStatesAndVectorsDieWithTheirTarget)
{
    // Both names are globals on purpose, since locals would end with this chunk and the later runs
    // could not use them.
    ASSERT_TRUE(state.Run("kept = a:GetState('up'); view = kept.StartPos").ok);
    ASSERT_EQ(state.Run("return kept.Name, view.y").text, "up, -1");
    // The same file is loaded again, so a state called "up" exists afterwards too. It is a new
    // object, and the old handle must not quietly pass over to it.
    a->setHandlerXmlFilePath("targets\\plate_handlers.xml");
    EXPECT_FALSE(state.Run("return kept.Name").ok) << "the state was deleted with the old file";
    // The view refers to a vector inside the deleted state, so it has to become invalid together
    // with that state.
    EXPECT_FALSE(state.Run("return view.y").ok);
    // A dead handle must also be refused as an argument, or the handler would be given a deleted
    // state.
    EXPECT_FALSE(state.Run("a:SetActiveState(kept)").ok);
    // A fresh lookup by name is how a script gets a usable state after a reload.
    EXPECT_EQ(state.Run("return a:GetState('up').Name").text, "up");
}

}  // namespace
}  // namespace tvk::test
