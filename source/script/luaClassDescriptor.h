// luaClassDescriptor.h: what one script-visible class declares, independent of its C++ type.
//
// A descriptor is made once per bound class by its declaration (`ScriptBinding<T>::Register`) and
// lists the class's methods, properties and integer constants by the CRC-32 of their names, its
// operators, its bound parent and the hooks that convert between its C++ type and untyped
// pointers. The Lua side (luaBind.h) works only with descriptors; everything that needs the C++
// type lives in small functions that `ScriptBinding<T>` stores here.
//
// Member maps keep equal hashes in insertion order and every lookup finds the first of them, so
// when two names of one class hash alike, or a name is declared twice, the first declaration wins.
// Entries never move while the descriptor lives: Lua states refer to them by address.
//
// Descriptors are built on the main thread before any Lua state uses them and are read-only
// afterwards.
#pragma once

#include <deque>
#include <memory>
#include <typeinfo>

#include "foundation/Map.h"
#include "base/Types.h"
#include "script/ScriptHandle.h"

struct lua_State;
class luaParams;
struct luaClassDescriptor;

// Operator indices and the metamethods they are installed under.
enum luaOperatorIndex : int32_t {
    LUA_OP_ADD = 0,
    LUA_OP_SUB = 1,
    LUA_OP_MUL = 2,
    LUA_OP_DIV = 3,
    LUA_OP_MOD = 4,
    LUA_OP_UNM = 5,
    LUA_OP_EQ = 6,
    LUA_OP_LT = 7,
    LUA_OP_LE = 8,
    LUA_OP_TOSTRING = 9,
    LUA_OP_CONCAT = 10,
    LUA_OP_COUNT = 11,
};

// "__add" for LUA_OP_ADD and so on; null outside 0..10.
const char* luaOperatorMetamethod(int32_t index);

namespace tvk {
inline constexpr size_t kMaxScriptClassName = 63;
inline constexpr size_t kMaxScriptMemberName = 127;
}  // namespace tvk

// Stand-in class through which member function pointers of any bound class are stored; they are
// converted back to their own type before every call.
struct luaBindErasedClass {};

// A bound member (method, getter, setter or operator) in type-erased form: either a member
// function of the class or a free function taking the object first, plus the class's own thunk
// that converts both back.
struct luaMemberFunction {
    using Member = void (luaBindErasedClass::*)(luaParams&);
    using Function = void (*)();
    using Invoker = void (*)(const luaMemberFunction& self, void* object, luaParams& params);

    Member member = nullptr;
    Function function = nullptr;
    Invoker invoke = nullptr;

    bool IsSet() const { return invoke != nullptr; }
    void Call(void* object, luaParams& params) const { invoke(*this, object, params); }
};

enum class luaMemberKind : uint8_t { Method, Property, Constant };

// The part every member entry shares; the binding's lookups hand entries around through it.
struct luaMemberEntry {
    luaMemberKind kind = luaMemberKind::Method;
    char name[tvk::kMaxScriptMemberName + 1] = {};
    const luaClassDescriptor* owner = nullptr;  // the class that declared the member
};

struct luaMethodEntry : luaMemberEntry {
    luaMemberFunction function;
};

struct luaPropertyEntry : luaMemberEntry {
    luaMemberFunction getter;  // unset: the property cannot be read
    luaMemberFunction setter;  // unset: the property cannot be written
};

// Pushes the constant's current value and returns the number of values pushed.
using luaConstantPusher = int (*)(lua_State* L, const int32_t* value);

struct luaConstantEntry : luaMemberEntry {
    const int32_t* value = nullptr;  // read at every access
    luaConstantPusher pusher = nullptr;
};

struct luaOperatorEntry {
    int32_t index = 0;
    luaMemberFunction function;
    const luaClassDescriptor* owner = nullptr;
};

using LuaMethodMap = Map<uint32_t, luaMethodEntry>;
using LuaPropertyMap = Map<uint32_t, luaPropertyEntry>;
using LuaConstantMap = Map<uint32_t, luaConstantEntry>;

