#include "script/luaBind.h"

#include <cxxabi.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/CRC32.h"
#include "script/luaBindRegistries.h"
#include "script/luaParams.h"

namespace {

// The address marks userdata made by the binding; the value is never read.
const char kBlockTag = 0;
// Key (as light userdata) under which a class metatable keeps its descriptor.
const char kClassKey = 0;

constexpr uint32_t kCastHash = 0x12B8B9F6u;  // CRC-32 of "cast"
constexpr uint32_t kThisHash = 0xFEEE8227u;  // CRC-32 of "this"
constexpr const char* kUserdataCache = "userdata";

tvk::luaScriptOwnerResolver g_owner_resolver = nullptr;

// Upvalues of the index and new-index functions.
constexpr int kMemberCacheUpvalue = 1;
constexpr int kClassUpvalue = 2;

const luaClassDescriptor& UpvalueClass(lua_State* L, int upvalue)
{
    return *static_cast<const luaClassDescriptor*>(lua_touserdata(L, lua_upvalueindex(upvalue)));
}

// Pushes the class metatable of `cls` in this state and returns its index.
int PushMetatable(lua_State* L, const luaClassDescriptor& cls)
{
    lua_pushlightuserdata(L, const_cast<luaClassDescriptor*>(&cls));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) tvk::luaBindError(L, "%s missing metatable", cls.className);
    return lua_gettop(L);
}

// Remembers `ud` (at `udIndex`) as the userdata of `object` in the class's cache (metatable at `m`).
void CacheUserdata(lua_State* L, int m, int udIndex, void* object)
{
    luaBindGetWeakTable(L, m, kUserdataCache, "v");
    lua_pushlightuserdata(L, object);
    lua_pushvalue(L, udIndex);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// The scripting library's argument error, without the caller's position in front, as every error
// of the binding: "bad argument #n to 'name' (message)", or "calling 'name' on bad self (message)"
// for the receiver of a method call.
[[noreturn]] void RaiseArgument(lua_State* L, int index, const char* message)
{
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar)) tvk::luaBindError(L, "bad argument #%d (%s)", index, message);
    lua_getinfo(L, "n", &ar);
    if (ar.namewhat && std::strcmp(ar.namewhat, "method") == 0) {
        --index;
        if (index == 0) tvk::luaBindError(L, "calling '%s' on bad self (%s)", ar.name, message);
    }
    tvk::luaBindError(L, "bad argument #%d to '%s' (%s)", index, ar.name ? ar.name : "?", message);
}

void RaiseDeleted(lua_State* L, const luaBindBlock& block)
{
    tvk::luaBindError(L, "%s: Attempt to use a deleted object.", block.cls->className);
}

bool IsDead(const luaBindBlock& block)
{
    return block.guard.IsTracked() && !tvk::ScriptHandleRegistry::IsAlive(block.guard);
}

// The object converted from class `from` to class `to` along the bound parents (up or down), or
// null when neither class is an ancestor of the other.
void* ConvertDown(void* object, const luaClassDescriptor& from, const luaClassDescriptor& to)
{
    if (&to == &from) return object;
    const luaClassDescriptor* parent = to.Parent();
    if (!parent) return nullptr;
    void* asParent = ConvertDown(object, from, *parent);
    return asParent ? to.fromParent(asParent) : nullptr;
}

void* Convert(void* object, const luaClassDescriptor& from, const luaClassDescriptor& to)
{
    void* current = object;
    for (const luaClassDescriptor* cls = &from; cls; cls = cls->Parent()) {
        if (cls == &to) return current;
        if (!cls->Parent()) break;
        current = cls->ToParent(current);
    }
    return ConvertDown(object, from, to);
}

// The object (typed as `from`) as `target` when its run-time type is `target` or derives from it;
// null otherwise.
void* ConvertIfKindOf(void* object, const luaClassDescriptor& from, const luaClassDescriptor& target,
                      const std::type_info& actual)
{
    return luaTypeRegistry::IsKindOf(*target.type, actual) ? Convert(object, from, target) : nullptr;
}

// The class built in the state under the name (its metatable in the registry), or null.
const luaClassDescriptor* RegisteredClass(lua_State* L, const char* className)
{
    lua_getfield(L, LUA_REGISTRYINDEX, className);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return nullptr;
    }
    lua_pushlightuserdata(L, const_cast<char*>(&kClassKey));
    lua_rawget(L, -2);
    const auto* cls = static_cast<const luaClassDescriptor*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return cls;
}

