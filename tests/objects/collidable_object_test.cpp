// Collidable objects: the collision info word and its editor property, interaction values,
// suspending collisions in and out of the world, the save state, and the script class.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>


#include "foundation/scStream.h"
#include "objects/CollidableObject.h"
#include "physics/PhyWorld.h"
#include "support/LevelFixture.h"
#include "support/PhysicsFixture.h"
#include "support/SavedPart.h"
#include "support/ScriptCases.h"

namespace tvk::test {
namespace {

// Runs a collidable object against a real Bullet body and checks that the object, its physics
// system and the body agree. The fixture loads one box into a mesh scope and hands that data to
// the crate's physics system, so Body() can reach it at index 0. The tests then change the crate
// through its setters, property map, save stream or Lua binding and read the outcome back from
// those three places. Suspending a collision needs the crate and its physics system in the world
// first, so those tests make both AddToWorld calls beforehand.
class CollidableTest : public ::testing::Test {
protected:
    CollidableTest()
    {
        physics.Load(PhysicsScope::Mesh(0), {BoxBody("crate", 1.0f, VECTOR3(1.0f))});
        crate.GetPhySystem()->GetBulletSystem().AddData(physics.world().GetPhySystemData(PhysicsScope::Mesh(0)));
    }
    btRigidBody* Body() { return crate.GetPhySystem()->GetBulletSystem().GetBody(0); }

    // Members are built in this order and destroyed in reverse: the crate goes first, while the
    // physics scope whose data it was given and the statics still exist.
    ObjectStatics statics;
    PhysicsScope physics;
    CollidableObject crate;
};

TEST_F(CollidableTest, TheCollisionInfoIsTheFlagsAboveTheType)
{
    EXPECT_EQ(crate.GetPhySystem()->GetOwner(), &crate);
    EXPECT_FALSE(crate.SimplifiedRaycast()) << "a PC build";
    crate.SetCollisionType(2);
    crate.SetFilterInfoFlags(0x0208);
    // The flags fill the upper 16 bits and the type the lower 16: 0x0208 << 16 | 2 gives
    // 0x02080002, so setting the flags leaves the type alone.
    EXPECT_EQ(crate.GetCollisionInfo(), 0x02080002u);
    EXPECT_EQ(crate.GetPhySystem()->GetFilterInfo(), 0x02080002u) << "the physics system answers its owner's";
    // This setter replaces the flags too: 0x0208 becomes 1, not 0x0209.
    crate.SetFilterInfoFlagsSimple(1);
    EXPECT_EQ(crate.GetFilterInfoFlags(), 1);
    EXPECT_TRUE(crate.IsCollisionEnabled(nullptr));
    EXPECT_TRUE(crate.IsCollisionEnabled(0xFFFFFFFFu));
    EXPECT_EQ(crate.DynamicCast(OT_COLLIDABLE_OBJECT), &crate);
    EXPECT_EQ(crate.DynamicCast(OT_GEOMETRIC_OBJECT), &crate);
    EXPECT_EQ(crate.DynamicCast(OT_BASE_TRIGGER), nullptr);

    PropertyValueMap values;
    crate.getPropertiesValueMap(values);
    auto it = values.Find(baseString("Collision Filter"));
    ASSERT_FALSE(it.IsEnd());
    EXPECT_EQ(it.GetValue().type, ORRIM_PROPERTY_U16);
    EXPECT_STREQ(it.GetValue().text.c_str(), "1");
    // Property values travel as text. The edit is made in the map itself, so the whole set goes
    // back with one entry changed, and "520" is parsed to 0x0208.
    it.GetValue().text = "520";
    crate.setPropertiesValueMap(values);
    EXPECT_EQ(crate.GetFilterInfoFlags(), 520);
}

TEST_F(CollidableTest, ANegativeInteractionTimeOtherThanMinusOneIsNotReplaced)
{
    struct Case {
        float present, set, result;
    };
    // The value already stored decides whether a new one is taken. A stored -2 refuses 5, while
    // -1, 0 and 3 give way, even to a negative such as -0.5. The first row skips the preliminary
    // call because a new object already holds -1.
    static const Case kCases[] = {{-1.0f, 5.0f, 5.0f}, {-2.0f, 5.0f, -2.0f}, {0.0f, 5.0f, 5.0f}, {3.0f, -0.5f, -0.5f}};
    for (const Case& c : kCases) {
        CollidableObject object;
        EXPECT_FLOAT_EQ(object.GetInteractionTime(), -1.0f);
        if (c.present != -1.0f) object.SetInteractionTime(c.present);
        object.SetInteractionTime(c.set);
        EXPECT_FLOAT_EQ(object.GetInteractionTime(), c.result) << c.present;
    }
    crate.SetInteractionRange(2.5f);
    EXPECT_FLOAT_EQ(crate.GetInteractionRange(), 2.5f);
    EXPECT_FALSE(crate.BreakConstraint("a", "b"));
    EXPECT_FALSE(crate.BreakConstraintToParent("a"));
    EXPECT_FALSE(crate.RemoveConstraints("a"));
}

TEST_F(CollidableTest, CollisionsAreSuspendedOnlyInTheWorld)
{
    crate.SuspendCollision();
    EXPECT_FALSE(crate.IsCollisionSuspended()) << "not in the world";
    crate.AddToWorld();
    crate.GetPhySystem()->AddToWorld();
    crate.SuspendCollision();
    EXPECT_TRUE(crate.IsCollisionSuspended());
    EXPECT_TRUE(crate.GetPhySystem()->IsCollisionSuspended());
    // Bullet gives a body its broadphase handle when it joins a world, so a null handle shows that
    // suspending reached the body and did not merely set a flag.
    EXPECT_EQ(Body()->getBroadphaseHandle(), nullptr);
    crate.ResumeCollision();
    EXPECT_FALSE(crate.IsCollisionSuspended());
    EXPECT_NE(Body()->getBroadphaseHandle(), nullptr);
}

TEST_F(CollidableTest, TheSaveStateCarriesTheSuspensionAndTheFilterAndSuspendsAgainOnLoad)
{
    crate.AddToWorld();
    crate.GetPhySystem()->AddToWorld();
    crate.SetCollisionType(4);
    crate.SetFilterInfoFlags(9);
    crate.SuspendCollision();
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& stream) { return crate.SaveState(stream); }, &ok);
    ASSERT_TRUE(ok);

