// The object type table and the object factory.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "objects/BaseObject.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectTypes.h"
#include "objects/TransformObject.h"
#include "support/LevelFixture.h"
#include "support/LogCapture.h"

using tvk::test::TestObject;

namespace {

// Checks the object type table and the factory against each other: the rows supply the ids, names
// and create flags, and the tests compare what the factory makes with them. Tests that create
// objects declare ObjectStatics first, so it is destroyed last, then fetch the shared factory and
// register before asking for objects. Created objects come back as raw pointers, which unique_ptr
// takes over. OtherObject exists to be told apart by dynamic_cast from what an earlier
// registration creates.
class OtherObject : public TestObject {
public:
    static BaseObject* createNew() { return new OtherObject(); }
};

}  // namespace

TEST(ObjectTypes, TheTableNamesEveryIdOnceAndNothingElse)
{
    const auto table = GetObjectTypeTable();
    ASSERT_EQ(table.size(), 73u);
    std::set<std::string> constants;
    int creatable = 0;
    for (const ObjectTypeEntry& entry : table) {
        // Compares addresses, not ids: if two rows shared an id, the lookup could return only one
        // of them and the other would fail here.
        EXPECT_EQ(FindObjectType(uint32_t(entry.id)), &entry);
        EXPECT_EQ(std::string(entry.constant).rfind("OT_", 0), 0u) << entry.constant;
        // insert().second is false for a constant already in the set, which catches duplicates.
        EXPECT_TRUE(constants.insert(entry.constant).second) << entry.constant;
        creatable += entry.factory;
        // The rule runs one way: a create function requires the factory flag, but a row may carry
        // the flag without a function.
        if (entry.create) {
            EXPECT_TRUE(entry.factory) << entry.constant << " is not created from level files";
        }
    }
    EXPECT_EQ(creatable, 56);

    // 40 of these ids lie between 1 and 113, which leaves 113 - 40 = 73 ids, the table size
    // asserted above. A new row therefore means changing this list and the counts together.
    const uint32_t unnamed[] = {0, 13, 14, 15, 21, 22, 26, 27, 30, 31, 33, 35, 36, 37, 38, 39, 41, 42, 43, 44, 45, 47,
                                48, 51, 53, 57, 58, 59, 66, 68, 74, 75, 78, 79, 80, 81, 82, 85, 88, 89, 90, 114, 200};
    for (uint32_t id : unnamed) EXPECT_EQ(FindObjectType(id), nullptr) << id;

    struct Case {
        uint32_t id;
        const char* constant;
        // Null means the row must hold no class name; it does not skip the check.
        const char* class_name;
        bool factory;
    };
    const Case cases[] = {
        {1, "OT_MESH", "Mesh", true},
        {25, "OT_PARTICLE_EMITTER", "Emitter", true},
        {40, "OT_VIEW_TRIGGER", "ViewTrigger", true},
        {52, "OT_PREFAB_POSITION", "PrefabPosition", true},
        {54, "OT_ACTOR_SPAWNER", nullptr, false},
        {61, "OT_SPLINE_CONTROL_POINT", "spControlPoint", true},
        {98, "OT_BASE_OBJECT", "BaseObject", false},
        {106, "OT_GP_RAIL_CAMERA", "gpRailCamera", true},
        {113, "OT_RESOURCE_LOAD_HELPER", "ResourceLoadHelper", true},
    };
    for (const Case& c : cases) {
        const ObjectTypeEntry* entry = FindObjectType(c.id);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->constant, c.constant);
        if (c.class_name) EXPECT_STREQ(entry->class_name, c.class_name);
        else EXPECT_EQ(entry->class_name, nullptr);
        EXPECT_EQ(entry->factory, c.factory);
    }
}

TEST(ObjectFactory, RegistersExactlyTheTableRowsThatHaveAFactoryFunction)
{
    tvk::test::ObjectStatics statics;
    ObjectFactory& factory = ObjectFactory::getInstance();
    factory.registerObjects();
    for (const ObjectTypeEntry& entry : GetObjectTypeTable()) {
        // A fresh capture for each row, so a message found below cannot come from an earlier row.
        tvk::test::LogCapture log;
        std::unique_ptr<BaseObject> by_id(factory.createObject(uint32_t(entry.id)));
        EXPECT_EQ(by_id != nullptr, entry.create != nullptr) << entry.constant;
        if (by_id) {
            EXPECT_EQ(by_id->GetType(), uint32_t(entry.id));
            EXPECT_EQ(by_id->GetID(), BaseObject::NO_ID);
            EXPECT_FALSE(by_id->IsInWorld());
            // The name must lead to the same class as the id, so both lookups are tried for each
            // creatable row.
            std::unique_ptr<BaseObject> by_name(factory.createObject(baseString(entry.class_name)));
            ASSERT_NE(by_name, nullptr);
            // typeid gives the dynamic class only for a polymorphic object, not for a pointer,
            // hence the references.
            const BaseObject& named = *by_name;
            const BaseObject& numbered = *by_id;
            EXPECT_EQ(typeid(named), typeid(numbered));
        } else {
            EXPECT_TRUE(log.contains("ObjectFactory: object id = '" + std::to_string(entry.id) +
                                     "' doesn't exists! Do you forget register it?"));
        }
    }
}

