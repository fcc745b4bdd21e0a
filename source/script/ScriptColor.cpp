/*
 * Implements the script class COLOR: construction, component access, operators and text output.
 * Arithmetic builds a new colour and returns it by value through PushCOLOR, while the component
 * setters write into the receiver and then call NotifyWritten. That looks the receiver's address
 * up in a shared list filled by Watch, so an engine object learns of writes to a colour it keeps.
 */
#include "script/ScriptColor.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "script/ScriptValueClass.h"

namespace {

// Room for four components of any magnitude ("%.3f" of the most negative float is 44 characters).
constexpr size_t kTextBufferSize = 224;

COLOR Scaled(const COLOR& c, float s) { return COLOR(c.r * s, c.g * s, c.b * s, c.a * s); }

// `value` serves only as an address to compare and is never read through; `owner` is handed back
// to `written` untouched.
struct WatchedColor {
    const COLOR* value;
    void (*written)(void*);
    void* owner;
};
// Few colours are watched (one per fog or corona): a list searched in full.
std::vector<WatchedColor> s_watched;

}  // namespace

// The count must match exactly: three or five numbers reach the error. No return follows Error, so
// this relies on Error not returning.
COLOR ScriptColor::Construct(luaParams& params)
{
    if (params.GetArgCount() == 4 && params.IsNumber(1) && params.IsNumber(2) && params.IsNumber(3) &&
        params.IsNumber(4))
        return COLOR(params.GetFloat(1), params.GetFloat(2), params.GetFloat(3), params.GetFloat(4));
    if (params.GetArgCount() == 1 && params.IsUserData(1)) return *params.GetObject<COLOR>(1);
    params.Error("COLOR:new Wrong params! expected number!");
}

void ScriptColor::getr(COLOR& c, luaParams& params) { params.PushFloat(c.r); }
void ScriptColor::getg(COLOR& c, luaParams& params) { params.PushFloat(c.g); }
void ScriptColor::getb(COLOR& c, luaParams& params) { params.PushFloat(c.b); }
void ScriptColor::geta(COLOR& c, luaParams& params) { params.PushFloat(c.a); }
void ScriptColor::setr(COLOR& c, luaParams& params)
{
    tvk::SetScriptComponent(c.r, params, "COLOR.r: Wrong param! expected number!");
    // Notified after the write, so the callback already sees the new component.
    NotifyWritten(&c);
}
void ScriptColor::setg(COLOR& c, luaParams& params)
{
    tvk::SetScriptComponent(c.g, params, "COLOR.g: Wrong param! expected number!");
    NotifyWritten(&c);
}
void ScriptColor::setb(COLOR& c, luaParams& params)
{
    tvk::SetScriptComponent(c.b, params, "COLOR.b: Wrong param! expected number!");
    NotifyWritten(&c);
}
void ScriptColor::seta(COLOR& c, luaParams& params)
{
    tvk::SetScriptComponent(c.a, params, "COLOR.a: Wrong param! expected number!");
    NotifyWritten(&c);
}

void ScriptColor::Watch(const COLOR* value, void (*written)(void*), void* owner)
{
    // Keeps at most one entry per colour: watching again replaces the earlier callback and owner.
    Unwatch(value);
    s_watched.push_back({value, written, owner});
}

void ScriptColor::Unwatch(const COLOR* value)
{
    // Does nothing when the colour is not watched.
    std::erase_if(s_watched, [&](const WatchedColor& entry) { return entry.value == value; });
}

void ScriptColor::NotifyWritten(const COLOR* value)
{
    // Matches by address, so writing to a copy of a watched colour tells nobody. Returning right
    // after the callback also means the loop never continues over a list the callback may have
    // changed.
    for (const WatchedColor& entry : s_watched)
        if (entry.value == value) {
            entry.written(entry.owner);
            return;
        }
}

void ScriptColor::luaOPAdd(COLOR& c, luaParams& params)
{
    const COLOR& d = tvk::ScriptValueOperand<COLOR>(params, "COLOR.__add: Wrong param! expected COLOR!");
    params.PushCOLOR(COLOR(c.r + d.r, c.g + d.g, c.b + d.b, c.a + d.a));
}

void ScriptColor::luaOPSub(COLOR& c, luaParams& params)
{
    const COLOR& d = tvk::ScriptValueOperand<COLOR>(params, "COLOR.__sub: Wrong param! expected COLOR!");
    params.PushCOLOR(COLOR(c.r - d.r, c.g - d.g, c.b - d.b, c.a - d.a));
}

void ScriptColor::luaOPMul(COLOR& c, luaParams& params)
{
    // Userdata is tested first; GetObject raises the argument error when it is not a COLOR.
    if (params.IsUserData(1)) params.PushCOLOR(c * *params.GetObject<COLOR>(1));
    else if (params.IsNumber(1)) params.PushCOLOR(Scaled(c, params.GetFloat(1)));
    else params.Error("COLOR.__mul: Wrong param! expected COLOR or number!");
}

void ScriptColor::luaOPDiv(COLOR& c, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("COLOR.__div: Wrong param! expected COLOR!");
    // Dividing by 4 scales by 0.25, so a component of 0.8 becomes 0.2, alpha likewise.
    params.PushCOLOR(Scaled(c, 1.0f / params.GetFloat(1)));
}

void ScriptColor::luaOPEq(COLOR& c, luaParams& params)
{
    const COLOR& d = tvk::ScriptValueOperand<COLOR>(params, "COLOR.__eq: Wrong params! expected COLOR!");
    // Exact float comparison without tolerance; a NaN component makes a colour unequal even to
    // itself.
    params.PushBool(c.r == d.r && c.g == d.g && c.b == d.b && c.a == d.a);
}

void ScriptColor::luaOPStr(COLOR& c, luaParams& params)
{
    // Four components of 44 characters, 13 of fixed text and the terminator make 190 bytes, within
    // the 224 available.
    char text[kTextBufferSize];
    std::snprintf(text, sizeof text, "COLOR{%.3f, %.3f, %.3f, %.3f}", c.r, c.g, c.b, c.a);
    params.PushString(text);
}

// DeclareConstructor is also what sets the value size; with a size of zero PushValue pushes nil,
// and the arithmetic operators would return nil.
void ScriptColor::Declare()
{
    ScriptBinding<COLOR>::Register("COLOR")
        .DeclareConstructor(&Construct)
        .DeclareProperty("r", &getr, &setr)
        .DeclareProperty("g", &getg, &setg)
        .DeclareProperty("b", &getb, &setb)
        .DeclareProperty("a", &geta, &seta)
        .DeclareOperator(LUA_OP_ADD, &luaOPAdd)
        .DeclareOperator(LUA_OP_SUB, &luaOPSub)
        .DeclareOperator(LUA_OP_MUL, &luaOPMul)
        .DeclareOperator(LUA_OP_DIV, &luaOPDiv)
        .DeclareOperator(LUA_OP_EQ, &luaOPEq)
        .DeclareOperator(LUA_OP_TOSTRING, &luaOPStr);
}

void luaParams::PushCOLOR(COLOR* color, bool ownedByLua) { Push(color, ownedByLua); }

// Counts one result even when PushValue leaves nil, since a stack slot is filled either way.
void luaParams::PushCOLOR(const COLOR& value)
{
    Room();
    ScriptBinding<COLOR>::PushValue(m_state, value);
    ++m_results;
}