// Pushes the name messages use for a run-time type: the bound class's, else the demangled name.
const char* PushTypeName(lua_State* L, const std::type_info& type)
{
    if (const luaClassDescriptor* cls = luaTypeRegistry::Find(type)) {
        lua_pushstring(L, cls->typeName);
    } else {
        char buffer[256];
        tvk::DescribeType(type, "class", buffer, sizeof buffer);
        lua_pushstring(L, buffer);
    }
    return lua_tostring(L, -1);
}

// The text of a key for messages: strings and numbers as text, anything else "(null)".
const char* KeyText(lua_State* L, int index)
{
    const char* text = lua_tostring(L, index);
    return text ? text : "(null)";
}

[[noreturn]] void RaiseKeyType(lua_State* L)
{
    tvk::luaBindError(L, "indexDispatcher: error - currently supported only string indexes (%s).", KeyText(L, 2));
}

[[noreturn]] void RaiseUnknown(lua_State* L)
{
    tvk::luaBindError(L, "indexDispatcher: error - unknown index (%s).", KeyText(L, 2));
}

// Remembers the value on the top under the key at index 2 in the cache upvalue, when the key is
// exactly the member's declared name (names that only hash alike are looked up each time, so the
// cache holds at most one entry per declared name).
void Remember(lua_State* L, const char* declaredName)
{
    size_t length = 0;
    const char* key = lua_tolstring(L, 2, &length);
    if (length != std::strlen(declaredName) || std::memcmp(key, declaredName, length) != 0) return;
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    lua_rawset(L, lua_upvalueindex(kMemberCacheUpvalue));
}

// Runs a method (obj:Method(...)) or an operator (the left operand is the receiver, the right one
// argument 1): the entry is the closure's upvalue.
template <class Entry>
int CallMember(lua_State* L)
{
    const auto& entry = *static_cast<const Entry*>(lua_touserdata(L, lua_upvalueindex(1)));
    void* object = tvk::luaBindCheckObject(L, 1, *entry.owner);
    luaParams params(L, 1);
    entry.function.Call(object, params);
    return params.GetResultsOnStack();
}

// Reads a property or constant resolved for the key; the stack holds the receiver and the key.
int ReadMember(lua_State* L, const luaMemberEntry& member)
{
    if (member.kind == luaMemberKind::Constant) {
        const auto& constant = static_cast<const luaConstantEntry&>(member);
        return constant.pusher(L, constant.value);
    }
    const auto& property = static_cast<const luaPropertyEntry&>(member);
    if (!property.getter.IsSet())
        tvk::luaBindError(L, "property: error - there is read protection for the property (%s).", property.name);
    void* object = tvk::luaBindCheckObject(L, 1, *property.owner);
    // The getter's frame has no arguments: the receiver and the key stay below it.
    luaParams params(L, 2);
    property.getter.Call(object, params);
    return params.GetResultsOnStack();
}

// The "__index" of every class: receiver (object or class table) and key on the stack.
int LuaIndex(lua_State* L)
{
    if (lua_type(L, 2) != LUA_TSTRING) RaiseKeyType(L);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(kMemberCacheUpvalue));
    switch (lua_type(L, -1)) {
    case LUA_TFUNCTION:
        return 1;
    case LUA_TLIGHTUSERDATA: {
        const auto& member = *static_cast<const luaMemberEntry*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return ReadMember(L, member);
    }
    default:
        lua_pop(L, 1);
    }

    const uint32_t hash = CalcStringCRC32(lua_tostring(L, 2));
    if (hash == kCastHash || hash == kThisHash) {
        lua_pushstring(L, hash == kCastHash ? "cast" : "this");
        lua_rawget(L, lua_upvalueindex(kMemberCacheUpvalue));
        return 1;
    }
    for (const luaClassDescriptor* cls = &UpvalueClass(L, kClassUpvalue); cls; cls = cls->Parent()) {
        if (const luaMethodEntry* method = cls->FindMethod(hash)) {
            lua_pushlightuserdata(L, const_cast<luaMethodEntry*>(method));
            lua_pushcclosure(L, &CallMember<luaMethodEntry>, 1);
            Remember(L, method->name);
            return 1;
        }
        const luaMemberEntry* member = nullptr;
        if (cls->readsProperties) member = cls->FindProperty(hash);
        if (!member && cls->constants) member = cls->FindConstant(hash);
        if (member) {
            lua_pushlightuserdata(L, const_cast<luaMemberEntry*>(member));
            Remember(L, member->name);
            lua_pop(L, 1);
            return ReadMember(L, *member);
        }
    }
    RaiseUnknown(L);
}

