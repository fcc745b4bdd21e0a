/*
 * Gives Lua scripts construction, component access and arithmetic on VECTOR3. Declare hands the
 * functions to the binding, which calls members with the receiver already checked and the other
 * arguments numbered from 1. Arithmetic pushes a fresh value, while the setters and MakeNormalized
 * write through the receiver.
 */
#include "script/ScriptVector3.h"

#include <cstdio>

#include "script/ScriptValueClass.h"

namespace {

// Room for three components of any magnitude ("%.3f" of the most negative float is 44 characters).
constexpr size_t kVectorTextSize = 192;

}  // namespace

VECTOR3 ScriptVector3::Construct(luaParams& params)
{
    // The count must match exactly: two or four numbers fall through to the error.
    if (params.GetArgCount() == 3 && params.IsNumber(1) && params.IsNumber(2) && params.IsNumber(3))
        return VECTOR3(params.GetFloat(1), params.GetFloat(2), params.GetFloat(3));
    if (params.GetArgCount() == 1 && params.IsUserData(1)) return *params.GetObject<VECTOR3>(1);
    params.Error("VECTOR3:new Wrong params! expected number!");
}

void ScriptVector3::getx(VECTOR3& v, luaParams& params) { params.PushFloat(v.x); }
void ScriptVector3::gety(VECTOR3& v, luaParams& params) { params.PushFloat(v.y); }
void ScriptVector3::getz(VECTOR3& v, luaParams& params) { params.PushFloat(v.z); }
// For v.x = 5 the binding removes the key from the stack, so 5 arrives as argument 1.
void ScriptVector3::setx(VECTOR3& v, luaParams& params) { tvk::SetScriptComponent(v.x, params, "VECTOR3.x: Wrong param! expected number!"); }
void ScriptVector3::sety(VECTOR3& v, luaParams& params) { tvk::SetScriptComponent(v.y, params, "VECTOR3.y: Wrong param! expected number!"); }
void ScriptVector3::setz(VECTOR3& v, luaParams& params) { tvk::SetScriptComponent(v.z, params, "VECTOR3.z: Wrong param! expected number!"); }

void ScriptVector3::MakeNormalized(VECTOR3& v, luaParams&) { v.MakeNormalized(); }

void ScriptVector3::luaOPAdd(VECTOR3& v, luaParams& params)
{
    params.PushVECTOR3(v + tvk::ScriptValueOperand<VECTOR3>(params, "VECTOR3.__add: Wrong param! expected VECTOR3!"));
}

void ScriptVector3::luaOPSub(VECTOR3& v, luaParams& params)
{
    params.PushVECTOR3(v - tvk::ScriptValueOperand<VECTOR3>(params, "VECTOR3.__sub: Wrong param! expected VECTOR3!"));
}

void ScriptVector3::luaOPMul(VECTOR3& v, luaParams& params)
{
    // The left operand is the receiver, so v * 2 gets here with 2 as argument 1, while 2 * v
    // already fails the receiver check in CallMember.
    if (params.IsUserData(1)) params.PushVECTOR3(v.MulComponents(*params.GetObject<VECTOR3>(1)));
    else if (params.IsNumber(1)) params.PushVECTOR3(v * params.GetFloat(1));
    else params.Error("VECTOR3.__mul: Wrong param! expected VECTOR3 or number!");
}

void ScriptVector3::luaOPDiv(VECTOR3& v, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("VECTOR3.__div: Wrong param! expected VECTOR3!");
    // Dividing by 4 multiplies by 0.25. A zero divisor raises no error: its reciprocal is
    // infinite, which turns zero components into NaN.
    params.PushVECTOR3(v * (1.0f / params.GetFloat(1)));
}

void ScriptVector3::luaOPUnm(VECTOR3& v, luaParams& params) { params.PushVECTOR3(VECTOR3(-v.x, -v.y, -v.z)); }

void ScriptVector3::luaOPEq(VECTOR3& v, luaParams& params)
{
    // Lua compares identity first, so a vector holding NaN still equals itself but not a copy of
    // itself.
    const VECTOR3& w = tvk::ScriptValueOperand<VECTOR3>(params, "VECTOR3.__eq: Wrong params! expected VECTOR3!");
    params.PushBool(v.x == w.x && v.y == w.y && v.z == w.z);
}

void ScriptVector3::luaOPStr(VECTOR3& v, luaParams& params)
{
    // The longest text needs 8 + 3 * 44 + 2 * 2 + 1 characters and the terminator, 146 bytes, so
    // nothing is cut off.
    char text[kVectorTextSize];
    std::snprintf(text, sizeof text, "VECTOR3{%.3f, %.3f, %.3f}", v.x, v.y, v.z);
    params.PushString(text);
}

void ScriptVector3::Declare()
{
    ScriptBinding<VECTOR3>::Register("VECTOR3")
        .DeclareConstructor(&Construct)
        .DeclareProperty("x", &getx, &setx)
        .DeclareProperty("y", &gety, &sety)
        .DeclareProperty("z", &getz, &setz)
        .DeclareMethod("MakeNormalized", &MakeNormalized)
        .DeclareOperator(LUA_OP_ADD, &luaOPAdd)
        .DeclareOperator(LUA_OP_SUB, &luaOPSub)
        .DeclareOperator(LUA_OP_MUL, &luaOPMul)
        .DeclareOperator(LUA_OP_DIV, &luaOPDiv)
        .DeclareOperator(LUA_OP_UNM, &luaOPUnm)
        .DeclareOperator(LUA_OP_EQ, &luaOPEq)
        .DeclareOperator(LUA_OP_TOSTRING, &luaOPStr);
}

void luaParams::PushVECTOR3(VECTOR3* vector, bool ownedByLua) { Push(vector, ownedByLua); }

void luaParams::PushVECTOR3(const VECTOR3& value)
{
    Room();
    ScriptBinding<VECTOR3>::PushValue(m_state, value);
    // PushValue sees only the Lua state, so the frame must count this result itself.
    ++m_results;
}
