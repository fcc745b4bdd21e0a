// The script classes "GameObjective" and "GameObjectivesManager" (the global "objectives").
// Neither has a parent or a creation hook: objectives come from the manager and stay its own, and
// they reach scripts with their liveness handles.
//
// Bound functions raise script errors through luaParams::Error, which unwinds with longjmp: every
// argument is checked before anything is changed, and nothing with a destructor is held while a
// check can raise.
#include "gameplay/objects/GameObjectivesManager.h"
#include "objects/BaseObject.h"
#include "objects/TransformObject.h"
#include "script/ScriptBinding.h"

namespace {

// DeclareConstant takes an address, which an enumerator does not have. These copies at namespace
// scope last as long as the program, so the addresses stay valid.
constexpr int32_t kEndScreenPrimary = GameObjective::END_SCREEN_PRIMARY;
constexpr int32_t kEndScreenSide = GameObjective::END_SCREEN_SIDE;
constexpr int32_t kProgressTrack = GameObjective::PROGRESS_TRACK;
constexpr int32_t kProgressHunt = GameObjective::PROGRESS_HUNT;
constexpr int32_t kProgressClaim = GameObjective::PROGRESS_CLAIM;
// The number of medal scores in the long form of Add, which therefore takes 1 + 4 = 5 arguments.
constexpr int32_t kMedals = 4;

// Error does not return, so GetInt is reached only with a number. Callers use the result directly
// as a setter's argument, which means the check is over before the setter starts and a bad value
// leaves the objective unchanged.
int IntArg(luaParams& params, const char* error)
{
    if (!params.IsNumber(1)) params.Error(error);
    return params.GetInt(1);
}

bool BoolArg(luaParams& params, const char* error)
{
    // Lua's truthiness is not applied: a value that is not a boolean raises the error and is not
    // converted.
    if (!params.IsBoolean(1)) params.Error(error);
    return params.GetBool(1);
}

// Objects reach scripts as the class they were pushed as: a target is any object that is a
// TransformObject underneath.
TransformObject* TransformArg(luaParams& params, const char* error)
{
    // Two steps, because a value may be a BaseObject without being a TransformObject; failing
    // either step ends in the same error.
    BaseObject* object = params.TestObject<BaseObject>(1);
    TransformObject* transform = object ? object->AsTransformObject() : nullptr;
    if (!transform) params.Error(error);
    return transform;
}

// A string, not a number standing for one.
const char* TextArg(luaParams& params, const char* error)
{
    // The type tag is compared because Lua's own string test also accepts numbers. The setters
    // that receive the text keep a copy, so the pointer has to last only for the call.
    if (params.GetType(1) != LUA_TSTRING) params.Error(error);
    return params.GetString(1);
}

}  // namespace

// Holds the accessors that have more than one case or need a cast; the simpler ones are lambdas in
// DeclareScriptClass.
struct GameObjectiveScript {
    static void GetTargetObject(GameObjective& self, luaParams& params)
    {
        // A target that was deleted or never set reads as null, and the cast keeps null as null.
        // The object goes out as a BaseObject pointer, the type TransformArg asks for when a
        // script hands it back.
        params.PushAs("TransformObject", static_cast<BaseObject*>(self.GetTargetObject()));
    }
    static void SetTargetObject(GameObjective& self, luaParams& params)
    {
        constexpr const char* kError = "setTargetObject: Wrong parameter, expected userdata!";
        // Only an explicit nil clears the target. The count is tested first so that a call without
        // an argument is not taken for nil and goes on to TransformArg's check.
        if (params.GetArgCount() >= 1 && params.GetType(1) == LUA_TNIL) self.SetTargetObject(nullptr);
        else self.SetTargetObject(TransformArg(params, kError));
    }
    static void SetProgress(GameObjective& self, luaParams& params)
    {
        // The second argument decides what happens to AltTextID. SetProgress(3, 50) sets it to 50,
        // SetProgress(3, 0) keeps the old one because 0 means no change, and SetProgress(3) passes
        // -1, the value a new objective starts with.
        const int32_t n = params.GetArgCount();
        if (n == 2) {
            if (!params.IsNumber(1) || !params.IsNumber(2))
                params.Error("SetProgress: Wrong parameters, expected int, (int)!");
            self.SetProgress(params.GetInt(1), params.GetInt(2));
        } else {
            // Reached for every count but two, so no arguments, or three and more, raise the error
            // as well.
            if (n != 1 || !params.IsNumber(1)) params.Error("SetProgress: Wrong parameter, expected int, (int)!");
            self.SetProgress(params.GetInt(1), -1);
        }
    }
};

