/*
 * Supplies script files from memory or disk and sets up a script manager on top of them for a
 * test. TestScriptFiles installs itself as the global file source while it lives, and load and get
 * look files up by normalised name. ScriptRuntime owns such a source and the manager, and
 * remembers the owners it made scripts for so it can destroy those scripts first.
 */
#include "support/ScriptFixture.h"

#include "foundation/StringUtils.h"
#include "foundation/baseString.h"
#include "script/luaScript.h"
#include "script/luaScriptManager.h"

namespace tvk::test {

TestScriptFiles::TestScriptFiles() { SetScriptFileSource(this); }

TestScriptFiles::~TestScriptFiles()
{
    // Another source may have been installed since; that one stays in place.
    if (GetScriptFileSource() == this) SetScriptFileSource(nullptr);
}

std::string TestScriptFiles::Key(const char* name)
{
    baseString key(GetSafeString(name));
    NormalizePath(key);
    return key.c_str();
}

void TestScriptFiles::Add(const std::string& name, const std::string& bytes)
{
    auto file = std::make_unique<luaScriptFile>(1);
    file->SetName(Key(name.c_str()).c_str());
    file->SetSource(bytes.data(), uint32_t(bytes.size()));
    file->onFinishedLoading();
    // Adding the same normalised name again destroys the earlier file object.
    m_files[Key(name.c_str())] = std::move(file);
}

void TestScriptFiles::Add(const std::string& name, const std::vector<uint8_t>& bytes)
{
    Add(name, std::string(bytes.begin(), bytes.end()));
}

SPtrReference<luaScriptFile> TestScriptFiles::load(const char* name, Resource::Category category)
{
    // Recorded before the lookup and without normalising, so repeated and failed requests are
    // listed too.
    m_load_requests.push_back(GetSafeString(name));
    const std::string key = Key(name);
    auto it = m_files.find(key);
    if (it != m_files.end()) return it->second.get();
    if (!m_read_from_disk) return {};
    std::unique_ptr<luaScriptFile> file = luaScriptFile::CreateLoaded(name, category);
    if (!file) return {};
    luaScriptFile* raw = file.get();
    // Kept under its key, so a later load or get finds this object without reading the disk again.
    m_files[key] = std::move(file);
    return raw;
}

SPtrReference<luaScriptFile> TestScriptFiles::get(const char* name)
{
    auto it = m_files.find(Key(name));
    return it == m_files.end() ? SPtrReference<luaScriptFile>() : SPtrReference<luaScriptFile>(it->second.get());
}

void HideGlobalsBehindRaisingMetatable(lua_State* L, const std::vector<const char*>& names, int* touched)
{
    const int top = lua_gettop(L);
    for (const char* name : names) {
        lua_pushstring(L, name);
        lua_pushnil(L);
        // The raw store bypasses a metatable already on the global table.
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    lua_newtable(L);
    for (const char* event : {"__index", "__newindex"}) {
        lua_pushlightuserdata(L, touched);
        lua_pushcclosure(
            L,
            [](lua_State* S) {
                ++*static_cast<int*>(lua_touserdata(S, lua_upvalueindex(1)));
                return luaL_error(S, "the global table refuses %s", lua_tostring(S, 2));
            },
            1);
        lua_setfield(L, -2, event);
    }
    lua_setmetatable(L, LUA_GLOBALSINDEX);
    lua_settop(L, top);
}

// m_files is declared before m_manager, so the source is installed before the manager exists and
// removed only after the manager is gone.
ScriptRuntime::ScriptRuntime() : m_manager(std::make_unique<luaScriptManager>()) {}

ScriptRuntime::~ScriptRuntime()
{
    // Scripts are looked up by owner at this point, since a pointer kept from MakeScript could be
    // out of date.
    for (void* owner : m_owners) m_manager->destroyScript(m_manager->getScript(owner));
}

luaScript* ScriptRuntime::MakeScript(void* owner)
{
    m_owners.push_back(owner);
    return m_manager->createNewScript(owner);
}

lua_State* ScriptRuntime::state() const { return m_manager->getLuaState(); }

std::string ScriptRuntime::Eval(luaScript* script, const std::string& code) const
{
    return Eval(script->getThread(), code);
}

}  // namespace tvk::test
