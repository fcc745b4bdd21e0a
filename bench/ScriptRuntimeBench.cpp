// Scripts: calling an event handler of a script, and loading a compiled chunk with a 4-byte
// size_t, each against the raw Lua C API doing the same work.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <lua.hpp>

#include "BenchAims.h"
#include "script/ChunkLoader.h"
#include "script/luaScript.h"
#include "script/luaScriptManager.h"
#include "support/LuaChunks.h"

namespace {

const char* const kHandler = "function Event:Tick(object) ticks = (ticks or 0) + 1 end";

void OursCallEvent(benchmark::State& state)
{
    luaScriptManager manager;
    int owner = 0;
    luaScript* script = manager.createNewScript(&owner);
    script->runString(kHandler);
    for (auto _ : state) benchmark::DoNotOptimize(script->callEvent("Tick", nullptr, nullptr));
    manager.destroyScript(script);
}

// The same call on a thread with a private environment, straight through the C API.
void PeerCallEvent(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_State* T = lua_newthread(L);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_setfield(L, -2, "__index");
    lua_newtable(L);
    lua_setfield(L, -2, "Event");
    lua_xmove(L, T, 1);
    lua_replace(T, LUA_GLOBALSINDEX);
    luaL_dostring(T, kHandler);
    int owner = 0;
    for (auto _ : state) {
        lua_getfield(T, LUA_GLOBALSINDEX, "Event");
        lua_getfield(T, -1, "Tick");
        lua_remove(T, -2);
        lua_pushlightuserdata(T, &owner);
        lua_pushnil(T);
        benchmark::DoNotOptimize(lua_pcall(T, 2, 0, 0));
        lua_settop(T, 0);
    }
    lua_close(L);
}

std::string LargeSource()
{
    std::string source;
    for (int i = 0; i < 200; ++i)
        source += "function f" + std::to_string(i) + "(a, b) local s = 'text " + std::to_string(i) +
                  "' return a * b + " + std::to_string(i) + ", s end\n";
    return source;
}

void OursLoadNarrowChunk(benchmark::State& state)
{
    const std::vector<uint8_t> chunk = tvk::test::NarrowChunk(tvk::test::CompileWithLuac(LargeSource()));
    lua_State* L = luaL_newstate();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tvk::LoadScriptChunk(L, reinterpret_cast<const char*>(chunk.data()), chunk.size(), "=bench"));
        lua_settop(L, 0);
    }
    lua_close(L);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chunk.size()));
}

// The library loading the same chunk in this build's own layout, unchecked by the engine.
void PeerLoadNarrowChunk(benchmark::State& state)
{
    const std::vector<uint8_t> chunk = tvk::test::CompileWithLuac(LargeSource());
    lua_State* L = luaL_newstate();
    for (auto _ : state) {
        benchmark::DoNotOptimize(luaL_loadbuffer(L, reinterpret_cast<const char*>(chunk.data()), chunk.size(), "=bench"));
        lua_settop(L, 0);
    }
    lua_close(L);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chunk.size()));
}

}  // namespace

BENCHMARK(OursCallEvent)->Name("ours:script_event_call");
BENCHMARK(PeerCallEvent)->Name("peer:script_event_call");
BENCHMARK(OursLoadNarrowChunk)->Name("ours:load_compiled_chunk");
BENCHMARK(PeerLoadNarrowChunk)->Name("peer:load_compiled_chunk");
TVK_BENCH_AIM("script_event_call", 0.909);  // within 1.1x of the plain Lua C API dispatch
