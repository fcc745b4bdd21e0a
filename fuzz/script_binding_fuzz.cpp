// Arbitrary script text against the bound test classes and the value classes, in a fresh Lua state
// per input: wrong types, wrong counts, foreign userdata, casts, deleted objects and views must all
// end in Lua errors, never in a crash or a read of freed memory. Runtime is bounded by an
// instruction-count hook and memory by a capped allocator; library functions that run unbounded
// inside C (pattern matching, string.rep) or load code other than text are removed, and so is
// newproxy: a finalizer set on a proxy would run script code in the middle of any engine call that
// allocates, which the engine does not allow scripts.
#include <lua.hpp>

#include <cstdlib>
#include <cstring>

#include "script/ScriptBinding.h"
#include "script/StaticRegistrations.h"
#include "support/ScriptTestClasses.h"

namespace {

// Every binding path a script can reach takes a few thousand instructions at most; what runs
// longer only repeats them, and would keep the fuzzer from trying new inputs (a loop of 20 million
// instructions took seconds), so an input stops after 100,000.
constexpr size_t kMemoryCap = 8u << 20;
constexpr int kHookInterval = 100;  // instructions between hook calls
constexpr int kMaxHookCalls = 1000;

struct Limits {
    size_t used = 0;
    int hookCalls = 0;
};

Limits* g_limits = nullptr;

void* CappedAlloc(void* ud, void* ptr, size_t osize, size_t nsize)
{
    auto* limits = static_cast<Limits*>(ud);
    if (nsize == 0) {
        limits->used -= osize;
        std::free(ptr);
        return nullptr;
    }
    // Lua expects shrinking never to fail; growing past the cap is a memory error.
    if (nsize > osize && limits->used - osize + nsize > kMemoryCap) return nullptr;
    void* block = std::realloc(ptr, nsize);
    if (block) limits->used = limits->used - osize + nsize;
    return block;
}

void CountHook(lua_State* L, lua_Debug*)
{
    if (++g_limits->hookCalls > kMaxHookCalls) luaL_error(L, "instruction limit reached");
}

struct Setup {
    tvk::test::TestWorld* world;
};

void Remove(lua_State* L, const char* table, const char* name)
{
    if (table) {
        lua_getglobal(L, table);
        lua_pushnil(L);
        lua_setfield(L, -2, name);
        lua_pop(L, 1);
    } else {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
}

int SetUpState(lua_State* L)
{
    auto* setup = static_cast<Setup*>(lua_touserdata(L, 1));
    tvk::test::OpenScriptTestLibraries(L);
    for (const char* name : {"dofile", "loadfile", "load", "loadstring", "print", "newproxy"}) Remove(L, nullptr, name);
    for (const char* name : {"find", "match", "gmatch", "gsub", "rep", "dump"}) Remove(L, "string", name);
    tvk::RegisterScriptClasses(L);
    ScriptBinding<tvk::test::TestWorld>::PublishGlobal(L, setup->world);
    ScriptBinding<tvk::test::TestLeaf>::Push(L, setup->world->MakeLeaf(), false);
    lua_setglobal(L, "leaf");
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::DeclareScriptTestClasses();
    // Only script text: precompiled chunks are not script input.
    if (size > 0 && data[0] == LUA_SIGNATURE[0]) return 0;

    Limits limits;
    g_limits = &limits;
    tvk::test::TestWorld world;
    lua_State* L = lua_newstate(&CappedAlloc, &limits);
    if (!L) return 0;
    Setup setup{&world};
    if (lua_cpcall(L, &SetUpState, &setup) == 0) {
        lua_sethook(L, &CountHook, LUA_MASKCOUNT, kHookInterval);
        if (luaL_loadbuffer(L, reinterpret_cast<const char*>(data), size, "fuzz") == 0) lua_pcall(L, 0, 0, 0);
        lua_settop(L, 0);
        lua_pushcfunction(L, [](lua_State* state) { return lua_gc(state, LUA_GCCOLLECT, 0); });
        lua_pcall(L, 0, 0, 0);
    }
    lua_close(L);
    g_limits = nullptr;
    return 0;
}
