// The script class "Renderer" and its global "renderer": level and game scripts steer the post
// filters through it.
//
//   renderer:SetFadeFilterParam(0.5)     -- half the light
//   renderer:SetHDRParam(0.2, 2, 4, 8, 8, true)
//   renderer:RemoveAllFilters()
//
// A number argument is anything the script layer reads as a number (a numeric string too); the
// argument checks run before anything is changed, so a rejected call changes nothing. Bound
// functions raise script errors with longjmp: they hold no object with a destructor while they
// can raise. The receiver is checked by the binding's method call (a call with '.' in place of ':'
// raises the class's argument error).
#include "render/Renderer.h"
#include "script/ScriptBinding.h"
#include "script/luaScriptManager.h"

namespace {

constexpr const char* kRendererGlobalName = "renderer";

lua_State* RendererScriptState()
{
    luaScriptManager* manager = luaScriptManager::getInstance();
    return manager ? manager->getLuaState() : nullptr;
}

// Arguments 1..count are all numbers and there is no other argument.
bool ExactlyNumbers(const luaParams& params, int32_t count)
{
    if (params.GetArgCount() != count) return false;
    for (int32_t n = 1; n <= count; ++n)
        if (!params.IsNumber(n)) return false;
    return true;
}

// The first argument as a number; anything else raises the message.
float FirstNumber(const luaParams& params, const char* message)
{
    if (!params.IsNumber(1)) params.Error(message);
    return params.GetFloat(1);
}

}  // namespace

struct RendererScript {
    static void SetDOFParam(Renderer& self, luaParams& params)
    {
        if (!ExactlyNumbers(params, 3))
            params.Error("Renderer:SetDOFParam: Wrong Params! Expected Number, Number, Number!");
        self.SetDOFParam(params.GetFloat(1), params.GetFloat(2), params.GetFloat(3));
    }

    static void SetHDRParam(Renderer& self, luaParams& params)
    {
        const bool shaped = params.GetArgCount() == 6 && params.IsNumber(1) && params.IsNumber(2) &&
                            params.IsNumber(3) && params.IsNumber(4) && params.IsNumber(5) && params.IsBoolean(6);
        if (!shaped)
            params.Error(
                "Renderer:SetHDRParam: Wrong Params! Expected Number, Number, Number, Number, Number, Boolean!");
        self.SetHDRParam(params.GetFloat(1), params.GetFloat(2), params.GetFloat(3), params.GetFloat(4),
                         params.GetFloat(5), params.GetBool(6));
    }

    static void SetHurtFilterParam(Renderer& self, luaParams& params)
    {
        if (!ExactlyNumbers(params, 3))
            params.Error("Renderer:SetHurtFilterParam: Wrong Params! Expected Number, Number, Number!");
        self.SetHurtFilterParam(params.GetFloat(1), params.GetFloat(2), params.GetFloat(3));
    }

    // The one-number setters look only at the first argument.
    static void SetTintFilterParam(Renderer& self, luaParams& params)
    {
        self.SetTintFilterParam(FirstNumber(params, "Renderer:SetTintFilterParam: Wrong Param! Expected Number!"));
    }

    static void SetFadeFilterParam(Renderer& self, luaParams& params)
    {
        self.SetFadeFilterParam(FirstNumber(params, "Renderer:SetFadeFilterParam: Wrong Param! Expected Number!"));
    }

    static void SetMotionFilterParam(Renderer& self, luaParams& params)
    {
        self.SetMotionFilterParam(FirstNumber(params, "Renderer:SetMotionFilterParam: Wrong Param! Expected Number!"));
    }

    static void SetVisionFilterParam(Renderer& self, luaParams& params)
    {
        self.SetVisionFilterParam(FirstNumber(params, "Renderer:SetVisionFilterParam: Wrong Param! Expected Number!"));
    }

    static void RemoveAllFilters(Renderer& self, luaParams&) { self.RemoveAllFilters(); }

    static void IsCameraMirror(Renderer& self, luaParams& params) { params.PushBool(self.IsCameraMirror()); }

    // Scripts written for other platforms add dynamic lights; this renderer takes none from them.
    static void AddDynamicLight(Renderer&, luaParams&) {}
};

void Renderer::DeclareScriptClass()
{
    ScriptBinding<Renderer>::Register("Renderer")
        .DeclareGlobal(kRendererGlobalName)
        .DeclareMethod("SetDOFParam", &RendererScript::SetDOFParam)
        .DeclareMethod("SetHDRParam", &RendererScript::SetHDRParam)
        .DeclareMethod("SetHurtFilterParam", &RendererScript::SetHurtFilterParam)
        .DeclareMethod("SetTintFilterParam", &RendererScript::SetTintFilterParam)
        .DeclareMethod("SetFadeFilterParam", &RendererScript::SetFadeFilterParam)
        .DeclareMethod("SetMotionFilterParam", &RendererScript::SetMotionFilterParam)
        .DeclareMethod("SetVisionFilterParam", &RendererScript::SetVisionFilterParam)
        .DeclareMethod("RemoveAllFilters", &RendererScript::RemoveAllFilters)
        .DeclareMethod("IsCameraMirror", &RendererScript::IsCameraMirror)
        .DeclareMethod("AddDynamicLight", &RendererScript::AddDynamicLight);
}

void Renderer::PublishScriptGlobal(bool publish)
{
    if (publish)
        ScriptBinding<Renderer>::PublishGlobalProtected(RendererScriptState(), this);
    else
        ScriptBinding<Renderer>::ClearGlobalProtected(RendererScriptState(), this);
}