// The "__newindex" of every class: receiver, key and value on the stack.
int LuaNewIndex(lua_State* L)
{
    if (lua_type(L, 2) != LUA_TSTRING) RaiseKeyType(L);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(kMemberCacheUpvalue));
    const luaPropertyEntry* property = static_cast<const luaPropertyEntry*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!property) {
        const uint32_t hash = CalcStringCRC32(lua_tostring(L, 2));
        for (const luaClassDescriptor* cls = &UpvalueClass(L, kClassUpvalue); cls && !property; cls = cls->Parent())
            if (cls->writesProperties) property = cls->FindProperty(hash);
        if (!property) RaiseUnknown(L);
        lua_pushlightuserdata(L, const_cast<luaPropertyEntry*>(property));
        Remember(L, property->name);
        lua_pop(L, 1);
    }
    if (!property->setter.IsSet())
        tvk::luaBindError(L, "property: error - there is write protection for the property (%s).", property->name);
    void* object = tvk::luaBindCheckObject(L, 1, *property->owner);
    lua_settop(L, 3);
    lua_remove(L, 2);
    luaParams params(L, 1);
    property->setter.Call(object, params);
    return params.GetResultsOnStack();
}

// Class:new(...): the class table stays below the arguments.
int Construct(lua_State* L)
{
    const luaClassDescriptor& cls = UpvalueClass(L, 1);
    luaParams params(L, lua_gettop(L) > 0 ? 1 : 0);
    cls.value.construct(L, params, cls);
    return 1;
}

// "__tostring" of classes without an operator of their own.
int ToString(lua_State* L)
{
    lua_pushstring(L, UpvalueClass(L, 1).className);
    return 1;
}

// Class:cast(value).
int Cast(lua_State* L)
{
    const luaClassDescriptor& target = UpvalueClass(L, 1);
    const int valueIndex = 2;
    const luaBindBlock* block = lua_gettop(L) >= valueIndex ? tvk::luaBindToBlock(L, valueIndex) : nullptr;
    if (!block) tvk::luaBindError(L, "%s: Attempt to cast nil value.", target.className);
    if (IsDead(*block)) RaiseDeleted(L, *block);
    const std::type_info& actual = block->cls->dynamicType(block->object);
    void* object = ConvertIfKindOf(block->object, *block->cls, target, actual);
    // A Lua-owned value may only be seen as its own class: a second userdata would point into it.
    if (block->ownedByLua && block->cls != &target) object = nullptr;
    if (!object) {
        const char* actualName = PushTypeName(L, actual);
        tvk::luaBindError(L, "%s: Attempt to cast %s to %s. It's not possible!", target.className, actualName,
                          target.typeName);
    }
    if (block->ownedByLua) {
        lua_pushvalue(L, valueIndex);
        return 1;
    }
    tvk::luaBindPushObject(L, &target, object, false, block->guard);
    return 1;
}

// Class:this(): the owner of the running script as the class.
int CastThis(lua_State* L)
{
    const luaClassDescriptor& target = UpvalueClass(L, 1);
    tvk::luaScriptOwner owner;
    if (!g_owner_resolver || !g_owner_resolver(L, &owner) || !owner.object || !owner.cls) {
        lua_pushnil(L);
        return 1;
    }
    if (owner.guard.IsTracked() && !tvk::ScriptHandleRegistry::IsAlive(owner.guard))
        tvk::luaBindError(L, "%s: Attempt to use a deleted object.", owner.cls->className);
    const std::type_info& actual = owner.cls->dynamicType(owner.object);
    void* object = ConvertIfKindOf(owner.object, *owner.cls, target, actual);
    if (!object) {
        const char* actualName = PushTypeName(L, actual);
        tvk::luaBindError(L, "%s: Attempt to cast this(%s) to %s.", target.className, actualName, target.typeName);
    }
    tvk::luaBindPushObject(L, &target, object, false, owner.guard);
    return 1;
}

