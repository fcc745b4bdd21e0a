// The script class "Actor": every argument error's text, 32-bit arguments, optional arguments,
// properties and their protection, "cast" and "this", and what the methods reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorGameHost.h"
#include "actors/ActorProperties.h"
#include "actors/ActorTestWorld.h"
#include "actors/ActorWeaponLink.h"
#include "script/ScriptBinding.h"
#include "support/ScriptCases.h"

namespace tvk::test {
namespace {

// Records the talk the actor hands to the dialogue.
class TalkHost : public ActorGameHost {
public:
    // Registers this object as the game host the actor's talk calls go to. The destructor installs
    // null rather than an earlier host, so two hosts must not overlap: the first to go would leave
    // the other uninstalled. A test declares its host before it runs its scripts.
    TalkHost() { ActorGameHost::Install(this); }
    ~TalkHost() override { ActorGameHost::Install(nullptr); }
    void Talk(ControllableObject*, uint32_t id, const char* name) override { Record("Talk", id, name); }
    void AddCutsceneLine(ControllableObject*, uint32_t id, const char* name) override { Record("Cutscene", id, name); }
    void ResetDialog() override { calls.push_back("Reset"); }
    void AddDialogLine(ControllableObject*, uint32_t id, const char* name, bool radio, bool flag) override
    {
        Record("Line", id, name);
        calls.back() += std::string(radio ? " radio" : "") + (flag ? " flag" : "");
    }
    void StartDialog() override { calls.push_back("Start"); }
    void LoadMPSkins() override { calls.push_back("LoadMPSkins"); }

    // One entry for each recorded call, in the order of the calls. The tests compare the whole
    // vector, so a missing, extra or reordered call fails as surely as a wrong argument.
    std::vector<std::string> calls;

private:
    // The id is printed unsigned, so a script's -2^31 shows up as 2147483648. A null name is
    // written as "(null)", because appending a null char pointer to a std::string is undefined
    // behaviour.
    void Record(const char* what, uint32_t id, const char* name)
    {
        calls.push_back(std::string(what) + " " + std::to_string(id) + " " + (name ? name : "(null)"));
    }
};

class ActorScriptTest : public ::testing::Test {
protected:
    // Gives the scripts two globals. "actor" is a real Actor pushed through the Actor binding;
    // "base" is a TestActor pushed through the BaseActor binding, so that the cast test has an
    // object that is no Actor. Their ids, 1 and 2, have to differ because both are placed in the
    // same world.
    ActorScriptTest()
    {
        actor = static_cast<Actor*>(Actor::createNew());
        actor->SetID(1);
        fixture.world.AddObjectToWorld(actor, true);
        ScriptBinding<Actor>::Push(state.L(), actor, false);
        lua_setglobal(state.L(), "actor");
        base = fixture.AddActor(2);
        ScriptBinding<BaseActor>::Push(state.L(), base, false);
        lua_setglobal(state.L(), "base");
    }

