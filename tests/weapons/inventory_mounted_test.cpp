// Manning a mounted gun: the active weapon is put away first (unless forced), the gun takes the
// first-person view when its weapon becomes active, and leaving it brings the slot's weapon back.
#include <gtest/gtest.h>

#include <memory>

#include "core/InventoryLinks.h"
#include "foundation/scStream.h"
#include "objects/BaseObject.h"
#include "support/SavedPart.h"
#include "weapons/HeldMountedWeapon.h"
#include "weapons/InventoryFixture.h"
#include "weapons/TestModes.h"

namespace tvk::test {
namespace {

// A gun that owns a weapon made from an item file and records what the inventory asks of it.
class TestGun : public HeldMountedWeapon {
public:
    // A file that gives no template, or whose item is not a wsWeapon, leaves the weapon null; that
    // is how a test builds a gun without its weapon.
    explicit TestGun(const char* file)
    {
        wsItemTemplate* item_template = wsItemTemplate::CreateTemplate(file);
        weapon.reset(item_template ? dynamic_cast<wsWeapon*>(item_template->CreateItem(nullptr, false)) : nullptr);
    }
    wsWeapon* GetMountedWeapon() override { return weapon.get(); }
    // The call is counted and its actor kept, so a test can tell the view moving onto the gun from
    // the gun's weapon merely becoming the active item.
    void UseFPWeapon(Actor* owner) override
    {
        ++uses;
        user = owner;
    }
    void ReleaseFPWeapon() override { ++releases; }
    void DoDestruct(float damage) override { damage_taken += damage; }
    uint32_t GetMountedObjectID() const override { return 77; }

    // The gun owns its weapon while the inventory has it as its next or active item, so each test
    // leaves the gun before the gun goes out of scope.
    std::unique_ptr<wsWeapon> weapon;
    int uses = 0;
    int releases = 0;
    Actor* user = nullptr;
    float damage_taken = 0.0f;
};

// A gun that is a level object too, found by its id as a loaded save's held gun is.
class LevelGun final : public BaseObject, public TestGun {
public:
    LevelGun(const char* file, uint32_t id) : TestGun(file) { SetID(id); }
    const char* getObjTypeName() override { return "BaseObject"; }
    // Follows the object's current id, so a SetID before a save changes which gun that save names.
    uint32_t GetMountedObjectID() const override { return GetID(); }
};

// A level object that is no gun.
class NotAGun final : public BaseObject {
public:
    // It gives the same type name as LevelGun, so the name does not tell the two apart; the
    // missing HeldMountedWeapon base does.
    explicit NotAGun(uint32_t id) { SetID(id); }
    const char* getObjTypeName() override { return "BaseObject"; }
};

class InventoryMountedTest : public ::testing::Test, public InventoryFixture {
protected:
    // The links go in after the InventoryFixture base is built and come out before it is torn
    // down, so the inventory has them for the whole of a test.
    InventoryMountedTest() { InstallInventoryLinks(); }
    ~InventoryMountedTest() override { RemoveInventoryLinks(); }

