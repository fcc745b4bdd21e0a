// Material: the script class "Material". Scripts receive materials from geometric objects as
// objects they do not own; every method checks its arguments and raises the error text of the
// class when they do not match (the method then does not run).
//
// "GetParameter" answers whether the material knows the name and, as its second result, the value
// text (nil when it does not); the second argument, a string as scripts have always passed, is
// not written to. Bound functions raise errors with longjmp: they hold nothing with a destructor
// while they can raise.
#include "foundation/math/Color.h"
#include "materials/Material.h"
#include "materials/ParameterText.h"
#include "script/ScriptBinding.h"
#include "script/ScriptColor.h"

namespace {
namespace bound {

bool TwoStrings(const luaParams& params) { return params.IsString(1) && params.IsString(2); }

void GetParameter(Material& self, luaParams& params)
{
    if (!TwoStrings(params)) params.Error("Material:GetParameter: Wrong params! Expected String and String!");
    char text[tvk::kParameterTextSize];
    const bool known = self.GetParameter(params.GetString(1), text);
    params.PushBool(known);
    params.PushString(known ? text : nullptr);
}

void SetParameter(Material& self, luaParams& params)
{
    if (!TwoStrings(params)) params.Error("Material:SetParameter: Wrong params! Expected String and String!");
    params.PushBool(self.SetParameter(params.GetString(1), params.GetString(2)));
}

void GetParameterBool(Material& self, luaParams& params)
{
    if (!params.IsString(1)) params.Error("Material:GetParameterBool: Wrong param! Expected String!");
    params.PushBool(self.GetParameterBool(params.GetString(1)));
}

void SetParameterBool(Material& self, luaParams& params)
{
    if (!params.IsString(1) || !params.IsBoolean(2))
        params.Error("Material:SetParameterBool: Wrong param! Expected String and Boolean!");
    self.SetParameterBool(params.GetString(1), params.GetBool(2));
}

void GetParameterInt(Material& self, luaParams& params)
{
    if (!params.IsString(1)) params.Error("Material:GetParameterInt: Wrong param! Expected String!");
    params.PushInt(self.GetParameterInt(params.GetString(1)));
}

void SetParameterInt(Material& self, luaParams& params)
{
    if (!params.IsString(1) || !params.IsNumber(2))
        params.Error("Material:SetParameterInt: Wrong param! Expected String and Integer!");
    self.SetParameterInt(params.GetString(1), params.GetInt(2));
}

void GetParameterFloat(Material& self, luaParams& params)
{
    if (!params.IsString(1)) params.Error("Material:GetParameterFloat: Wrong param! Expected String!");
    params.PushFloat(self.GetParameterFloat(params.GetString(1)));
}

void SetParameterFloat(Material& self, luaParams& params)
{
    if (!params.IsString(1) || !params.IsNumber(2))
        params.Error("Material:SetParameterFloat: Wrong param! Expected String and Number!");
    self.SetParameterFloat(params.GetString(1), params.GetFloat(2));
}

void SetParameterColor(Material& self, luaParams& params)
{
    const COLOR* color = params.IsString(1) ? params.TestObject<COLOR>(2) : nullptr;
    if (!color) params.Error("Material:SetParameterColor: Wrong param! Expected String and COLOR!");
    self.SetParameterColor(params.GetString(1), *color);
}

}  // namespace bound
}  // namespace

void Material::DeclareScriptClass()
{
    ScriptBinding<Material>::Register<scClass>("Material")
        .DeclareMethod("GetParameter", &bound::GetParameter)
        .DeclareMethod("SetParameter", &bound::SetParameter)
        .DeclareMethod("GetParameterBool", &bound::GetParameterBool)
        .DeclareMethod("SetParameterBool", &bound::SetParameterBool)
        .DeclareMethod("GetParameterInt", &bound::GetParameterInt)
        .DeclareMethod("SetParameterInt", &bound::SetParameterInt)
        .DeclareMethod("GetParameterFloat", &bound::GetParameterFloat)
        .DeclareMethod("SetParameterFloat", &bound::SetParameterFloat)
        .DeclareMethod("SetParameterColor", &bound::SetParameterColor);
}
