// ScriptVector3.h: the script class "VECTOR3" over the engine's plain `VECTOR3`.
//
// Scripts make vectors with VECTOR3:new(x, y, z) or VECTOR3:new(v) (a copy), read and write the
// components x, y and z, normalise in place with v:MakeNormalized(), and use + and - (vectors),
// * (a vector: component-wise, or a number), / (a number, by its single-precision reciprocal),
// unary -, == (exact) and tostring ("VECTOR3{1.000, 2.000, 3.000}"). Results are new Lua-owned
// values. The value type itself stays plain data; its script members live here.
#pragma once

#include "foundation/math/Vector.h"
#include "script/ScriptBinding.h"

template <>
struct luaTypeKeyword<VECTOR3> {
    static constexpr const char* value = "struct";
};

// The script members of VECTOR3; each takes the receiver and the frame.
struct ScriptVector3 {
    // VECTOR3:new(...): three numbers, or one vector to copy.
    static VECTOR3 Construct(luaParams& params);

    static void getx(VECTOR3& v, luaParams& params);
    static void gety(VECTOR3& v, luaParams& params);
    static void getz(VECTOR3& v, luaParams& params);
    static void setx(VECTOR3& v, luaParams& params);
    static void sety(VECTOR3& v, luaParams& params);
    static void setz(VECTOR3& v, luaParams& params);

    static void MakeNormalized(VECTOR3& v, luaParams& params);

    static void luaOPAdd(VECTOR3& v, luaParams& params);
    static void luaOPSub(VECTOR3& v, luaParams& params);
    static void luaOPMul(VECTOR3& v, luaParams& params);
    static void luaOPDiv(VECTOR3& v, luaParams& params);
    static void luaOPUnm(VECTOR3& v, luaParams& params);
    static void luaOPEq(VECTOR3& v, luaParams& params);
    static void luaOPStr(VECTOR3& v, luaParams& params);

    // The class declaration, run from the registration table.
    static void Declare();
};
