/*
 * Builds and destroys class descriptors and fills their member maps. Creating a descriptor records
 * it in the type registry, in the caller's slot and in a list that owns it; the Add functions then
 * store members under the CRC-32 of their name, and the Find functions look them up by that hash
 * in this one class, without visiting parents. Destruction walks the owning list backwards and
 * undoes the slot and registry entries before each descriptor is deleted.
 */
#include "script/luaClassDescriptor.h"

#include <cstring>
#include <vector>

#include "foundation/CRC32.h"
#include "script/luaBindRegistries.h"

namespace {

// Indexed by operator number, so the order must match the LUA_OP_ numbering: index 2 gives
// "__mul".
constexpr const char* kMetamethods[LUA_OP_COUNT] = {"__add", "__sub", "__mul", "__div", "__mod", "__unm",
                                                    "__eq", "__lt", "__le", "__tostring", "__concat"};

// Member maps draw their nodes in small chunks: most classes declare a handful of members.
constexpr int32_t kMemberNodesPerChunk = 8;

// Copies at most capacity - 1 characters and always terminates: with a capacity of 8, a
// 10-character name keeps 7 and the zero goes to target[7]. A null name gives empty text. The
// capacity must be at least 1, or the subtraction wraps around.
void CopyName(char* target, size_t capacity, const char* name)
{
    const size_t length = name ? strnlen(name, capacity - 1) : 0;
    if (length) std::memcpy(target, name, length);
    target[length] = 0;
}

// Compares hashes only, not names. The result points into the map, so it is valid only as long as
// the entry is.
template <class Entry>
const Entry* FindFirst(const Map<uint32_t, Entry>* map, uint32_t hash)
{
    if (!map) return nullptr;
    auto it = map->LowerBound(hash);
    return !it.IsEnd() && it.GetKey() == hash ? &it.GetValue() : nullptr;
}

template <class Entry>
Entry& Insert(std::unique_ptr<Map<uint32_t, Entry>>& map, const char* name, luaMemberKind kind,
              const luaClassDescriptor* owner)
{
    if (!map) map = std::make_unique<Map<uint32_t, Entry>>(kMemberNodesPerChunk);
    // Called before every hash, so a declaration does not depend on other code having prepared the
    // table.
    CalcCRC32Table();
    // The full name is hashed although the stored copy may be cut, so a lookup must hash the full
    // name too. A repeated name adds another entry instead of replacing the first.
    Entry& entry = map->InsertMulti(CalcStringCRC32(name), Entry{}).GetValue();
    entry.kind = kind;
    CopyName(entry.name, sizeof entry.name, name);
    entry.owner = owner;
    return entry;
}

// Every descriptor made so far, oldest first. A plain pointer, so that the descriptors can be
// destroyed from a static destructor in any order.
std::vector<luaClassDescriptor*>* g_descriptors = nullptr;

}  // namespace

const char* luaOperatorMetamethod(int32_t index)
{
    return index >= 0 && index < LUA_OP_COUNT ? kMetamethods[index] : nullptr;
}

bool luaClassDescriptor::IsKindOf(const std::type_info& t) const
{
    // Starts at the class itself, so a class is a kind of its own type. The type_info objects are
    // compared by value, as one type may have several addresses across modules.
    for (const luaClassDescriptor* cls = this; cls; cls = cls->Parent())
        if (*cls->type == t) return true;
    return false;
}

const luaMethodEntry* luaClassDescriptor::FindMethod(uint32_t hash) const { return FindFirst(methods.get(), hash); }
const luaPropertyEntry* luaClassDescriptor::FindProperty(uint32_t hash) const { return FindFirst(properties.get(), hash); }
const luaConstantEntry* luaClassDescriptor::FindConstant(uint32_t hash) const { return FindFirst(constants.get(), hash); }

luaMethodEntry& luaClassDescriptor::AddMethod(const char* name, const luaMemberFunction& function)
{
    luaKeyWordLists::AddMethodName(name);
    luaMethodEntry& entry = Insert(methods, name, luaMemberKind::Method, this);
    entry.function = function;
    return entry;
}

luaPropertyEntry& luaClassDescriptor::AddProperty(const char* name, const luaMemberFunction& getter,
                                                  const luaMemberFunction& setter)
{
    luaKeyWordLists::AddPropertyName(name);
    luaPropertyEntry& entry = Insert(properties, name, luaMemberKind::Property, this);
    entry.getter = getter;
    entry.setter = setter;
    // The flags only ever turn on: a property without a setter leaves writesProperties as earlier
    // properties set it.
    readsProperties = readsProperties || getter.IsSet();
    writesProperties = writesProperties || setter.IsSet();
    return entry;
}

luaConstantEntry& luaClassDescriptor::AddConstant(const char* name, const int32_t* value, luaConstantPusher pusher)
{
    luaKeyWordLists::AddConstantName(name);
    luaConstantEntry& entry = Insert(constants, name, luaMemberKind::Constant, this);
    // Keeps the address, not the number, so the variable must outlive the descriptor.
    entry.value = value;
    entry.pusher = pusher;
    return entry;
}

luaOperatorEntry& luaClassDescriptor::AddOperator(int32_t index, const luaMemberFunction& function)
{
    // A deque keeps references to its elements valid when more are appended at the end, so the
    // returned entry survives later additions. The index is stored unchecked.
    if (!operators) operators = std::make_unique<std::deque<luaOperatorEntry>>();
    operators->push_back(luaOperatorEntry{index, function, this});
    return operators->back();
}

namespace tvk {

// The descriptor belongs to g_descriptors; callers use the returned pointer but must not delete
// it. `slot` must not be null, and must stay valid until the descriptors are destroyed, when it is
// read again.
luaClassDescriptor* CreateScriptClassDescriptor(const char* className, const std::type_info& type,
                                                luaClassDescriptor** slot)
{
    luaKeyWordLists::AddClassName(className);
    auto* cls = new luaClassDescriptor;
    CopyName(cls->className, sizeof cls->className, className);
    cls->type = &type;
    cls->bindingSlot = slot;
    *slot = cls;
    luaTypeRegistry::Register(type, cls);
    if (!g_descriptors) g_descriptors = new std::vector<luaClassDescriptor*>;
    g_descriptors->push_back(cls);
    return cls;
}

void DestroyScriptClassDescriptors()
{
    if (!g_descriptors) return;
    while (!g_descriptors->empty()) {
        // Takes ownership before the list entry is popped; the descriptor is deleted at the end of
        // this pass, after the steps below have used it.
        std::unique_ptr<luaClassDescriptor> cls(g_descriptors->back());
        g_descriptors->pop_back();
        // Clears the slot only while it still names this descriptor. If two were made with one
        // slot, it holds the later one, and destroying the other must not disturb it.
        if (cls->bindingSlot && *cls->bindingSlot == cls.get()) *cls->bindingSlot = nullptr;
        // Works even when the type registry was freed earlier, since Unregister() returns at once
        // without a map.
        luaTypeRegistry::Unregister(cls.get());
    }
    delete g_descriptors;
    g_descriptors = nullptr;
}

}  // namespace tvk
