/*
 * Keeps two maps to factory functions, one keyed by class name and one by type id, and creates an
 * object by looking up a function and calling it. Lookups find nothing until registerObjects or
 * RegisterFactoryMethod has filled the maps.
 */
#include "objects/ObjectFactory.h"

#include "base/Log.h"

ObjectFactory* ObjectFactory::s_instance = nullptr;

ObjectFactory& ObjectFactory::getInstance()
{
    if (!s_instance) s_instance = new ObjectFactory();
    return *s_instance;
}

void ObjectFactory::destroy()
{
    delete s_instance;
    // Without this, getInstance would go on returning the deleted factory.
    s_instance = nullptr;
}

void ObjectFactory::registerObjects()
{
    for (const ObjectTypeEntry& entry : GetObjectTypeTable()) {
        // A class without a factory function stays out of both maps, so asking for it is a logged
        // miss.
        if (!entry.create) continue;
        const uint32_t type = uint32_t(entry.id);
        RegisterFactoryMethod(entry.class_name, type, entry.create);
    }
}

void ObjectFactory::RegisterFactoryMethod(const baseString& name, const uint32_t& type, ObjectFactoryMethod function)
{
    // Registering "A" under 5 and then under 6 leaves id 5 with its first function.
    m_by_name.Set(name, function);
    m_by_type.Set(type, function);
}

ObjectFactoryMethod ObjectFactory::getFactoryMethod(const uint32_t& type)
{
    auto it = m_by_type.Find(type);
    if (it.IsEnd()) {
        _LOG(0, 0, 0, "ObjectFactory: object id = '%d' doesn't exists! Do you forget register it?", int32_t(type));
        return nullptr;
    }
    return it.GetValue();
}

ObjectFactoryMethod ObjectFactory::getFactoryMethod(const baseString& name)
{
    auto it = m_by_name.Find(name);
    if (it.IsEnd()) {
        _LOG(0, 0, 0, "ObjectFactory: object id = '%s' doesn't exists! Do you forget register it?", name.c_str());
        return nullptr;
    }
    return it.GetValue();
}

BaseObject* ObjectFactory::createObject(const uint32_t& type)
{
    ObjectFactoryMethod function = getFactoryMethod(type);
    return function ? function() : nullptr;
}

BaseObject* ObjectFactory::createObject(const baseString& name)
{
    ObjectFactoryMethod function = getFactoryMethod(name);
    return function ? function() : nullptr;
}
