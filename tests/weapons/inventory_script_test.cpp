// The script class "wsInventory": an actor's "Inventory" property, each member's argument checks
// with their error texts, and what the members do with arguments that fit.
#include <gtest/gtest.h>

#include <string>

#include "actors/ActorTestWorld.h"
#include "core/BulletLinks.h"
#include "objects/BaseObject.h"
#include "objects/TransformObject.h"
#include "script/ScriptBinding.h"
#include "script/StaticRegistrations.h"
#include "support/ScriptFixture.h"
#include "weapons/HeldMountedWeapon.h"
#include "weapons/InventoryFixture.h"

namespace tvk::test {
namespace {

// The engine's classes are declared before the script manager builds them into its state.
struct Registrations {
    Registrations() { RunStaticRegistrations(); }
};

// A level object that is a mounted gun without a weapon (activation answers false).
class EmptyGun final : public BaseObject, public HeldMountedWeapon {
public:
    const char* getObjTypeName() override { return "BaseObject"; }
    // The null weapon is the point of this class: the object passes the argument check as a
    // mounted gun, yet ActivateMountedWeapon still answers false, even with force set to true.
    wsWeapon* GetMountedWeapon() override { return nullptr; }
    void UseFPWeapon(Actor*) override {}
    void ReleaseFPWeapon() override {}
    void DoDestruct(float) override {}
    uint32_t GetMountedObjectID() const override { return 0; }
};

// Runs Lua code against the fixture's actor and inventory. The globals actor, gun, plain and inv
// refer to C++ objects held by the fixture, so a test can act through the script and then read the
// result directly through inv().
class InventoryScriptTest : public ::testing::Test, public InventoryFixture {
protected:
    InventoryScriptTest()
    {
        // The links and the bullet file come first, because the AddBullet calls in the tests name
        // b/rounds.xml; the destructor takes the links away again.
        InstallBulletLinks();
        files.write("b/rounds.xml", ItemXml("bullet", "speed=\"800\""));
        lua_State* L = runtime.state();
        ScriptBinding<Actor>::Push(L, &owner, false);
        lua_setglobal(L, "actor");
        // Both objects are pushed as BaseObject, so the script sees the same static type for each.
        // ActivateMountedWeapon therefore has to look at the object itself to accept gun and
        // refuse plain.
        ScriptBinding<BaseObject>::Push(L, &gun, false);
        lua_setglobal(L, "gun");
        ScriptBinding<BaseObject>::Push(L, &plain, false);
        lua_setglobal(L, "plain");
        // The property is read once and kept in a global, so the tests call members on this one
        // script object instead of fetching it again.
        Run("inv = actor.Inventory");
    }
    ~InventoryScriptTest() override { RemoveBulletLinks(); }
    // Gives back the chunk's result as text: "true", "15" or "nil" for a returned value, an empty
    // string when nothing is returned, and "error: " followed by the message when the call raises
    // one.
    std::string Run(const std::string& code) { return runtime.Eval(code); }

