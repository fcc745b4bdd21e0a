// The gameplay objects' factory functions: each makes an object of its own class, which names its
// script class and carries its type id, and a named one becomes a script global of that class; the
// object factory makes the same class from the id and the class name. When memory runs out each
// answers null, so that a level load skips the object instead of ending the program. The weapon
// classes made at run time only (never by the factory) name their script classes too.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/objects/Bird.h"
#include "gameplay/objects/BirdPoint.h"
#include "gameplay/objects/BirdSpawner.h"
#include "gameplay/objects/BonusIcon.h"
#include "gameplay/objects/CoverScoring.h"
#include "gameplay/objects/FakeItemSpawner.h"
#include "gameplay/objects/HSAnimalSign.h"
#include "gameplay/objects/HSCheckPoint.h"
#include "gameplay/objects/HSPickup.h"
#include "gameplay/objects/ItemSpawner.h"
#include "gameplay/objects/MountedWeapon.h"
#include "gameplay/objects/Target.h"
#include "gameplay/objects/TargetPosition.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectTypes.h"
#include "particles/Emitter.h"
#include "script/StaticRegistrations.h"
#include "support/CountingAllocator.h"
#include "support/LevelFixture.h"
#include "support/ScriptFixture.h"
#include "weapons/wsBullet.h"
#include "weapons/wsItem.h"
#include "weapons/wsRechargeStation.h"
#include "weapons/wsWeapon.h"

namespace {

struct GameplayFactoryCase {
    BaseObject* (*create)();
    size_t size;  // the object's own block
    uint32_t type;
    const char* name;     // what getObjTypeName answers, and the factory's class name
    bool script_class;    // whether the engine declares a script class of that name
};

template <class T>
GameplayFactoryCase Made(uint32_t type, const char* name, bool script_class = true)
{
    return {&T::createNew, sizeof(T), type, name, script_class};
}

const GameplayFactoryCase kGameplayCases[] = {
    Made<ItemSpawner>(OT_ITEM_SPAWNER, "ItemSpawner"),
    Made<FakeItemSpawner>(OT_FAKE_ITEM_SPAWNER, "FakeItemSpawner"),
    Made<Bird>(OT_BIRD, "Bird"),
    Made<BirdPoint>(OT_BIRD_POINT, "BirdPoint"),
    Made<BirdSpawner>(OT_BIRD_SPAWNER, "BirdSpawner"),
    Made<Target>(OT_TARGET, "Target"),
    Made<MountedWeapon>(OT_MOUNTED_WEAPON, "MountedWeapon"),
    Made<HSCheckPoint>(OT_HS_CHECK_POINT, "HSCheckPoint"),
    Made<HSAnimalSign>(OT_HS_ANIMAL_SIGN, "HSAnimalSign"),
    Made<HSPickup>(OT_HS_PICKUP, "HSPickup"),
    Made<CoverScoring>(OT_COVER_SCORING, "CoverScoring"),
    Made<TargetPosition>(OT_TARGET_POSITION, "TargetPosition"),
    Made<BonusIcon>(OT_BONUS_ICON, "BonusIcon", false),
    Made<Emitter>(OT_PARTICLE_EMITTER, "Emitter"),
};

// The engine's script classes, declared before the script state is made.
struct EngineScriptClasses {
    EngineScriptClasses() { tvk::RunStaticRegistrations(); }
};

class GameplayFactoryTest : public ::testing::Test {
protected:
    tvk::test::ObjectStatics statics;
    EngineScriptClasses classes;
    tvk::test::ScriptRuntime runtime;
};

TEST_F(GameplayFactoryTest, EachFactoryMakesItsClassWhichNamesItsScriptClass)
{
    uint32_t id = 1;
    for (const GameplayFactoryCase& c : kGameplayCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<BaseObject> object(c.create());
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->getObjTypeName(), c.name);
        EXPECT_EQ(object->GetType(), c.type);

        const std::string global = std::string("made_") + c.name;
        object->SetID(id++);
        object->SetName(global.c_str());
        if (c.script_class) {
            EXPECT_EQ(runtime.Eval("return tostring(" + global + ")"), c.name);
        } else {
            EXPECT_EQ(runtime.Eval("return type(" + global + ")"), "nil") << "no script class, no global";
        }
    }
}

