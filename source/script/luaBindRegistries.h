// luaBindRegistries.h: the process-wide lists that class declarations fill.
//
// - `luaKeyWordLists`: every declared class, method, property, constant and global-object name in
//   declaration order (a name declared by several classes appears several times), for editors and
//   tools; the binding itself never reads them.
// - `luaTypeRegistry`: C++ type -> the bound class of that type, which answers whether an object
//   of a run-time type may be used as a class. Types without a binding of their own are absent.
// - The register list: one callback per declared class (and per script table that is not a
//   class), run in list order on every new Lua state.
//
// Each comes into being with its first use and can be freed; the declarations run on the main
// thread (or before it exists), without locks.
#pragma once

#include <typeinfo>

#include "base/Array.h"
#include "base/Types.h"
#include "script/luaClassDescriptor.h"

class luaKeyWordLists {
public:
    struct Name {
        char text[tvk::kMaxScriptMemberName + 1];
    };
    static constexpr int32_t kInitialClasses = 128;
    static constexpr int32_t kInitialMethods = 256;
    static constexpr int32_t kInitialOthers = 128;
    static constexpr int32_t kGrowth = 128;

    // Names longer than 127 characters are cut.
    static void AddClassName(const char* name);
    static void AddMethodName(const char* name);
    static void AddPropertyName(const char* name);
    static void AddConstantName(const char* name);
    static void AddGlobalName(const char* name);

    using Callback = void (*)(const char* name);
    // Calls `classes` with every class name in list order, then `methods` with every method name,
    // and so on for properties, constants and globals; a null callback skips its list.
    static void Enumerate(Callback classes, Callback methods, Callback properties, Callback constants,
                          Callback globals);
    static void Free();
};

class luaTypeRegistry {
public:
    static void Register(const std::type_info& type, const luaClassDescriptor* cls);
    static void Unregister(const luaClassDescriptor* cls);
    // The class bound to exactly this type (the first registered), or null.
    static const luaClassDescriptor* Find(const std::type_info& type);
    // True when `actual` is a bound type whose class is `wanted` or derives from it through bound
    // parents.
    static bool IsKindOf(const std::type_info& wanted, const std::type_info& actual);
    static void Free();
};

using luaRegisterFunction = void (*)(lua_State* L);
using luaScriptClassRegisterList = Array<luaRegisterFunction, 4, 4>;

// The register list, made empty on first use.
luaScriptClassRegisterList& GetScriptClassRegisterList();
void FreeScriptClassRegisterList();