    // Declared before the script state on purpose: members are destroyed in reverse order, so the
    // Lua state, whose globals refer to the actors, closes while the world still exists.
    ActorTestWorld fixture;
    ScriptTestState state;
    // Plain pointers to the objects behind the script globals, for checking from C++ what a script
    // changed. This class deletes neither of them.
    Actor* actor = nullptr;
    TestActor* base = nullptr;
};

// Wrong calls have to be stopped by the argument checks alone: no talk host, weapon link or actor
// properties are installed here, so nothing stands behind the methods.
TEST_F(ActorScriptTest, EveryArgumentErrorRaisesItsText)
{
    // Each row holds a script, whether it should succeed, and the expected text. The number of
    // arguments is checked before their types, and an explicit nil counts as an argument:
    // TalkCutscene('a') fails on the count, while TalkCutscene('a', nil) fails on parameter 2.
    // Types are strict as well: a number is refused where a string is expected, and 1 is refused
    // where a bool is expected.
    const ScriptCase cases[] = {
        {"actor.GenerateFriendlyFire = 1", false, "GenerateFriendlyFire: Wrong parameter, expected bool!"},
        {"actor.HealthRegeneration = 'yes'", false, "HealthRegeneration: Wrong parameter, expected bool!"},
        {"actor:Talk('a')", false, "Talk: Wrong number of parameters, expected 2 parameters (string, int)!"},
        {"actor:Talk('a', 1, 2)", false, "Talk: Wrong number of parameters, expected 2 parameters (string, int)!"},
        {"actor:Talk(5, 1)", false, "Talk: Wrong 1. parameter, expected string!"},
        {"actor:Talk('a', 'b')", false, "Talk: Wrong 2. parameter, expected integer!"},
        {"actor:TalkMP('a')", false, "TalkMP: Wrong number of parameters, expected 2 or 3 parameters (string, int, (int))!"},
        {"actor:TalkMP({}, 1)", false, "TalkMP: Wrong 1. parameter, expected string!"},
        {"actor:TalkMP('a', true)", false, "TalkMP: Wrong 2. parameter, expected int!"},
        {"actor:TalkMP('a', 1, 'red')", false, "TalkMP: Wrong 3. parameter, expected int!"},
        {"actor:TalkCutscene('a')", false, "TalkCutscene: Wrong number of parameters, expected 2 parameters (string, int)!"},
        {"actor:TalkCutscene(1, 1)", false, "TalkCutscene: Wrong 1. parameter, expected string!"},
        {"actor:TalkCutscene('a', nil)", false, "TalkCutscene: Wrong 2. parameter, expected int!"},
        {"actor:TalkPDA('a')", false, "TalkPDA: Wrong number of parameters, expected 2 parameters (string, int)!"},
        {"actor:TalkPDA(1, 1)", false, "TalkPDA: Wrong 1. parameter, expected string!"},
        {"actor:TalkPDA('a', {})", false, "TalkPDA: Wrong 2. parameter, expected int!"},
        {"actor:TalkPDA('a', 1, 1)", false, "TalkPDA: Wrong 3. parameter, expected bool!"},
        {"actor:AddPDA()", false, "AddPDA: Wrong number of parameters, expected 2 parameters (string, int)!"},
        {"actor:AddPDA(true, 1)", false, "AddPDA: Wrong 1. parameter, expected string!"},
        {"actor:AddPDA('a', 'b')", false, "AddPDA: Wrong 2. parameter, expected int!"},
        {"actor:AddPDA('a', 1, nil)", false, "AddPDA: Wrong 3. parameter, expected bool!"},
        {"actor:RayCastPoint(1)", false, "Actor.RayCastPoint: Wrong parameter! Expected VECTOR3!"},
        {"actor:RayCastPoint(actor)", false, "Actor.RayCastPoint: Wrong parameter! Expected VECTOR3!"},
        {"actor:Step(1)", false, "Actor.Step: Wrong parameter! Expected bool!"},
        {"actor:PlayExpressionName()", false,
         "PlayExpressionName: Wrong number of parameters, expected 1 or 2 parameters (string, (bool))!"},
        {"actor:PlayExpressionName('a', true, 1)", false,
         "PlayExpressionName: Wrong number of parameters, expected 1 or 2 parameters (string, (bool))!"},
        {"actor:PlayExpressionName(1)", false, "PlayExpressionName: Wrong 1. parameter, expected string!"},
        {"actor:PlayExpressionName('smile', 1)", false, "PlayExpressionName: Wrong 2. parameter, expected bool!"},
        {"actor:LoadFacialExpressions(1)", false, "LoadFacialExpressions: Wrong parameter, expected string!"},
        {"actor:LeaveAreaMessage('a')", false, "LeaveAreaMessage: Wrong parameter, expected integer!"},
        {"actor:PlaySpecialCamera('a')", false,
         "PlaySpecialCamera: Wrong number of parameters, expected 2 parameters (string, TransformObject)!"},
        {"actor:PlaySpecialCamera(1, actor)", false, "PlaySpecialCamera: Wrong 1. parameter, expected string!"},
        {"actor:PlaySpecialCamera('a', 1)", false, "PlaySpecialCamera: Wrong 2. parameter, expected TransformObject!"},
        {"actor:StartWeaponMode('a')", false, "StartWeaponMode: Wrong parameter, expected int!"},
        {"actor:ShootWeapon(1)", false, "ShootWeapon: Wrong parameter, expected (bool)!"},
        {"actor:LoadCutsceneWeapon(1)", false, "LoadCutsceneWeapon: Wrong parameter, expected string!"},
        {"actor:ChangeCutsceneWeapon()", false, "ChangeCutsceneWeapon: Wrong parameter, expected string!"},
        {"actor:SetCameraLimitAxisX(1)", false,
         "SetCameraLimitAxisX: Wrong number of parameters, expected 2 parameters (float, float)!"},
        {"actor:SetCameraLimitAxisX(1, 'b')", false, "SetCameraLimitAxisX: Wrong 1. parameter, expected float!"},
        {"actor:SetCameraLimitAxisY(1, 2, 3)", false,
         "SetCameraLimitAxisY: Wrong number of parameters, expected 2 parameters (float, float)!"},
        {"actor:SetCameraLimitAxisY('a', 2)", false, "SetCameraLimitAxisY: Wrong 1. parameter, expected float!"},
        {"actor:SetMaskInput('a')", false, "SetMaskInput: Wrong parameter, expected int!"},
        {"actor:ClearMaskInput()", false, "ClearMaskInput: Wrong parameter, expected int!"},
        {"actor:LoadSoundHit(1)", false, "LoadSoundHit: Wrong parameter, expected string!"},
        {"actor:LoadSoundDead()", false, "LoadSoundDead: Wrong parameter, expected string!"},
        {"actor:ShowHealthProgress('a')", false, "ShowHealthProgress: Wrong parameter, expected bool!"},
        {"actor:SetBaseHealth('a')", false, "Actor::SetBaseHealth: Wrong parameter, expected number!"},
        {"actor:TPCLoadAnimations(1)", false, "TPCLoadAnimations: Wrong parameter, expected string!"},
        {"actor:TPCUnloadAnimations(nil)", false, "TPCUnloadAnimations: Wrong parameter, expected string!"},
    };
    ExpectScriptCases(state, cases);
    // Kept out of the table because only the failure matters here; the error's wording is not
    // compared.
    EXPECT_FALSE(state.Run("actor:SetHealth('a')").ok) << "a health that is no number";
}

// A number beyond 32 bits is a wrong parameter, not its low 32 bits; the whole 32-bit range,
// signed and unsigned, is taken.
TEST_F(ActorScriptTest, NumbersBeyond32BitsAreWrongParameters)
{
    // Needed for the last row, whose three Talk calls succeed and have to be seen with the ids
    // they arrive with.
    TalkHost host;
    // The refused values lie just outside the range or would look harmless once cut: 2^32 + 5 has
    // the low bits of 5, and 2^33 those of 0. 0/0 is NaN, which compares false with both limits,
    // so a check written as "refuse if below or above" would let it through. The last row takes
    // both ends of the range, 2^32 - 1 and -2^31, and a fraction.
    const ScriptCase cases[] = {
        {"actor:Talk('a', 2^32 + 5)", false, "Talk: Wrong 2. parameter, expected integer!"},
        {"actor:Talk('a', -2^31 - 1)", false, "Talk: Wrong 2. parameter, expected integer!"},
        {"actor:Talk('a', 0/0)", false, "Talk: Wrong 2. parameter, expected integer!"},
        {"actor:TalkMP('a', 1, 2^40)", false, "TalkMP: Wrong 3. parameter, expected int!"},
        {"actor:TalkCutscene('a', 2^33)", false, "TalkCutscene: Wrong 2. parameter, expected int!"},
        {"actor:TalkPDA('a', 2^32)", false, "TalkPDA: Wrong 2. parameter, expected int!"},
        {"actor:LeaveAreaMessage(2^32)", false, "LeaveAreaMessage: Wrong parameter, expected integer!"},
        {"actor:StartWeaponMode(1e12)", false, "StartWeaponMode: Wrong parameter, expected int!"},
        {"actor:SetMaskInput(2^32 + 4)", false, "SetMaskInput: Wrong parameter, expected int!"},
        {"actor:ClearMaskInput(-2^40)", false, "ClearMaskInput: Wrong parameter, expected int!"},
        {"actor:Talk('a', 2^32 - 1) actor:Talk('b', -2^31) actor:Talk('c', 7.9)", true, ""},
    };
    ExpectScriptCases(state, cases);
    // Just three entries: the refused Talk calls above them must not have reached the host. -2^31
    // arrives as the same 32 bits read unsigned, 2147483648, and 7.9 is cut to 7, not rounded to
    // 8.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Talk 4294967295 a", "Talk 2147483648 b", "Talk 7 c"}));
    // Cutting 2^32 + 4 to its low bits would have set mask 4, so a zero mask shows that the
    // refusal came before the change.
    EXPECT_EQ(actor->GetMaskInput(), 0u) << "no mask from a refused number";
}

TEST_F(ActorScriptTest, OptionalArgumentsTakeTheirDefaults)
{
    TalkHost host;
    // For a script that succeeds, the text is its list of results, and it is empty when the script
    // returns nothing. The order of the rows matters, since the host's record is compared as one
    // sequence afterwards. An explicit nil is taken as a left-out argument by TalkMP and
    // ShootWeapon, unlike the third parameter of AddPDA, which refuses it.
    const ScriptCase cases[] = {
        {"actor:TalkPDA('r', 3)", true, ""},
        {"actor:TalkPDA('r', 4, true)", true, ""},
        {"actor:AddPDA('note', 5)", true, ""},
        {"actor:StartPDA()", true, ""},
        {"actor:TalkCutscene('cut', 6)", true, ""},
        {"actor:LoadMPSkins()", true, ""},
        {"actor:TalkMP('voice', 7, nil)", true, ""},
        {"actor:ShootWeapon() actor:ShootWeapon(nil) actor:ShootWeapon(true)", true, ""},
        {"actor:PlayExpressionName('smile') actor:PlayExpressionName('smile', true)", true, ""},
        {"return actor:RayCastPoint(VECTOR3:new(1, 2, 3))", true, "false"},
        {"return actor:IsTalking()", true, "false"},
        {"return actor:StartWeaponMode(1)", true, "false"},
        {"return actor:GetActiveWeaponTextName()", true, ""},
        {"return actor:PlaySpecialCamera('a', actor)", true, "0"},
    };
    ExpectScriptCases(state, cases);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Reset", "Line 3 r radio", "Start", "Reset", "Line 4 r radio flag",
                                                     "Start", "Line 5 note radio", "Start", "Cutscene 6 cut", "LoadMPSkins"}));
}

