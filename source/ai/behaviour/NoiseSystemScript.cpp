// The noise system's one instance and its script face: the global "noise_system" and the method
// "scNoise".
#include "ai/behaviour/NoiseSystem.h"

#include "foundation/SessionManager.h"
#include "objects/BaseObject.h"
#include "script/ScriptBinding.h"
#include "script/ScriptVector3.h"
#include "script/luaScriptManager.h"

namespace {

constexpr const char* kScNoiseError =
    "NoiseSystem:scNoise: Wrong params! Expected Number, VECTOR3, Number, Number, Number, Integer and optional "
    "BaseObject!";
// Duration, position, volume, the two ranges and the team; then the optional source.
constexpr int32_t kScNoiseArgs = 6;

// Null while there is no script manager; the noise system is still made and deleted in that case.
lua_State* ScriptState()
{
    luaScriptManager* scripts = luaScriptManager::getInstance();
    return scripts ? scripts->getLuaState() : nullptr;
}

}  // namespace

void NoiseSystem::Create() { GetInstance(); }

NoiseSystem* NoiseSystem::GetInstance()
{
    // The global is published only when the instance is made, so later calls just return the
    // pointer.
    if (!s_instance) {
        s_instance = new NoiseSystem();
        ScriptBinding<NoiseSystem>::PublishGlobalProtected(ScriptState(), s_instance);
    }
    return s_instance;
}

void NoiseSystem::Destroy()
{
    if (!s_instance) return;
    // The global is cleared while the instance still exists, so that scripts are not left with a
    // name for a deleted object. Nulling the pointer afterwards lets the next GetInstance make and
    // publish a new one.
    ScriptBinding<NoiseSystem>::ClearGlobalProtected(ScriptState(), s_instance);
    delete s_instance;
    s_instance = nullptr;
}

void NoiseSystem::DeclareScriptClass()
{
    ScriptBinding<NoiseSystem>::Register("NoiseSystem")
        .DeclareGlobal("noise_system")
        .DeclareMethod("scNoise", &NoiseSystem::luaScNoise);
}

void NoiseSystem::luaScNoise(luaParams& params)
{
    // This comes before the argument checks, so in a multiplayer session even a call with wrong
    // arguments passes quietly.
    if (SessionManager::IsMultiplayer()) return;
    const int32_t count = params.GetArgCount();
    // An argument of the wrong type ends up as null here, which the check below reports together
    // with the other mistakes.
    const VECTOR3* position = params.IsUserData(2) ? params.TestObject<VECTOR3>(2) : nullptr;
    if ((count != kScNoiseArgs && count != kScNoiseArgs + 1) || !params.IsNumber(1) || !position ||
        !params.IsNumber(3) || !params.IsNumber(4) || !params.IsNumber(5) || !params.IsNumber(6))
        params.Error(kScNoiseError);
    // The seventh argument is optional: when it is absent or not an object, the noise simply has
    // no source.
    BaseObject* source = params.IsUserData(kScNoiseArgs + 1) ? params.TestObject<BaseObject>(kScNoiseArgs + 1) : nullptr;
    scNoise(params.GetFloat(1), *position, params.GetFloat(3), params.GetFloat(4), params.GetFloat(5),
            uint32_t(params.GetInt(6)), source);
}
