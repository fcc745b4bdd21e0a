// FactoryWalk: the checks every table of creatable classes runs. Each factory function makes an
// object of its own class, which names its script class, and a named one becomes a script global
// of that class (none for a class without one); the object factory makes the same class from the
// type id and the class name; and when the object's own block cannot be had each answers null, so
// that a level load skips the object instead of ending the program. The last check needs the
// counting allocator in the test's program (support/CountingAllocator.h).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "objects/BaseObject.h"
#include "objects/ObjectFactory.h"
#include "support/AllocationLimit.h"
#include "support/ScriptFixture.h"

namespace tvk::test {

struct FactoryWalkCase {
    BaseObject* (*create)();
    size_t size;                 // the object's own block
    uint32_t type;               // 0: the object factory does not make this class
    const char* name;            // what getObjTypeName answers
    const char* factory_name;    // the class name the object factory knows it by (null: `name`)
    bool scripted;               // a script class of that name is declared
};

template <class T>
FactoryWalkCase WalkCase(uint32_t type, const char* name, bool scripted, const char* factory_name = nullptr)
{
    return {&T::createNew, sizeof(T), type, name, factory_name, scripted};
}

// The script classes must be declared before.
inline void ExpectEachFactoryMakesItsClass(ScriptRuntime& runtime, const std::vector<FactoryWalkCase>& cases)
{
    uint32_t id = 1;
    for (const FactoryWalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<BaseObject> object(c.create());
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->getObjTypeName(), c.name);
        if (c.type != 0) {
            EXPECT_EQ(object->GetType(), c.type);
        }
        const std::string global = std::string("made_") + (c.factory_name ? c.factory_name : c.name);
        object->SetID(id++);
        object->SetName(global.c_str());
        if (c.scripted) {
            EXPECT_EQ(runtime.Eval("return tostring(" + global + ")"), c.name);
        } else {
            EXPECT_EQ(runtime.Eval("return type(" + global + ")"), "nil") << "no script class, no global";
        }
    }
}

inline void ExpectTheObjectFactoryMakesThemByIdAndByName(const std::vector<FactoryWalkCase>& cases)
{
    ObjectFactory::getInstance().registerObjects();
    for (const FactoryWalkCase& c : cases) {
        if (c.type == 0) continue;
        SCOPED_TRACE(c.name);
        std::unique_ptr<BaseObject> by_type(ObjectFactory::getInstance().createObject(c.type));
        const char* class_name = c.factory_name ? c.factory_name : c.name;
        std::unique_ptr<BaseObject> by_name(ObjectFactory::getInstance().createObject(baseString(class_name)));
        ASSERT_NE(by_type, nullptr);
        ASSERT_NE(by_name, nullptr);
        EXPECT_STREQ(by_type->getObjTypeName(), c.name);
        EXPECT_STREQ(by_name->getObjTypeName(), c.name);
        EXPECT_EQ(by_type->GetType(), c.type);
        EXPECT_EQ(by_name->GetType(), c.type);
    }
}

inline void ExpectEachFactoryAnswersNullWithoutMemory(const std::vector<FactoryWalkCase>& cases)
{
    ASSERT_TRUE(CountingAllocatorInstalled()) << "nothing would refuse a block";
    ObjectFactory::getInstance().registerObjects();
    for (const FactoryWalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            AllocationLimit limit(c.size - 1);
            EXPECT_EQ(c.create(), nullptr);
            if (c.type != 0) {
                EXPECT_EQ(ObjectFactory::getInstance().createObject(c.type), nullptr);
            }
        }
        std::unique_ptr<BaseObject> object(c.create());
        EXPECT_NE(object, nullptr) << "with the memory back the same function makes the object";
    }
}

}  // namespace tvk::test
