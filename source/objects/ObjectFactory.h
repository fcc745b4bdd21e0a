// ObjectFactory.h: turns an object type id, or a class name, into a new level object.
//
// One instance, created on first use with empty registries and filled once at start-up by
// `registerObjects` from the engine's object type table (ObjectTypes.h): every class of the table
// that has a factory function is registered under its class name and its type id. Classes
// outside the table (tools' and tests' own) register through `RegisterFactoryMethod`.
//
// A created object is only constructed: no id (0xFFFFFFFF), no name, its class's type id and
// property table, in no world. Unknown ids and names give null and one log message.
//
// Main thread (or the map-loading task while the main thread leaves objects alone).
#pragma once

#include "foundation/Map.h"
#include "base/Types.h"
#include "foundation/baseString.h"
#include "objects/ObjectTypes.h"

class BaseObject;

class ObjectFactory {
public:
    static ObjectFactory& getInstance();
    // Deletes the instance; the next `getInstance` makes a fresh, empty one.
    static void destroy();

    // Registers every class of the object type table that has a factory function.
    void registerObjects();

    // Enters the function under the name and under the id; an existing entry of the same name
    // or id gets the new function (each map on its own).
    void RegisterFactoryMethod(const baseString& name, const uint32_t& type, ObjectFactoryMethod function);

    // A new object of the class registered under the id (or name); null when none is registered
    // (logged) or its entry holds no function.
    BaseObject* createObject(const uint32_t& type);
    BaseObject* createObject(const baseString& name);
    // Whether a class is registered under the id; asks without logging a miss.
    bool hasFactoryMethod(uint32_t type) const { return !m_by_type.Find(type).IsEnd(); }

    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

private:
    static constexpr int32_t kNodesPerChunk = 10;

    ObjectFactory() = default;
    ~ObjectFactory() = default;

    ObjectFactoryMethod getFactoryMethod(const uint32_t& type);
    ObjectFactoryMethod getFactoryMethod(const baseString& name);

    static ObjectFactory* s_instance;

    Map<baseString, ObjectFactoryMethod> m_by_name{kNodesPerChunk};
    Map<uint32_t, ObjectFactoryMethod> m_by_type{kNodesPerChunk};
};
