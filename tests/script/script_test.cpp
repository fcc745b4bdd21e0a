// Scripts of level objects: private environments, running text and files, calling handlers,
// compiling, and scripts destroyed while their code runs.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "script/ScriptBinding.h"
#include "script/ScriptGuard.h"
#include "script/ScriptMemory.h"
#include "script/ScriptOwnerHooks.h"
#include "script/luaBind.h"
#include "script/luaScript.h"
#include "script/luaScriptManager.h"
#include "support/LogCapture.h"
#include "support/ScriptFixture.h"

using tvk::test::ScriptRuntime;

namespace {

// Every test gets a new fixture, and with it a new ScriptRuntime, so globals set by one test do
// not reach the next. Tests make a script for an owner, run code in it through the script or
// through Eval, and compare the results as comma-separated text. Native pointers pass into Lua as
// light userdata, which compare equal when their addresses are equal.
class ScriptTest : public ::testing::Test {
protected:
    luaScript* Make(void* owner) { return runtime.MakeScript(owner); }
    std::string Eval(luaScript* script, const std::string& code) { return runtime.Eval(script, code); }

    ScriptRuntime runtime;
    // The addresses of these are what counts: an owner is the key by which the manager finds a
    // script. The values are not read.
    int ownerA = 0, ownerB = 0;
};

}  // namespace

TEST_F(ScriptTest, EachScriptHasItsOwnGlobalsOverTheSharedOnes)
{
    // Eval without a script runs in the shared globals, so both scripts below can read Shared.
    runtime.Eval("Shared = 'shared value'");
    luaScript* a = Make(&ownerA);
    luaScript* b = Make(&ownerB);
    struct Case {
        luaScript* script;
        const char* code;
        const char* expected;
    };
    // The order matters: the first two rows define what the later rows read. Each script then sees
    // its own Foo, Mine stays nil for b, and the row with a null script shows that neither name
    // leaked into the shared globals. In the last row rawget skips metatables, so Event is
    // reachable from the script without being stored in the table _G names.
    const Case cases[] = {
        {a, "function Foo() return 'a' end; Mine = 1", ""},
        {b, "function Foo() return 'b' end", ""},
        {a, "return Foo(), Mine, Shared, type(state)", "a,1,shared value,table"},
        {b, "return Foo(), Mine, Shared", "b,nil,shared value"},
        {nullptr, "return Foo, Mine", "nil,nil"},
        {a, "return type(Event), type(Script), type(Net), rawget(_G, 'Event') == nil", "table,table,table,true"},
    };
    for (const Case& c : cases) {
        const std::string result = c.script ? Eval(c.script, c.code) : runtime.Eval(c.code);
        EXPECT_EQ(result, c.expected) << c.code;
    }
    runtime.manager().destroyScript(a);
    runtime.manager().destroyScript(b);
}

