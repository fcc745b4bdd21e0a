// luaParams.h: the argument and result frame of every bound member function, also used to call
// script functions.
//
// A bound function reads its arguments by position (1 is the first argument after the receiver),
// pushes its results through the frame, which counts them, and reports misuse with `Error`. The
// receiver stays on the stack below the arguments while the function runs, so a Lua-owned receiver
// cannot be collected under it. Reading an argument that was not passed gives the "absent" answer
// of each accessor (false, 0, null), never a read outside the frame.
//
// Engine code that calls a script function pushes the call's arguments with the PushCall*
// operations, which count call arguments instead of results.
//
// Lua errors unwind with longjmp: `Error`, `GetObject` and every push may raise, so the calling
// function must hold no C++ object with a destructor at that point.
#pragma once

#include <lua.hpp>

#include "script/ScriptHandle.h"

class luaScript;
struct VECTOR3;
struct COLOR;
template <class T>
class ScriptBinding;

class luaParams {
public:
    luaParams() = default;
    // A frame over the values on the stack above the first `receiverSlots` values.
    explicit luaParams(lua_State* L, int32_t receiverSlots = 0) { Reset(L, receiverSlots); }

    void Reset(lua_State* L, int32_t receiverSlots = 0)
    {
        m_state = L;
        m_base = L ? receiverSlots : 0;
        m_args = L ? lua_gettop(L) - m_base : 0;
        if (m_args < 0) m_args = 0;
        m_results = 0;
        m_call_args = 0;
        m_room = 0;
    }
    // The caller knows that `slots` more values fit on the stack without a check (a thread the
    // engine has just emptied always holds the library's minimum).
    void AssumeRoom(int32_t slots) { m_room = slots; }

    lua_State* GetState() const { return m_state; }
    int32_t GetArgCount() const { return m_args; }
    int32_t GetResultCount() const { return m_results; }
    int32_t GetCallArgCount() const { return m_call_args; }
    // The results a bound call returns to Lua: the reported count, limited to the values really
    // pushed above the frame (a function that reports more than it pushed cannot hand Lua slots
    // from below its frame).
    int32_t GetResultsOnStack() const
    {
        const int32_t pushed = m_state ? lua_gettop(m_state) - m_base - m_args : 0;
        return m_results < 0 || pushed < 0 ? 0 : (m_results < pushed ? m_results : pushed);
    }

    // Argument n is a number or a string convertible to one.
    bool IsNumber(int32_t n) const { return Has(n) && lua_isnumber(m_state, Slot(n)); }
    // Argument n is a string or a number.
    bool IsString(int32_t n) const { return Has(n) && lua_isstring(m_state, Slot(n)); }
    bool IsBoolean(int32_t n) const { return Has(n) && lua_type(m_state, Slot(n)) == LUA_TBOOLEAN; }
    // The Lua type of argument n (LUA_TNONE when absent): for the checks that must tell a string
    // from a number.
    int GetType(int32_t n) const { return Has(n) ? lua_type(m_state, Slot(n)) : LUA_TNONE; }
    // Argument n is a full or a light userdata.
    bool IsUserData(int32_t n) const { return Has(n) && lua_isuserdata(m_state, Slot(n)); }

    // The scripting library's integer conversion (0 when not convertible), cut to 32 bits.
    int32_t GetInt(int32_t n) const { return Has(n) ? int32_t(lua_tointeger(m_state, Slot(n))) : 0; }
    // Argument n read as an index, the one rule for every index a script passes: true, with the
    // value, when it is a number (or a numeric string) holding a whole value of the signed 32-bit
    // range; false for anything else (fractions, values beyond the range, NaN, not a number), which
    // the caller answers as it answers an index outside its list. Never cut or rounded.
    bool GetIndex(int32_t n, int32_t& index) const;
    // The number as the scripting library holds it (0 when not convertible).
    double GetNumber(int32_t n) const { return Has(n) ? double(lua_tonumber(m_state, Slot(n))) : 0.0; }
    // The number narrowed to float (0 when not convertible).
    float GetFloat(int32_t n) const { return Has(n) ? float(lua_tonumber(m_state, Slot(n))) : 0.0f; }
    // The text of a string, or of a number (converted in place); null for other values. Valid while
    // the argument is on the stack.
    const char* GetString(int32_t n) const { return Has(n) ? lua_tostring(m_state, Slot(n)) : nullptr; }
    // False for nil, false and absent arguments, true for everything else.
    bool GetBool(int32_t n) const { return Has(n) && lua_toboolean(m_state, Slot(n)); }
    // Argument n as an object of class T (or of a class derived from it); anything else raises the
    // binding's argument error.
    template <class T>
    T* GetObject(int32_t n) const;
    // Argument n as an object of class T (or derived), or null when it is anything else (or its
    // object is gone); never raises.
    template <class T>
    T* TestObject(int32_t n) const;

