// LuaEval.h: runs a piece of Lua in a state (or thread) and describes what it returned.
#pragma once

#include <string>

struct lua_State;

namespace tvk::test {

// The results joined by "," (nil, booleans, numbers and strings as text, other values as their
// type name), or "error: " and the message. The chunk is named "test"; the stack is left as found.
std::string EvalLua(lua_State* L, const std::string& code);

}  // namespace tvk::test