TEST_F(GameplayFactoryTest, TheObjectFactoryMakesTheSameClassesByIdAndByName)
{
    ObjectFactory::getInstance().registerObjects();
    for (const GameplayFactoryCase& c : kGameplayCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<BaseObject> by_type(ObjectFactory::getInstance().createObject(c.type));
        std::unique_ptr<BaseObject> by_name(ObjectFactory::getInstance().createObject(baseString(c.name)));
        ASSERT_NE(by_type, nullptr);
        ASSERT_NE(by_name, nullptr);
        EXPECT_STREQ(by_type->getObjTypeName(), c.name);
        EXPECT_STREQ(by_name->getObjTypeName(), c.name);
        EXPECT_EQ(by_name->GetType(), c.type);
    }
}

TEST_F(GameplayFactoryTest, EachFactoryAnswersNullWhenItsObjectCannotBeAllocated)
{
    ASSERT_TRUE(tvk::test::CountingAllocatorInstalled()) << "nothing would refuse a block";
    ObjectFactory::getInstance().registerObjects();
    for (const GameplayFactoryCase& c : kGameplayCases) {
        SCOPED_TRACE(c.name);
        {
            tvk::test::AllocationLimit limit(c.size - 1);
            EXPECT_EQ(c.create(), nullptr);
            EXPECT_EQ(ObjectFactory::getInstance().createObject(c.type), nullptr);
        }
        std::unique_ptr<BaseObject> object(c.create());
        EXPECT_NE(object, nullptr) << "with the memory back the same function makes the object";
    }
}

// One script member of a named object: after `set` the script reads `read`; after the script runs
// `write` the member answers `holds`.
template <class T>
struct ScriptFaceCase {
    const char* member;
    void (*set)(T&);
    const char* read;   // an expression of `self`, or null for a member the script only writes
    const char* answer;
    const char* write;  // a statement of `self`
    bool (*holds)(T&);
};

template <class T>
void CheckScriptFace(tvk::test::ScriptRuntime& runtime, uint32_t id, const std::vector<ScriptFaceCase<T>>& cases)
{
    for (const ScriptFaceCase<T>& c : cases) {
        SCOPED_TRACE(c.member);
        T object;
        object.SetID(id);
        object.SetName("self");
        c.set(object);
        if (c.read) {
            EXPECT_EQ(runtime.Eval(std::string("return ") + c.read), c.answer);
        }
        EXPECT_EQ(runtime.Eval(c.write), "");
        EXPECT_TRUE(c.holds(object));
    }
}

TEST_F(GameplayFactoryTest, TheScriptFacesAnswerWhatTheMembersHold)
{
    CheckScriptFace<ItemSpawner>(
        runtime, 200,
        {
            {"Locked", [](ItemSpawner& s) { s.setLocked(true); }, "self.Locked", "true", "self.Locked = false",
             [](ItemSpawner& s) { return !s.getLocked(); }},
            {"Pickuped", [](ItemSpawner& s) { s.SetPickuped(); }, "self.Pickuped", "true", "self.RespawnTime = 8",
             [](ItemSpawner& s) { return s.getRespawnTime() == 8.0f; }},
        });
    CheckScriptFace<BirdPoint>(runtime, 201,
                               {{"AttackZone", [](BirdPoint& p) { p.SetAttackZone(true); }, "self.AttackZone", "true",
                                 "self.AttackZone = false", [](BirdPoint& p) { return !p.getAttackZone(); }}});
    CheckScriptFace<Target>(runtime, 202,
                            {{"Hide", [](Target& t) { t.Show(); }, nullptr, "", "self:Hide()",
                              [](Target& t) { return !t.IsVisible(); }},
                             {"Show", [](Target& t) { t.Hide(); }, nullptr, "", "self:Show()",
                              [](Target& t) { return t.IsVisible(); }}});
}

TEST_F(GameplayFactoryTest, WeaponClassesMadeAtRunTimeNameTheirClassesAndIds)
{
    struct Case {
        std::unique_ptr<BaseObject> object;
        uint32_t type;
        const char* name;
    };
    Case cases[] = {
        {std::make_unique<wsBullet>(), OT_BULLET, "wsBullet"},
        {std::make_unique<wsItem>(), OT_ITEM, "wsItem"},
        {std::make_unique<wsRechargeStation>(), OT_WSRECHARGE_STATION, "wsRechargeStation"},
        {std::make_unique<wsWeapon>(), OT_WEAPON, "wsWeapon"},
    };
    ObjectFactory::getInstance().registerObjects();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.object->getObjTypeName(), c.name);
        EXPECT_EQ(c.object->GetType(), c.type);
        EXPECT_EQ(ObjectFactory::getInstance().createObject(c.type), nullptr) << "made at run time only";
    }
}

}  // namespace
