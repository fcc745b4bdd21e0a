// SceneScriptArgs.h: the argument checks of the scene classes' script setters. Each reads argument
// 1 of the frame or raises the setter's own error text (a Lua error, which unwinds with longjmp:
// callers hold no object with a destructor across them).
#pragma once

#include "foundation/math/Color.h"
#include "script/ScriptBinding.h"
#include "script/ScriptColor.h"

namespace tvk {

// A number (or a string that converts to one).
inline float SceneNumberArg(luaParams& params, const char* error)
{
    if (!params.IsNumber(1)) params.Error(error);
    return params.GetFloat(1);
}

// A boolean; a number is refused.
inline bool SceneBoolArg(luaParams& params, const char* error)
{
    if (!params.IsBoolean(1)) params.Error(error);
    return params.GetBool(1);
}

// A COLOR userdata.
inline const COLOR& SceneColorArg(luaParams& params, const char* error)
{
    if (!params.IsUserData(1)) params.Error(error);
    return *params.GetObject<COLOR>(1);
}

}  // namespace tvk
