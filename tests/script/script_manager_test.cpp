// The script manager: the state and its libraries, the module loader, configuration scripts and
// the table of scripts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "files/FileObject.h"
#include "script/luaScript.h"
#include "script/luaScriptManager.h"
#include "support/FileRoots.h"
#include "support/LogCapture.h"
#include "support/ScriptFixture.h"

using tvk::test::ScriptRuntime;

namespace {

struct Case {
    const char* code;
    const char* expected;  // the described results, or "error: " and the exact message
};

// The cases run in order on one state, so globals set by one are seen by the next; a case that
// damages the state, such as clearing package.path, belongs last. The snippet is printed on
// failure to tell the cases apart.
void ExpectCases(ScriptRuntime& runtime, lua_State* L, std::initializer_list<Case> cases)
{
    for (const Case& c : cases) EXPECT_EQ(runtime.Eval(L, c.code), c.expected) << c.code;
}

}  // namespace

TEST(ScriptManager, OpensOnlyTheFiveLibrariesAndKeepsScriptsInsideTheGameData)
{
    // The variables must be set before the runtime exists, because Lua's package library reads
    // them when it is opened. They are removed right after, so that later tests do not inherit
    // them; the path checks below show that neither value got through.
    setenv("LUA_PATH", "/tmp/?.lua", 1);
    setenv("LUA_CPATH", "/tmp/?.so", 1);
    ScriptRuntime runtime;
    unsetenv("LUA_PATH");
    unsetenv("LUA_CPATH");
    ExpectCases(runtime, runtime.state(),
                {
                    {"return type(io), type(os), type(debug)", "nil,nil,nil"},
                    {"return type(string.format), type(table.insert), type(math.sin), type(require)",
                     "function,function,function,function"},
                    {"return package.loadlib, newproxy", "nil,nil"},
                    {"return package.path, package.cpath", "?.lua;?\\init.lua,"},
                    {"return #package.loaders", "1"},
                    {"return select('#', printf('a', 1, 2))", "0"},
                    {"return select('#', printf())", "0"},
                    {"return type(state), type(timer)", "table,userdata"},
                });
}

// Both ways in are tried: loadstring with a whole string, and load with a reader function that
// delivers the chunk in pieces until it returns nil. string.dump stays available, so its output
// serves as the precompiled chunk that must be refused with nil and a message, not with a raised
// error.
TEST(ScriptManager, ScriptsCompileTextButCannotLoadPrecompiledChunks)
{
    ScriptRuntime runtime;
    ExpectCases(runtime, runtime.state(),
                {
                    {"return loadstring('return 1 + 2')()", "3"},
                    {"return loadstring(string.dump(function() return 1 end))",
                     "nil,precompiled chunks cannot be loaded from scripts"},
                    {"local s = {'return ', '4'} local i = 0 "
                     "return load(function() i = i + 1 return s[i] end)()",
                     "4"},
                    {"local d = string.dump(function() return 1 end) local done = false "
                     "return load(function() if done then return nil end done = true return d end)",
                     "nil,precompiled chunks cannot be loaded from scripts"},
                    {"return select(2, loadstring('return +'))", "[string \"return +\"]:1: unexpected symbol near '+'"},
                });
}

// Level 0 in the first error call keeps position text out of the message, so the handler's result
// can be compared exactly. An error inside the handler replaces the original one with Lua's fixed
// message, and a missing handler is refused as an argument error before the function runs.
TEST(ScriptManager, XpcallCallsItsHandlerWithTheErrorAsTheLibraryDoes)
{
    ScriptRuntime runtime;
    ExpectCases(runtime, runtime.state(),
                {
                    {"return xpcall(function() return 1, 2 end, error)", "true,1,2"},
                    {"return xpcall(function() error('boom', 0) end, function(m) return 'handled ' .. m end)",
                     "false,handled boom"},
                    {"return xpcall(function() error({}) end, function(m) return type(m) end)", "false,table"},
                    {"return xpcall(function() error('boom') end, function() error('again') end)",
                     "false,error in error handling"},
                    {"return pcall(xpcall, function() end)", "false,bad argument #2 to '?' (value expected)"},
                });
}