void GameObjective::DeclareScriptClass()
{
    // Each property pairs a getter with a setter, and a null in either place means the property
    // has none. The setters are the same ones C++ code calls, so script changes reach the manager
    // and its observers in the same way.
    ScriptBinding<GameObjective>::Register("GameObjective")
        .DeclareProperty(
            "Priority", [](GameObjective& self, luaParams& params) { params.PushInt(self.GetPriority()); },
            [](GameObjective& self, luaParams& params) {
                self.SetPriority(IntArg(params, "setPriority: Wrong parameter, expected int!"));
            })
        .DeclareProperty(
            "TextID", [](GameObjective& self, luaParams& params) { params.PushInt(self.GetTextID()); },
            [](GameObjective& self, luaParams& params) {
                // The manager searches by this id, so after a change Get and Remove have to be
                // called with the new one.
                self.SetTextID(IntArg(params, "setTextID: Wrong parameter, expected int!"));
            })
        .DeclareProperty(
            "DetailsTextID", [](GameObjective& self, luaParams& params) { params.PushInt(self.GetDetailsTextID()); },
            [](GameObjective& self, luaParams& params) {
                self.SetDetailsTextID(IntArg(params, "setDetailsTextID: Wrong parameter, expected int!"));
            })
        .DeclareProperty("TargetObject", &GameObjectiveScript::GetTargetObject, &GameObjectiveScript::SetTargetObject)
        .DeclareProperty(
            "Active", [](GameObjective& self, luaParams& params) { params.PushBool(self.GetActive()); },
            [](GameObjective& self, luaParams& params) {
                // Active and Completed are both read from the one state value, so they are never
                // true together; an inactive objective reads false for both.
                self.SetActive(BoolArg(params, "setActive: Wrong parameter, expected bool!"));
            })
        .DeclareProperty(
            "Completed", [](GameObjective& self, luaParams& params) { params.PushBool(self.GetCompleted()); },
            [](GameObjective& self, luaParams& params) {
                self.SetCompleted(BoolArg(params, "setCompleted: Wrong parameter, expected bool!"));
            })
        .DeclareProperty(
            "Progress", [](GameObjective& self, luaParams& params) { params.PushInt(self.GetProgress()); },
            [](GameObjective& self, luaParams& params) {
                // Unlike the SetProgress method with one argument, assigning the property leaves
                // AltTextID alone.
                self.SetProgressValue(IntArg(params, "setProgress: Wrong parameter, expected int!"));
            })
        .DeclareProperty("StartScreenScript", nullptr,
                         [](GameObjective& self, luaParams& params) {
                             // Write-only for scripts: there is no getter. An empty string clears
                             // the text.
                             self.SetStartScreenScript(
                                 TextArg(params, "setStartScreenScript: Wrong parameter, expected string!"));
                         })
        .DeclareProperty("EndScreenScript", nullptr,
                         [](GameObjective& self, luaParams& params) {
                             self.SetEndScreenScript(
                                 TextArg(params, "setEndScreenScript: Wrong parameter, expected string!"));
                         })
        .DeclareMethod("AddSubTargetObject",
                       [](GameObjective& self, luaParams& params) {
                           // The objective holds the object only through its liveness handle, so
                           // adding it here does not keep it alive.
                           self.AddSubTargetObject(
                               TransformArg(params, "AddSubTargetObject: Wrong parameter, expected userdata!"));
                       })
        .DeclareMethod("SetSubTargetAccomplished",
                       [](GameObjective& self, luaParams& params) {
                           self.SetSubTargetAccomplished(
                               TransformArg(params, "SetSubTargetAccomplished: Wrong parameter, expected userdata!"));
                       })
        .DeclareMethod("GetActiveSubTargetCount",
                       [](GameObjective& self, luaParams& params) { params.PushInt(self.GetActiveSubTargetCount()); })
        .DeclareMethod("Complete",
                       [](GameObjective& self, luaParams& params) {
                           // The argument is the end-screen type, stored before completion so that
                           // it is in place when observers hear of the change. Passing 1, the
                           // value of END_SCREEN_SIDE, selects the side screen.
                           self.Complete(IntArg(params, "Complete: Wrong parameter, expected int!"));
                       })
        .DeclareMethod("SetProgress", &GameObjectiveScript::SetProgress);
}