TEST_F(ScriptTest, HandlersAreFoundInTheEnvironmentOrInASharedTable)
{
    luaScript* script = Make(&ownerA);
    ASSERT_EQ(script->runString(R"(
        function Script:Main() seen = self end
        function Event:Hit(object) hits = (hits or 0) + 1; last = object end
        function Plain(x) plain = x end
    )"),
              0);
    // select('#', ...) counts the arguments actually passed, nil ones included, so a hidden extra
    // argument such as a self would show up in picked.
    runtime.Eval("SItemSpawner = { OnPickupItem = function(...) picked = select('#', ...) end }");

    EXPECT_EQ(script->callMain(), 0);
    // lua_setglobal on the script's own thread writes to that script's environment, which lets the
    // script compare the self it got in Main with its owner's address.
    lua_pushlightuserdata(script->getThread(), &ownerA);
    lua_setglobal(script->getThread(), "expectedOwner");
    EXPECT_EQ(Eval(script, "return seen == expectedOwner"), "true");
    // A call made from native code must leave the script's stack as it found it, or the leftovers
    // would pile up from call to call.
    EXPECT_EQ(lua_gettop(script->getThread()), 0);

    // The script defines Main but nothing for the client side. The missing handler is reported as
    // kFailed, and the failed lookup leaves nothing on the stack.
    EXPECT_EQ(script->callClientMain(), luaScript::kFailed);
    EXPECT_EQ(lua_gettop(script->getThread()), 0);

    // A null object reaches the handler as nil, so last is nil while hits shows that the handler
    // ran once.
    EXPECT_TRUE(script->callEvent("Hit", nullptr, nullptr));
    EXPECT_EQ(Eval(script, "return hits, last"), "1,nil");
    EXPECT_FALSE(script->callEvent("Miss", nullptr, nullptr));

    // Starting from -1 makes the check for 0 meaningful: callLuaFunc must have written the result
    // itself.
    int notFound = -1;
    // A call by hand has a fixed order: callLuaFunc finds the function and prepares the frame, the
    // PushCall methods add arguments, doCall runs it and finalizeCall ends it. Here 7 and "x" are
    // pushed and picked becomes 2, so no self is added for this function.
    luaParams& frame = script->callLuaFunc("OnPickupItem", notFound, "SItemSpawner");
    ASSERT_EQ(notFound, 0);
    frame.PushCallInt(7);
    frame.PushCallString("x");
    EXPECT_EQ(script->doCall(0), 0);
    script->finalizeCall();
    EXPECT_EQ(runtime.Eval("return picked"), "2");

    // Without a table name the function is looked up in the script's own environment. The argument
    // goes in through getParams() this time, not through the returned reference.
    script->callLuaFunc("Plain", notFound);
    ASSERT_EQ(notFound, 0);
    script->getParams().PushCallString("direct");
    EXPECT_EQ(script->doCall(0), 0);
    script->finalizeCall();
    EXPECT_EQ(Eval(script, "return plain"), "direct");

    // Calls that were not prepared run nothing.
    script->callLuaFunc("Nothing", notFound, "NoSuchTable");
    // A failed lookup sets notFound to 1, and doCall then answers LUA_ERRRUN. finalizeCall still
    // follows, as it does after a call that ran.
    EXPECT_EQ(notFound, 1);
    EXPECT_EQ(script->doCall(0), LUA_ERRRUN);
    script->finalizeCall();
    runtime.manager().destroyScript(script);
}

TEST_F(ScriptTest, AnEventNameInABufferThatChangesFindsTheHandlerOfItsPresentText)
{
    luaScript* script = Make(&ownerA);
    ASSERT_EQ(script->runString("function Event:Tick() last = 'tick' end function Event:Tock() last = 'tock' end "
                                "function Event:LongerName() last = 'longer' end"),
              0);
    // The same buffer, and so the same pointer, is passed for every name. A lookup that remembered
    // handlers by pointer alone would go on calling the handler of an earlier text.
    char name[16] = "Tick";
    // The list covers a name of equal length, a return to an earlier name, a longer and then a
    // shorter one, and last a name without a handler.
    for (const char* text : {"Tick", "Tock", "Tick", "LongerName", "Tock", "Nothing"}) {
        std::strcpy(name, text);
        const bool found = script->callEvent(name, nullptr, nullptr);
        EXPECT_EQ(found, std::strcmp(text, "Nothing") != 0) << text;
        if (found) {
            std::string expected = text;
            for (char& c : expected) c = char(std::tolower(static_cast<unsigned char>(c)));
            // The handlers store their name in lower case, except LongerName, which stores
            // 'longer'.
            if (expected == "longername") expected = "longer";
            EXPECT_EQ(Eval(script, "return last"), expected) << text;
        }
    }
    // A handler table of the script's own replaced by a plain value, or missing: the lookup
    // still answers from what is there.
    EXPECT_EQ(script->runString("Event = setmetatable({}, { __index = { Tick = function() last = 'inherited' end } })"),
              0);
    // The new Event table is empty itself. Tick comes from the __index of its metatable, so the
    // lookup has to respect metatables.
    EXPECT_TRUE(script->callEvent("Tick", nullptr, nullptr));
    EXPECT_EQ(Eval(script, "return last"), "inherited");
    // A number cannot be indexed in Lua. The lookup must answer false here and leave the stack
    // empty instead of letting an error out.
    EXPECT_EQ(script->runString("Event = 42"), 0);
    EXPECT_FALSE(script->callEvent("Tick", nullptr, nullptr));
    EXPECT_EQ(lua_gettop(script->getThread()), 0);
}