    // Results.
    void PushNil() { PushNilTo(m_results); }
    void PushBool(bool value) { PushBoolTo(m_results, value); }
    void PushInt(int32_t value) { PushIntTo(m_results, value); }
    void PushFloat(float value) { PushFloatTo(m_results, value); }
    void PushString(const char* text) { PushStringTo(m_results, text); }  // null pushes nil
    // The object as its class T (nil for a null object or when T is not bound). `guard` defaults to
    // the object's own handle when T is script-tracked; a view into another object passes that
    // object's handle. Only value classes can be owned by Lua.
    template <class T>
    void Push(T* object, bool ownedByLua = false);
    template <class T>
    void Push(T* object, bool ownedByLua, tvk::ScriptHandle guard);
    // The object (typed as T) as an object of the bound class of that name when its run-time type
    // is that class or derives from it; nil otherwise. For objects whose class the caller cannot
    // name, such as a level object pushed by its own type name.
    template <class T>
    void PushAs(const char* className, T* object);
    void PushVECTOR3(VECTOR3* vector, bool ownedByLua);
    void PushVECTOR3(const VECTOR3& value);  // a new Lua-owned copy
    void PushCOLOR(COLOR* color, bool ownedByLua);
    void PushCOLOR(const COLOR& value);      // a new Lua-owned copy

    // Arguments of a script function about to be called.
    void PushCallNil() { PushNilTo(m_call_args); }
    void PushCallBool(bool value) { PushBoolTo(m_call_args, value); }
    void PushCallInt(int32_t value) { PushIntTo(m_call_args, value); }
    void PushCallFloat(float value) { PushFloatTo(m_call_args, value); }
    void PushCallString(const char* text) { PushStringTo(m_call_args, text); }
    template <class T>
    void PushCall(T* object, bool ownedByLua = false);

    // Raises the message as a script error (no position prefix).
    [[noreturn]] void Error(const char* message) const;

    // The script whose thread is the frame's state, or null.
    luaScript* GetScript() const;

private:
    bool Has(int32_t n) const { return n >= 1 && n <= m_args; }
    int Slot(int32_t n) const { return m_base + n; }
    static constexpr int32_t kPushBatch = 16;
    // Room for one more value on the stack, else a script error; the stack is checked a batch of
    // values at a time.
    void Room()
    {
        if (m_room > 0) --m_room;
        else ReserveBatch();
    }
    void ReserveBatch();
    // Push one value and count it as a result or as a call argument.
    void PushNilTo(int32_t& counter)
    {
        Room();
        lua_pushnil(m_state);
        ++counter;
    }
    void PushBoolTo(int32_t& counter, bool value);
    void PushIntTo(int32_t& counter, int32_t value);
    void PushFloatTo(int32_t& counter, float value);
    void PushStringTo(int32_t& counter, const char* text);

    int32_t m_args = 0;       // values on the stack when the frame was made, receiver excluded
    int32_t m_results = 0;    // results pushed
    int32_t m_call_args = 0;  // call arguments pushed
    lua_State* m_state = nullptr;
    int32_t m_base = 0;       // stack slots below argument 1 (the receiver)
    int32_t m_room = 0;       // pushes that fit before the stack is checked again
};
