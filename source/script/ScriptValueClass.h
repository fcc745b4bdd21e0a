// ScriptValueClass.h: argument checks shared by the script members of the value classes
// (VECTOR3, COLOR): a component assignment needs a number, an operator's right operand a value of
// the class; anything else raises the member's own message.
#pragma once

#include "script/ScriptBinding.h"

namespace tvk {

// Component := frame argument 1, which must pass Lua's number test.
inline void SetScriptComponent(float& component, luaParams& params, const char* message)
{
    if (!params.IsNumber(1)) params.Error(message);
    component = params.GetFloat(1);
}

// Frame argument 1 as a value of class T: a userdata of another kind raises `message`, a
// userdata of another class the binding's argument error.
template <class T>
const T& ScriptValueOperand(luaParams& params, const char* message)
{
    if (!params.IsUserData(1)) params.Error(message);
    return *params.GetObject<T>(1);
}

}  // namespace tvk
