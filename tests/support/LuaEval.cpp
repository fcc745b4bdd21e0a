/*
 * Runs a string as a chunk under a protected call and turns whatever it left above the old stack
 * top into text.
 */
#include "support/LuaEval.h"

#include <lua.hpp>

namespace tvk::test {

std::string EvalLua(lua_State* L, const std::string& code)
{
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        // An error value that is neither a string nor a number has no text and shows as "?".
        std::string message = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
        lua_settop(L, top);
        return message;
    }
    std::string text;
    for (int i = top + 1; i <= lua_gettop(L); ++i) {
        if (i > top + 1) text += ",";
        switch (lua_type(L, i)) {
        case LUA_TNIL: text += "nil"; break;
        case LUA_TBOOLEAN: text += lua_toboolean(L, i) ? "true" : "false"; break;
        case LUA_TNUMBER:
        case LUA_TSTRING: {
            // lua_tostring converts a number in its own stack slot, so it works on a copy and the
            // result keeps its type.
            lua_pushvalue(L, i);
            text += lua_tostring(L, -1);
            lua_pop(L, 1);
            break;
        }
        default: text += lua_typename(L, lua_type(L, i)); break;
        }
    }
    lua_settop(L, top);
    return text;
}

}  // namespace tvk::test
