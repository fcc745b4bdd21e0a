/*
 * Strict index reading, counted pushes, error raising and the running-script lookup behind the
 * frame. Each push reserves stack room first, which may raise, and bumps its counter only once the
 * value is on the stack.
 */
#include "script/luaParams.h"

#include <cmath>
#include <cstdint>

#include "script/luaBind.h"

bool luaParams::GetIndex(int32_t n, int32_t& index) const
{
    if (!IsNumber(n)) return false;
    const lua_Number value = lua_tonumber(m_state, Slot(n));
    // The comparisons are false for NaN; the range is checked before any conversion.
    if (!(value >= lua_Number(INT32_MIN) && value <= lua_Number(INT32_MAX)) || std::floor(value) != value) return false;
    // Exact by now: 3.0 and "3" give 3, while 2.5 and 2147483648 were refused above.
    index = int32_t(value);
    return true;
}

void luaParams::ReserveBatch()
{
    luaL_checkstack(m_state, kPushBatch, "too many values pushed by a script function");
    // The push that got here takes one of the 16 slots, so 15 more pass unchecked.
    m_room = kPushBatch - 1;
}

void luaParams::PushBoolTo(int32_t& counter, bool value)
{
    Room();
    lua_pushboolean(m_state, value);
    ++counter;
}

void luaParams::PushIntTo(int32_t& counter, int32_t value)
{
    Room();
    lua_pushinteger(m_state, value);
    ++counter;
}

void luaParams::PushFloatTo(int32_t& counter, float value)
{
    Room();
    lua_pushnumber(m_state, value);
    ++counter;
}

void luaParams::PushStringTo(int32_t& counter, const char* text)
{
    // Counted as nil, so later values keep their positions; PushNilTo reserves its own slot.
    if (!text) return PushNilTo(counter);
    Room();
    lua_pushstring(m_state, text);
    ++counter;
}

void luaParams::Error(const char* message) const
{
    lua_pushstring(m_state, message ? message : "");
    lua_error(m_state);
    __builtin_unreachable();
}

luaScript* luaParams::GetScript() const
{
    lua_State* L = m_state;
    if (!L) return nullptr;
    // The runtime keeps thread -> script in the registry, out of every script's reach.
    luaL_checkstack(L, 1, "looking up the running script");
    lua_pushlightuserdata(L, L);
    lua_rawget(L, LUA_REGISTRYINDEX);
    luaScript* script = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? static_cast<luaScript*>(lua_touserdata(L, -1)) : nullptr;
    // Restores the top, which GetResultsOnStack measures.
    lua_pop(L, 1);
    return script;
}
