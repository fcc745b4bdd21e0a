// The script class "csControllerActorPlayer": every argument error's exact text, the methods that
// answer nothing or do nothing without the player's gameplay modes, the write-only eye heights,
// and arguments that are not finite or not of the class named, which change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "controllers/PlayerCameraLock.h"
#include "controllers/PlayerControllerFixture.h"
#include "objects/PrefabPosition.h"
#include "script/ScriptBinding.h"
#include "support/ScriptCases.h"

namespace tvk::test {
namespace {

// The four StartTPC rows below share this text. Adjacent literals join with nothing between them,
// so the space after "bool" and the two spaces after "followed_by_rail," belong to what is
// compared.
constexpr const char* kStartTPCError =
    "csControllerActorPlayer:StartTPC: Wrong Param! Expected ((target), combat_name, event_name, bool "
    "followed_by_rail,  animal, animal, animal....)!";

// gtest builds a new object of this class for each test, so heights, locks or bonuses set by one
// test never reach the next.
class PlayerScriptTest : public ::testing::Test {
protected:
    // Puts the objects into Lua as the globals p, obj and prefab, the names the script chunks use.
    // Each lua_setglobal pops what the Push before it left on the stack, so the two must stay in
    // pairs.
    PlayerScriptTest()
    {
        player = &fixture.AddPlayer();
        target = fixture.AddActor<Actor>(7, INPUT_AI, VECTOR3(0.0f, 0.0f, 6.0f));
        // The last argument, false, leaves the object to the C++ side: prefab is a plain member
        // pushed the same way, and a later test deletes its pushed object itself.
        ScriptBinding<csControllerActorPlayer>::Push(state.L(), player, false);
        lua_setglobal(state.L(), "p");
        // The actor goes in as a TransformObject, the class that LookAt, CameraLock and
        // StartBalance name in their error texts.
        ScriptBinding<TransformObject>::Push(state.L(), target, false);
        lua_setglobal(state.L(), "obj");
        // SetTPCFollow and SetTPCFollowBlend take this class; given obj instead, SetTPCFollow
        // raises its error.
        ScriptBinding<PrefabPosition>::Push(state.L(), &prefab, false);
        lua_setglobal(state.L(), "prefab");
    }
    // Drops the ok flag and keeps the text. A raised error shows up as its message, so comparing
    // with "" checks both that nothing failed and that nothing was returned.
    std::string Run(const char* code) { return state.Run(code).text; }