    // Members are built in declaration order, so the registrations run before the runtime exists;
    // moving this line below runtime would break that. Destruction goes the other way, and the
    // runtime goes before the owner in the base class.
    Registrations registrations;
    ScriptRuntime runtime;
    EmptyGun gun;
    TransformObject plain;
};

// Each row calls one member, or assigns one property, with arguments of a wrong number or type and
// expects that member's exact message. The state is checked once at the end, so a single refused
// call that still added something would show there.
TEST_F(InventoryScriptTest, EveryMemberRefusesArgumentsThatDoNotFitWithItsOwnText)
{
    const std::string create = "wsInventory:CreateNewItem(string FileName, string TypeName) Wrong parameters!";
    const std::string add_weapon =
        "wsInventory:AddWeapon(string FileName, int ammo_cnt, int ammo_cnt2, bool add_fp_immediately = true) Wrong "
        "parameters!";
    const std::string remove = "wsInventory:RemoveWeapon(string FileName) Wrong parameter!";
    const std::string offset =
        "wsInventory:SetHandsVectorOffset(Number f_offset_x, Number f_offset_y, Number f_offset_z) Wrong parameters!";
    // The trailing space belongs to the message; the comparison is exact.
    const std::string magazine = "wsInventory:AddMagazine(...) you really want to use these? ";
    const std::string add_bullet = "wsInventory:AddBullet(string name, Number count) Wrong parameters!";
    const std::string count = "wsInventory:GetBulletCount(string name) Wrong parameters!";
    const std::string flashlight = "wsInventory:AddFlashlight(string file_name) Wrong parameters!";
    // This text starts with the return type, unlike its neighbours, and the comparison covers that
    // prefix too.
    const std::string close_combat =
        "wsItem wsInventory:SetCloseCombatItem(string file_name, Number type_name) Wrong parameters!";
    const std::string visible = "wsInventory:setCloseCombatItemMesh(bool visible = true) Wrong parameters!";
    const std::string mounted =
        "wsInventory:ActivateMountedWeapon(MountedWeapon mounted_weapon, bool force = false) Wrong parameters!";
    const std::string quick = "wsInventory:SetActualWeaponQuickReload: wrong param, expected bool!";
    const std::string hands = "wsInventory:setHandsMesh(string path) Wrong parameters!";
    const std::string descriptor = "wsInventory:setHandsAnimationDescriptor(string path) Wrong parameters!";
    struct Case {
        const char* code;
        // A reference is enough here because the strings above outlive the table.
        const std::string& text;
    };
    // The rows cover too few arguments, a wrong type and, where the count is limited, one too
    // many: AddWeapon takes an optional fourth argument, so only a fifth is surplus. A number does
    // not pass for a bool. AddMagazine is refused even with a name and a count. Assigning a
    // property reports the text of its setter, as CloseCombatItemMesh = 'yes' does.
    const Case cases[] = {
        {"inv:CreateNewItem('a')", create},
        {"inv:CreateNewItem('a', {})", create},
        {"inv:CreateNewItem('a', 'b', 'c')", create},
        {"inv:AddWeapon('a', 1)", add_weapon},
        {"inv:AddWeapon('a', 1, 'many')", add_weapon},
        {"inv:AddWeapon({}, 1, 2)", add_weapon},
        {"inv:AddWeapon('a', 1, 2, 1)", add_weapon},
        {"inv:AddWeapon('a', 1, 2, true, 5)", add_weapon},
        {"inv:RemoveWeapon()", remove},
        {"inv:RemoveWeapon(true)", remove},
        {"inv:SetHandsVectorOffset(1, 2)", offset},
        {"inv:SetHandsVectorOffset(1, 2, 'z')", offset},
        {"inv:AddMagazine()", magazine},
        {"inv:AddMagazine('b/rounds.xml', 10)", magazine},
        {"inv:AddBullet('b/rounds.xml')", add_bullet},
        {"inv:AddBullet('b/rounds.xml', 'ten')", add_bullet},
        {"inv:AddBullet(true, 1)", add_bullet},
        {"inv:GetBulletCount()", count},
        {"inv:GetBulletCount({})", count},
        {"inv:AddFlashlight(nil)", flashlight},
        {"inv:SetCloseCombatItem('a')", close_combat},
        {"inv:setCloseCombatItemMesh(1)", visible},
        {"inv:setCloseCombatItemMesh(true, true)", visible},
        {"inv:ActivateMountedWeapon()", mounted},
        {"inv:ActivateMountedWeapon(1)", mounted},
        {"inv:ActivateMountedWeapon(gun, 1)", mounted},
        {"inv:ActivateMountedWeapon(plain)", mounted},
        {"inv:SetActualWeaponQuickReload(1)", quick},
        {"inv:SetActualWeaponQuickReload()", quick},
        {"inv.HandsMesh = {}", hands},
        {"inv.HandsAnimationDescriptor = false", descriptor},
        {"inv.CloseCombatItemMesh = 'yes'", visible},
    };
    // The failing row is named by its own script code.
    for (const Case& c : cases) EXPECT_EQ(Run(c.code), "error: " + c.text) << c.code;
    EXPECT_EQ(inv().GetCount(), 0) << "refused calls change nothing";
    EXPECT_EQ(inv().GetBulletInfoList().GetCount(), 0);
}

// Follows the totals through the calls: 12 and '3' rounds are accepted, -5 is refused and takes
// nothing away, so the count asked for afterwards is 15.
TEST_F(InventoryScriptTest, AmmunitionAndWeaponsGoThroughTheInventory)
{
    EXPECT_EQ(Run("return inv:AddBullet('b/rounds.xml', 12)"), "true");
    EXPECT_EQ(Run("return inv:AddBullet('b/rounds.xml', '3')"), "true") << "a numeric string is a number";
    EXPECT_EQ(Run("return inv:AddBullet('b/rounds.xml', -5)"), "false");
    // After C++ and Lua unescaping the name is B\ROUNDS.XML, which must find the rounds added as
    // b/rounds.xml: case and slash direction do not matter.
    EXPECT_EQ(Run("return inv:GetBulletCount('B\\\\ROUNDS.XML')"), "15");
    // 404 is turned into the name "404", under which nothing was added, so the answer is zero and
    // not an error.
    EXPECT_EQ(Run("return inv:GetBulletCount(404)"), "0") << "a number is a string";

    EXPECT_EQ(Run("return inv:AddWeapon('w/rifle.xml', 10, 0)"), "true");
    EXPECT_EQ(Run("return inv:AddWeapon('w/pistol.xml', 10, 0, false)"), "true");
    // A file that does not exist gives false, not an error, and leaves no entry: the count below
    // is three, from the rifle, the pistol and the lamp.
    EXPECT_EQ(Run("return inv:AddWeapon('w/missing.xml', 10, 0)"), "false");
    ASSERT_NE(inv().AddNewItem(kHeldLamp, "wsItem", 0, 0, true), nullptr);
    ASSERT_EQ(inv().GetCount(), 3);

    EXPECT_EQ(Run("inv:RemoveWeapon('w/lamp.xml')"), "") << "not a weapon: nothing removed";
    EXPECT_NE(inv().GetItem(kHeldLamp), nullptr);
    EXPECT_EQ(Run("inv:RemoveWeapon('w/nothing.xml')"), "");
    // The second argument is ignored here, whereas CreateNewItem and AddWeapon refuse surplus
    // ones. The name is again matched without regard to case or slashes.
    EXPECT_EQ(Run("inv:RemoveWeapon('W\\\\RIFLE.XML', 'extra')"), "") << "only the first argument counts";
    EXPECT_EQ(inv().GetItem(kHeldRifle), nullptr);
    EXPECT_NE(inv().GetItem(kHeldPistol), nullptr);

    EXPECT_EQ(Run("return inv:CreateNewItem('w/missing.xml', 'wsItem')"), "nil");
    EXPECT_EQ(Run("return inv:CreateNewItem('w/lamp.xml', 'wsItem')"), "nil") << "no world to put it in";
    // The count is still three although the rifle is gone, because removal empties an entry and
    // keeps the list's length.
    EXPECT_EQ(inv().GetCount(), 3) << "a new item goes into no entry";
}

TEST_F(InventoryScriptTest, ANewItemLivesInTheWorld)
{
    // The world has to exist before the call, since without one CreateNewItem answers nil. As a
    // local it also ends before the fixture's inventory and owner do.
    ActorTestWorld level;
    const int before = level.world.GetObjectList().GetCount();
    EXPECT_EQ(Run("item = inv:CreateNewItem('w/lamp.xml', 'wsItem') return type(item)"), "userdata");
    ASSERT_EQ(level.world.GetObjectList().GetCount(), before + 1);
    // The old count serves as the index of the new object, which is appended at the end of the
    // world's list.
    auto* item = dynamic_cast<wsItem*>(level.world.GetObjectList()[before]);
    ASSERT_NE(item, nullptr) << "the world holds the new item and deletes it with its objects";
    EXPECT_EQ(item->GetOwnerActor(), &owner);
    EXPECT_EQ(inv().GetCount(), 0) << "the inventory does not hold it";
}

// The steps build on each other: calls without an active weapon come first, then the rifle becomes
// active and stays so to the last line.
TEST_F(InventoryScriptTest, TheActiveWeaponsFlagsAndTheSideItems)
{
    EXPECT_EQ(Run("inv:SetActualWeaponQuickReload(true)"), "") << "no active weapon: no error, no change";
    EXPECT_EQ(Run("return inv:upgradeActualWeaponMagazineCapacityBy50Percent()"), "false");
    // The first weapon added becomes the active one, which gives the flag calls below something to
    // act on.
    wsWeapon* rifle = inv().AddWeapon(kHeldRifle, 10, 0, true);
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(Run("inv:SetActualWeaponQuickReload(true, 'ignored')"), "");
    EXPECT_TRUE(rifle->GetQuickReload());

    EXPECT_EQ(Run("inv:StartShootingGallery()"), "");
    EXPECT_TRUE(inv().IsWeaponShootingGallery());
    EXPECT_EQ(Run("inv:StopShootingGallery()"), "");
    EXPECT_FALSE(inv().IsWeaponShootingGallery());

    // The numeric string '2' passes as a number. Both values compared below are exact in a float,
    // so plain equality holds.
    EXPECT_EQ(Run("inv:SetHandsVectorOffset(1, '2', 3.5)"), "");
    EXPECT_EQ(inv().GetHandsVectorOffset().y, 2.0f);
    EXPECT_EQ(inv().GetHandsVectorOffset().z, 3.5f);

    EXPECT_EQ(Run("inv:setCloseCombatItemMesh(false)"), "");
    EXPECT_FALSE(inv().IsCloseCombatItemVisible());
    EXPECT_EQ(Run("inv:setCloseCombatItemMesh()"), "");
    EXPECT_TRUE(inv().IsCloseCombatItemVisible()) << "visible without an argument";
    // The property assignment has to end in the same state as the setter call above.
    EXPECT_EQ(Run("inv.CloseCombatItemMesh = false"), "");
    EXPECT_FALSE(inv().IsCloseCombatItemVisible());

    // A local player without hands gets no close-combat item.
    inv().SetHandsMesh(nullptr);
    ASSERT_EQ(inv().GetHandsMesh(), nullptr);
    EXPECT_EQ(Run("return inv:SetCloseCombatItem('w/lamp.xml', 'wsItem')"), "nil");
    EXPECT_EQ(Run("return inv:GetCloseCombatItem()"), "nil");
    EXPECT_EQ(Run("return inv:ActivateMountedWeapon(gun, true)"), "false") << "a gun without its weapon";
    EXPECT_EQ(Run("inv:DeactivateMountedWeapon()"), "");
    // Deactivating with nothing mounted leaves the rifle active.
    EXPECT_EQ(inv().GetActiveItem(), rifle);
}

TEST_F(InventoryScriptTest, ABotGetsItsCloseCombatItemWithoutHands)
{
    // The input type has to be set before the call, because it decides whether missing hands
    // matter.
    owner.setInputType(INPUT_AI);
    EXPECT_EQ(Run("return type(inv:SetCloseCombatItem('w/lamp.xml', 'wsItem'))"), "userdata");
    ASSERT_NE(inv().GetCloseCombatItem(), nullptr);
    EXPECT_EQ(Run("return inv:GetCloseCombatItem() ~= nil"), "true");
    // A failed replacement still clears the old item: the script gets nil and the inventory then
    // holds no close-combat item.
    EXPECT_EQ(Run("return inv:SetCloseCombatItem('w/nomesh.xml', 'wsItem')"), "nil") << "an item without a mesh";
    EXPECT_EQ(inv().GetCloseCombatItem(), nullptr) << "the old one went";
}

// Checks the life of a script reference with a second actor, which can be destroyed while the
// runtime is still running. The fixture's owner could not be used for that.
TEST_F(InventoryScriptTest, TheInventoryObjectDiesWithItsActor)
{
    EXPECT_EQ(Run("return type(inv)"), "userdata");
    auto other = std::make_unique<Actor>();
    ScriptBinding<Actor>::Push(runtime.state(), other.get(), false);
    lua_setglobal(runtime.state(), "other");
    EXPECT_EQ(Run("return other.Inventory"), "nil") << "an actor without an inventory";
    auto held = std::make_unique<wsInventory>();
    held->SetOwner(other.get());
    // The owner is set first, then release() hands the raw pointer to the actor, so the unique_ptr
    // no longer deletes it.
    other->AttachInventory(held.release());
    EXPECT_EQ(Run("second = other.Inventory return second:AddBullet('b/rounds.xml', 1)"), "true");
    // The Lua global second still refers to the inventory after this line.
    other.reset();
    // Only the prefix is compared: rfind with position 0 answers 0 when the text starts with
    // "error: " and npos otherwise, so the wording after it is left open.
    EXPECT_EQ(Run("return second:GetBulletCount('b/rounds.xml')").rfind("error: ", 0), 0u)
        << "a reference to a gone actor's inventory is refused, not followed";
}

}  // namespace
}  // namespace tvk::test