TEST(ScriptManager, RequireFindsCompiledModulesAlongThePathAndListsWhatItTried)
{
    ScriptRuntime runtime;
    // The global counts runs of the module body: it stays at 1 on the second require, which is
    // answered from package.loaded.
    runtime.files().Add("a\\b.lua", "runs = (runs or 0) + 1; return 'module ab'");
    // The loader passes the module name as the chunk's argument, so the result shows which name
    // arrived.
    runtime.files().Add("pkg\\init.lua", "return 'init of ' .. ...");
    runtime.files().Add("broken.lua", "return (");
    ExpectCases(runtime, runtime.state(),
                {
                    {"return require('a.b'), runs", "module ab,1"},
                    {"return require('a.b'), runs", "module ab,1"},
                    {"return require('pkg')", "init of pkg"},
                    {"return pcall(require, 'x.y')",
                     "false,module 'x.y' not found:\n\tno file 'x\\y.lua'\n\tno file 'x\\y\\init.lua'"},
                    {"return pcall(require, 'broken')",
                     "false,error loading module 'broken' from file 'broken.lua':\n\t[string \"broken.lua\"]:1: "
                     "unexpected symbol near '<eof>'"},
                    {"package.path = nil; return pcall(require, 'nothing')",
                     "false,'package.path' must be a string"},
                });
    // The list shows the search order and where it stops. The repeated a.b asks for its file once,
    // pkg falls through to its init file, and broken.lua ends the search with its syntax error, so
    // no init file is tried for it. The case without package.path asks for nothing.
    EXPECT_EQ(runtime.files().loadRequests(),
              (std::vector<std::string>{"a\\b.lua", "pkg.lua", "pkg\\init.lua", "x\\y.lua", "x\\y\\init.lua",
                                        "broken.lua"}));
}

TEST(ScriptManager, RequireFindsModulesOnlyInLoadedOrThroughTheEngineLoader)
{
    // The library's own searchers are gone, the preload table among them.
    ScriptRuntime runtime;
    EXPECT_EQ(runtime.Eval("package.preload.p = function() return 1 end; return pcall(require, 'p')"),
              "false,module 'p' not found:\n\tno file 'p.lua'\n\tno file 'p\\init.lua'");
}

TEST(ScriptManager, InitializeAndResetForgetTheGlobalsModule)
{
    ScriptRuntime runtime;
    // The counter lives in a global, so it survives as long as the state does, while the module's
    // cached result can be dropped. Each rise therefore means the module body ran again: 1 at
    // first, 2 after initialize, 3 after reset.
    runtime.files().Add("globals.lua", "loads = (loads or 0) + 1; return loads");
    runtime.files().Add("scripts/common/globals.lua", "configured = (configured or 0) + 1");
    EXPECT_EQ(runtime.Eval("return require('globals'), require('globals')"), "1,1");
    runtime.manager().initialize();
    EXPECT_EQ(runtime.Eval("return require('globals')"), "2");
    runtime.manager().reset();
    // The configuration script has run once by now, by the reset and not by the initialize before
    // it; the next reset brings it to 2.
    EXPECT_EQ(runtime.Eval("return require('globals'), configured"), "3,1");
    runtime.manager().reset();
    EXPECT_EQ(runtime.Eval("return configured"), "2");
}

