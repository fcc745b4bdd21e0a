// ScriptBinding.h: `ScriptBinding<T>`, the script binding of one C++ class.
//
// A class becomes visible to scripts by one declaration, run from the engine's registration table
// (StaticRegistrations.h) before any Lua state exists:
//
//     ScriptBinding<Mesh>::Register<DestroyableObject>("Mesh")
//         .DeclareMethod("SetVisible", &Mesh::luaSetVisible)
//         .DeclareProperty("visible", &Mesh::luaGetVisible, nullptr)
//         .DeclareConstant("MESH_MAX_LOD", &Mesh::s_max_lod);
//
// Bound members take a `luaParams&`; they may be member functions (`void (T::*)(luaParams&)`,
// const or not) or free functions taking the object first (`void (*)(T&, luaParams&)`). The
// parent named in `Register` must be a base class of T: objects are converted along the bound
// parents, so a script can never make the engine call through the wrong type. Value classes
// (scripts make them with Class:new(...)) declare a constructor; their Lua-owned objects live in
// the userdata.
//
// Every Lua state that runs the register list gets the class table and metatable
// (`RegisterInLuaState`); engine code then passes objects with `Push` / `luaParams::Push<T>`,
// reads them with `CheckArg` / `luaParams::GetObject<T>`, and publishes a class's one object with
// `PublishGlobal`. Objects deriving from `tvk::ScriptTracked` carry their liveness handle into
// every userdata.
//
// Declaring a class a second time (while its descriptor lives) changes nothing.
#pragma once

#include <cstring>
#include <new>
#include <type_traits>
#include <typeinfo>

#include "script/ScriptHandle.h"
#include "script/luaBind.h"
#include "script/luaBindRegistries.h"
#include "script/luaClassDescriptor.h"
#include "script/luaParams.h"

// The word messages put before the class name; value structs specialise it to "struct".
template <class T>
struct luaTypeKeyword {
    static constexpr const char* value = "class";
};

template <class T>
class luaClassDeclaration;

template <class T>
class ScriptBinding {
public:
    using Method = void (T::*)(luaParams&);
    using ConstMethod = void (T::*)(luaParams&) const;
    using Function = void (*)(T&, luaParams&);
    using Constructor = T (*)(luaParams&);

    static luaClassDescriptor* GetDescriptor() { return s_descriptor; }

    // Declares T as the script class `className`, optionally with a bound parent class.
    static luaClassDeclaration<T> Register(const char* className) { return Declare(className, nullptr); }
    template <class Parent>
    static luaClassDeclaration<T> Register(const char* className)
    {
        static_assert(std::is_base_of_v<Parent, T> && !std::is_same_v<Parent, T>,
                      "a bound parent must be a base class");
        return Declare(className, &SetParent<Parent>);
    }

    // PublishGlobal in protected mode, for engine objects that publish themselves when they are
    // made: a state whose classes were not built cannot take the object, and its error is dropped.
    // False when the object was not published.
    static bool PublishGlobalProtected(lua_State* L, T* object)
    {
        if (!L) return false;
        const int status = lua_cpcall(
            L,
            [](lua_State* S) {
                PublishGlobal(S, static_cast<T*>(lua_touserdata(S, 1)));
                return 0;
            },
            object);
        if (status != 0) lua_pop(L, 1);
        return status == 0;
    }

    // Sets the class's global to nil, raw and in protected mode as PublishGlobalProtected stores it:
    // a script may have taken the name out of the global table and put a metatable on it, and its
    // code must not run (nor its error escape) while the engine takes its object down. With
    // `only`, the global is cleared only while it still names that object (a successor keeps its
    // own).
    static void ClearGlobalProtected(lua_State* L, const T* only = nullptr)
    {
        if (!L || !s_descriptor || !s_descriptor->globalName[0]) return;
        const int status = lua_cpcall(
            L,
            [](lua_State* S) {
                const void* only = lua_touserdata(S, 1);
                lua_pushstring(S, s_descriptor->globalName);
                if (only) {
                    lua_pushvalue(S, -1);
                    lua_rawget(S, LUA_GLOBALSINDEX);
                    const bool named = tvk::luaBindTestObject(S, -1, *s_descriptor) == only;
                    lua_pop(S, 1);
                    if (!named) return 0;
                }
                lua_pushnil(S);
                lua_rawset(S, LUA_GLOBALSINDEX);
                return 0;
            },
            const_cast<T*>(only));
        if (status != 0) lua_pop(L, 1);
    }

    // Builds the class in the state (nothing when T is not declared).
    static void RegisterInLuaState(lua_State* L)
    {
        if (s_descriptor) luaBindCreateClass(L, *s_descriptor);
    }

    // Stores the object (not owned by Lua) as the class's global, when the class has a global name.
    static void PublishGlobal(lua_State* L, T* object)
    {
        if (!s_descriptor || !s_descriptor->globalName[0] || !L) return;
        // Raw: no metamethod a script put on the global table runs here.
        lua_pushstring(L, s_descriptor->globalName);
        Push(L, object, false, GuardOf(object));
        lua_rawset(L, LUA_GLOBALSINDEX);
    }

