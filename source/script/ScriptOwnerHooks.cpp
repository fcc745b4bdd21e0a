/*
 * Holds one process-wide set of owner hooks and finds the owner of the script running on a Lua
 * thread.
 */
#include "script/ScriptOwnerHooks.h"

#include "script/luaBind.h"
#include "script/luaParams.h"
#include "script/luaScript.h"

namespace tvk {
namespace {
ScriptOwnerHooks g_hooks;
}  // namespace

void SetScriptOwnerHooks(const ScriptOwnerHooks& hooks) { g_hooks = hooks; }

const ScriptOwnerHooks& GetScriptOwnerHooks() { return g_hooks; }

bool ResolveScriptOwner(lua_State* L, luaScriptOwner* out)
{
    const luaScript* script = luaParams(L).GetScript();
    // A binding without a class counts as no owner, and out stays unwritten.
    if (!script || !script->getOwnerBinding().cls) return false;
    *out = script->getOwnerBinding();
    return true;
}

}  // namespace tvk