TEST_F(ScriptTest, HandlerLookupsThatRaiseAreContained)
{
    luaScript* script = Make(&ownerA);
    // Each line is a different trap for a lookup: an __index function that raises, a plain number
    // where a table is expected, and a handler that is reachable only through a metatable.
    ASSERT_EQ(script->runString(R"(
        setmetatable(Event, { __index = function(t, k) error('no handler ' .. k) end })
        Weird = 5
        Inherited = { Event = setmetatable({}, { __index = { Found = function() found = true end } }) }
    )"),
              0);
    tvk::test::LogCapture log;
    // The __index function raises with the event name in its text. The error ends inside
    // callEvent, which returns false and puts the message in the log.
    EXPECT_FALSE(script->callEvent("Missing", nullptr, nullptr));
    EXPECT_TRUE(log.contains("no handler Missing"));
    int notFound;
    // Weird is the number 5, so there is no table to search, and the lookup reports this as not
    // found.
    script->callLuaFunc("Event:Any", notFound, "Weird");
    EXPECT_EQ(notFound, 1);
    script->finalizeCall();
    // The third argument names the table whose Event is searched, here Inherited. Its Event is
    // empty and gets Found from its metatable.
    EXPECT_TRUE(script->callEvent("Found", nullptr, "Inherited"));
    EXPECT_EQ(Eval(script, "return found"), "true");
    runtime.manager().destroyScript(script);
}

TEST_F(ScriptTest, ErrorsOfScriptCodeGoToTheLogAndTheStatus)
{
    luaScript* script = Make(&ownerA);
    // No code has run in this script yet, so there is no Main to call, and that gives kFailed. A
    // Main that exists but raises gives LUA_ERRRUN further down, so a caller can tell the two
    // apart.
    EXPECT_EQ(script->callMain(), luaScript::kFailed);
    EXPECT_EQ(lua_gettop(script->getThread()), 0);
    tvk::test::LogCapture log;
    // runString answers kFailed both for code that raises and, below, for code that does not
    // compile. The log is where the two differ.
    EXPECT_EQ(script->runString("error('boom')"), luaScript::kFailed);
    EXPECT_TRUE(log.contains("boom"));
    EXPECT_EQ(script->runString("return ("), luaScript::kFailed);
    EXPECT_EQ(lua_gettop(script->getThread()), 0);

    ASSERT_EQ(script->runString("function Script:Main() error('main failed') end"), 0);
    EXPECT_EQ(script->callMain(), LUA_ERRRUN);
    EXPECT_TRUE(log.contains("main failed"));
    EXPECT_EQ(lua_gettop(script->getThread()), 0);

    char message[16];
    // Filling the buffer with 'x' leaves no zero byte in it, so a message that was cut without a
    // terminator would be noticed.
    std::memset(message, 'x', sizeof message);
    // The leading '=' makes Lua use the rest of the name as it stands in messages. The message is
    // longer than the buffer and is cut to 15 characters plus the terminating zero: "source:1: "
    // takes 10 and "unexp" the other 5.
    EXPECT_EQ(script->loadSourceBuffer("return (", 8, "=source", message, sizeof message), LUA_ERRSYNTAX);
    EXPECT_EQ(std::string(message), "source:1: unexp");
    EXPECT_EQ(script->loadSourceBuffer("return 1", 8, "=ok", message, sizeof message), 0);
    // The one value on the stack is the compiled chunk, which has not been run. The count also
    // shows that the failed load before it left nothing behind.
    EXPECT_EQ(lua_gettop(script->getThread()), 1);
    script->finalizeCall();
    runtime.manager().destroyScript(script);
}

TEST_F(ScriptTest, RunFileUsesOnlyFilesAlreadyLoaded)
{
    luaScript* script = Make(&ownerA);
    // A file that is not loaded gives kFileNotAvailable at once. The empty request list shows that
    // runFile does not ask for the file to be loaded either.
    EXPECT_EQ(script->runFile("scripts\\level.lua"), luaScript::kFileNotAvailable);
    EXPECT_TRUE(runtime.files().loadRequests().empty());

    runtime.files().Add("scripts\\level.lua", "levelLoaded = true; error('level failed')");
    runtime.files().Add("scripts\\ok.lua", "okLoaded = true");
    // The file was added with a backslash and is run with a slash, so both separators must lead to
    // the same file.
    EXPECT_EQ(script->runFile("scripts/ok.lua"), 0);
    // The assignment before the error stays in effect, because Lua does not undo what a chunk did
    // before it raised. That is why levelLoaded reads true below.
    EXPECT_EQ(script->runFile("scripts\\level.lua"), LUA_ERRRUN);
    EXPECT_EQ(Eval(script, "return okLoaded, levelLoaded"), "true,true");
    runtime.manager().destroyScript(script);
}