void SetClosure(lua_State* L, int table, const char* name, lua_CFunction function, const void* upvalue)
{
    lua_pushlightuserdata(L, const_cast<void*>(upvalue));
    lua_pushcclosure(L, function, 1);
    lua_setfield(L, table, name);
}

}  // namespace

void luaBindCreateClass(lua_State* L, const luaClassDescriptor& cls)
{
    luaL_checkstack(L, 8, "building a script class");
    const int top = lua_gettop(L);
    void* clsKey = const_cast<luaClassDescriptor*>(&cls);

    lua_newtable(L);
    const int c = lua_gettop(L);
    luaL_newmetatable(L, cls.className);
    const int m = lua_gettop(L);
    lua_pushvalue(L, c);
    lua_setfield(L, LUA_GLOBALSINDEX, cls.className);

    lua_pushvalue(L, c);
    lua_setfield(L, m, "__metatable");

    // "__index": the member cache starts with "cast" and "this".
    lua_newtable(L);
    SetClosure(L, lua_gettop(L), "cast", &Cast, clsKey);
    SetClosure(L, lua_gettop(L), "this", &CastThis, clsKey);
    lua_pushlightuserdata(L, clsKey);
    lua_pushcclosure(L, &LuaIndex, 2);
    lua_setfield(L, m, "__index");

    lua_newtable(L);
    lua_pushlightuserdata(L, clsKey);
    lua_pushcclosure(L, &LuaNewIndex, 2);
    lua_setfield(L, m, "__newindex");

    bool hasToString = false;
    if (cls.operators) {
        for (const luaOperatorEntry& entry : *cls.operators) {
            const char* metamethod = luaOperatorMetamethod(entry.index);
            if (!metamethod || !entry.function.IsSet()) continue;
            SetClosure(L, m, metamethod, &CallMember<luaOperatorEntry>, &entry);
            hasToString = hasToString || entry.index == LUA_OP_TOSTRING;
        }
    }
    if (!hasToString) SetClosure(L, m, "__tostring", &ToString, clsKey);
    if (cls.value.construct) SetClosure(L, c, "new", &Construct, clsKey);

    lua_pushlightuserdata(L, const_cast<char*>(&kClassKey));
    lua_pushlightuserdata(L, clsKey);
    lua_rawset(L, m);
    lua_pushlightuserdata(L, clsKey);
    lua_pushvalue(L, m);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushvalue(L, m);
    lua_setmetatable(L, c);
    lua_settop(L, top);
}

void luaBindGetWeakTable(lua_State* L, int tableIndex, const char* name, const char* mode)
{
    if (tableIndex < 0 && tableIndex > LUA_REGISTRYINDEX) tableIndex = lua_gettop(L) + tableIndex + 1;
    lua_getfield(L, tableIndex, name);
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setmetatable(L, -2);
    lua_pushstring(L, mode);
    lua_setfield(L, -2, "__mode");
    lua_pushvalue(L, -1);
    lua_setfield(L, tableIndex, name);
}

int PushScriptObject(lua_State* L, const char* className, void* object, bool ownedByLua)
{
    if (!object) {
        lua_pushnil(L);
        return 0;
    }
    luaL_checkstack(L, 2, "pushing an object");
    const luaClassDescriptor* cls = RegisteredClass(L, className);
    if (!cls) tvk::luaBindError(L, "%s missing metatable", className);
    return tvk::luaBindPushObject(L, cls, object, ownedByLua, tvk::ScriptHandle{});
}

int PushIntConstant(lua_State* L, const int32_t* value)
{
    lua_pushnumber(L, value ? lua_Number(*value) : 0);
    return 1;
}

namespace tvk {

luaBindBlock* luaBindToBlock(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) < sizeof(luaBindBlock)) return nullptr;
    auto* block = static_cast<luaBindBlock*>(lua_touserdata(L, index));
    return block->tag == &kBlockTag ? block : nullptr;
}

