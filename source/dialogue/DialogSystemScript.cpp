// The script class "DialogSystem"; scripts reach the one instance through the game core's
// "GetDialogSystem".
//
// Bound functions raise script errors through luaParams::Error, which unwinds with longjmp: every
// argument is checked before the dialogue is touched, and nothing with a destructor is held while
// a check can raise.
#include "dialogue/DialogSystem.h"
#include "objects/BaseObject.h"
#include "objects/TransformObject.h"
#include "script/ScriptBinding.h"

namespace {

// Does no type check, so callers test IsNumber first. A negative number wraps modulo 2^32: -1
// becomes 4294967295.
uint32_t Id(luaParams& params, int32_t n) { return uint32_t(params.GetInt(n)); }

// Objects reach scripts as the class they were pushed as (a world's look-up pushes a BaseObject):
// a speaker is any object that is a TransformObject underneath.
TransformObject* Speaker(luaParams& params, int32_t n)
{
    // A null from the look-up stays null through dynamic_cast, so one null test in the caller
    // covers both a failed look-up and an object without a transform.
    return dynamic_cast<TransformObject*>(params.TestObject<BaseObject>(n));
}

}  // namespace

// Adapters between scripts and DialogSystem: each takes the instance and the call's arguments,
// numbered from 1 without the instance, and forwards to the method of the same name. Results go
// back through params.
struct DialogSystemScript {
    static void Reset(DialogSystem& self, luaParams&) { self.Reset(); }

    static void AddReplic(DialogSystem& self, luaParams& params)
    {
        TransformObject* speaker = Speaker(params, 2);
        // The count must match exactly, so an extra argument is refused too. The speaker was
        // fetched ahead of this test but is not used until it passes.
        if (params.GetArgCount() != 6 || !params.IsNumber(1) || !speaker || !params.IsNumber(3) ||
            !params.IsString(4) || !params.IsNumber(5) || !params.IsBoolean(6))
            params.Error("DialogSystem:AddReplic: Wrong params! Expected Integer, TransformObject, String, Integer, Boolean!");
        self.AddReplic(Id(params, 1), speaker, Id(params, 3), params.GetString(4), Id(params, 5), params.GetBool(6));
    }

    static void AddNonInteractiveReplic(DialogSystem& self, luaParams& params)
    {
        TransformObject* speaker = Speaker(params, 1);
        const int32_t n = params.GetArgCount();
        const bool head = speaker && params.IsNumber(2) && params.IsString(3);
        // The second flag can be given only together with the first, and a sixth argument fails
        // every branch.
        const bool flags = n == 3 || (n == 4 && params.IsBoolean(4)) ||
                           (n == 5 && params.IsBoolean(4) && params.IsBoolean(5));
        if (!head || !flags)
            params.Error("DialogSystem:AddNonInteractiveReplic: Wrong params! Expected TranformObject, Integer, String, "
                         "optional Boolean, optional Boolean!");
        // The count is tested first, so an omitted flag is false and never read: three arguments
        // give false, false; four ending in true give true, false.
        self.AddNonInteractiveReplic(speaker, Id(params, 2), params.GetString(3), n >= 4 && params.GetBool(4),
                                     n == 5 && params.GetBool(5));
    }

    static void AddChoice(DialogSystem& self, luaParams& params)
    {
        bool ok = params.GetArgCount() == 9;
        // A wrong count skips the loop; otherwise it stops at the first argument that is no
        // number.
        for (int32_t i = 1; ok && i <= 9; ++i) ok = params.IsNumber(i);
        if (!ok)
            params.Error("DialogSystem:AddChoice: Wrong params! Expected Integer, Integer, Integer, Integer, Integer, "
                         "Integer, Integer, Integer and Integer!");
        uint32_t options[8];
        // Argument 1 is passed on separately, so options[0] comes from argument 2 and options[7]
        // from argument 9.
        for (int32_t i = 0; i < 8; ++i) options[i] = Id(params, i + 2);
        self.AddChoice(Id(params, 1), options);
    }

    static void Start(DialogSystem& self, luaParams& params)
    {
        // Unlike a speaker, the listener needs no transform, so there is no cast to
        // TransformObject.
        BaseObject* listener = params.TestObject<BaseObject>(2);
        if (params.GetArgCount() != 2 || !params.IsNumber(1) || !listener)
            params.Error("DialogSystem:Start: Wrong params! Expected Integer and BaseObject!");
        self.Start(Id(params, 1), listener);
    }

    static void CutsceneReplic(DialogSystem& self, luaParams& params)
    {
        TransformObject* speaker = Speaker(params, 1);
        if (params.GetArgCount() != 3 || !speaker || !params.IsNumber(2) || !params.IsString(3))
            params.Error("DialogSystem:CutsceneReplic: Wrong params! Expected TranformObject, Integer, String!");
        self.CutsceneReplic(speaker, Id(params, 2), params.GetString(3));
    }

    static void IsActive(DialogSystem& self, luaParams& params) { params.PushBool(self.IsActive()); }
    static void EndDialog(DialogSystem& self, luaParams&) { self.EndDialog(); }
    static void SkipReplic(DialogSystem& self, luaParams&) { self.SkipReplic(); }
    static void IsTalkSystemReady(DialogSystem& self, luaParams& params) { params.PushBool(self.IsTalkSystemReady()); }
};

void DialogSystem::DeclareScriptClass()
{
    using S = DialogSystemScript;
    // The strings are the names scripts call: changing one breaks the scripts that use it, and a
    // new adapter stays out of their reach until it is declared here.
    ScriptBinding<DialogSystem>::Register("DialogSystem")
        .DeclareMethod("Reset", &S::Reset)
        .DeclareMethod("AddReplic", &S::AddReplic)
        .DeclareMethod("AddNonInteractiveReplic", &S::AddNonInteractiveReplic)
        .DeclareMethod("AddChoice", &S::AddChoice)
        .DeclareMethod("Start", &S::Start)
        .DeclareMethod("CutsceneReplic", &S::CutsceneReplic)
        .DeclareMethod("IsActive", &S::IsActive)
        .DeclareMethod("EndDialog", &S::EndDialog)
        .DeclareMethod("SkipReplic", &S::SkipReplic)
        .DeclareMethod("IsTalkSystemReady", &S::IsTalkSystemReady);
}