TEST_F(ActorScriptTest, PropertiesHealthMasksAndProtection)
{
    // Without a properties object the setters raise no error but change nothing:
    // HealthRegeneration still reads false after being set to true, and the health stays at 100
    // after SetHealth(5).
    const ScriptCase no_properties[] = {
        {"return actor.HealthRegeneration", true, "false"},
        {"actor.HealthRegeneration = true return actor.HealthRegeneration", true, "false"},
        {"return actor:GetHealth(), actor:GetBaseHealth()", true, "100, 100"},
        {"actor:SetHealth(5) actor:SetBaseHealth(50) actor:ShowHealthProgress(true) return actor:GetHealth()", true, "100"},
    };
    // Has to run before the properties are attached, or the values written in these rows would
    // stick.
    ExpectScriptCases(state, no_properties);
    // From here on the same script calls have somewhere to store their values. The test hands the
    // object over and does not delete it.
    actor->SetActorProperties(new ActorProperties(actor));
    actor->SetPlayerID(77);
    // The rows share one actor, so later ones see what earlier ones stored. In the row with
    // actor.Nothing the index raises before "or" can choose 24, so SetMaskInput never runs.
    // Inventory may be read, giving nil, but not written, and an index that is no string has an
    // error of its own, apart from the one for an unknown name.
    const ScriptCase cases[] = {
        {"actor.GenerateFriendlyFire = true return actor.GenerateFriendlyFire", true, "true"},
        {"actor:SetBaseHealth(80) actor:SetHealth(30) return actor:GetHealth(), actor:GetBaseHealth()", true, "30, 80"},
        {"return actor:GetPlayerID()", true, "77"},
        {"actor:SetMaskInput(actor.Nothing or 24) actor:ClearMaskInput(8)", false,
         "indexDispatcher: error - unknown index (Nothing)."},
        {"actor:SetMaskInput(24) actor:ClearMaskInput(8)", true, ""},
        {"return actor.Inventory", true, "nil"},
        {"actor.Inventory = 1", false, "property: error - there is write protection for the property (Inventory)."},
        {"return actor.TeamID, actor:IsAI()", true, "0, true"},
        {"return actor.Unknown", false, "indexDispatcher: error - unknown index (Unknown)."},
        {"return actor[1]", false, "indexDispatcher: error - currently supported only string indexes (1)."},
    };
    ExpectScriptCases(state, cases);
    // Read through the C++ getter, to show that the script's assignment reached the actor and not
    // merely a value on the Lua side.
    EXPECT_TRUE(actor->GetGenerateFriendlyFire());
    // 24 is 16 + 8; clearing 8 leaves 16, the one bit expected here. ClearMaskInput thus removes
    // the given bits and keeps the rest.
    EXPECT_EQ(actor->GetMaskInput(), uint32_t(Actor::MI_LOOK_Y));
}