TEST_F(ScriptTest, CompiledOutputLoadsAgainAndBehavesLikeTheSource)
{
    luaScript* script = Make(&ownerA);
    // The chunk takes its count from its first argument, with 4 as the default, so the reloaded
    // code can be run with a value that the source does not contain.
    const char* source = "local n = ... or 4; local t = {} for i = 1, n do t[i] = i * i end return table.concat(t, ' ')";
    luaScript::compOutBuffer out{};
    ASSERT_EQ(script->compileBuffer(source, int(std::strlen(source)), "=squares", out), 0);
    ASSERT_GT(out.written, 0);
    EXPECT_GE(out.capacity, out.written);
    // Precompiled Lua code starts with an escape byte, which tells it from source text.
    // luaL_loadbuffer looks at that byte to choose how to load a chunk.
    EXPECT_EQ(out.bytes[0], '\x1b');

    lua_State* L = runtime.state();
    // The bytes are loaded into the runtime's main state and not through the script, so they must
    // stand on their own.
    ASSERT_EQ(luaL_loadbuffer(L, out.bytes, size_t(out.written), "=reloaded"), 0);
    // With 3 as the argument the loop stores 1, 4 and 9, which table.concat joins to "1 4 9".
    lua_pushinteger(L, 3);
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "1 4 9");
    lua_pop(L, 1);
    // The output buffer belongs to the caller after a successful compile and is given back with
    // Release, as it is for the file further down.
    out.Release();

    luaScript::compOutBuffer bad{};
    tvk::test::LogCapture log;
    // A syntax error is reported in three places: the return value, the result and error fields of
    // the buffer, and the log. No bytes are produced, so there is nothing to release.
    EXPECT_EQ(script->compileBuffer("x = = 1", 7, "=bad", bad), LUA_ERRSYNTAX);
    EXPECT_EQ(bad.result, LUA_ERRSYNTAX);
    EXPECT_EQ(std::string(bad.error), "bad:1: unexpected symbol near '='");
    EXPECT_EQ(bad.bytes, nullptr);
    EXPECT_TRUE(log.contains("bad:1: unexpected symbol"));

    luaScript::compOutBuffer none{};
    EXPECT_EQ(script->compileScript("scripts\\none.lua", none), luaScript::kFileNotAvailable);
    runtime.files().Add("scripts\\some.lua", source);
    // The same buffer that took part in the failed attempt is used again, so that failure must
    // leave it fit for a new compile.
    EXPECT_EQ(script->compileScript("scripts\\some.lua", none), 0);
    EXPECT_GT(none.written, 0);
    none.Release();
    runtime.manager().destroyScript(script);
}

TEST(ScriptWriter, GrowsByTheLargerOfTheWriteAndTwoHundredFiftySixBytes)
{
    luaScript::compOutBuffer out{};
    const std::string small(10, 's'), large(1000, 'l');
    // The writer has the form of Lua's chunk writer: state, data, size and user pointer, with 0
    // meaning go on. It gets along without a state here, so null will do.
    EXPECT_EQ(luaScript::writer(nullptr, small.data(), small.size(), &out), 0);
    EXPECT_EQ(out.capacity, 256);
    EXPECT_EQ(luaScript::writer(nullptr, large.data(), large.size(), &out), 0);
    // After the first write 246 of the 256 bytes are free, too few for 1000. The capacity grows by
    // the full size of the write, 256 + 1000 = 1256, and not just by the 754 bytes that are
    // lacking.
    EXPECT_EQ(out.capacity, 1256);
    EXPECT_EQ(out.written, 1010);
    // Growing must carry the earlier bytes over, and the new ones must follow them without a gap.
    EXPECT_EQ(std::string(out.bytes, 10), small);
    EXPECT_EQ(std::string(out.bytes + 10, 1000), large);
    out.Release();
}

namespace {

// Functions registered with Lua are plain function pointers and cannot carry a runtime with them,
// so they find it here. A test sets this before it runs code that calls them and clears it at its
// end, because the runtime goes away with the test.
ScriptRuntime* g_runtime = nullptr;

// A native function for the tests: destroys the script of the owner given as light userdata.
int DestroyScriptOf(lua_State* L)
{
    luaScriptManager& manager = g_runtime->manager();
    manager.destroyScript(manager.getScript(lua_touserdata(L, 1)));
    return 0;
}

// Calls the handler "Ping" of the script of the owner given as light userdata.
int CallPing(lua_State* L)
{
    luaScript* script = g_runtime->manager().getScript(lua_touserdata(L, 1));
    // The test for null comes first, so an owner without a script gives Lua false and nothing is
    // called through the pointer.
    lua_pushboolean(L, script && script->callEvent("Ping", nullptr, nullptr));
    return 1;
}

}  // namespace