// The two adding methods push the objective they return, which the manager still owns; the script
// gets a handle to it, not ownership.
struct GameObjectivesManagerScript {
    static void Add(GameObjectivesManager& self, luaParams& params)
    {
        const int32_t n = params.GetArgCount();
        // Two forms are told apart by count alone: one argument is an id, five are an id and four
        // medal scores.
        if (n == 1) {
            if (!params.IsNumber(1)) params.Error("Add: Wrong parameter, expected int!");
            params.Push(self.Add(params.GetInt(1)));
            return;
        }
        if (n != 1 + kMedals)
            params.Error("Add: Wrong number of parameters, expected int or (int, int, int, int, int)!");
        // All five are checked before Add runs, so a bad medal score cannot leave a new objective
        // in the list without its scores.
        for (int32_t i = 1; i <= n; ++i)
            if (!params.IsNumber(i)) params.Error("Add: Wrong parameters, expected int, int, int, int, int!");
        params.Push(self.Add(params.GetInt(1), params.GetInt(2), params.GetInt(3), params.GetInt(4), params.GetInt(5)));
    }
    static void AddChallenge(GameObjectivesManager& self, luaParams& params)
    {
        // The count comes first, so a missing reward is reported as a wrong number of parameters
        // and not as a wrong type. Nothing is added when either check fails.
        if (params.GetArgCount() != 2) params.Error("AddChallenge: Wrong number of parameters, expected int, int!");
        if (!params.IsNumber(1) || !params.IsNumber(2))
            params.Error("AddChallenge: Wrong parameters, expected int, int!");
        params.Push(self.AddChallenge(params.GetInt(1), params.GetInt(2)));
    }
};

void GameObjectivesManager::DeclareScriptClass()
{
    using S = GameObjectivesManagerScript;
    // Count has a null setter and is read-only: the list changes only through the methods declared
    // here.
    ScriptBinding<GameObjectivesManager>::Register("GameObjectivesManager")
        .DeclareGlobal("objectives")
        .DeclareProperty(
            "Count", [](GameObjectivesManager& self, luaParams& params) { params.PushInt(self.GetCount()); }, nullptr)
        .DeclareMethod("RemoveAllObjectives", [](GameObjectivesManager& self, luaParams&) { self.RemoveAllObjectives(); })
        .DeclareMethod("Add", &S::Add)
        .DeclareMethod("Get",
                       [](GameObjectivesManager& self, luaParams& params) {
                           // An id that is not listed gives a null objective to push and raises no
                           // error; only a wrong argument type does.
                           params.Push(self.Get(IntArg(params, "Get: Wrong parameter, expected int!")));
                       })
        .DeclareMethod("Remove",
                       [](GameObjectivesManager& self, luaParams& params) {
                           // Removing deletes the objective at once, even while a script still
                           // holds it; later use through that handle is a script error. The result
                           // is false for an unknown id.
                           params.PushBool(self.Remove(IntArg(params, "Remove: Wrong parameter, expected int!")));
                       })
        .DeclareMethod("SetPrimaryObjective",
                       [](GameObjectivesManager& self, luaParams& params) {
                           // Passing 0 clears the primary and returns true, so false means only
                           // that the id is not listed.
                           params.PushBool(self.SetPrimaryObjective(
                               IntArg(params, "SetPrimaryObjective: Wrong parameter, expected int!")));
                       })
        .DeclareMethod("GetPrimaryObjective",
                       [](GameObjectivesManager& self, luaParams& params) { params.Push(self.GetPrimaryObjective()); })
        .DeclareMethod("AddChallenge", &S::AddChallenge)
        .DeclareMethod("SetPrimaryChallenge",
                       [](GameObjectivesManager& self, luaParams& params) {
                           // Naming an ordinary objective works too: the manager marks it as a
                           // challenge first.
                           params.PushBool(self.SetPrimaryChallenge(
                               IntArg(params, "SetPrimaryChallenge: Wrong parameter, expected int!")));
                       })
        .DeclareMethod("GetPrimaryChallenge",
                       [](GameObjectivesManager& self, luaParams& params) { params.Push(self.GetPrimaryChallenge()); })
        .DeclareConstant("END_SCREEN_PRIMARY", &kEndScreenPrimary)
        .DeclareConstant("END_SCREEN_SIDE", &kEndScreenSide)
        .DeclareConstant("PROGRESS_TRACK", &kProgressTrack)
        .DeclareConstant("PROGRESS_HUNT", &kProgressHunt)
        .DeclareConstant("PROGRESS_CLAIM", &kProgressClaim);
}
