// Cost of script calls into bound classes against hand-written Lua C functions doing the same
// work: a method call obj:Method(1, 2.0, "x") that checks and stores its three arguments, and a
// property read obj.value. Each iteration runs the access 1000 times in a Lua loop (the loop costs
// the same on both sides).
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstring>
#include <string>

#include "BenchAims.h"
#include "BenchSmoke.h"
#include "support/ScriptTestClasses.h"

namespace {

constexpr int kCallsPerIteration = 1000;

const char kMethodLoop[] =
    "local o = ... for i = 1, 1000 do o:Method(1, 2.0, 'x') end";
const char kPropertyLoop[] =
    "local o = ... local x for i = 1, 1000 do x = o.value end return x";

// The peer: the usual hand-written binding, a userdata with a named metatable whose "__index"
// answers "value" itself and finds methods in a table.
struct PeerObject {
    int32_t value = 0;
    int32_t lastInt = 0;
    float lastFloat = 0.0f;
    std::string lastString;
    int32_t methodCalls = 0;
};

const char kPeerMetatable[] = "PeerObject";

PeerObject* CheckPeer(lua_State* L) { return *static_cast<PeerObject**>(luaL_checkudata(L, 1, kPeerMetatable)); }

int PeerMethod(lua_State* L)
{
    PeerObject* peer = CheckPeer(L);
    if (!lua_isnumber(L, 2) || !lua_isnumber(L, 3) || !lua_isstring(L, 4))
        return luaL_error(L, "PeerObject:Method: Wrong Param! Expected (number, number, string)!");
    peer->lastInt = int32_t(lua_tointeger(L, 2));
    peer->lastFloat = float(lua_tonumber(L, 3));
    peer->lastString = lua_tostring(L, 4);
    ++peer->methodCalls;
    return 0;
}

int PeerIndex(lua_State* L)
{
    PeerObject* peer = CheckPeer(L);
    const char* key = luaL_checkstring(L, 2);
    if (std::strcmp(key, "value") == 0) {
        lua_pushinteger(L, peer->value);
        return 1;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    return 1;
}

void PushPeer(lua_State* L, PeerObject* peer)
{
    *static_cast<PeerObject**>(lua_newuserdata(L, sizeof(PeerObject*))) = peer;
    if (luaL_newmetatable(L, kPeerMetatable)) {
        lua_newtable(L);
        lua_pushcfunction(L, &PeerMethod);
        lua_setfield(L, -2, "Method");
        lua_pushcclosure(L, &PeerIndex, 1);
        lua_setfield(L, -2, "__index");
    }
    lua_setmetatable(L, -2);
}

// Runs `loop` with the object on the top of the stack as its argument.
void RunLoop(benchmark::State& state, lua_State* L, const char* loop)
{
    const int object = lua_gettop(L);
    if (luaL_loadstring(L, loop) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    const int function = lua_gettop(L);
    for (auto _ : state) {
        lua_pushvalue(L, function);
        lua_pushvalue(L, object);
        if (lua_pcall(L, 1, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCallsPerIteration);
}

void Ours(benchmark::State& state, const char* loop)
{
    tvk::test::ScriptTestState script;
    tvk::test::TestLeaf* leaf = script.world.MakeLeaf();
    ScriptBinding<tvk::test::TestLeaf>::Push(script.L(), leaf, false);
    RunLoop(state, script.L(), loop);
    benchmark::DoNotOptimize(leaf->methodCalls);
}

void Peer(benchmark::State& state, const char* loop)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    PeerObject peer;
    PushPeer(L, &peer);
    RunLoop(state, L, loop);
    benchmark::DoNotOptimize(peer.methodCalls);
    lua_close(L);
}

void OursMethodCall(benchmark::State& state) { Ours(state, kMethodLoop); }
void PeerMethodCall(benchmark::State& state) { Peer(state, kMethodLoop); }
void OursPropertyRead(benchmark::State& state) { Ours(state, kPropertyLoop); }
void PeerPropertyRead(benchmark::State& state) { Peer(state, kPropertyLoop); }

BENCHMARK(OursMethodCall)->Name("ours:script_method_call_x1000");
BENCHMARK(PeerMethodCall)->Name("peer:script_method_call_x1000");
BENCHMARK(OursPropertyRead)->Name("ours:script_property_read_x1000")->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
BENCHMARK(PeerPropertyRead)->Name("peer:script_property_read_x1000")->Repetitions(tvk::bench::Repeats(5))->ReportAggregatesOnly(true);
TVK_BENCH_AIM("script_method_call_x1000", 0.667);  // within 1.5x of the hand-written call
TVK_BENCH_AIM("script_property_read_x1000", 0.667);  // within 1.5x of the hand-written call

}  // namespace