    // Members are destroyed in reverse order, so the Lua state goes before the fixture that the
    // player and the target were added to. Keep fixture declared ahead of state.
    PlayerControllerFixture fixture;
    ScriptTestState state;
    PrefabPosition prefab;
    ScriptedPlayer* player = nullptr;
    Actor* target = nullptr;
};

TEST_F(PlayerScriptTest, EveryArgumentErrorRaisesItsTextAndChangesNothing)
{
    // A row holds the chunk, whether it should succeed, and the text expected. Number strings such
    // as '2' in ForceFeedback are refused although Lua could convert them, and so is the number 1
    // where LoadAimAssistParams wants a string. Some texts name the method differently from the
    // call (CameraLock answers as LockCamera), so copy them to the letter.
    const ScriptCase cases[] = {
        {"p.StandCameraHeight = 'high'", false, "setStandCameraHeight: Wrong parameter, expected float!"},
        {"p.CrouchCameraHeight = nil", false, "setCrouchCameraHeight: Wrong parameter, expected float!"},
        {"p:LoadAimAssistParams('a')", false,
         "LoadAimAssistParams: Wrong number of parameters, expected 2 parameters (string, string)!"},
        {"p:LoadAimAssistParams('a', 'b', 'c')", false,
         "LoadAimAssistParams: Wrong number of parameters, expected 2 parameters (string, string)!"},
        {"p:LoadAimAssistParams(1, 'b')", false, "LoadAimAssistParams: Wrong 1. parameter, expected string!"},
        {"p:LoadAimAssistParams('a', {})", false, "LoadAimAssistParams: Wrong 2. parameter, expected string!"},
        {"p:LookAt(1)", false, "csControllerActorPlayer:LookAt: Wrong Param! Expected UserData (TransformObject)!"},
        {"p:LookAt(VECTOR3:new(0, 0, 1))", false,
         "csControllerActorPlayer:LookAt: Wrong Param! Expected UserData (TransformObject)!"},
        {"p:CameraLock('crate')", false,
         "csControllerActorPlayer:LockCamera: Wrong Param! Expected UserData (TransformObject)!"},
        {"p:CameraLock(p)", false, "csControllerActorPlayer:LockCamera: Wrong Param! Expected UserData (TransformObject)!"},
        {"p:ForceFeedback(1, 2)", false, "ForceFeedback: Wrong parameter, int int float!"},
        {"p:ForceFeedback(1, 2, 3, 4)", false, "ForceFeedback: Wrong parameter, int int float!"},
        {"p:ForceFeedback(1, '2', 3)", false, "ForceFeedback: Wrong parameter, int int float!"},
        {"p:SetTPCActivationIsAtKey(1)", false,
         "csControllerActorPlayer:SetTPCActivationIsAtKey: Wrong Param! Expected (boolean)!"},
        {"p:SetTPCFollow(prefab)", false, "csControllerActorPlayer:SetTPCFollow: Wrong Param! Expected (prefab, pin_name)!"},
        {"p:SetTPCFollow(obj, 'pin')", false,
         "csControllerActorPlayer:SetTPCFollow: Wrong Param! Expected (prefab, pin_name)!"},
        {"p:SetTPCFollowBlend('pin', prefab)", false,
         "csControllerActorPlayer:SetTPCFollowBlend: Wrong Param! Expected (prefab, pin_name)!"},
        {"p:SetTPCFollowEnabled()", false,
         "csControllerActorPlayer:SetTPCFollowEnabled: Wrong Param! Expected (bool enabled)!"},
        {"p:StartRailMode(obj, 1)", false,
         "csControllerActorPlayer:StartRailMode: Wrong Param! Expected (gpRailCamera, blend_time)!"},
        {"p:StartRailModeMP(obj, 1)", false,
         "csControllerActorPlayer:StartRailModeMP: Cannot start rail mode more players! Doesn't exist in the "
         "available gp mods!"},
        {"p:SetDeathCameraHeightMultiplier(true)", false,
         "csControllerActorPlayer:SetDeathCameraHeightMultiplier - Wrong parameter, number expected!"},
        {"p:SetPitch('up')", false, "csControllerActorPlayer::SetPitch - Wrong parameter, (number) expected!"},
        {"p:AnimCameraHeight(1)", false,
         "csControllerActorPlayer::AnimStandCameraHeight - Wrong parameter, (number,number) expected!"},
        {"p:AnimCameraHeight('1', 2)", false,
         "csControllerActorPlayer::AnimStandCameraHeight - Wrong parameter, (number,number) expected!"},
        {"p:SetBulletCameraEnabled(1)", false,
         "csControllerActorPlayer:SetBulletCameraEnabled: Wrong Param! Expected (boolean)!"},
        {"p:SetBonusInstantReload('yes')", false, "SetBonusInstantReload: Wrong parameter, expected bool!"},
        {"p:StartBalance(obj)", false,
         "StartBalance: Wrong number of parameters, expected 2 parameters (TransformObject, number)!"},
        {"p:StartBalance(1, 0.5)", false, "StartBalance: Wrong 1. parameter, expected TransformObject!"},
        {"p:StartBalance(obj, 'hard')", false, "StartBalance: Wrong 2. parameter, expected number!"},
        {"p:StartTPC('combat', 'done')", false, kStartTPCError},
        {"p:StartTPC(1, 'combat', 'done', true)", false, kStartTPCError},
        {"p:StartTPC(obj, 'combat', 'done')", false, kStartTPCError},
        {"p:StartTPC('combat', 'done', false, obj)", false, kStartTPCError},
    };
    // Read before the cases run, so the last check compares the pitch with the player's own
    // starting value and not with an assumed zero.
    const VECTOR3 rotation = player->GetCameraRotation();
    // All rows run against one Lua state and one player. The checks below therefore cover the
    // whole table at once: a failure there tells which value changed, not which row changed it.
    ExpectScriptCases(state, cases);
    // 1.5, 0.9 and 0.3 are the values the fixture's player starts with. The test of numbers that
    // are not finite expects the same three, so a new default has to be changed in both.
    EXPECT_FLOAT_EQ(player->GetStandCameraHeight(), 1.5f);
    EXPECT_FLOAT_EQ(player->GetCrouchCameraHeight(), 0.9f);
    EXPECT_FLOAT_EQ(player->GetDeathCameraHeightMultiplier(), 0.3f);
    EXPECT_FALSE(player->IsLookAtActive());
    EXPECT_EQ(player->GetCameraLock()->GetTarget(), nullptr);
    EXPECT_FALSE(player->IsBulletCameraEnabled());
    EXPECT_FALSE(player->IsBonusInstantReload());
    EXPECT_FALSE(player->IsBalancing());
    EXPECT_EQ(player->GetCameraRotation().x, rotation.x);
}

TEST_F(PlayerScriptTest, MethodsWithoutErrorTextsAnswerNothingOrDoNothingWithoutGameplayModes)
{
    // The text column is what the chunk returned. select('#', ...) counts results, which tells nil
    // from nothing: GetGP(1) returns one nil and reads "nil", GetGP('1') returns no value and
    // reads "0". The four backslashes in the path are two in the Lua source and one in the string
    // the method receives.
    const ScriptCase cases[] = {
        {"return p:GetGP(1)", true, "nil"},
        {"return select('#', p:GetGP('1'))", true, "0"},
        {"return p:GetGPActive(3)", true, "false"},
        {"return select('#', p:GetGPActive(nil))", true, "0"},
        {"return p:LoadAimAssistParams('config\\\\aimassist_params.txt', 'AimAssistParams')", true, ""},
        {"return p:ForceFeedback(1, 2, 0.5)", true, ""},
        {"return p:SetNewRailModeTarget(obj)", true, ""},
        {"return p:SetNewRailModeTarget(obj, 1, 2)", true, ""},
        {"return p:StopRailMode('anything')", true, ""},
        {"return p:SetZephBuild()", true, ""},
        {"return p:SetZephBuild('text')", true, ""},
        {"return p:SetTPCActivationIsAtKey(true)", true, ""},
        {"return p:SetTPCFollow(prefab, 'pin_seat')", true, ""},
        {"return p:SetTPCFollowBlend(prefab, 'pin_seat')", true, ""},
        {"return p:SetTPCFollowEnabled(false)", true, ""},
        {"return p:StartTPC('combat', 'done', true)", true, ""},
        {"return p:StartTPC(obj, 'combat', 'done', false)", true, ""},
        {"return p:CameraUnlock(1, 2, 3)", true, ""},
        {"return p:ResetCameraRoll('x')", true, ""},
    };
    ExpectScriptCases(state, cases);
    // The StartTPC and SetTPC calls above succeeded without an error, yet no gameplay mode may be
    // active after them.
    EXPECT_FALSE(player->GetGPActive());
}

TEST_F(PlayerScriptTest, StartBalanceStartsTheWalkOnABeamWithAFarEnd)
{
    auto* beam = new TransformObject();
    beam->SetID(50);
    beam->SetPosition(VECTOR3(0.0f, 0.0f, 2.0f));
    fixture.scene.world.AddObjectToWorld(beam, true);
    auto* far_end = new TransformObject();
    far_end->SetID(51);
    // Far from the beam's own z of 2, so the balance end checked below shows which of the two
    // objects it was taken from.
    far_end->SetPosition(VECTOR3(0.0f, 0.0f, 20.0f));
    fixture.scene.world.AddObjectToWorld(far_end, true);
    // The link names the far end by id, not by pointer, so 51 must match the SetID above.
    beam->LinkObject(51, 1);
    ScriptBinding<TransformObject>::Push(state.L(), beam, false);
    lua_setglobal(state.L(), "beam");

    // In Lua 0/0 is still of type number, so it passes the type check that raises "Wrong 2.
    // parameter" and is dropped without an error. This call has to come before the valid one, as a
    // balance already running would hide its effect.
    EXPECT_EQ(Run("p:StartBalance(beam, 0/0)"), "");
    EXPECT_FALSE(player->IsBalancing()) << "a difficulty that is no number changes nothing";
    EXPECT_EQ(Run("p:StartBalance(beam, 0.5)"), "");
    EXPECT_TRUE(player->IsBalancing());
    EXPECT_FLOAT_EQ(player->GetBalanceDifficulty(), 0.5f);
    EXPECT_FLOAT_EQ(player->GetBalanceEnd().z, 20.0f);
}

TEST_F(PlayerScriptTest, ReadingAWriteOnlyHeightIsRefused)
{
    // Only the failure is checked, not its wording; the text is printed if the read should
    // succeed.
    const ScriptTestState::Result stand = state.Run("return p.StandCameraHeight");
    const ScriptTestState::Result crouch = state.Run("return p.CrouchCameraHeight");
    EXPECT_FALSE(stand.ok) << stand.text;
    EXPECT_FALSE(crouch.ok) << crouch.text;
}

TEST_F(PlayerScriptTest, TheSettersReachThePlayer)
{
    // No frame is stepped in this test, so each check sees what the setter did at once, before an
    // active look-at or camera lock could turn the view.
    EXPECT_TRUE(state.Run("p.StandCameraHeight = 1.7").ok);
    EXPECT_FLOAT_EQ(player->GetStandCameraHeight(), 1.7f);
    EXPECT_FLOAT_EQ(player->GetActualCameraHeight(), 1.7f) << "the current height follows";
    // Set while the player stands, so only the stored crouch height is checked here, not the
    // current one.
    EXPECT_TRUE(state.Run("p.CrouchCameraHeight = 1.0").ok);
    EXPECT_FLOAT_EQ(player->GetCrouchCameraHeight(), 1.0f);
    EXPECT_TRUE(state.Run("p:SetDeathCameraHeightMultiplier(0.5)").ok);
    EXPECT_FLOAT_EQ(player->GetDeathCameraHeightMultiplier(), 0.5f);

    EXPECT_TRUE(state.Run("p:SetPitch(0.25)").ok);
    EXPECT_FLOAT_EQ(player->GetPitch(), 0.25f);
    // Gives the reset something to undo: with the roll already at zero, the check after it would
    // pass even if ResetCameraRoll did nothing.
    player->SetCameraRoll(0.3f);
    EXPECT_TRUE(state.Run("p:ResetCameraRoll()").ok);
    EXPECT_EQ(player->GetCameraRotation().z, 0.0f);

    EXPECT_TRUE(state.Run("p:LookAt(obj)").ok);
    EXPECT_TRUE(player->IsLookAtActive());
    EXPECT_TRUE(state.Run("p:CameraLock(obj)").ok);
    EXPECT_EQ(player->GetCameraLock()->GetTarget(), target);
    EXPECT_TRUE(state.Run("p:CameraUnlock()").ok);
    EXPECT_EQ(player->GetCameraLock()->GetTarget(), nullptr);

    EXPECT_TRUE(state.Run("p:SetBulletCameraEnabled(true)").ok);
    EXPECT_TRUE(player->IsBulletCameraEnabled());
    EXPECT_TRUE(state.Run("p:SetBonusInstantReload(true)").ok);
    EXPECT_TRUE(player->IsBonusInstantReload());
    EXPECT_TRUE(player->IsBonusInstantKill()) << "one bonus";
}

// A script's numbers may be infinite or not a number: the view and the eye stay where they were.
TEST_F(PlayerScriptTest, NumbersThatAreNotFiniteChangeNothing)
{
    // Division by zero raises no error in Lua: 0/0 is not a number, 1/0 and -1/0 are infinite.
    // AnimCameraHeight gets its bad value once in each position, and ForceFeedback also gets 1e300
    // and -1e300, far beyond any int, for its two int parameters.
    const char* const chunks[] = {
        "p.StandCameraHeight = 0/0",      "p.CrouchCameraHeight = 1/0",         "p:SetPitch(0/0)",
        "p:SetPitch(-1/0)",               "p:SetDeathCameraHeightMultiplier(0/0)", "p:AnimCameraHeight(0/0, 1)",
        "p:AnimCameraHeight(1, 1/0)",     "p:ForceFeedback(1e300, -1e300, 0/0)",
    };
    // Each chunk must succeed: a value of the right type that is not finite is ignored quietly,
    // while a wrong type raises an error.
    for (const char* chunk : chunks) {
        const ScriptTestState::Result result = state.Run(chunk);
        EXPECT_TRUE(result.ok) << chunk << ": " << result.text;
    }
    // Two frames give a bad pitch or height animation the chance to reach the view and the current
    // height before they are read.
    fixture.Step(2);
    EXPECT_FLOAT_EQ(player->GetStandCameraHeight(), 1.5f);
    EXPECT_FLOAT_EQ(player->GetCrouchCameraHeight(), 0.9f);
    EXPECT_FLOAT_EQ(player->GetDeathCameraHeightMultiplier(), 0.3f);
    EXPECT_TRUE(std::isfinite(player->GetPitch()));
    EXPECT_TRUE(std::isfinite(player->GetActualCameraHeight()));
}

// A bound object that is gone is refused as the wrong class is.
TEST_F(PlayerScriptTest, AnObjectThatIsGoneIsRefused)
{
    // Never added to the world, so the test itself has to delete it.
    auto* gone = new TransformObject();
    ScriptBinding<TransformObject>::Push(state.L(), gone, false);
    lua_setglobal(state.L(), "gone");
    // The Lua global outlives the object, so LookAt receives userdata whose object no longer
    // exists. It must answer with the same text as for p:LookAt(1) and leave the look-at inactive.
    delete gone;
    const ScriptTestState::Result result = state.Run("p:LookAt(gone)");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, "csControllerActorPlayer:LookAt: Wrong Param! Expected UserData (TransformObject)!");
    EXPECT_FALSE(player->IsLookAtActive());
}

}  // namespace
}  // namespace tvk::test