TEST(ScriptManager, ConfigurationScriptsDefineSharedGlobalsAndLogTheirErrors)
{
    ScriptRuntime runtime;
    // The three return values are there to be dropped: if the loader left them on the stack, the
    // comparison with the saved top would fail. The missing and the failing script must leave the
    // stack level too.
    runtime.files().Add("defs.lua", "SHARED = 42; return 1, 2, 3");
    runtime.files().Add("bad.lua", "error('config failed')");
    lua_State* L = runtime.state();
    const int top = lua_gettop(L);
    tvk::test::LogCapture log;
    runtime.manager().loadConfigScript("defs.lua", 1);
    runtime.manager().loadConfigScript("missing.lua", 1);
    runtime.manager().loadConfigScript("bad.lua", 1);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_TRUE(log.contains("bad.lua\"]:1: config failed"));

    // Only the address of this variable matters, as the key under which the manager files the
    // script.
    int owner = 0;
    luaScript* script = runtime.manager().createNewScript(&owner);
    // The script was created after the configuration ran, yet reads the global through its own
    // environment.
    EXPECT_EQ(runtime.Eval(script, "return SHARED"), "42");
    runtime.manager().destroyScript(script);
}

TEST(ScriptManager, DofileAndLoadfileReadChunkFilesThroughTheFileSystem)
{
    // The file on disk has the compiled extension while the scripts ask for .lua, so each success
    // also proves the name was converted.
    tvk::test::FileRoots roots;
    roots.data().write("scripts/tools.luo", "return 'from disk', ...");
    ScriptRuntime runtime;
    // Both slash styles reach the same file; the four backslashes become one after C++ and Lua
    // have each unescaped them. loadfile reports failure as nil and a message, where dofile raises
    // the same message. A path leading out of the data root reads like a missing file.
    ExpectCases(runtime, runtime.state(),
                {
                    {"return dofile('scripts/tools.lua')", "from disk"},
                    {"local f = loadfile('scripts\\\\tools.lua'); return f('x')", "from disk,x"},
                    {"return loadfile('scripts/none.lua')", "nil,cannot open scripts/none.lua"},
                    {"return pcall(dofile, 'scripts/none.lua')", "false,cannot open scripts/none.lua"},
                    {"return loadfile('../outside.lua')", "nil,cannot open ../outside.lua"},
                    {"return pcall(dofile)",
                     "false,bad argument #1 to '?' (string expected, got no value)"},
                });
}

TEST(ScriptManager, TheTableOfScriptsFollowsItsOwners)
{
    ScriptRuntime runtime;
    luaScriptManager& manager = runtime.manager();
    int owner = 0;
    EXPECT_EQ(manager.getScript(nullptr), nullptr);
    EXPECT_EQ(manager.getScript(&owner), nullptr);

    luaScript* first = manager.createNewScript(&owner);
    // A second script for the same owner takes over the table entry, but the first one still
    // exists and has to be destroyed separately.
    luaScript* second = manager.createNewScript(&owner);
    EXPECT_EQ(manager.getScript(&owner), second);
    // Destroying the replaced script leaves the owner's current one in place.
    manager.destroyScript(first);
    EXPECT_EQ(manager.getScript(&owner), second);
    manager.destroyScript(second);
    EXPECT_EQ(manager.getScript(&owner), nullptr);
    manager.destroyScript(nullptr);
}

TEST(ScriptManager, CollectorSettingsAndMemoryAreReported)
{
    ScriptRuntime runtime;
    int pause = 0, step = 0;
    // The output arguments receive the settings in force before the call: first 200 and 200, Lua's
    // defaults, then the 100 and 200 set by this call.
    runtime.manager().setGCParams(100, 200, &pause, &step);
    EXPECT_EQ(pause, 200);
    EXPECT_EQ(step, 200);
    runtime.manager().setGCParams(150, 300, &pause, &step);
    EXPECT_EQ(pause, 100);
    EXPECT_EQ(step, 200);
    EXPECT_GT(runtime.manager().getActualUsedMemory(), 0);
    runtime.manager().forceGarbageColection();
}

namespace {

// Follows Lua's allocator contract: a new size of zero frees the block and returns null, and any
// other size goes to realloc, which allocates afresh when the block is null. Frees are counted as
// well.
struct CountingAllocator {
    static void* Allocate(void* ud, void* block, size_t, size_t size)
    {
        ++static_cast<CountingAllocator*>(ud)->calls;
        if (size == 0) {
            std::free(block);
            return nullptr;
        }
        return std::realloc(block, size);
    }
    int calls = 0;
};

}  // namespace