TEST_F(ScriptTest, AScriptDestroyedWhileItsCodeRunsGoesWhenItReturns)
{
    g_runtime = &runtime;
    // Registering on the main state puts the function in the shared globals, where every script of
    // this runtime can find it.
    lua_register(runtime.state(), "DestroyScriptOf", &DestroyScriptOf);
    luaScript* script = Make(&ownerA);
    lua_pushlightuserdata(script->getThread(), &ownerA);
    lua_setglobal(script->getThread(), "me");
    // After the destruction the handler still collects garbage and writes a global. Its thread and
    // environment must therefore last until it returns, although the manager no longer lists the
    // script.
    ASSERT_EQ(script->runString("function Event:Bye() DestroyScriptOf(me); collectgarbage(); after = 1 end"), 0);
    // The call reports success, but the pointer must not be used after it. The check that follows
    // goes through the owner's address for that reason.
    EXPECT_TRUE(script->callEvent("Bye", nullptr, nullptr));
    EXPECT_EQ(runtime.manager().getScript(&ownerA), nullptr);
    // The script and its thread are gone now; a second destruction finds nothing.
    runtime.manager().forceGarbageColection();

    luaScript* other = Make(&ownerB);
    lua_pushlightuserdata(other->getThread(), &ownerB);
    lua_setglobal(other->getThread(), "me");
    // The same holds for a chunk run directly by runString, outside of any event handler.
    EXPECT_EQ(other->runString("DestroyScriptOf(me); return 1"), 0);
    EXPECT_EQ(runtime.manager().getScript(&ownerB), nullptr);
    g_runtime = nullptr;
}

TEST_F(ScriptTest, CallsBetweenScriptsNestOnlyToALimit)
{
    g_runtime = &runtime;
    lua_register(runtime.state(), "CallPing", &CallPing);
    luaScript* a = Make(&ownerA);
    luaScript* b = Make(&ownerB);
    // Each script gets the other one's owner as its partner and a depth of its own. One Ping thus
    // bounces between the two until something refuses to nest further.
    for (auto [script, partner] : {std::pair{a, &ownerB}, std::pair{b, &ownerA}}) {
        lua_pushlightuserdata(script->getThread(), partner);
        lua_setglobal(script->getThread(), "partner");
        ASSERT_EQ(script->runString("depth = 0; function Event:Ping() depth = depth + 1; return CallPing(partner) end"),
                  0);
    }
    tvk::test::LogCapture log;
    EXPECT_TRUE(a->callEvent("Ping", nullptr, nullptr));
    EXPECT_TRUE(log.contains("script calls nested too deeply"));
    // Each script counts only its own handler runs, so the sum of both is the length of the whole
    // chain.
    const int depth = std::stoi(Eval(a, "return depth")) + std::stoi(Eval(b, "return depth"));
    EXPECT_EQ(depth, LUAI_MAXCCALLS);
    runtime.manager().destroyScript(a);
    runtime.manager().destroyScript(b);
    g_runtime = nullptr;
}

TEST_F(ScriptTest, NativeNestingAcrossScriptsEndsInALuaErrorBeforeTheStackRunsOut)
{
    // A chain of scripts, each nesting native calls of the library on its own thread before it
    // calls the next one: the library's per-thread limit never trips, the stack would.
    struct Case {
        const char* nesting;
        const char* handler;
    };
    // Both handlers stack 60 nested library calls, by pcall or by a gsub callback, before they
    // ping the next script. hops counts how often the handler of a script was entered.
    const Case cases[] = {
        {"pcall", "function Event:Ping() hops = hops + 1; local function nest(n) if n == 0 then return CallPing(partner) end "
                  "local ok, r = pcall(nest, n - 1) return r end return nest(60) end"},
        {"gsub", "function Event:Ping() hops = hops + 1; local function nest(n) if n == 0 then return CallPing(partner) end "
                 "local r string.gsub('x', 'x', function() r = nest(n - 1) end) return r end return nest(60) end"},
    };
    // The chain must be longer than what is allowed to nest, or it would simply reach its end and
    // show nothing about the limit.
    constexpr int kScripts = 210;
    g_runtime = &runtime;
    lua_register(runtime.state(), "CallPing", &CallPing);
    int owners[kScripts] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nesting);
        std::vector<luaScript*> scripts;
        for (int i = 0; i < kScripts; ++i) {
            luaScript* script = Make(&owners[i]);
            // The last script gets a null partner, so the chain has an end and does not run in a
            // circle.
            lua_pushlightuserdata(script->getThread(), i + 1 < kScripts ? &owners[i + 1] : nullptr);
            lua_setglobal(script->getThread(), "partner");
            ASSERT_EQ(script->runString((std::string("hops = 0\n") + c.handler).c_str()), 0);
            scripts.push_back(script);
        }
        tvk::test::LogCapture log;
        EXPECT_TRUE(scripts[0]->callEvent("Ping", nullptr, nullptr));
        EXPECT_TRUE(log.contains("script calls nested too deeply"));
        int hops = 0;
        // The chain passes through a script at most once, so each hops is 0 or 1 and the sum is
        // the number of scripts reached.
        for (luaScript* script : scripts) hops += std::stoi(Eval(script, "return hops"));
        EXPECT_GE(hops, 4) << "ordinary nesting is not refused";
        EXPECT_LT(hops, kScripts);
        // Nothing is left over: a script at the end of the chain runs as usual.
        EXPECT_TRUE(scripts.back()->callEvent("Ping", nullptr, nullptr));
        // The next round makes new scripts for the same owners, so the old ones have to go first.
        for (luaScript* script : scripts) runtime.manager().destroyScript(script);
    }
    g_runtime = nullptr;
}