    // Everything saved is undone first, so the checks after the load can pass only if the stream
    // restored the type, the flags and the suspension.
    crate.ResumeCollision();
    crate.SetCollisionType(0);
    crate.SetFilterInfoFlags(0);
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return crate.LoadState(stream); }));
    EXPECT_EQ(crate.GetCollisionInfo(), (9u << 16) | 4u);
    EXPECT_TRUE(crate.IsCollisionSuspended());
    EXPECT_EQ(Body()->getBroadphaseHandle(), nullptr) << "suspended again";

    // Every shorter prefix, from no bytes up to one byte less than the whole, must make the load
    // fail. A new reader each time keeps a partly loaded object from influencing the next length.
    for (size_t readable = 0; readable < part.data.size(); ++readable) {
        CollidableObject reader;
        const std::vector<uint8_t> cut(part.data.begin(), part.data.begin() + long(readable));
        EXPECT_FALSE(LoadPart(part, cut, [&](scStream& stream) { return reader.LoadState(stream); })) << readable;
    }
}

TEST_F(CollidableTest, TheScriptClass)
{
    ScriptTestState state;
    ScriptBinding<CollidableObject>::Push(state.L(), &crate, false);
    lua_setglobal(state.L(), "crate");
    // Each row holds a script, whether it should succeed, and the joined results or the error
    // text. Numeric strings such as '1.5' are accepted for floats but 'soon' is not, and a surplus
    // argument is refused like a missing one. Before any contact, the contact query returns no
    // values.
    static const ScriptCase kCases[] = {
        {"return crate:GetLastContactPointData()", true, ""},
        {"crate.InteractionTime = 4 crate.InteractionRange = '1.5' return crate.InteractionTime, crate.InteractionRange",
         true, "4, 1.5"},
        {"crate.InteractionTime = 'soon'", false, "CollidableObject.InteractionTime: Wrong parameter! Expected float!"},
        {"crate.InteractionRange = {}", false, "CollidableObject.InteractionRange: Wrong parameter! Expected float!"},
        {"crate:BreakConstraint('a', 'b') crate:BreakConstraintToParent('n') crate:RemoveConstraints('n') "
         "crate:StartListeningCollisions(1, 2) crate:StopListeningCollisions() crate:SuspendCollision() "
         "crate:ResumeCollision() return 1",
         true, "1"},
        {"crate:BreakConstraint('a')", false, "CollidableObject::BreakConstraint: Wrong params! expected (string, string)!"},
        {"crate:BreakConstraint('a', 'b', 'c')", false,
         "CollidableObject::BreakConstraint: Wrong params! expected (string, string)!"},
        {"crate:BreakConstraintToParent()", false,
         "CollidableObject::BreakConstraintToParent: Wrong params! expected (string)!"},
        {"crate:RemoveConstraints({})", false, "bad argument #1 to 'RemoveConstraints' (string expected)"},
    };
    ExpectScriptCases(state, kCases);

    CollidableObject other;
    ScriptBinding<CollidableObject>::Push(state.L(), &other, false);
    lua_setglobal(state.L(), "other");
    PhyContactPointData contact;
    // The script receives value, then values[0] to values[4], then the object. Only the entries
    // set here are compared; b, c and d are read just to reach the later results.
    contact.value = 7;
    contact.values[0] = 0.5f;
    contact.values[4] = 2.0f;
    contact.object = &other;
    crate.GetPhySystem()->AddContact(3, contact);
    static const ScriptCase kContact[] = {
        {"local n, a, b, c, d, e, o = crate:GetLastContactPointData() return n, a, e, o == other", true,
         "7, 0.5, 2, true"},
    };
    ExpectScriptCases(state, kContact);
}

}  // namespace
}  // namespace tvk::test
