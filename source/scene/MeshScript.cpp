// The script class "Mesh": the motion constants, "Motion" and five methods over a destroyable
// object's class. Lua errors unwind with longjmp: nothing with a destructor lives across a check.
#include "scene/Mesh.h"
#include "script/ScriptBinding.h"

namespace {
namespace meshbound {

// The constants are registered by address, so they need storage that outlives the registration;
// enumerators have none.
const int32_t kFixed = int32_t(Mesh::M_FIXED);
const int32_t kStatic = int32_t(Mesh::M_STATIC);
const int32_t kDynamic = int32_t(Mesh::M_DYNAMIC);
const int32_t kKeyframed = int32_t(Mesh::M_KEYFRAMED);

// Pushes the clip's length, or -1 when the mesh refuses: no chain, no such clip, or a negative
// speed or start. A start past the end is clamped, so 5 in a clip of length 2 begins at 2.
void PlayAnimation(Mesh& self, luaParams& params)
{
    // Error does not come back, so the reads below run only on arguments that passed.
    if (params.GetArgCount() != 4 || !params.IsString(1) || !params.IsNumber(2) || !params.IsNumber(3) ||
        !params.IsBoolean(4))
        params.Error("Mesh:PlayAnimation: Wrong params! Expected String, Number, Number and Boolean!");
    params.PushFloat(self.PlayAnimation(params.GetString(1), params.GetFloat(2), params.GetFloat(3), params.GetBool(4)));
}

// The impulse goes to body 0; if the physics system accepts it, the mesh checks again whether it
// belongs in the advance list.
void ApplyPointImpulse(Mesh& self, luaParams& params)
{
    if (params.GetArgCount() != 2 || !params.IsUserData(1) || !params.IsUserData(2))
        params.Error("Mesh:ApplyPointImpulse: Wrong params! Expected VECTOR3 and VECTOR3");
    const VECTOR3 impulse = *params.GetObject<VECTOR3>(1);
    const VECTOR3 point = *params.GetObject<VECTOR3>(2);
    self.ApplyPointImpulse(impulse, point);
}

void ApplyLinearImpulse(Mesh& self, luaParams& params)
{
    if (!params.IsUserData(1)) params.Error("Mesh:ApplyLinearImpulse: Wrong param! Expected VECTOR3");
    const VECTOR3 impulse = *params.GetObject<VECTOR3>(1);
    self.ApplyLinearImpulse(impulse);
}

void SetInteractive(Mesh& self, luaParams& params)
{
    if (!params.IsBoolean(1)) params.Error("Mesh:SetInteractive: Wrong param! Expected boolean!");
    self.SetInteractive(params.GetBool(1));
}

// The second number is the blend time: from speed 1 to 2 over 4, the clip runs at 1.25 once 1 has
// elapsed. Zero or less sets the speed at once.
void SetAnimationSpeed(Mesh& self, luaParams& params)
{
    if (!params.IsNumber(1) || !params.IsNumber(2))
        params.Error("Mesh:SetAnimationSpeed: Wrong param! Expected number, number!");
    self.SetAnimationSpeed(params.GetFloat(1), params.GetFloat(2));
}

void GetMotion(Mesh& self, luaParams& params) { params.PushInt(int32_t(self.GetMotion())); }

// A negative number wraps to a huge unsigned value, which Mesh::SetMotion ignores like anything
// above M_KEYFRAMED. M_DYNAMIC can read back as M_FIXED when the bodies cannot be simulated and no
// load is pending.
void SetMotion(Mesh& self, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("Mesh.Motion: Wrong param! Expected Integer!");
    self.SetMotion(uint32_t(params.GetInt(1)));
}

}  // namespace meshbound
}  // namespace

// Scripts see only the quoted names, so changing one breaks the scripts that use it, whatever the
// C++ side is called.
void Mesh::DeclareScriptClass()
{
    ScriptBinding<Mesh>::Register<DestroyableObject>("Mesh")
        .DeclareConstant("M_FIXED", &meshbound::kFixed)
        .DeclareConstant("M_STATIC", &meshbound::kStatic)
        .DeclareConstant("M_DYNAMIC", &meshbound::kDynamic)
        .DeclareConstant("M_KEYFRAMED", &meshbound::kKeyframed)
        .DeclareProperty("Motion", &meshbound::GetMotion, &meshbound::SetMotion)
        .DeclareMethod("PlayAnimation", &meshbound::PlayAnimation)
        .DeclareMethod("ApplyPointImpulse", &meshbound::ApplyPointImpulse)
        .DeclareMethod("ApplyLinearImpulse", &meshbound::ApplyLinearImpulse)
        .DeclareMethod("SetInteractive", &meshbound::SetInteractive)
        .DeclareMethod("SetAnimationSpeed", &meshbound::SetAnimationSpeed);
}