// A script manager made with TVK_SCRIPT_BUDGET set to `budget` (unset for null).
class BudgetRuntime {
public:
    explicit BudgetRuntime(const char* budget)
    {
        // The variable has to be in place before the runtime is made and is removed right after,
        // so that it does not affect later tests. For null it is removed first too, since one may
        // have been inherited from the shell.
        if (budget) setenv("TVK_SCRIPT_BUDGET", budget, 1);
        else unsetenv("TVK_SCRIPT_BUDGET");
        runtime = std::make_unique<ScriptRuntime>();
        unsetenv("TVK_SCRIPT_BUDGET");
    }
    // Held by pointer because a direct member would be constructed before the constructor's body
    // has set the variable.
    std::unique_ptr<ScriptRuntime> runtime;
};

TEST(ScriptBudget, ARunawayScriptIsStoppedWithAnErrorNamingItAndTheEngineGoesOn)
{
    BudgetRuntime budget(nullptr);
    ScriptRuntime& runtime = *budget.runtime;
    g_runtime = &runtime;
    lua_register(runtime.state(), "CallPing", &CallPing);
    int owners[2] = {};
    // The partner's handler never returns: it is stopped inside a call from another script.
    luaScript* partner = runtime.MakeScript(&owners[1]);
    ASSERT_EQ(partner->runString("function Event:Ping() while true do end end"), 0);
    struct Case {
        const char* how;
        const char* main;
    };
    // Several of these catch the error that stops them and loop on. Stopping such a script takes
    // more than raising one error, because pcall, an xpcall handler or a coroutine would swallow
    // it.
    const Case cases[] = {
        {"plain loop", "while true do end"},
        {"catching the error", "while true do pcall(function() while true do end end) end"},
        {"catching it in a handler", "while true do xpcall(function() while true do end end, function() while true do end end) end"},
        {"in a coroutine", "local co = coroutine.wrap(function() while true do end end) while true do pcall(co) end"},
        {"in another script", "while true do CallPing(partner) end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The loop is put on the second line of the file, which is the line the message below must
        // name.
        runtime.files().Add("levels/runaway.lua", std::string("function Script:Main()\n  ") + c.main + "\nend\n"
                                                  "function Event:Hello() said = 'hello' end");
        luaScript* script = runtime.MakeScript(&owners[0]);
        lua_pushlightuserdata(script->getThread(), &owners[1]);
        lua_setglobal(script->getThread(), "partner");
        // Running the file only defines the two handlers. The endless loop starts with callMain.
        ASSERT_EQ(script->runFile("levels/runaway.lua"), 0);
        tvk::test::LogCapture log;
        EXPECT_NE(script->callMain(), 0);
        EXPECT_TRUE(log.contains("levels/runaway.lua\"] stopped at line 2: more than 100000000 instructions"));
        // The engine goes on: the same script answers its next call.
        EXPECT_TRUE(script->callEvent("Hello", nullptr, nullptr));
        EXPECT_EQ(runtime.Eval(script, "return said"), "hello");
        runtime.manager().destroyScript(script);
    }
    g_runtime = nullptr;
}

TEST(ScriptBudget, TheBudgetComesFromTheEnvironmentAndHoldsPerOutermostCall)
{
    BudgetRuntime budget("200000");
    luaScript* script = budget.runtime->MakeScript(&budget);
    // One pass of the loop takes two Lua instructions, the addition and the loop step, so
    // Count(10000) costs about 20000.
    ASSERT_EQ(script->runString("function Count(n) local x = 0 for i = 1, n do x = x + i end return x end"), 0);
    tvk::test::LogCapture log;
    // Ten calls together use slightly more than 200000 instructions. They would be stopped if the
    // count were carried over from one call to the next.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(script->runString("Count(10000)"), 0) << "each call has a budget of its own";
    EXPECT_FALSE(log.contains("stopped"));
    // About two million instructions in one call is ten times the budget. The short call after it
    // succeeds again, so being stopped does not use up later budgets.
    EXPECT_EQ(script->runString("Count(1000000)"), luaScript::kFailed);
    EXPECT_TRUE(log.contains("more than 200000 instructions without returning"));
    EXPECT_EQ(script->runString("Count(10000)"), 0);

    for (const char* text : {"0", "-5", "12x", ""}) {
        setenv("TVK_SCRIPT_BUDGET", text, 1);
        EXPECT_EQ(tvk::ScriptBudgetFromEnvironment(), tvk::kDefaultScriptBudget) << text;
    }
    // Five thousand million does not fit in 32 bits, so the value has to be read and kept in a
    // wider type.
    setenv("TVK_SCRIPT_BUDGET", "5000000000", 1);
    EXPECT_EQ(tvk::ScriptBudgetFromEnvironment(), 5000000000ull);
    unsetenv("TVK_SCRIPT_BUDGET");
}

TEST(ScriptMemoryBound, AScriptThatKeepsAllocatingIsStoppedAndTheEngineGoesOn)
{
    // The value is in megabytes, as the shift by 20 bits at the end of this test shows. It is
    // removed again once the runtime has been made.
    setenv("TVK_SCRIPT_MEMORY", "16", 1);
    auto runtime = std::make_unique<ScriptRuntime>();
    unsetenv("TVK_SCRIPT_MEMORY");
    luaScript* script = runtime->MakeScript(&runtime);
    tvk::test::LogCapture log;
    // Every string differs, by its content or its ending, so Lua cannot share one copy among them
    // and the memory in use really grows. The first table is a local and becomes garbage once the
    // chunk has failed, while kept is a global and holds on to its strings.
    const char* fills[] = {
        "local t = {} local i = 0 while true do i = i + 1 t[i] = string.rep(tostring(i), 200000) end",
        // Each instruction slow: the instruction budget alone would take minutes to stop it.
        "kept = {} while true do kept[#kept + 1] = string.rep('x', 1000000) .. #kept end",
    };
    for (const char* fill : fills) {
        SCOPED_TRACE(fill);
        EXPECT_EQ(script->runString(fill), luaScript::kFailed);
        EXPECT_TRUE(log.contains("not enough memory"));
        // The global has to be cleared before the collection, or its strings would still count as
        // in use in the check that follows.
        runtime->Eval(script, "kept = nil collectgarbage()");
        EXPECT_LT(lua_gc(runtime->state(), LUA_GCCOUNT, 0), 4 * 1024) << "kilobytes kept after the refusal";
        EXPECT_EQ(runtime->Eval(script, "return string.rep('ab', 3)"), "ababab");
    }

    // The last text is larger than any 64-bit number. Like the others it gives the default and not
    // a cut-off value.
    for (const char* text : {"0", "-5", "12x", "", "99999999999999999999"}) {
        setenv("TVK_SCRIPT_MEMORY", text, 1);
        EXPECT_EQ(tvk::ScriptMemoryLimitFromEnvironment(), tvk::kDefaultScriptMemoryMB << 20) << text;
    }
    setenv("TVK_SCRIPT_MEMORY", "1024", 1);
    EXPECT_EQ(tvk::ScriptMemoryLimitFromEnvironment(), size_t(1024) << 20);
    unsetenv("TVK_SCRIPT_MEMORY");
}

TEST(ScriptMemoryBound, TheAllocatorCountsWhatItHoldsAndNeverRefusesAShrink)
{
    tvk::ScriptMemory memory;
    memory.limit = 1000;
    // The arguments are those of a Lua allocator: user pointer, block, old size and new size.
    void* a = tvk::ScriptMemory::Allocate(&memory, nullptr, 0, 600);
    ASSERT_NE(a, nullptr);
    // 600 + 401 = 1001 is one byte past the limit. A refused request must not change the count.
    EXPECT_EQ(tvk::ScriptMemory::Allocate(&memory, nullptr, 0, 401), nullptr) << "past the limit";
    EXPECT_EQ(memory.used, 600u);
    // Resizing counts the difference alone: 600 - 600 + 1000 = 1000, which is exactly the limit
    // and still allowed.
    a = tvk::ScriptMemory::Allocate(&memory, a, 600, 1000);
    ASSERT_NE(a, nullptr);
    // The result is not stored in a, because after a refused growth the old block is still valid
    // and in use.
    EXPECT_EQ(tvk::ScriptMemory::Allocate(&memory, a, 1000, 1001), nullptr);
    // Lua relies on shrinking a block to succeed, so this must work even with the count at its
    // limit.
    a = tvk::ScriptMemory::Allocate(&memory, a, 1000, 10);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(memory.used, 10u);
    // A new size of zero frees the block. Null is the normal answer here, not a refusal.
    EXPECT_EQ(tvk::ScriptMemory::Allocate(&memory, a, 10, 0), nullptr);
    EXPECT_EQ(memory.used, 0u);
}

TEST(ScriptLifetime, ScriptsOutlivingTheManagerLetGoOfTheState)
{
    int owner = 0;
    // Declared outside the block so that the script outlives the runtime, whose destructor runs at
    // the closing brace.
    luaScript* script;
    {
        ScriptRuntime runtime;
        script = runtime.manager().createNewScript(&owner);
        ASSERT_EQ(script->runString("x = 1"), 0);
    }
    // The Lua state went away with the runtime. The script must notice this and fail, and deleting
    // it afterwards must not touch the state either.
    EXPECT_EQ(script->runString("x = 2"), luaScript::kFailed);
    delete script;
}

namespace {

// A bound class standing in for the level objects that own scripts.
struct TestOwner {
    int32_t value = 0;
    void GetValue(luaParams& params) { params.PushInt(value); }
};

}  // namespace

TEST(ScriptOwners, HandlersAndThisSeeObjectsThroughTheObjectLayersHooks)
{
    ScriptBinding<TestOwner>::Register("TestOwner").DeclareProperty("value", &TestOwner::GetValue, nullptr);
    // The three values differ, so each result below tells which object it came from.
    TestOwner first{7}, second{8}, other{9};
    // The pointer is merely carried as a BaseObject. The hook below casts it back to what it is
    // before anything reads it.
    auto* otherObject = reinterpret_cast<BaseObject*>(&other);
    const char* handler = "function Event:Seen(object) seen = object and object.value or 'nil' end";
    ScriptRuntime runtime;

    // Without the hooks: objects reach handlers as nil, and no script has an owner object.
    luaScript* plain = runtime.MakeScript(&first);
    ASSERT_EQ(plain->runString(handler), 0);
    EXPECT_TRUE(plain->callEvent("Seen", otherObject, nullptr));
    // The first nil is the text 'nil' that the handler stored because it got no object. The second
    // is a real nil from this().
    EXPECT_EQ(runtime.Eval(plain, "return seen, TestOwner:this()"), "nil,nil");

    tvk::ScriptOwnerHooks hooks;
    hooks.pushObject = [](luaParams& frame, BaseObject* object) {
        frame.PushCall(reinterpret_cast<TestOwner*>(object));
    };
    // The hook gives the owner's address together with its class description, which lets this()
    // return an object whose bound properties work.
    hooks.describeOwner = [](void* owner, tvk::luaScriptOwner* out) {
        out->object = owner;
        out->cls = ScriptBinding<TestOwner>::GetDescriptor();
        return true;
    };
    tvk::SetScriptOwnerHooks(hooks);
    luaScript* described = runtime.MakeScript(&second);
    ASSERT_EQ(described->runString(handler), 0);
    EXPECT_TRUE(described->callEvent("Seen", otherObject, nullptr));
    // The 9 comes from the object passed to the event, the 8 from the script's own owner.
    EXPECT_EQ(runtime.Eval(described, "return seen, TestOwner:this().value"), "9,8");
    // The hooks are set by now, but this script was made before them and still has no owner
    // object.
    EXPECT_EQ(runtime.Eval(plain, "return TestOwner:this()"), "nil");
    EXPECT_EQ(runtime.Eval("return TestOwner:this()"), "nil");
    // The hooks are shared by the whole process, so they are reset for the tests that follow.
    tvk::SetScriptOwnerHooks({});
}
