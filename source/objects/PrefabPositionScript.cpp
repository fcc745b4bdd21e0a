// PrefabPosition: the script class "PrefabPosition" (parent "TransformObject"), members in the
// order the class declares them.
//
// Bound functions raise script errors through luaParams::Error, which unwinds with longjmp: they
// hold no object with a destructor while they can raise.
#include "objects/PrefabPosition.h"
#include "script/ScriptBinding.h"

namespace {

// Takes the first script argument as text for the bindings below that have only a name or a value
// to read. Error does not return, so GetString is reached only when the argument is a string. The
// message comes whole from the caller because it names the method or property the script used.
const char* StringArgument(luaParams& params, const char* message)
{
    if (!params.IsString(1)) params.Error(message);
    return params.GetString(1);
}

}  // namespace

// Each function adapts one script call: it checks the arguments, calls the same operation on self
// and pushes the result. The checks come before self is touched, so a call with wrong arguments
// changes nothing in the object.
struct PrefabPositionScript {
    static void ChildsCountByName(PrefabPosition& self, luaParams& params)
    {
        params.PushInt(self.ChildsCountByName(StringArgument(params, "PrefabPosition:ChildsCountByName: Wrong param! Expected String!")));
    }
    static void ChildObjectByName(PrefabPosition& self, luaParams& params)
    {
        // The count must be exactly 2, so a surplus argument raises the error just as a missing
        // one does.
        if (params.GetArgCount() != 2 || !params.IsNumber(1) || !params.IsString(2))
            params.Error("PrefabPosition:ChildObjectByName: Wrong param! Expected Integer and String!");
        int32_t index = 0;
        // A number that GetIndex turns down is not a script error: the script gets a null object.
        // The starting 0 is never used as an index in that case.
        params.Push(params.GetIndex(1, index) ? self.ChildObjectByName(index, params.GetString(2)) : nullptr);
    }
    static void GetChildObjectsCount(PrefabPosition& self, luaParams& params) { params.PushInt(self.GetChildObjectsCount()); }
    static void GetChildObject(PrefabPosition& self, luaParams& params)
    {
        // Only the first argument is looked at; unlike in ChildObjectByName, further ones are
        // ignored.
        if (!params.IsNumber(1)) params.Error("PrefabPosition:GetChildObject: Wrong param! Expected Integer!");
        int32_t index = 0;
        params.Push(params.GetIndex(1, index) ? self.GetChildObject(index) : nullptr);
    }
    static void GetCustomParamBool(PrefabPosition& self, luaParams& params)
    {
        params.PushBool(self.GetCustomParamBool(StringArgument(params, "PrefabPosition:GetCustomParamBool: Wrong param! Expected String!")));
    }
    static void GetCustomParamInt(PrefabPosition& self, luaParams& params)
    {
        params.PushInt(self.GetCustomParamInt(StringArgument(params, "PrefabPosition:GetCustomParamInt: Wrong param! Expected String!")));
    }
    static void GetCustomParamFloat(PrefabPosition& self, luaParams& params)
    {
        params.PushFloat(
            self.GetCustomParamFloat(StringArgument(params, "PrefabPosition:GetCustomParamFloat: Wrong param! Expected String!")));
    }
    static void GetCustomParamString(PrefabPosition& self, luaParams& params)
    {
        // The text is copied onto the Lua stack at once.
        params.PushString(
            self.GetCustomParamString(StringArgument(params, "PrefabPosition:GetCustomParamString: Wrong param! Expected String!")));
    }
    static void Show(PrefabPosition& self, luaParams&) { self.Show(); }
    static void Hide(PrefabPosition& self, luaParams&) { self.Hide(); }
    static void PlayAnimation(PrefabPosition& self, luaParams& params)
    {
        // All four arguments are required and none has a default. The count is tested first, then
        // the types from left to right, and any mismatch gives the same message.
        if (params.GetArgCount() != 4 || !params.IsString(1) || !params.IsNumber(2) || !params.IsNumber(3) ||
            !params.IsBoolean(4))
            params.Error("PrefabPosition:PlayAnimation: Wrong params! Expected String, Number, Number and Boolean!");
        params.PushFloat(self.PlayAnimation(params.GetString(1), params.GetFloat(2), params.GetFloat(3), params.GetBool(4)));
    }
    static void GetPresetName(PrefabPosition& self, luaParams& params) { params.PushString(self.GetPreset_Name()); }
    static void SetPresetName(PrefabPosition& self, luaParams& params)
    {
        // Runs when a script assigns the property, so the new value is argument 1 and the message
        // names the property instead of a method.
        self.SetPreset_Name(StringArgument(params, "PrefabPosition.Preset_Name: Wrong param! Expected String!"));
    }
};

void PrefabPosition::DeclareScriptClass()
{
    using S = PrefabPositionScript;
    // The strings are the names scripts use, so changing one breaks the scripts that call it.
    // Preset_Name is a property with a getter and a setter; the rest are methods.
    ScriptBinding<PrefabPosition>::Register<TransformObject>("PrefabPosition")
        .DeclareMethod("ChildsCountByName", &S::ChildsCountByName)
        .DeclareMethod("ChildObjectByName", &S::ChildObjectByName)
        .DeclareMethod("GetChildObjectsCount", &S::GetChildObjectsCount)
        .DeclareMethod("GetChildObject", &S::GetChildObject)
        .DeclareMethod("GetCustomParamBool", &S::GetCustomParamBool)
        .DeclareMethod("GetCustomParamInt", &S::GetCustomParamInt)
        .DeclareMethod("GetCustomParamFloat", &S::GetCustomParamFloat)
        .DeclareMethod("GetCustomParamString", &S::GetCustomParamString)
        .DeclareMethod("Show", &S::Show)
        .DeclareMethod("Hide", &S::Hide)
        .DeclareMethod("PlayAnimation", &S::PlayAnimation)
        .DeclareProperty("Preset_Name", &S::GetPresetName, &S::SetPresetName);
}
