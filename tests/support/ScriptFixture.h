// ScriptFixture.h: a script runtime for one test.
//
// `TestScriptFiles` is the script file source of a test: files handed over in memory, and, when
// asked, the chunk files of other names read from the file system exactly as the script file
// manager reads them (`luaScriptFile::CreateLoaded`). It records every name asked for.
// `ScriptRuntime` creates the script manager (and with it the Lua state) over such a source and
// takes everything down again (the scripts made through it included), so tests stay independent.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "script/ScriptFileSource.h"
#include "script/luaScriptFile.h"
#include "support/LuaEval.h"

class luaScript;
class luaScriptManager;

namespace tvk::test {

class TestScriptFiles : public ScriptFileSource {
public:
    TestScriptFiles();
    ~TestScriptFiles();
    TestScriptFiles(const TestScriptFiles&) = delete;
    TestScriptFiles& operator=(const TestScriptFiles&) = delete;

    // A file of the name (normalised as the manager does) holding the bytes.
    void Add(const std::string& name, const std::string& bytes);
    void Add(const std::string& name, const std::vector<uint8_t>& bytes);
    // Whether names not handed over are read from the file system.
    void ReadFromDisk(bool on) { m_read_from_disk = on; }

    SPtrReference<luaScriptFile> load(const char* name, Resource::Category category) override;
    SPtrReference<luaScriptFile> get(const char* name) override;
    SPtrReference<luaScriptFile> add(const char* name, const char* data, uint32_t size, Resource::Category) override
    {
        Add(name, std::string(data, size));
        return get(name);
    }

    // Every name given to `load`, in order.
    const std::vector<std::string>& loadRequests() const { return m_load_requests; }

private:
    static std::string Key(const char* name);

    std::map<std::string, std::unique_ptr<luaScriptFile>> m_files;
    std::vector<std::string> m_load_requests;
    bool m_read_from_disk = false;
};

// What a hostile script can do to the shared global table: takes each named global out of it and
// puts a metatable on it whose every read or write of a missing name counts in `*touched` and
// raises. The engine's own reads and stores of its globals must neither run that code nor let its
// error escape (an error outside every protected call ends the process).
void HideGlobalsBehindRaisingMetatable(lua_State* L, const std::vector<const char*>& names, int* touched);

class ScriptRuntime {
public:
    ScriptRuntime();
    ~ScriptRuntime();
    ScriptRuntime(const ScriptRuntime&) = delete;
    ScriptRuntime& operator=(const ScriptRuntime&) = delete;

    luaScriptManager& manager() { return *m_manager; }
    // A script for the owner; whatever script the owner has when the runtime goes is destroyed
    // with it.
    luaScript* MakeScript(void* owner);
    lua_State* state() const;
    TestScriptFiles& files() { return m_files; }

    // Runs the code on the state (or a script's thread) and describes what it returned (EvalLua).
    static std::string Eval(lua_State* L, const std::string& code) { return EvalLua(L, code); }
    std::string Eval(const std::string& code) const { return Eval(state(), code); }
    std::string Eval(luaScript* script, const std::string& code) const;

private:
    TestScriptFiles m_files;
    std::unique_ptr<luaScriptManager> m_manager;
    std::vector<void*> m_owners;
};

}  // namespace tvk::test