TEST(ScriptManager, TheStateUsesTheAllocationFunctionSetBeforeIt)
{
    // Declared outside the inner block because the allocator writes to it whenever the state
    // allocates or frees, including while the runtime is torn down.
    CountingAllocator counter;
    luaScriptManager::setLuaAllocFunc(&CountingAllocator::Allocate, &counter);
    {
        ScriptRuntime runtime;
        // Already above zero, since creating the state allocates; the table-building script must
        // then raise it further.
        const int before = counter.calls;
        EXPECT_GT(before, 0);
        EXPECT_EQ(runtime.Eval("local t = {} for i = 1, 100 do t[i] = {i} end return #t"), "100");
        EXPECT_GT(counter.calls, before);
    }
    // The allocator is a static setting, so it is cleared once the runtime is gone; otherwise
    // later tests would use a pointer to a dead counter.
    luaScriptManager::ResetStatics();
    EXPECT_EQ(luaScriptManager::getLuaAllocFunc(), nullptr);
}

TEST(ScriptManager, KeywordListsStartWithTheDeclaredClasses)
{
    ScriptRuntime runtime;
    // The callbacks are plain functions without captures and can reach only static variables.
    // These outlive the test body, so they are emptied first in case the test is repeated in one
    // process.
    static std::vector<std::string> classes, globals;
    classes.clear();
    globals.clear();
    luaScriptManager::getAllUserKeyWords([](const char* n) { classes.push_back(n); }, nullptr, nullptr, nullptr,
                                         [](const char* n) { globals.push_back(n); });
    EXPECT_NE(std::find(classes.begin(), classes.end(), "luaTimer"), classes.end());
    EXPECT_NE(std::find(globals.begin(), globals.end(), "timer"), globals.end());
}

// Engine code that keeps a script beyond one call holds its liveness handle: it reads as dead
// from the moment the script is destroyed, also while the script's own code still runs.
TEST(ScriptManager, AScriptsLivenessEndsWhenItIsDestroyed)
{
    ScriptRuntime runtime;
    luaScriptManager& manager = runtime.manager();
    int owner = 0;
    luaScript* script = manager.createNewScript(&owner);
    // Copied while the script is alive, because the script pointer must not be used once the run
    // below has deleted it.
    const tvk::ScriptHandle handle = script->getLivenessHandle();
    EXPECT_TRUE(handle.IsTracked());
    EXPECT_TRUE(tvk::ScriptHandleRegistry::IsAlive(handle));

    // The script destroys itself from inside its own code.
    struct Destroyer {
        luaScriptManager* manager;
        luaScript* script;
        tvk::ScriptHandle handle;
        bool dead_inside = false;
    } destroyer{&manager, script, handle};
    lua_State* L = script->getThread();
    // The struct's address becomes the closure's first upvalue, as a captureless function has no
    // other link to this test's locals.
    lua_pushlightuserdata(L, &destroyer);
    lua_pushcclosure(
        L,
        [](lua_State* S) {
            auto* d = static_cast<Destroyer*>(lua_touserdata(S, lua_upvalueindex(1)));
            d->manager->destroyScript(d->script);
            // The result is noted from inside the call, through the copied handle; after the run
            // it could no longer be told whether the handle died at once or only with the
            // deletion.
            d->dead_inside = !tvk::ScriptHandleRegistry::IsAlive(d->handle);
            return 0;
        },
        1);
    lua_setglobal(L, "destroy_me");
    // The run deletes the script as it returns.
    EXPECT_EQ(script->runString("destroy_me()"), 0);
    EXPECT_TRUE(destroyer.dead_inside) << "dead at once, though the deletion waits for the code";
    EXPECT_FALSE(tvk::ScriptHandleRegistry::IsAlive(handle));
}