// Value classes (scripts may create them) keep Lua-owned objects inside the userdata itself.
struct luaValueHooks {
    // Builds a new object from the frame's arguments and pushes it as a Lua-owned value.
    void (*construct)(lua_State* L, luaParams& params, const luaClassDescriptor& cls) = nullptr;
    // Moves a heap object handed to Lua into a new Lua-owned value (pushed) and deletes the heap object.
    void (*adopt)(lua_State* L, void* heapObject, const luaClassDescriptor& cls) = nullptr;
    size_t size = 0;  // bytes of one object
};

struct luaClassDescriptor {
    char className[tvk::kMaxScriptClassName + 1] = {};
    char globalName[tvk::kMaxScriptClassName + 1] = {};  // empty: no published object

    std::unique_ptr<LuaMethodMap> methods;        // made with the first method
    std::unique_ptr<LuaPropertyMap> properties;   // made with the first property
    std::unique_ptr<LuaConstantMap> constants;    // made with the first constant
    std::unique_ptr<std::deque<luaOperatorEntry>> operators;  // in declaration order
    bool readsProperties = false;   // some property has a getter
    bool writesProperties = false;  // some property has a setter

    luaValueHooks value;  // all null except for value classes

    // The bound parent, read through its binding (a parent may be declared after its children) and
    // remembered once found, and the pointer conversions to and from it. For a non-virtual base the
    // conversion up is a fixed offset, learnt from the first object converted.
    const luaClassDescriptor* (*parent)() = nullptr;
    void* (*toParent)(void* object) = nullptr;
    void* (*fromParent)(void* parentObject) = nullptr;
    bool parentAtFixedOffset = false;

    const std::type_info* type = nullptr;
    // The run-time type of an object of this class: its dynamic type for classes with virtual
    // functions, else the class's own type.
    const std::type_info& (*dynamicType)(void* object) = nullptr;
    // The liveness handle of an object of this class, for classes whose objects may be tracked
    // (the class, or for a class with virtual functions the object's run-time class, derives from
    // tvk::ScriptTracked); null for the others.
    tvk::ScriptHandle (*guardOf)(void* object) = nullptr;
    char typeName[128] = {};  // "class Name" / "struct Name", as messages show it

    // The binding's descriptor pointer, cleared when the descriptor is destroyed.
    luaClassDescriptor** bindingSlot = nullptr;

    const luaClassDescriptor* Parent() const
    {
        if (!m_parent && parent) m_parent = parent();
        return m_parent;
    }
    // The object (of this class) as its parent class.
    void* ToParent(void* object) const
    {
        if (m_parent_offset_known) return static_cast<char*>(object) + m_parent_offset;
        void* converted = toParent(object);
        if (parentAtFixedOffset && object) {
            m_parent_offset = static_cast<char*>(converted) - static_cast<char*>(object);
            m_parent_offset_known = true;
        }
        return converted;
    }

    // True when t is this class's type or the type of a bound ancestor.
    bool IsKindOf(const std::type_info& t) const;

    // The first entry declared under the hash, or null.
    const luaMethodEntry* FindMethod(uint32_t hash) const;
    const luaPropertyEntry* FindProperty(uint32_t hash) const;
    const luaConstantEntry* FindConstant(uint32_t hash) const;

    luaMethodEntry& AddMethod(const char* name, const luaMemberFunction& function);
    luaPropertyEntry& AddProperty(const char* name, const luaMemberFunction& getter, const luaMemberFunction& setter);
    luaConstantEntry& AddConstant(const char* name, const int32_t* value, luaConstantPusher pusher);
    luaOperatorEntry& AddOperator(int32_t index, const luaMemberFunction& function);

private:
    // Lookup caches; descriptors are used on the main thread only.
    mutable const luaClassDescriptor* m_parent = nullptr;
    mutable ptrdiff_t m_parent_offset = 0;
    mutable bool m_parent_offset_known = false;
};

namespace tvk {

// Creates the descriptor of a class (appending its name to the class-name keyword list and its
// type to the type registry) and records it for `DestroyScriptClassDescriptors`. `slot` is the
// binding's descriptor pointer; it is set here.
luaClassDescriptor* CreateScriptClassDescriptor(const char* className, const std::type_info& type,
                                                luaClassDescriptor** slot);

// Destroys every descriptor, newest first: each binding's pointer is cleared, then its maps are
// freed. No Lua state built from them may be used afterwards.
void DestroyScriptClassDescriptors();

}  // namespace tvk
