// OrrimProperty.h: the shared descriptors of editable object properties.
//
// A descriptor names one property of a class (name, type code, a setter and a getter that work
// on an object given as `void*`) and is shared by every object of that class and its derived
// classes: each object's `OrrimPropertyTable` holds one counted reference. The class keeps its
// descriptors in a registry (`tvk::OrrimPropertyRegistry`) that does not count as a reference;
// when the last reference goes, the descriptor's release hook erases the registry entry and the
// descriptor is deleted, so the next object of the class creates fresh descriptors.
//
// `OrrimProperty<T>` exists for every value type of the type codes: int8_t (S8), uint8_t (U8),
// int16_t (S16), uint16_t (U16), int32_t (int, S32), uint32_t (unsigned int, U32), float,
// baseString, VECTOR2, VECTOR3, VECTOR4, COLOR, bool and QUAT. The table applies a code's
// conversion only to a descriptor of that code's value type.
#pragma once

#include "foundation/Map.h"
#include "base/Types.h"
#include "foundation/baseString.h"
#include "objects/OrrimPropertyType.h"

class OrrimPropertyTable;

class OrrimBaseProperty {
public:
    using ReleaseHook = void (*)(OrrimBaseProperty* property);

    OrrimBaseProperty(const baseString& name, OrrimPropertyType type) : m_name(name), m_type(type) {}
    virtual ~OrrimBaseProperty() = default;
    OrrimBaseProperty(const OrrimBaseProperty&) = delete;
    OrrimBaseProperty& operator=(const OrrimBaseProperty&) = delete;

    const baseString& GetName() const { return m_name; }
    OrrimPropertyType GetType() const { return m_type; }
    int32_t GetReferenceCount() const { return m_reference_count; }
    void SetReleaseHook(ReleaseHook hook) { m_release_hook = hook; }

    void AddReference() { ++m_reference_count; }
    // Drops one reference; at 0 the release hook runs, and the descriptor is deleted once no
    // shared name map keeps it either.
    static void Release(OrrimBaseProperty* property);

    // A shared name map of property tables keeps the descriptor (its name is one of the map's
    // keys) without counting as a reference.
    void Keep() { ++m_keeps; }
    static void LetGo(OrrimBaseProperty* property);

private:
    baseString m_name;
    OrrimPropertyType m_type;
    ReleaseHook m_release_hook = nullptr;
    int32_t m_reference_count = 1;
    int32_t m_keeps = 0;
};

// The {setter, getter} pair of one property of value type T.
template <class T>
struct OrrimPropertyAccessors {
    using Setter = void (*)(void* object, const T* value);
    using Getter = T (*)(void* object);

    static OrrimPropertyAccessors Make(Setter setter, Getter getter) { return {setter, getter}; }

    Setter setter = nullptr;
    Getter getter = nullptr;
};

template <class T>
class OrrimProperty : public OrrimBaseProperty {
public:
    using Accessors = OrrimPropertyAccessors<T>;

    OrrimProperty(const baseString& name, OrrimPropertyType type, const Accessors& accessors)
        : OrrimBaseProperty(name, type), m_setter(accessors.setter), m_getter(accessors.getter)
    {
    }

    // The object's value; a default value when the class gave no getter.
    virtual T getValue(void* object) { return m_getter ? m_getter(object) : T{}; }
    // Stores the value into the object; nothing when the class gave no setter.
    virtual void setValue(void* object, const T* value)
    {
        if (m_setter) m_setter(object, value);
    }

private:
    typename Accessors::Setter m_setter;
    typename Accessors::Getter m_getter;
};

namespace tvk {

// One class's registry of its property descriptors, keyed by exact name. The class owns one as a
// static, with a release hook of its own that calls `Remove`; `Declare` is the class
// constructor's way to give a new object each of its properties.
class OrrimPropertyRegistry {
public:
    explicit OrrimPropertyRegistry(OrrimBaseProperty::ReleaseHook hook) : m_hook(hook) {}
    OrrimPropertyRegistry(const OrrimPropertyRegistry&) = delete;
    OrrimPropertyRegistry& operator=(const OrrimPropertyRegistry&) = delete;

    // Takes a reference to the registered descriptor of the name, or creates it (count 1, this
    // registry's hook), and adds it to the object's table.
    template <class T>
    OrrimBaseProperty* Declare(OrrimPropertyTable& table, const char* name, OrrimPropertyType type,
                               typename OrrimPropertyAccessors<T>::Setter setter,
                               typename OrrimPropertyAccessors<T>::Getter getter)
    {
        OrrimBaseProperty* property = FindDeclared(name);
        if (property) {
            property->AddReference();
        } else {
            property = new OrrimProperty<T>(name, type, OrrimPropertyAccessors<T>::Make(setter, getter));
            property->SetReleaseHook(m_hook);
            m_properties.Insert(baseString(name), property);
            ++m_changes;
        }
        AddToTable(table, property);
        return property;
    }

    // The body of the class's release hook: erases the entry of the descriptor's name when it
    // still holds that descriptor.
    void Remove(const OrrimBaseProperty* property);

    OrrimBaseProperty* Find(const char* name) const;
    uint32_t GetCount() const { return m_properties.GetCount(); }
    // Forgets every entry (the descriptors stay with the tables that hold them). For tests.
    void Reset()
    {
        m_properties.Clear();
        ++m_changes;
    }

private:
    static constexpr int32_t kNodesPerChunk = 10;
    static constexpr size_t kRecent = 16;

    // What a declaration found, kept while the entries stay as they were: every object of a class
    // declares the same names from the same places, so the next one finds its answer here.
    struct Recent {
        OrrimBaseProperty* property = nullptr;
        uint64_t changes = 0;
    };
    // Find's answer: from the kept one when its descriptor has exactly this name and no entry
    // came or went since.
    OrrimBaseProperty* FindDeclared(const char* name);

    static void AddToTable(OrrimPropertyTable& table, OrrimBaseProperty* property);

    OrrimBaseProperty::ReleaseHook m_hook;
    Map<baseString, OrrimBaseProperty*, ChunkAllocator> m_properties{kNodesPerChunk};
    uint64_t m_changes = 1;  // counts every entry added or erased; a kept answer of 0 is none
    Recent m_recent[kRecent];
};

}  // namespace tvk
