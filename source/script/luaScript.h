// luaScript.h: the script of one level object.
//
// A script is a Lua thread of the manager's state with a private global environment E: E is its
// own metatable and E.__index is the shared global table, so the script sees every shared global
// (bound classes, global objects, the configuration scripts' definitions) while every global it
// assigns stays in E. Two scripts may therefore define functions of the same name. E holds the
// handler tables "Script" (Main, ClientMain), "Event" (handlers called by name) and "Net"
// (remote procedures), empty when the script is made.
//
// Engine code runs text or script files in the script, or calls one of its functions in three
// steps: `callLuaFunc` finds the function and leaves it on the thread's stack (with the owner as
// first argument for "Table:Function" names), the caller pushes further arguments through the
// call frame (`getParams`), `doCall` runs it protected and `finalizeCall` empties the stack.
// Handlers receive the owner as a light userdata first argument. Every error of script code goes
// to the log and is reported by the status returned; nothing raises past these functions, and a
// handler looked up through a table with metamethods cannot raise outside a protected call.
// Whatever is loaded goes through the chunk loader (ChunkLoader.h): text, or compiled chunks of
// either size_t width. Every run is bounded (ScriptGuard.h): calls from script to script through
// engine code nest only as deep as the native stack allows (at most 200 deep), and a run that
// never returns is stopped by the instruction budget.
//
// Scripts are made and destroyed only by `luaScriptManager`; a script destroyed while its code
// runs stays alive until that code has returned. Main thread only.
#pragma once

#include <lua.hpp>

#include "base/Types.h"
#include "script/ScriptHandle.h"
#include "script/luaBind.h"
#include "script/luaParams.h"

class BaseObject;
class luaScriptManager;

class luaScript {
public:
    // The output of a compilation. Its user zero-fills it first and calls `Release` afterwards.
    struct compOutBuffer {
        char* bytes;        // owned by the buffer's user
        int32_t written;
        int32_t capacity;
        char error[256];    // zero-terminated
        int32_t result;

        void Release();
    };

    // Status of an operation whose file is not available.
    static constexpr int kFileNotAvailable = -1;
    // Status of runString failures and of a missing Script.Main / Script.ClientMain.
    static constexpr int kFailed = 1;

    luaScript(luaScriptManager* manager, void* owner);
    ~luaScript();
    luaScript(const luaScript&) = delete;
    luaScript& operator=(const luaScript&) = delete;

    // Runs the text on the thread (results stay on its stack): 0, or 1 with the error logged.
    int runString(const char* text);
    // Runs a script file already loaded by the script file source (nothing is read from disk),
    // under the given chunk name: 0, -1 when the file is not loaded, else the library's status.
    int runFile(const char* fileName);
    // Loads the bytes as a chunk without running it (the function stays on the stack). On failure
    // the message is copied into the buffer, cut to fit and always terminated.
    int loadSourceBuffer(const char* bytes, int size, const char* chunkName, char* error, int errorSize);
    // Compiles a script file got from the script file source (-1 when absent).
    int compileScript(const char* fileName, compOutBuffer& out);
    // Loads the bytes and dumps the function into the buffer: 0, or the status of the failing
    // step with its message in the buffer and in the log.
    int compileBuffer(const char* bytes, int size, const char* chunkName, compOutBuffer& out);
    // The dump's write function: appends, growing the capacity by the larger of the size and 256.
    static int writer(lua_State* L, const void* bytes, size_t size, void* out);

    // Prepares a call of `functionName` ("Name", or "Table:Name" to pass the owner first) in the
    // table named `tableName` (a global) or in E. notFound is 0 when the function was found.
    luaParams& callLuaFunc(const char* functionName, int& notFound, const char* tableName = nullptr);
    // Runs the prepared call protected; errors go to the log. A call that was not prepared (the
    // function was not found) runs nothing and gives LUA_ERRRUN.
    int doCall(int results);
    // Empties the thread's stack. A script destroyed during the call is deleted here, so the
    // caller must not touch it afterwards.
    void finalizeCall();

    // Script:Main() and Script:ClientMain(): the call's status, or 1 when the function is missing.
    int callMain();
    int callClientMain();
    // Event:<name>(object) in E or in the global table `tableName`; true when the handler was
    // found and ran without error. The object is passed as a script value of its class (through
    // the object layer's hook, ScriptOwnerHooks.h), nil when it is null.
    bool callEvent(const char* eventName, BaseObject* object, const char* tableName);

    luaParams& getParams() { return m_params; }
    void* getOwner() const { return m_owner; }
    // The owner as a bound object, as the object layer described it when the script was made
    // (no class when it did not).
    const tvk::luaScriptOwner& getOwnerBinding() const { return m_owner_binding; }
    lua_State* getThread() const { return m_thread; }
    // Alive until the manager destroys the script (also when the deletion itself waits for the
    // script's running code): engine code that keeps a script beyond one call holds this, not
    // the pointer alone.
    tvk::ScriptHandle getLivenessHandle() const { return m_liveness.GetScriptHandle(); }
    luaScriptManager* getManager() const { return m_manager; }

private:
    friend class luaScriptManager;

    // For the manager: a script whose code is running cannot be deleted yet; it then deletes
    // itself when the outermost run returns.
    bool isRunning() const { return m_running > 0; }
    void deleteWhenIdle() { m_delete_when_idle = true; }
    // The manager is going away with its state: nothing may touch the state any more.
    void forgetState();

    static constexpr size_t kMaxHandlerTable = 255;
    static constexpr int32_t kMinWriterGrowth = 256;

    int callHandler(const char* functionName);
    // callLuaFunc with the name split: the function `functionName` of the table `handlerTable`
    // (the owner is then passed first) or of the base table itself when it is null.
    void prepareCall(const char* tableName, const char* handlerTable, const char* functionName, int& notFound);
    // Runs the loaded function on top of the stack with the arguments above it.
    int protectedCall(int arguments, int results);
    // Deletes the script when it was destroyed while running and no run is left; true when it did.
    bool releaseIfOrphaned() { return m_delete_when_idle && releaseNow(); }
    bool releaseNow();
    void logError(const char* what);

    luaScriptManager* m_manager;
    tvk::ScriptTracked m_liveness;
    lua_State* m_thread = nullptr;
    void* m_owner;
    tvk::luaScriptOwner m_owner_binding;
    int32_t m_thread_ref = LUA_NOREF;
    luaParams m_params;
    bool m_call_ready = false;
    int32_t m_owner_argument = 0;  // 1 when the prepared call passes the owner first
    int m_running = 0;
    bool m_delete_when_idle = false;
};