    // The object at stack index `index` as T; anything else raises the argument error.
    static T* CheckArg(lua_State* L, int index)
    {
        if (!s_descriptor) tvk::luaBindError(L, "%s: class not declared", typeid(T).name());
        return static_cast<T*>(tvk::luaBindCheckObject(L, index, *s_descriptor));
    }

    // Pushes the object as T (nil when null or when T is not declared); returns its stack index.
    static int Push(lua_State* L, T* object, bool ownedByLua) { return Push(L, object, ownedByLua, GuardOf(object)); }
    static int Push(lua_State* L, T* object, bool ownedByLua, tvk::ScriptHandle guard)
    {
        if (!s_descriptor || !object) {
            lua_pushnil(L);
            return 0;
        }
        return tvk::luaBindPushObject(L, s_descriptor, static_cast<void*>(object), ownedByLua, guard);
    }

    // Pushes a new Lua-owned copy of a value (value classes only).
    static void PushValue(lua_State* L, const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>, "Lua-owned values are copied into their userdata");
        if (!s_descriptor || !s_descriptor->value.size) {
            lua_pushnil(L);
            return;
        }
        new (tvk::luaBindNewValue(L, *s_descriptor)) T(value);
    }

    // The object's liveness handle: its own when T is tracked; for a class with virtual functions
    // that is not, the handle of the object's run-time class when that one is tracked.
    static tvk::ScriptHandle GuardOf(const T* object)
    {
        if (!object) return tvk::ScriptHandle{};
        if constexpr (std::is_base_of_v<tvk::ScriptTracked, T>) {
            return object->GetScriptHandle();
        } else if constexpr (std::is_polymorphic_v<T>) {
            if (const auto* tracked = dynamic_cast<const tvk::ScriptTracked*>(object)) return tracked->GetScriptHandle();
        }
        return tvk::ScriptHandle{};
    }
    static constexpr bool kMayBeTracked = std::is_base_of_v<tvk::ScriptTracked, T> || std::is_polymorphic_v<T>;

private:
    friend class luaClassDeclaration<T>;

    static luaClassDeclaration<T> Declare(const char* className, void (*setParent)(luaClassDescriptor&))
    {
        if (s_descriptor) return luaClassDeclaration<T>(nullptr);
        luaClassDescriptor* cls = tvk::CreateScriptClassDescriptor(className, typeid(T), &s_descriptor);
        tvk::DescribeType(typeid(T), luaTypeKeyword<T>::value, cls->typeName, sizeof cls->typeName);
        cls->dynamicType = &DynamicType;
        if constexpr (kMayBeTracked) cls->guardOf = [](void* object) { return GuardOf(static_cast<T*>(object)); };
        if (setParent) setParent(*cls);
        GetScriptClassRegisterList().Add(&RegisterInLuaState);
        return luaClassDeclaration<T>(cls);
    }

    template <class Parent>
    static void SetParent(luaClassDescriptor& cls)
    {
        cls.parent = []() -> const luaClassDescriptor* { return ScriptBinding<Parent>::GetDescriptor(); };
        constexpr bool kNonVirtualBase = requires(Parent* p) { static_cast<T*>(p); };
        cls.toParent = [](void* object) -> void* { return static_cast<Parent*>(static_cast<T*>(object)); };
        cls.fromParent = [](void* object) -> void* {
            if constexpr (kNonVirtualBase)
                return static_cast<T*>(static_cast<Parent*>(object));
            else
                return dynamic_cast<T*>(static_cast<Parent*>(object));
        };
        cls.parentAtFixedOffset = kNonVirtualBase;
    }

    static const std::type_info& DynamicType(void* object)
    {
        if constexpr (std::is_polymorphic_v<T>)
            return typeid(*static_cast<T*>(object));
        else
            return typeid(T);
    }

    static void InvokeMethod(const luaMemberFunction& f, void* object, luaParams& params)
    {
        (static_cast<T*>(object)->*reinterpret_cast<Method>(f.member))(params);
    }
    static void InvokeConstMethod(const luaMemberFunction& f, void* object, luaParams& params)
    {
        (static_cast<const T*>(object)->*reinterpret_cast<ConstMethod>(f.member))(params);
    }
    static void InvokeFunction(const luaMemberFunction& f, void* object, luaParams& params)
    {
        reinterpret_cast<Function>(f.function)(*static_cast<T*>(object), params);
    }

    static luaMemberFunction Wrap(std::nullptr_t) { return {}; }
    static luaMemberFunction Wrap(Method m)
    {
        if (!m) return {};
        return {reinterpret_cast<luaMemberFunction::Member>(m), nullptr, &InvokeMethod};
    }
    static luaMemberFunction Wrap(ConstMethod m)
    {
        if (!m) return {};
        return {reinterpret_cast<luaMemberFunction::Member>(m), nullptr, &InvokeConstMethod};
    }
    static luaMemberFunction Wrap(Function f)
    {
        if (!f) return {};
        return {nullptr, reinterpret_cast<luaMemberFunction::Function>(f), &InvokeFunction};
    }

    inline static luaClassDescriptor* s_descriptor = nullptr;
};

