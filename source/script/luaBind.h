// luaBind.h: the Lua side of the class binding, shared by every bound class.
//
// In a Lua state each bound class has a global class table and a metatable (kept in the registry
// under the class name). Engine objects reach scripts as full userdata holding a `luaBindBlock`:
// the object pointer, the class it was pushed as and, for objects that may die while scripts hold
// them, their liveness handle. Every access checks the block, so that
// - a userdata is accepted only where its class is the expected class or derives from it (the
//   pointer is converted along the bound parents, never reinterpreted);
// - a userdata whose object is gone raises "<class>: Attempt to use a deleted object." instead of
//   touching freed memory;
// - userdata that the binding did not make are refused like any other wrong value.
// Lua-owned values (the value classes such as VECTOR3) live inside their userdata and die with it.
//
// Member accesses are resolved once per class and name (CRC-32 of the name, then the class's maps
// up the parent chain) and remembered per state under the interned name, so a repeated access
// costs one table lookup. Misuse raises a Lua error without position prefix.
//
// Lua errors unwind with longjmp: the functions here keep no C++ objects with destructors alive
// across calls that can raise, and bound functions must not either.
#pragma once

#include <lua.hpp>

#include "script/ScriptHandle.h"
#include "script/luaClassDescriptor.h"

// The block of every userdata the binding makes; a Lua-owned value follows it in the same userdata.
struct luaBindBlock {
    const void* tag;                 // marks blocks made by the binding
    const luaClassDescriptor* cls;   // the class the object was pushed as
    void* object;                    // typed as `cls`
    tvk::ScriptHandle guard;         // liveness of the object (or of the object it is part of)
    uint32_t ownedByLua;             // 1: the object is the value stored after the block
    uint32_t reserved;
};

// Builds the class table and metatable of a class in the state (an existing metatable of the
// name is reused) and leaves the stack as it was.
void luaBindCreateClass(lua_State* L, const luaClassDescriptor& cls);

// Pushes table[name] (the table at `tableIndex`); when nil, first creates a table that is its own
// metatable with "__mode" = mode and stores it there.
void luaBindGetWeakTable(lua_State* L, int tableIndex, const char* name, const char* mode);

// Pushes the object as a userdata of the named class and returns its stack index; a null object
// pushes nil and returns 0. The same object pushed as the same class gives the same userdata as
// long as Lua holds it. Raises "<class> missing metatable" for a class not built in the state.
// A tracked object carries its liveness handle (see luaBindPushObject).
int PushScriptObject(lua_State* L, const char* className, void* object, bool ownedByLua);

// Pushes the integer the pointer refers to (read now) as a number; returns 1.
int PushIntConstant(lua_State* L, const int32_t* value);

namespace tvk {

// The block of the value at `index` when it is a userdata made by the binding, else null.
luaBindBlock* luaBindToBlock(lua_State* L, int index);

// As `PushScriptObject`, for a known class: `guard` is the object's liveness handle, or the handle
// of the object it is part of. An untracked guard is completed from the class: a tracked object
// always carries its own handle. `ownedByLua` applies to value classes only: the heap object is
// moved into a new Lua-owned value and deleted; other classes are never owned by Lua.
int luaBindPushObject(lua_State* L, const luaClassDescriptor* cls, void* object, bool ownedByLua,
                      ScriptHandle guard);

// Pushes the object (typed as `from`) as an object of the class built in the state under
// `className`, converted along the bound parents, when its run-time type is that class or derives
// from it; nil otherwise (also when the state has no such class). Reads only the registry, never a
// table scripts can change. Returns the stack index, 0 for nil.
int luaBindPushAs(lua_State* L, const char* className, const luaClassDescriptor& from, void* object,
                  ScriptHandle guard);

// Pushes a new Lua-owned value of a value class and returns its storage (`cls.value.size` bytes,
// uninitialised, aligned for any value class); the caller constructs the object in it at once.
void* luaBindNewValue(lua_State* L, const luaClassDescriptor& cls);

// The object at stack `index` typed as `wanted`. Raises the library's argument error
// ("<wanted> expected, got <type or class>") for anything else and the deleted-object error for a
// dead object.
void* luaBindCheckObject(lua_State* L, int index, const luaClassDescriptor& wanted);

// As `luaBindCheckObject`, but answers null instead of raising: for a value that is not a
// binding userdata, whose class is not `wanted` or derived from it, or whose object is gone.
void* luaBindTestObject(lua_State* L, int index, const luaClassDescriptor& wanted);

// Formats with lua_pushfstring rules, then raises the message as a Lua error.
[[noreturn]] void luaBindError(lua_State* L, const char* format, ...);

// Writes "<keyword> <name>" (the demangled C++ name) into the buffer, cut to fit.
void DescribeType(const std::type_info& type, const char* keyword, char* buffer, size_t size);

// Seam to the script runtime: the object that owns the script running on a Lua thread, for
// Class:this(). The runtime installs a resolver; without one (or when it answers false) `this`
// gives nil. The resolver answers with what it recorded when the script was made (the owner, the
// class the pointer is typed as, the owner's liveness handle) and must not dereference the owner,
// which may be gone: the binding checks the handle first.
struct luaScriptOwner {
    void* object = nullptr;                  // typed as `cls`
    const luaClassDescriptor* cls = nullptr;
    ScriptHandle guard;
};
using luaScriptOwnerResolver = bool (*)(lua_State* L, luaScriptOwner* owner);
void SetScriptOwnerResolver(luaScriptOwnerResolver resolver);

}  // namespace tvk
