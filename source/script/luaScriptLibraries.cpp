// The standard libraries of the script state and the engine's replacements for the parts of them
// that would reach the host: the module loader, dofile and loadfile, and loadstring and load
// without precompiled chunks; and xpcall, whose handler must stay within the instruction budget.
#include <memory>
#include <string>

#include "script/ChunkLoader.h"
#include "script/ScriptFileSource.h"
#include "script/luaScriptFile.h"
#include "script/luaScriptManager.h"

const luaScriptManager::LuaLib luaScriptManager::s_luaLibs[] = {
    {"", &luaopen_base},
    {LUA_LOADLIBNAME, &luaopen_package},
    {LUA_TABLIBNAME, &luaopen_table},
    {LUA_STRLIBNAME, &luaopen_string},
    {LUA_MATHLIBNAME, &luaopen_math},
};
const int luaScriptManager::s_luaLibCount = int(sizeof s_luaLibs / sizeof s_luaLibs[0]);

namespace {

// Category of the script files that modules are read from.
constexpr Resource::Category kModuleCategory = 1;
// What the dots of a module name become in its file name (the data's own separator).
constexpr const char* kModuleSeparator = "\\";

// Loads the chunk file of a script name through the virtual file system: 0 with the function
// pushed, or a status with the message pushed.
int LoadFileChunk(lua_State* L, const char* name)
{
    std::unique_ptr<char[]> bytes;
    uint32_t size = 0;
    if (!luaScriptFile::ReadChunkFile(name, bytes, size)) {
        lua_pushfstring(L, "cannot open %s", name);
        return LUA_ERRFILE;
    }
    const std::string chunkName = std::string("@") + name;
    return tvk::LoadScriptChunk(L, bytes.get(), size, chunkName.c_str());
}

// loadfile (name): the function, or nil and the message.
int EngineLoadFile(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    if (LoadFileChunk(L, name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// xpcall (f, handler): as the library's, but the handler runs once f's error has unwound. The
// library runs it at the place of the error, and for an error raised by the instruction budget's
// hook that place is inside the hook, where the VM counts nothing: a handler that never returned
// would hang the engine. Without the debug library no script can tell the two apart.
int EngineXpcall(lua_State* L)
{
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_pushvalue(L, 1);
    const int status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (status == 0) {
        lua_pushboolean(L, 1);
        lua_replace(L, 2);
        return lua_gettop(L) - 1;
    }
    // The library gives a failed allocation to the caller without its handler.
    if (status != LUA_ERRMEM && lua_pcall(L, 1, 1, 0) != 0) {
        lua_pop(L, 1);
        lua_pushliteral(L, "error in error handling");
    }
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
}

// dofile (name): runs the file and returns its results; a load error is raised.
int EngineDoFile(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    const int base = lua_gettop(L);
    if (LoadFileChunk(L, name) != 0) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - base;
}

// Scripts may compile text, but not hand precompiled chunks to the interpreter: Lua does not
// verify bytecode, so a crafted chunk could reach outside the script state.
constexpr const char* kPrecompiledRefused = "precompiled chunks cannot be loaded from scripts";

bool IsPrecompiled(const char* text, size_t length) { return length > 0 && text[0] == LUA_SIGNATURE[0]; }

int PushLoadResult(lua_State* L, int status)
{
    if (status == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// loadstring (text [, name]): the base library's, without precompiled chunks.
int EngineLoadString(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* chunkName = luaL_optstring(L, 2, text);
    if (IsPrecompiled(text, length)) {
        lua_pushnil(L);
        lua_pushstring(L, kPrecompiledRefused);
        return 2;
    }
    return PushLoadResult(L, luaL_loadbuffer(L, text, length, chunkName));
}

struct ReaderState {
    bool first = true;
    bool refused = false;
};

// Reads the pieces of `load (function)` from the function at index 1, keeping the current piece
// at index 3 so the collector leaves it alone while the parser reads it.
const char* ReadPiece(lua_State* L, void* data, size_t* size)
{
    auto* state = static_cast<ReaderState*>(data);
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
    lua_replace(L, 3);
    const char* piece = lua_tolstring(L, 3, size);
    if (state->first && *size > 0) {
        state->first = false;
        if (IsPrecompiled(piece, *size)) {
            state->refused = true;
            *size = 0;
            return nullptr;
        }
    }
    return piece;
}

// load (function [, name]): the base library's, without precompiled chunks.
int EngineLoad(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* chunkName = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 3);
    ReaderState state;
    const int status = lua_load(L, &ReadPiece, &state, chunkName);
    if (state.refused) {
        lua_settop(L, 3);
        lua_pushnil(L);
        lua_pushstring(L, kPrecompiledRefused);
        return 2;
    }
    return PushLoadResult(L, status);
}

}  // namespace

void luaScriptManager::openLibraries()
{
    lua_State* L = m_state;
    for (const LuaLib& lib : s_luaLibs) {
        lua_pushcfunction(L, lib.open);
        lua_pushstring(L, lib.name);
        lua_call(L, 1, 0);
    }

    // Files are read through the engine's file system only; no native module can be loaded, and
    // scripts cannot make userdata with finalisers of their own (a finaliser runs wherever the
    // collector happens to step, outside any protected call).
    lua_register(L, "dofile", &EngineDoFile);
    lua_register(L, "loadfile", &EngineLoadFile);
    lua_register(L, "loadstring", &EngineLoadString);
    lua_register(L, "load", &EngineLoad);
    lua_register(L, "xpcall", &EngineXpcall);
    lua_pushnil(L);
    lua_setglobal(L, "newproxy");
    lua_getglobal(L, LUA_LOADLIBNAME);
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_setfield(L, -2, "loadlib");
        lua_pushstring(L, kPackagePath);
        lua_setfield(L, -2, "path");
        lua_pushliteral(L, "");
        lua_setfield(L, -2, "cpath");
    }
    lua_pop(L, 1);
}

void luaScriptManager::registerNewLuaLoader()
{
    lua_State* L = m_state;
    lua_getglobal(L, LUA_LOADLIBNAME);
    if (lua_istable(L, -1)) {
        lua_newtable(L);
        lua_pushcfunction(L, &luaScriptManager::lua_loaderLua);
        lua_rawseti(L, -2, 1);
        lua_setfield(L, -2, "loaders");
    }
    lua_pop(L, 1);
}

int luaScriptManager::lua_printf(lua_State*) { return 0; }

const char* luaScriptManager::lua_pushnexttemplate(lua_State* L, const char* path)
{
    while (*path == *LUA_PATHSEP) ++path;
    if (*path == '\0') return nullptr;
    const char* end = path;
    while (*end != '\0' && *end != *LUA_PATHSEP) ++end;
    lua_pushlstring(L, path, size_t(end - path));
    return end;
}

SPtrReference<luaScriptFile> luaScriptManager::lua_tryLoadFile(lua_State* L, const char* moduleName,
                                                                const char* fieldName)
{
    const char* searchName = luaL_gsub(L, moduleName, ".", kModuleSeparator);
    lua_getglobal(L, LUA_LOADLIBNAME);
    const char* path = nullptr;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, fieldName);
        path = lua_tostring(L, -1);
    }
    if (!path) {
        lua_pushfstring(L, "'package.%s' must be a string", fieldName);
        lua_error(L);
    }

    lua_pushliteral(L, "");
    tvk::ScriptFileSource* source = tvk::GetScriptFileSource();
    while ((path = lua_pushnexttemplate(L, path)) != nullptr) {
        const char* fileName = luaL_gsub(L, lua_tostring(L, -1), LUA_PATH_MARK, searchName);
        lua_remove(L, -2);
        if (source) {
            SPtrReference<luaScriptFile> file = source->load(fileName, kModuleCategory);
            if (!file.isNull()) return file;
        }
        lua_pushfstring(L, "\n\tno file '%s'", fileName);
        lua_remove(L, -2);
        lua_concat(L, 2);
    }
    return {};
}

int luaScriptManager::lua_loaderLua(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    SPtrReference<luaScriptFile> file = lua_tryLoadFile(L, name, "path");
    if (file.isNull()) return 1;
    const int status = tvk::LoadScriptChunk(L, file->GetBuffer(), file->GetBufferSize(), file->GetName().c_str());
    if (status == 0) {
        file.reset();
        return 1;
    }
    // The reference goes before the error is raised: raising unwinds past this frame.
    lua_pushstring(L, file->GetName().c_str());
    file.reset();
    lua_pushfstring(L, "error loading module '%s' from file '%s':\n\t%s", name, lua_tostring(L, -1),
                    lua_tostring(L, -2));
    return lua_error(L);
}
