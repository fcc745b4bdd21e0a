// The script side of the debug texts (foundation/DebugTexts.h): the class "DebugTexts", its global
// "debugtext", the methods "Add" and "AddGlobal", and the instance's life.
#include "foundation/DebugTexts.h"

#include <lua.hpp>

#include "script/ScriptBinding.h"
#include "script/luaParams.h"
#include "script/luaScriptManager.h"

namespace {

constexpr const char* kGlobalName = "debugtext";
constexpr const char* kAddError = "DebugTexts:Add: Wrong parameter! Expected string or number!";
constexpr const char* kAddGlobalIntegerError =
    "DebugTexts:AddGlobal: Wrong parameter! Expected integer and string or number!";
constexpr const char* kAddGlobalIndexError =
    "DebugTexts:AddGlobal: Wrong parameter! Expected index and string or number!";

// The instance's liveness for scripts: a script that kept "debugtext" past `Destroy` gets a Lua
// error instead of a freed object.
tvk::ScriptHandle g_handle;

lua_State* ScriptState()
{
    luaScriptManager* manager = luaScriptManager::getInstance();
    return manager ? manager->getLuaState() : nullptr;
}

}  // namespace

void DebugTexts::DeclareScriptClass()
{
    ScriptBinding<DebugTexts>::Register("DebugTexts")
        .DeclareGlobal(kGlobalName)
        .DeclareMethod("Add", static_cast<void (DebugTexts::*)(luaParams&)>(&DebugTexts::Add))
        .DeclareMethod("AddGlobal", static_cast<void (DebugTexts::*)(luaParams&)>(&DebugTexts::AddGlobal));
}

void DebugTexts::Initialize()
{
    if (s_instance) return;
    s_instance = new DebugTexts();
    g_handle = tvk::ScriptHandleRegistry::Acquire();
    PublishScriptGlobal();
}

void DebugTexts::Destroy()
{
    FreeTexts();
    RemoveScriptGlobal();
    tvk::ScriptHandleRegistry::Release(g_handle);
    g_handle = tvk::ScriptHandle{};
    delete s_instance;
    s_instance = nullptr;
}

void DebugTexts::PublishScriptGlobal()
{
    lua_State* L = ScriptState();
    if (!L) return;
    // Protected: a state whose classes were not built cannot take the object.
    if (lua_cpcall(
            L,
            [](lua_State* S) {
                // Raw: no metamethod a script put on the global table runs here.
                lua_pushstring(S, kGlobalName);
                ScriptBinding<DebugTexts>::Push(S, static_cast<DebugTexts*>(lua_touserdata(S, 1)), false, g_handle);
                lua_rawset(S, LUA_GLOBALSINDEX);
                return 0;
            },
            s_instance) != 0)
        lua_pop(L, 1);
}

void DebugTexts::RemoveScriptGlobal()
{
    ScriptBinding<DebugTexts>::ClearGlobalProtected(ScriptState());
}

// The script's text always goes through "%s": it is never a format.
void DebugTexts::Add(luaParams& params)
{
    const int32_t count = params.GetArgCount();
    if (count == 1 && params.IsNumber(1)) {
        Add("%.4f", double(params.GetFloat(1)));
    } else if (count == 1 && params.IsString(1)) {
        Add("%s", params.GetString(1));
    } else if (count == 2 && params.IsString(1)) {
        if (params.IsNumber(2))
            Add("%s %.4f", params.GetString(1), double(params.GetFloat(2)));
        else
            Add("%s", params.GetString(1));
    } else {
        params.Error(kAddError);
    }
}

void DebugTexts::AddGlobal(luaParams& params)
{
    const int32_t count = params.GetArgCount();
    // An index that is not a whole number of the signed range names no slot: the text goes nowhere.
    int32_t index = 0;
    if (count == 2) {
        if (!params.IsNumber(1) || !(params.IsNumber(2) || params.IsString(2))) params.Error(kAddGlobalIntegerError);
        if (!params.GetIndex(1, index)) return;
        if (params.IsNumber(2))
            AddGlobal(index, "%.4f", double(params.GetFloat(2)));
        else
            AddGlobal(index, "%s", params.GetString(2));
        return;
    }
    if (count == 3) {
        if (!params.IsNumber(1) || !params.IsString(2)) params.Error(kAddGlobalIndexError);
        if (!params.GetIndex(1, index)) return;
        if (params.IsNumber(3))
            AddGlobal(index, "%s %.4f", params.GetString(2), double(params.GetFloat(3)));
        else
            AddGlobal(index, "%s", params.GetString(2));
        return;
    }
    params.Error(kAddGlobalIndexError);
}
