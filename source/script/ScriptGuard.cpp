#include "script/ScriptGuard.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <lua.hpp>

#include "platform/NativeThread.h"

namespace tvk {

namespace {

// Instructions between two looks of the count hook.
constexpr int kBudgetStep = 1000;

uint64_t g_budget = kDefaultScriptBudget;

}  // namespace

// The count hook, with access to the entries' counter.
struct ScriptBudget {
    static void Hook(lua_State* L, lua_Debug*);
};

void ScriptBudget::Hook(lua_State* L, lua_Debug*)
{
    const auto hook = &ScriptBudget::Hook;
    const bool stopping = lua_gethookcount(L) == 1;
    uint64_t& used = ScriptEntry::s_used;
    used += stopping ? 1 : kBudgetStep;
    if (used <= g_budget) {
        // A thread left stopping by an earlier call counts in steps again.
        if (stopping) lua_sethook(L, hook, LUA_MASKCOUNT, kBudgetStep);
        return;
    }
    // From now on every instruction of this thread raises, until the outermost entry returns.
    if (!stopping) lua_sethook(L, hook, LUA_MASKCOUNT, 1);
    lua_Debug where;
    const bool known = lua_getstack(L, 0, &where) && lua_getinfo(L, "Sl", &where);
    char budget[24];
    std::snprintf(budget, sizeof budget, "%llu", static_cast<unsigned long long>(g_budget));
    lua_pushfstring(L, "script %s stopped at line %d: more than %s instructions without returning",
                    known ? where.short_src : "?", known ? where.currentline : -1, budget);
    lua_error(L);
}

bool ScriptEntry::NativeRoomLeft() { return platform::StackRemaining() >= kNativeReserve; }

uint64_t ScriptBudgetFromEnvironment()
{
    const char* text = std::getenv("TVK_SCRIPT_BUDGET");
    if (!text || *text < '0' || *text > '9') return kDefaultScriptBudget;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    return errno == 0 && *end == '\0' && value > 0 ? uint64_t(value) : kDefaultScriptBudget;
}

void InstallScriptBudget(lua_State* L, uint64_t instructions)
{
    g_budget = instructions;
    ScriptEntry::s_used = 0;
    if (L) lua_sethook(L, &ScriptBudget::Hook, LUA_MASKCOUNT, kBudgetStep);
}

}  // namespace tvk
