// ScriptColor.h: the script class "COLOR" over the engine's plain `COLOR`.
//
// Scripts make colours with COLOR:new(r, g, b, a) or COLOR:new(c) (a copy), read and write the
// components r, g, b and a, and use + and - (colours), * (a colour or a number), / (a number, by
// its single-precision reciprocal), == (exact) and tostring ("COLOR{1.000, 0.000, 0.000, 1.000}").
// Unlike the engine's compound operators, the script operators act on all four components, alpha
// included. Results are new Lua-owned values.
//
// An engine object that hands scripts a view of a colour it keeps (a fog's or corona's "Color",
// carrying the object's liveness handle) watches that colour: after every component a script writes
// through any view of it, the object is told, so that what it derives from the colour follows.
// Main thread.
#pragma once

#include "foundation/math/Color.h"
#include "script/ScriptBinding.h"

template <>
struct luaTypeKeyword<COLOR> {
    static constexpr const char* value = "struct";
};

// The script members of COLOR; each takes the receiver and the frame.
struct ScriptColor {
    // COLOR:new(...): four numbers, or one colour to copy.
    static COLOR Construct(luaParams& params);

    static void getr(COLOR& c, luaParams& params);
    static void getg(COLOR& c, luaParams& params);
    static void getb(COLOR& c, luaParams& params);
    static void geta(COLOR& c, luaParams& params);
    static void setr(COLOR& c, luaParams& params);
    static void setg(COLOR& c, luaParams& params);
    static void setb(COLOR& c, luaParams& params);
    static void seta(COLOR& c, luaParams& params);

    static void luaOPAdd(COLOR& c, luaParams& params);
    static void luaOPSub(COLOR& c, luaParams& params);
    static void luaOPMul(COLOR& c, luaParams& params);
    static void luaOPDiv(COLOR& c, luaParams& params);
    static void luaOPEq(COLOR& c, luaParams& params);
    static void luaOPStr(COLOR& c, luaParams& params);

    // The class declaration, run from the registration table.
    static void Declare();

    // `written` runs with `owner` after a script writes a component of `value`; an object watches
    // its colour from construction to destruction.
    static void Watch(const COLOR* value, void (*written)(void* owner), void* owner);
    static void Unwatch(const COLOR* value);
    static void NotifyWritten(const COLOR* value);
};