// Every kind of object the factory makes (all of them transform objects) answers AsTransformObject
// as a dynamic_cast does, and so does an object that is not one.
TEST(ObjectFactory, EveryKindIsATransformObjectExactlyWhenACastSaysSo)
{
    tvk::test::ObjectStatics statics;
    ObjectFactory& factory = ObjectFactory::getInstance();
    factory.registerObjects();
    for (const ObjectTypeEntry& entry : GetObjectTypeTable()) {
        std::unique_ptr<BaseObject> object(factory.createObject(uint32_t(entry.id)));
        // Rows without a create function give null and have nothing to compare.
        if (!object) continue;
        EXPECT_NE(object->AsTransformObject(), nullptr) << entry.constant;
        EXPECT_EQ(object->AsTransformObject(), dynamic_cast<TransformObject*>(object.get())) << entry.constant;
    }
    TestObject plain;
    BaseObject& base = plain;
    // Guards the next check: it proves something only while TestObject is not a TransformObject.
    ASSERT_EQ(dynamic_cast<TransformObject*>(&base), nullptr);
    EXPECT_EQ(base.AsTransformObject(), nullptr);
}

TEST(ObjectFactory, IdsWithoutAnEntryCreateNothing)
{
    tvk::test::ObjectStatics statics;
    ObjectFactory& factory = ObjectFactory::getInstance();
    factory.registerObjects();
    // 54 and 98 have rows that are not marked for the factory, while 0 has no row at all. All end
    // in null.
    for (uint32_t type : {54u, 98u, 16u, 0u, 999u}) EXPECT_EQ(factory.createObject(type), nullptr) << type;
    EXPECT_EQ(BaseObject::CreateObjectFromType(98), nullptr);
    EXPECT_EQ(BaseObject::CreateRuntime(54), nullptr);

    tvk::test::LogCapture log;
    EXPECT_EQ(factory.createObject(baseString("NoSuchClass")), nullptr);
    EXPECT_TRUE(log.contains("ObjectFactory: object id = 'NoSuchClass' doesn't exists! Do you forget register it?"));

    // An entry holding no function answers null without a message.
    factory.RegisterFactoryMethod("Hollow", 300, nullptr);
    // Opened after the registration, so that only the createObject call is measured.
    tvk::test::LogCapture quiet;
    EXPECT_EQ(factory.createObject(300u), nullptr);
    EXPECT_TRUE(quiet.messages().empty());
}

TEST(ObjectFactory, ASecondRegistrationReplacesOnlyItsOwnNameAndId)
{
    tvk::test::ObjectStatics statics;
    ObjectFactory& factory = ObjectFactory::getInstance();
    // Reuses the id of the test class under a new name. The id now leads to OtherObject, while the
    // old name keeps its own entry.
    factory.RegisterFactoryMethod("Other", tvk::test::kTestObjectType, &OtherObject::createNew);

    std::unique_ptr<BaseObject> by_id(factory.createObject(tvk::test::kTestObjectType));
    std::unique_ptr<BaseObject> by_old_name(factory.createObject(baseString(tvk::test::kTestObjectClass)));
    std::unique_ptr<BaseObject> by_new_name(factory.createObject(baseString("Other")));
    EXPECT_NE(dynamic_cast<OtherObject*>(by_id.get()), nullptr);
    EXPECT_EQ(dynamic_cast<OtherObject*>(by_old_name.get()), nullptr);
    EXPECT_NE(dynamic_cast<OtherObject*>(by_new_name.get()), nullptr);

    std::unique_ptr<BaseObject> runtime(BaseObject::CreateRuntime(tvk::test::kTestObjectType));
    ASSERT_NE(runtime, nullptr);
    EXPECT_TRUE(runtime->IsRuntime());

    // Destroying the factory drops its registrations, and the next getInstance builds a new one.
    // The objects created above belong to their unique_ptrs and outlive it.
    ObjectFactory::destroy();
    EXPECT_EQ(ObjectFactory::getInstance().createObject(tvk::test::kTestObjectType), nullptr)
        << "a new factory starts empty";
}