// The active weapon as the inventory answers it, with the name its definition gives.
class NamedWeapons : public ActorWeaponLink {
public:
    // Installs itself for the object's lifetime and uninstalls by passing null, so only one link
    // may be alive at a time.
    NamedWeapons() { Install(this); }
    ~NamedWeapons() override { Install(nullptr); }
    BaseObject* GetActiveWeapon(BaseObject*) override { return active; }
    // With no active weapon, a null argument would equal the null active pointer and be given the
    // name. The case with a null weapon and a name set therefore passes only if the actor stops
    // before asking for the name.
    const char* GetTextName(BaseObject* weapon) override { return weapon == active ? name : nullptr; }
    BaseObject* active = nullptr;
    const char* name = nullptr;
};

TEST_F(ActorScriptTest, TheActiveWeaponsTextNameIsReturnedAndNothingWithoutOne)
{
    NamedWeapons weapons;
    // Stands for the weapon; the link above only compares its address.
    TestObject rifle;
    struct Case {
        BaseObject* active;
        const char* name;
        const char* results;  // the count of results, then the results
    } cases[] = {
        {nullptr, "IDS_RIFLE", "0"},
        {&rifle, nullptr, "0"},
        {&rifle, "IDS_RIFLE", "1, IDS_RIFLE"},
    };
    // One link serves all three cases, so both fields are set anew each time and nothing is left
    // from the case before.
    for (const Case& c : cases) {
        weapons.active = c.active;
        weapons.name = c.name;
        // select('#', ...) counts the results, which tells no result from a nil one: nothing
        // returned gives "0", whereas a returned nil would give "1, nil".
        const ScriptCase run[] = {
            {"return select('#', actor:GetActiveWeaponTextName()), actor:GetActiveWeaponTextName()", true, c.results},
        };
        ExpectScriptCases(state, run);
    }
}

TEST_F(ActorScriptTest, CastTurnsOnlyActorsIntoActors)
{
    // The first two rows go to BaseActor and back, and must end at the same actor, still usable as
    // one. A nil argument to cast raises an error, while this() called on the class gives nil
    // without one.
    const ScriptCase cases[] = {
        {"return Actor:cast(BaseActor:cast(actor)) == actor", true, "true"},
        {"return Actor:cast(BaseActor:cast(actor)):GetHealth()", true, "100"},
        {"return Actor:cast(nil)", false, "Actor: Attempt to cast nil value."},
        {"return Actor:this()", true, "nil"},
    };
    ExpectScriptCases(state, cases);
    // Run directly instead of through a table row, because only two fragments of the message are
    // checked; the words between them are left open.
    const ScriptTestState::Result cross = state.Run("return Actor:cast(base)");
    EXPECT_FALSE(cross.ok);
    EXPECT_NE(cross.text.find("Actor: Attempt to cast "), std::string::npos) << cross.text;
    EXPECT_NE(cross.text.find("It's not possible!"), std::string::npos) << cross.text;
}

}  // namespace
}  // namespace tvk::test