    // Gives an active rifle whose put-away takes time, so that an unforced change away from it can
    // be seen half done. Null if the weapon could not be made; callers assert on it.
    wsWeapon* Rifle()
    {
        wsWeapon* rifle = inv().AddWeapon(kHeldRifle, 10, 0, true);
        if (rifle) rifle->AddMode(std::make_unique<PutAwayMode>());
        return rifle;
    }
    // Steps of 0.1 s: the three frames the tests ask for make 0.3 s, just past the 0.25 s fade of
    // a put-away, where two would reach only 0.2 s.
    void Advance(int frames)
    {
        for (int i = 0; i < frames; ++i) inv().AdvanceTime(0.1f);
    }
};

// Of the three modes tried, reloading alone refuses the gun, and force overrides it. A refusal
// must also leave no gun mounted and the inventory unlocked.
TEST_F(InventoryMountedTest, ABusyWeaponRefusesTheGunUnlessForced)
{
    struct Case {
        uint32_t mode;  // the rifle's current mode
        bool force;
        bool taken;
    };
    const Case cases[] = {
        {WS_WM_NORMAL, false, true},
        {WS_WM_RELOAD, false, false},
        {WS_WM_RELOAD, true, true},
        {WS_WM_OBSTACLE, false, true},
    };
    for (const Case& c : cases) {
        inv().EmptyInventory();
        wsWeapon* rifle = Rifle();
        ASSERT_NE(rifle, nullptr);
        rifle->SetMode(c.mode);
        TestGun gun(kHeldSniper);
        EXPECT_EQ(inv().ActivateMountedWeapon(&gun, c.force), c.taken) << c.mode << " force " << c.force;
        EXPECT_EQ(inv().GetMountedWeapon() != nullptr, c.taken) << c.mode;
        EXPECT_EQ(inv().IsLocked(), c.taken) << "a held gun locks the inventory";
        // No frame is run here, so the finished change is checked for the forced case alone; an
        // unforced one has only begun its put-away by now.
        if (c.force) {
            EXPECT_EQ(inv().GetActiveItem(), gun.weapon.get()) << "forced: the change is made at once";
            EXPECT_EQ(gun.uses, 1);
        }
        // Both calls come while the gun still exists, since the inventory may be holding the
        // weapon it owns. They run after a refusal too.
        inv().DeactivateMountedWeapon();
        inv().EmptyInventory();
    }
}

// Follows one full round: rifle active with the gun's weapon next, three frames, gun's weapon
// active; then the same steps back to the rifle. The view is taken once and released once, each at
// the end of its put-away.
TEST_F(InventoryMountedTest, TheGunIsTakenUpAfterThePutAwayAndLeftTheSameWay)
{
    wsWeapon* rifle = Rifle();
    ASSERT_NE(rifle, nullptr);
    TestGun gun(kHeldSniper);
    ASSERT_NE(gun.weapon, nullptr);
    // Without a put-away of its own the gun's weapon could be left at once, and there would be no
    // moment at which the release is still due.
    gun.weapon->AddMode(std::make_unique<PutAwayMode>());

    ASSERT_TRUE(inv().ActivateMountedWeapon(&gun, false));
    EXPECT_EQ(inv().GetNextItem(), gun.weapon.get());
    EXPECT_EQ(inv().GetActiveItem(), rifle) << "the rifle is put away first";
    EXPECT_FLOAT_EQ(inv().GetFadeRemaining(), 0.25f);
    // The gun's weapon gets its owner when the change begins, not when it becomes active.
    EXPECT_EQ(gun.weapon->GetOwnerActor(), &owner);
    Advance(3);
    EXPECT_EQ(inv().GetActiveItem(), gun.weapon.get());
    EXPECT_EQ(gun.uses, 1);
    EXPECT_EQ(gun.user, &owner);
    EXPECT_EQ(inv().GetActiveItemIndex(), 0) << "the slot to come back to";

    // While the gun is manned, damage to the inventory is passed on to it: the full 12 arrives.
    inv().DoDestruct(12.0f);
    EXPECT_FLOAT_EQ(gun.damage_taken, 12.0f);

    inv().DeactivateMountedWeapon();
    EXPECT_EQ(inv().GetNextItem(), rifle);
    EXPECT_EQ(gun.releases, 0) << "not before the gun's weapon is put away";
    Advance(3);
    EXPECT_EQ(inv().GetActiveItem(), rifle);
    EXPECT_EQ(gun.releases, 1);
    EXPECT_EQ(inv().GetMountedWeapon(), nullptr);
    EXPECT_FALSE(inv().IsLocked());
}

TEST_F(InventoryMountedTest, WithoutAGunOrWithNothingToPutAwayTheAnswerComesAtOnce)
{
    EXPECT_FALSE(inv().ActivateMountedWeapon(nullptr, true));
    TestGun empty("w\\missing.xml");
    EXPECT_FALSE(inv().ActivateMountedWeapon(&empty, true)) << "a gun without its weapon";

    // Empty hands: the gun's weapon is taken up without a change.
    TestGun gun(kHeldSniper);
    // This put-away matters for leaving only: taking the gun up needs no frame because the hands
    // are empty, but going back to empty hands still takes the three frames below.
    gun.weapon->AddMode(std::make_unique<PutAwayMode>());
    ASSERT_TRUE(inv().ActivateMountedWeapon(&gun, false));
    EXPECT_EQ(inv().GetActiveItem(), gun.weapon.get());
    EXPECT_EQ(gun.uses, 1);
    inv().DeactivateMountedWeapon();
    Advance(3);
    EXPECT_EQ(inv().GetActiveItem(), nullptr) << "nothing to come back to";
    EXPECT_EQ(gun.releases, 1);
    EXPECT_EQ(inv().GetMountedWeapon(), nullptr);
}

TEST_F(InventoryMountedTest, ABotTakesTheGunWithoutAChange)
{
    // Set before the rifle is added, so the inventory treats its owner as a bot from the first
    // item on. No frame is run in this test: both changes are complete when their calls return.
    owner.setInputType(INPUT_AI);
    wsWeapon* rifle = inv().AddWeapon(kHeldRifle, 10, 0, true);
    ASSERT_NE(rifle, nullptr);
    TestGun gun(kHeldSniper);
    ASSERT_TRUE(inv().ActivateMountedWeapon(&gun, false));
    EXPECT_EQ(inv().GetActiveItem(), gun.weapon.get());
    EXPECT_EQ(gun.uses, 0) << "only a local player's view moves onto the gun";
    inv().DeactivateMountedWeapon();
    EXPECT_EQ(inv().GetActiveItem(), rifle);
    EXPECT_EQ(inv().GetMountedWeapon(), nullptr);
}

TEST_F(InventoryMountedTest, ALoadedSaveTakesUpTheGunItsIdNamesAtOnce)
{
    constexpr uint32_t kGunId = 4711;
    LevelGun gun(kHeldSniper, kGunId);
    ASSERT_NE(gun.weapon, nullptr);
    // The gun's weapon and the rifle both have a put-away, so finding the gun active right after
    // the restore, with no frame run, shows that the restore forces the change.
    gun.weapon->AddMode(std::make_unique<PutAwayMode>());
    struct Case {
        const char* what;
        bool mounted;       // the gun manned when saved
        uint32_t renamed;   // the gun's id when loaded (its saved id names nothing, or another object)
        bool taken;
    };
    const Case cases[] = {
        {"the saved gun", true, kGunId, true},
        {"no gun manned", false, kGunId, false},
        {"the id names nothing", true, kGunId + 100, false},
    };
    // Each case saves, returns to the rifle, loads and restores. In the last one the save names
    // 4711 while the gun has become 4811, so the lookup finds nothing and the rifle stays.
    for (const Case& c : cases) {
        inv().EmptyInventory();
        wsWeapon* rifle = Rifle();
        ASSERT_NE(rifle, nullptr);
        // The one gun serves every case, so its id is put back before the save is made.
        gun.SetID(kGunId);
        if (c.mounted) {
            ASSERT_TRUE(inv().ActivateMountedWeapon(&gun, true)) << c.what;
        }
        bool saved = false;
        const SavedPart part = SavePart([&](scStream& stream) { return inv().SaveState(stream); }, &saved);
        ASSERT_TRUE(saved) << c.what;
        // The gun must be fully left before the load, or a gun still mounted from before the save
        // would pass for a restored one.
        if (c.mounted) inv().DeactivateMountedWeapon();
        Advance(3);
        ASSERT_EQ(inv().GetMountedWeapon(), nullptr) << c.what;
        ASSERT_EQ(inv().GetActiveItem(), rifle) << c.what;
        // The count runs on across cases and already includes the activation before the save, so
        // only the growth after this point is compared.
        const int uses = gun.uses;

        gun.SetID(c.renamed);
        ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return inv().LoadState(stream); })) << c.what;
        // Loading reads the gun's id; looking up the object and manning it is this separate step,
        // which needs the level's objects to be there.
        inv().RestoreMountedWeapon();
        EXPECT_EQ(inv().GetMountedWeapon() == &gun, c.taken) << c.what;
        EXPECT_EQ(inv().GetActiveItem() == gun.weapon.get(), c.taken) << c.what << ": forced, without a put-away";
        EXPECT_EQ(gun.uses, uses + (c.taken ? 1 : 0)) << c.what;
        if (c.taken) {
            inv().DeactivateMountedWeapon();
            Advance(3);
        }
    }

    // An id that names a level object which is not a gun.
    inv().EmptyInventory();
    ASSERT_NE(Rifle(), nullptr);
    ASSERT_TRUE(inv().ActivateMountedWeapon(&gun, true));
    bool saved = false;
    const SavedPart part = SavePart([&](scStream& stream) { return inv().SaveState(stream); }, &saved);
    ASSERT_TRUE(saved);
    inv().DeactivateMountedWeapon();
    Advance(3);
    gun.SetID(BaseObject::NO_ID);
    NotAGun other(kGunId);
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return inv().LoadState(stream); }));
    inv().RestoreMountedWeapon();
    EXPECT_EQ(inv().GetMountedWeapon(), nullptr);
}

}  // namespace
}  // namespace tvk::test