// The chain of member declarations of one class; every call returns the declaration again. A
// declaration of an already declared class ignores its members.
template <class T>
class luaClassDeclaration {
    using Binding = ScriptBinding<T>;

public:
    explicit luaClassDeclaration(luaClassDescriptor* cls) : m_cls(cls) {}

    // A name longer than a member entry holds is refused: cut short, its entry would answer to a
    // name other than the one its hash was taken from.
    template <class F>
    luaClassDeclaration& DeclareMethod(const char* name, F method)
    {
        if (m_cls && FitsMemberName(name)) m_cls->AddMethod(name, Binding::Wrap(method));
        return *this;
    }

    // Either accessor may be null: a property without getter cannot be read, one without setter
    // cannot be written.
    template <class G, class S>
    luaClassDeclaration& DeclareProperty(const char* name, G getter, S setter)
    {
        if (m_cls) m_cls->AddProperty(name, Binding::Wrap(getter), Binding::Wrap(setter));
        return *this;
    }

    // The value is read through the pointer at every access.
    luaClassDeclaration& DeclareConstant(const char* name, const int32_t* value,
                                         luaConstantPusher pusher = &PushIntConstant)
    {
        if (m_cls) m_cls->AddConstant(name, value, pusher);
        return *this;
    }

    template <class F>
    luaClassDeclaration& DeclareOperator(luaOperatorIndex index, F function)
    {
        if (m_cls) m_cls->AddOperator(index, Binding::Wrap(function));
        return *this;
    }

    // The name of the script global through which the class's one object is published.
    luaClassDeclaration& DeclareGlobal(const char* globalName)
    {
        if (!m_cls) return *this;
        luaKeyWordLists::AddGlobalName(globalName);
        const size_t length = strnlen(globalName, tvk::kMaxScriptClassName);
        std::memcpy(m_cls->globalName, globalName, length);
        m_cls->globalName[length] = 0;
        return *this;
    }

    // Makes T a value class: scripts create objects with Class:new(...), built by `construct` from
    // the frame, and Lua-owned objects live inside their userdata.
    luaClassDeclaration& DeclareConstructor(typename Binding::Constructor construct)
    {
        static_assert(std::is_trivially_copyable_v<T>, "value classes are copied into their userdata");
        static_assert(alignof(T) <= alignof(luaBindBlock), "values are stored right after the block");
        if (!m_cls) return *this;
        s_construct = construct;
        m_cls->value.size = sizeof(T);
        m_cls->value.construct = [](lua_State* L, luaParams& params, const luaClassDescriptor& cls) {
            const T value = s_construct(params);
            new (tvk::luaBindNewValue(L, cls)) T(value);
        };
        m_cls->value.adopt = [](lua_State* L, void* heapObject, const luaClassDescriptor& cls) {
            const T value = *static_cast<T*>(heapObject);
            delete static_cast<T*>(heapObject);
            new (tvk::luaBindNewValue(L, cls)) T(value);
        };
        return *this;
    }

private:
    static bool FitsMemberName(const char* name)
    {
        return name && strnlen(name, tvk::kMaxScriptMemberName + 1) <= tvk::kMaxScriptMemberName;
    }

    luaClassDescriptor* m_cls;
    inline static typename Binding::Constructor s_construct = nullptr;
};

template <class T>
T* luaParams::GetObject(int32_t n) const
{
    return ScriptBinding<T>::CheckArg(m_state, Has(n) ? Slot(n) : lua_gettop(m_state) + 1);
}

template <class T>
T* luaParams::TestObject(int32_t n) const
{
    const luaClassDescriptor* cls = ScriptBinding<T>::GetDescriptor();
    if (!Has(n) || !cls) return nullptr;
    return static_cast<T*>(tvk::luaBindTestObject(m_state, Slot(n), *cls));
}

template <class T>
void luaParams::Push(T* object, bool ownedByLua)
{
    Push(object, ownedByLua, ScriptBinding<T>::GuardOf(object));
}

template <class T>
void luaParams::Push(T* object, bool ownedByLua, tvk::ScriptHandle guard)
{
    Room();
    ScriptBinding<T>::Push(m_state, object, ownedByLua, guard);
    ++m_results;
}

template <class T>
void luaParams::PushAs(const char* className, T* object)
{
    Room();
    const luaClassDescriptor* from = ScriptBinding<T>::GetDescriptor();
    // The push leaves nil itself when the object is not of the class.
    if (from) tvk::luaBindPushAs(m_state, className, *from, object, ScriptBinding<T>::GuardOf(object));
    else lua_pushnil(m_state);
    ++m_results;
}

template <class T>
void luaParams::PushCall(T* object, bool ownedByLua)
{
    Room();
    ScriptBinding<T>::Push(m_state, object, ownedByLua);
    ++m_call_args;
}