int luaBindPushObject(lua_State* L, const luaClassDescriptor* cls, void* object, bool ownedByLua, ScriptHandle guard)
{
    if (!object || !cls) {
        lua_pushnil(L);
        return 0;
    }
    luaL_checkstack(L, 6, "pushing an object");
    if (ownedByLua && cls->value.adopt) {
        cls->value.adopt(L, object, *cls);
        return lua_gettop(L);
    }
    // Whoever pushes a tracked object without its handle (by class name, or as a class that is not
    // tracked itself), the userdata carries it: the object's deletion must be seen by scripts.
    if (!guard.IsTracked() && cls->guardOf) guard = cls->guardOf(object);
    const int m = PushMetatable(L, *cls);
    luaBindGetWeakTable(L, m, kUserdataCache, "v");
    lua_pushlightuserdata(L, object);
    lua_rawget(L, m + 1);
    const luaBindBlock* cached = luaBindToBlock(L, -1);
    // A cached userdata serves while its object lives, unless the new push knows a liveness handle
    // that the cached one lacks (or a different one: a new object at the same address).
    const bool reuse = cached && cached->cls == cls && !IsDead(*cached) &&
                       (!guard.IsTracked() || cached->guard == guard);
    if (!reuse) {
        lua_pop(L, 1);
        auto* block = static_cast<luaBindBlock*>(lua_newuserdata(L, sizeof(luaBindBlock)));
        *block = luaBindBlock{&kBlockTag, cls, object, guard, 0, 0};
        lua_pushvalue(L, m);
        lua_setmetatable(L, -2);
        CacheUserdata(L, m, lua_gettop(L), object);
    }
    lua_replace(L, m);
    lua_settop(L, m);
    return m;
}

int luaBindPushAs(lua_State* L, const char* className, const luaClassDescriptor& from, void* object, ScriptHandle guard)
{
    luaL_checkstack(L, 2, "pushing an object");
    const luaClassDescriptor* target = object && className ? RegisteredClass(L, className) : nullptr;
    void* converted = target ? ConvertIfKindOf(object, from, *target, from.dynamicType(object)) : nullptr;
    if (!converted) {
        lua_pushnil(L);
        return 0;
    }
    return luaBindPushObject(L, target, converted, false, guard);
}

void* luaBindNewValue(lua_State* L, const luaClassDescriptor& cls)
{
    luaL_checkstack(L, 6, "pushing a value");
    const int m = PushMetatable(L, cls);
    auto* block = static_cast<luaBindBlock*>(lua_newuserdata(L, sizeof(luaBindBlock) + cls.value.size));
    void* storage = block + 1;
    *block = luaBindBlock{&kBlockTag, &cls, storage, ScriptHandle{}, 1, 0};
    lua_pushvalue(L, m);
    lua_setmetatable(L, -2);
    CacheUserdata(L, m, m + 1, storage);
    lua_replace(L, m);
    return storage;
}

void* luaBindCheckObject(lua_State* L, int index, const luaClassDescriptor& wanted)
{
    const luaBindBlock* block = luaBindToBlock(L, index);
    if (!block) RaiseArgument(L, index, lua_pushfstring(L, "%s expected, got %s", wanted.className, luaL_typename(L, index)));
    if (IsDead(*block)) RaiseDeleted(L, *block);
    void* object = block->object;
    for (const luaClassDescriptor* cls = block->cls; cls != &wanted;) {
        const luaClassDescriptor* parent = cls->Parent();
        if (!parent)
            RaiseArgument(L, index, lua_pushfstring(L, "%s expected, got %s", wanted.className, block->cls->className));
        object = cls->ToParent(object);
        cls = parent;
    }
    return object;
}

void* luaBindTestObject(lua_State* L, int index, const luaClassDescriptor& wanted)
{
    const luaBindBlock* block = luaBindToBlock(L, index);
    if (!block || IsDead(*block)) return nullptr;
    void* object = block->object;
    for (const luaClassDescriptor* cls = block->cls; cls != &wanted;) {
        const luaClassDescriptor* parent = cls->Parent();
        if (!parent) return nullptr;
        object = cls->ToParent(object);
        cls = parent;
    }
    return object;
}

void luaBindError(lua_State* L, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    lua_pushvfstring(L, format, args);
    va_end(args);
    lua_error(L);
    __builtin_unreachable();
}

void DescribeType(const std::type_info& type, const char* keyword, char* buffer, size_t size)
{
    if (!size) return;
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::snprintf(buffer, size, "%s %s", keyword, status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
}

void SetScriptOwnerResolver(luaScriptOwnerResolver resolver) { g_owner_resolver = resolver; }

}  // namespace tvk
