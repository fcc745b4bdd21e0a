// BaseObject: events, the object's own script, the script globals of named objects, how the script
// runtime sees level objects, and the lifecycle steps that involve scripts (Initialize, Reset).
#include "foundation/BuildSwitches.h"
#include "foundation/SessionManager.h"
#include "objects/BaseObject.h"
#include "objects/PrefabPosition.h"
#include "script/ScriptBinding.h"
#include "script/ScriptFileSource.h"
#include "script/ScriptOwnerHooks.h"
#include "script/luaScript.h"
#include "script/luaScriptFile.h"
#include "script/luaScriptManager.h"
#include "world/InternalReset.h"
#include "world/World.h"

namespace {

// The resource category the objects' script files are loaded with: they belong to the level.
constexpr Resource::Category kLevelCategory = 0;

lua_State* MainLuaState()
{
    luaScriptManager* scripts = luaScriptManager::getInstance();
    return scripts ? scripts->getLuaState() : nullptr;
}

}  // namespace

// ---- How the script runtime sees level objects ------------------------------------------------

namespace {

uint32_t IdOfOwner(const void* owner) { return static_cast<const BaseObject*>(owner)->GetID(); }
void* OwnerOfId(uint32_t id) { return BaseObject::GetObjectFromID(id); }
void PushObjectArgument(luaParams& frame, BaseObject* object) { frame.PushCall(object); }

bool DescribeOwner(void* owner, tvk::luaScriptOwner* out)
{
    auto* object = static_cast<BaseObject*>(owner);
    out->object = object;
    out->cls = ScriptBinding<BaseObject>::GetDescriptor();
    out->guard = object->GetScriptHandle();
    return out->cls != nullptr;
}

}  // namespace

void BaseObject::InstallScriptOwnerHooks()
{
    tvk::ScriptOwnerHooks hooks;
    hooks.idOf = &IdOfOwner;
    hooks.ownerOf = &OwnerOfId;
    hooks.pushObject = &PushObjectArgument;
    hooks.describeOwner = &DescribeOwner;
    tvk::SetScriptOwnerHooks(hooks);
}

// ---- Events -------------------------------------------------------------------------------------

bool BaseObject::OnEvent(const char* event, scClass* sender)
{
    if (IsSet(FLAG_EVENT_TO_LINKED) && !m_forwarding_event) {
        m_forwarding_event = true;
        SendEventToLinkedObjects(event, sender);
        m_forwarding_event = false;
    }
    bool handled = false;
    if (m_script) handled = m_script->callEvent(event, dynamic_cast<BaseObject*>(sender), nullptr);
    // The prefab this object belongs to sees the event too, with this object as the receiver.
    if (GetType() != OT_PREFAB_POSITION) {
        if (PrefabPosition* prefab = GetOwnerPrefab()) handled = prefab->OnEvent(event, sender, this) || handled;
    }
    return handled;
}

// ---- Scripts ------------------------------------------------------------------------------------

void BaseObject::PreloadScriptFile(const baseString& file)
{
    if (tvk::ScriptFileSource* source = tvk::GetScriptFileSource()) source->load(file.c_str(), kLevelCategory);
}

void BaseObject::loadScript(const char* file, bool replace)
{
    luaScriptManager* scripts = luaScriptManager::getInstance();
    if (!scripts || !file) return;
    if (replace && m_script) DestroyScript();
    tvk::ScriptFileSource* source = tvk::GetScriptFileSource();
    SPtrReference<luaScriptFile> script_file = source ? source->load(file, kLevelCategory) : SPtrReference<luaScriptFile>();
    if (!script_file) return;
    if (!m_script) {
        InstallScriptOwnerHooks();
        m_script = scripts->createNewScript(this);
    }
    if (!m_script) return;
    m_script->runFile(file);
    // A placed prefab with a script stays when the level starts (not marked during an internal reset).
    if (auto* placement = dynamic_cast<PrefabPosition*>(this); placement && !g_world_internal_reset)
        placement->SetScriptedPrefab(true);
}

void BaseObject::DestroyScript()
{
    if (!m_script) return;
    luaScript* script = m_script;
    m_script = nullptr;
    if (luaScriptManager* scripts = luaScriptManager::getInstance()) scripts->destroyScript(script);
}

// Storing the name a script file already has changes nothing; skipping it keeps an object whose
// record names no script from allocating a buffer for the empty name.
void BaseObject::setAuthorityScriptFile(const baseString& file)
{
    if (SessionManager::IsAuthority() && !(m_authority_script_file == file)) m_authority_script_file = file;
}

void BaseObject::setClientScriptFile(const baseString& file)
{
    if ((g_is_editor_version || SessionManager::IsClient()) && !(m_client_script_file == file)) m_client_script_file = file;
}

namespace {

// Protected: (global name, class name or nil, object as light userdata or nil). Stores the object
// as an instance of the class under the name in the shared global table, or clears the name when
// no class is given; an object that is not of the class changes nothing. Scripts own the global
// table and the class tables in it: the store is raw (no metamethod of theirs runs) and the class
// is found in the registry.
int StoreScriptGlobal(lua_State* L)
{
    const char* class_name = lua_tostring(L, 2);
    auto* object = static_cast<BaseObject*>(lua_touserdata(L, 3));
    lua_settop(L, 1);
    if (class_name) {
        const luaClassDescriptor* base = ScriptBinding<BaseObject>::GetDescriptor();
        if (!base || !tvk::luaBindPushAs(L, class_name, *base, object, ScriptBinding<BaseObject>::GuardOf(object))) return 0;
    } else {
        lua_pushnil(L);
    }
    lua_rawset(L, LUA_GLOBALSINDEX);
    return 0;
}

void SetScriptGlobal(lua_State* L, const char* name, const char* class_name, BaseObject* object)
{
    const int top = lua_gettop(L);
    lua_pushcfunction(L, &StoreScriptGlobal);
    lua_pushstring(L, name);
    if (class_name) lua_pushstring(L, class_name);
    else lua_pushnil(L);
    lua_pushlightuserdata(L, object);
    lua_pcall(L, 3, 0, 0);
    lua_settop(L, top);
}

}  // namespace

void BaseObject::ClearScriptGlobal()
{
    const char* name = GetName();
    lua_State* L = MainLuaState();
    if (!L || !name || !name[0]) return;
    SetScriptGlobal(L, name, nullptr, nullptr);
}

void BaseObject::PublishScriptGlobal()
{
    const char* name = GetName();
    lua_State* L = MainLuaState();
    const char* class_name = getObjTypeName();
    if (!L || !name || !name[0] || !class_name) return;
    SetScriptGlobal(L, name, class_name, this);
}

// ---- Lifecycle ----------------------------------------------------------------------------------

void BaseObject::Initialize()
{
    ResolveLinkPointers();
    ClearFlag(FLAG_APPLY_TO_LINKED | FLAG_EVENT_TO_LINKED);
    bool authority_ran = false;
    if (SessionManager::IsAuthority() && !m_authority_script_file.empty()) {
        PreloadScriptFile(m_authority_script_file);
        loadScript(m_authority_script_file.c_str(), true);
        authority_ran = true;
    }
    if (!m_client_script_file.empty()) {
        PreloadScriptFile(m_client_script_file);
        loadScript(m_client_script_file.c_str(), !authority_ran);
    }
}

void BaseObject::Reset()
{
    s_is_reseting = true;
    DestroyScript();
    s_is_reseting = false;
    if (IsSet(FLAG_RUNTIME) && s_world) s_world->AddToResetBin(this);
    if (s_world) s_world->UnregisterObjectFromAdvanceTime(this);
}
