/*
 * Keeps three heap stores behind file-local pointers: the declared names by kind, a map from C++
 * type to class descriptor, and the list of register callbacks. Adding to a store creates it when
 * its pointer is null; freeing it nulls the pointer again, so a later use starts with an empty
 * store. Type lookups do not create the map and find nothing without it. The map only points at
 * descriptors and does not own them.
 */
#include "script/luaBindRegistries.h"

#include <cstring>
#include <typeindex>

namespace {

using ClassNames = Array<luaKeyWordLists::Name, luaKeyWordLists::kInitialClasses, luaKeyWordLists::kGrowth>;
using MethodNames = Array<luaKeyWordLists::Name, luaKeyWordLists::kInitialMethods, luaKeyWordLists::kGrowth>;
using OtherNames = Array<luaKeyWordLists::Name, luaKeyWordLists::kInitialOthers, luaKeyWordLists::kGrowth>;

struct KeyWords {
    ClassNames classes;
    MethodNames methods;
    OtherNames properties;
    OtherNames constants;
    OtherNames globals;
};

// The stores are plain pointers (constant-initialised, never destroyed behind our back), so the
// registrations can be torn down from a static destructor in any order.
KeyWords* g_key_words = nullptr;

KeyWords& GetKeyWords()
{
    if (!g_key_words) g_key_words = new KeyWords;
    return *g_key_words;
}

// The entry starts zeroed and its last byte is not copied over, so the text stays terminated even
// when the name is cut. A null name still adds an entry, with empty text.
template <class List>
void AddName(List& list, const char* name)
{
    luaKeyWordLists::Name entry{};
    if (name) std::strncpy(entry.text, name, sizeof entry.text - 1);
    list.Add(entry);
}

// The callback receives a pointer into the list's own entry, so it must copy a name it wants to
// keep beyond Free().
template <class List>
void EnumerateList(const List& list, luaKeyWordLists::Callback callback)
{
    if (!callback) return;
    for (int32_t i = 0; i < list.GetCount(); ++i) callback(list[i].text);
}

using TypeMap = Map<std::type_index, const luaClassDescriptor*>;

TypeMap* g_types = nullptr;
luaScriptClassRegisterList* g_register_list = nullptr;

// Takes the pointer by reference to null it: the getters test for null and would otherwise hand
// out the deleted store. Freeing a store that was never made does nothing.
template <class T>
void FreeStore(T*& store)
{
    delete store;
    store = nullptr;
}

}  // namespace

void luaKeyWordLists::AddClassName(const char* name) { AddName(GetKeyWords().classes, name); }
void luaKeyWordLists::AddMethodName(const char* name) { AddName(GetKeyWords().methods, name); }
void luaKeyWordLists::AddPropertyName(const char* name) { AddName(GetKeyWords().properties, name); }
void luaKeyWordLists::AddConstantName(const char* name) { AddName(GetKeyWords().constants, name); }
void luaKeyWordLists::AddGlobalName(const char* name) { AddName(GetKeyWords().globals, name); }

// Before any declaration this creates the empty lists and calls nothing. A callback must not call
// Free(), because the lists are still being read.
void luaKeyWordLists::Enumerate(Callback classes, Callback methods, Callback properties, Callback constants,
                                Callback globals)
{
    const KeyWords& lists = GetKeyWords();
    EnumerateList(lists.classes, classes);
    EnumerateList(lists.methods, methods);
    EnumerateList(lists.properties, properties);
    EnumerateList(lists.constants, constants);
    EnumerateList(lists.globals, globals);
}

void luaKeyWordLists::Free() { FreeStore(g_key_words); }

void luaTypeRegistry::Register(const std::type_info& type, const luaClassDescriptor* cls)
{
    if (!g_types) g_types = new TypeMap;
    // A type bound twice keeps both entries, so unregistering one descriptor leaves the other to
    // be found.
    g_types->InsertMulti(std::type_index(type), cls);
}

void luaTypeRegistry::Unregister(const luaClassDescriptor* cls)
{
    TypeMap* map = g_types;
    if (!map) return;
    // The map is ordered by type, so finding a descriptor means walking all entries. EraseAt()
    // already yields the entry after the erased one; advancing again would skip it.
    for (TypeMap::Iterator it = map->Begin(); !it.IsEnd();) {
        if (it.GetValue() == cls) it = map->EraseAt(it);
        else ++it;
    }
}

const luaClassDescriptor* luaTypeRegistry::Find(const std::type_info& type)
{
    const TypeMap* map = g_types;
    if (!map) return nullptr;
    const std::type_index key(type);
    // For an unbound type the lower bound is the next greater key or the end, hence the test for
    // equality.
    TypeMap::ConstIterator it = map->LowerBound(key);
    return !it.IsEnd() && it.GetKey() == key ? it.GetValue() : nullptr;
}

bool luaTypeRegistry::IsKindOf(const std::type_info& wanted, const std::type_info& actual)
{
    const luaClassDescriptor* cls = Find(actual);
    return cls && cls->IsKindOf(wanted);
}

void luaTypeRegistry::Free() { FreeStore(g_types); }

luaScriptClassRegisterList& GetScriptClassRegisterList()
{
    if (!g_register_list) g_register_list = new luaScriptClassRegisterList;
    return *g_register_list;
}

void FreeScriptClassRegisterList() { FreeStore(g_register_list); }
