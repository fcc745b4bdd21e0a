// The inventory: where added and picked-up items go, which item switching makes active, what
// removal and emptying leave, refusals of indexes a peer may send, and the weapon change that runs
// through the active weapon's change mode (hiding and showing the weapon included).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/InventoryLinks.h"
#include "objects/ObjectTypes.h"
#include "weapons/TestModes.h"
#include "weapons/InventoryFixture.h"
#include "weapons/wsItem.h"
#include "weapons/wsWeaponInputController.h"
#include "world/InternalReset.h"

namespace tvk::test {
namespace {

// Shared helpers for the inventory tests. The entries at 0 and 1 are the weapon slots, rifle and
// sniper rifle at home in 0 and the pistol in 1; whatever has no slot goes behind them. Many tests
// rely on these index numbers.
class InventoryTest : public ::testing::Test, public InventoryFixture {
protected:
    // Rifle in slot 0, pistol in slot 1, the lamp appended as entry 2.
    void AddThree()
    {
        // ASSERT in a helper ends only the helper, not the test that called it, so the test goes
        // on with what has been added so far.
        ASSERT_NE(inv().AddWeapon(kHeldRifle, 10, 0, true), nullptr);
        ASSERT_NE(inv().AddWeapon(kHeldPistol, 10, 0, true), nullptr);
        ASSERT_NE(inv().AddNewItem(kHeldLamp, "wsItem", 0, 0, true), nullptr);
        ASSERT_EQ(inv().GetCount(), 3);
    }
    // Makes the weapon of the entry hold no round and no spare (or a full magazine).
    void SetEmpty(int index, bool empty)
    {
        // The cast gives null for the lamp, so only entries that hold a weapon may be passed.
        auto* weapon = dynamic_cast<wsWeapon*>(inv().GetItemByIndex(index));
        ASSERT_NE(weapon, nullptr);
        // Five rounds fill the magazine, whose capacity is 5 before any upgrade. The closing
        // assertion confirms that the weapon itself now counts as empty or not.
        weapon->SetRemainingBullets(0, empty ? 0 : 5);
        weapon->CheckReload(false);
        ASSERT_EQ(weapon->IsCompleteEmpty(), empty);
    }
};

// The pistol is added first although its slot is 1, so entry 0 exists but is empty. The rifle then
// fills it without becoming active: being added first counts, not the lower index.
TEST_F(InventoryTest, TheFirstWeaponBecomesActiveInItsSlotAndLaterOnesDoNot)
{
    wsWeapon* pistol = inv().AddWeapon(kHeldPistol, 10, 0, true);
    ASSERT_NE(pistol, nullptr);
    EXPECT_EQ(inv().GetCount(), 2) << "one entry per catalogue slot";
    EXPECT_EQ(inv().GetItemByIndex(1), pistol);
    EXPECT_EQ(inv().GetActiveItemIndex(), 1);
    EXPECT_EQ(inv().GetActiveWeapon(), pistol);

    wsWeapon* rifle = inv().AddWeapon(kHeldRifle, 10, 0, true);
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(inv().GetItemByIndex(0), rifle);
    EXPECT_EQ(inv().GetActiveItem(), pistol);

    wsItem* lamp = inv().AddNewItem(kHeldLamp, "wsItem", 0, 0, true);
    EXPECT_EQ(inv().GetItemByIndex(2), lamp) << "no slot takes it: appended";
    EXPECT_EQ(inv().GetItemIndex("W/RIFLE.XML"), 0) << "names compare normalised, without case";
    EXPECT_EQ(inv().GetItemIndex("w\\missing.xml"), -1);
    EXPECT_EQ(rifle->GetItemInventory(), &inv());
}

// None of the three failures may leave an entry behind, not even the slot entries that a
// successful first weapon creates.
TEST_F(InventoryTest, AnItemWithoutMeshOrTemplateAddsNothing)
{
    EXPECT_EQ(inv().AddWeapon(kHeldNoMesh, 10, 0, true), nullptr);
    EXPECT_EQ(inv().AddWeapon("w\\missing.xml", 10, 0, true), nullptr);
    EXPECT_EQ(inv().AddNewItem(nullptr, "wsItem", 0, 0, true), nullptr);
    EXPECT_EQ(inv().GetCount(), 0);
    EXPECT_EQ(inv().GetActiveItem(), nullptr);
}

// Rifle and sniper rifle share home slot 0. The newcomer gets it and the rifle moves to index 2,
// behind slot 1, which stays free.
TEST_F(InventoryTest, AWeaponTakingAnOccupiedHomeSlotKeepsTheOneItDisplacedCarried)
{
    wsWeapon* rifle = inv().AddWeapon(kHeldRifle, 10, 0, true);
    wsWeapon* sniper = inv().AddWeapon(kHeldSniper, 10, 0, true);
    ASSERT_NE(sniper, nullptr);
    EXPECT_EQ(inv().GetItemByIndex(0), sniper);
    EXPECT_EQ(inv().GetItemIndex(kHeldRifle), 2) << "the displaced rifle goes behind the slots";
    EXPECT_EQ(inv().GetActiveItem(), rifle) << "the list held an item: the active one stays";
}

TEST_F(InventoryTest, WithThePickedUpListANewWeaponWithoutAFreeSlotIsRefused)
{
    // The static flag turns the displacement of the previous test into a search for a free slot.
    wsInventory::HasPickupedWeaponsList() = true;
    ASSERT_NE(inv().AddWeapon(kHeldRifle, 10, 0, true), nullptr);
    EXPECT_EQ(inv().AddWeapon(kHeldSniper, 10, 0, true), nullptr) << "slot 1 does not take sniper rifles";
    // Two slot entries and the one appended for the refused sniper rifle, which makes three.
    ASSERT_EQ(inv().GetCount(), 3);
    EXPECT_EQ(inv().GetItemByIndex(2), nullptr) << "its appended entry stays, emptied";
    wsWeapon* pistol = inv().AddWeapon(kHeldPistol, 10, 0, true);
    EXPECT_EQ(inv().GetItemByIndex(1), pistol) << "found going round from the home slot";
}

// Entry 3 is a cut-scene item and must not be selected in either direction. Forward from 2 it is
// passed and the search wraps to 0; backward from 0 it wraps, passes 3 and ends on 2.
TEST_F(InventoryTest, SwitchingStepsToTheNextSelectableEntryAndWraps)
{
    AddThree();
    ASSERT_NE(inv().AddNewItem(wsInventory::kNoWeaponFile, "wsWeapon", 0, 0, true), nullptr);
    ASSERT_EQ(inv().GetCount(), 4);
    ASSERT_TRUE(inv().GetItemByIndex(3)->GetCutsceneItem()) << "the no_weapon item is a cut-scene item";
    struct Case {
        int from;
        bool forward;
        int expected;
    };
    const Case cases[] = {
        {0, true, 1}, {1, true, 2}, {2, true, 0},  // the no_weapon entry 3 is skipped, then wrap
        {0, false, 2}, {2, false, 1},              // backward wraps to the last selectable
    };
    for (const Case& c : cases) {
        // Sets the starting entry directly, so a row does not depend on where the row before
        // ended.
        inv().SwitchWeapon(c.from, true);
        wsItem* active = inv().SwitchToItem(c.forward);
        EXPECT_EQ(inv().GetActiveItemIndex(), c.expected) << c.from << (c.forward ? " forward" : " backward");
        EXPECT_EQ(active, inv().GetItemByIndex(c.expected));
    }
}

// The search comes round to its own starting entry and has to answer with the rifle, not with
// null.
TEST_F(InventoryTest, WithOneSelectableItemSwitchingStaysOnIt)
{
    wsWeapon* rifle = inv().AddWeapon(kHeldRifle, 10, 0, true);
    EXPECT_EQ(inv().SwitchToItem(true), rifle);
    EXPECT_EQ(inv().GetActiveItemIndex(), 0);
    EXPECT_EQ(inv().SwitchToItem(false), rifle);
    EXPECT_EQ(inv().GetActiveItemIndex(), 0);
}

// In row three the pistol at 1 finds only the lamp ahead and an empty rifle behind, so it stays
// active. In the last row the search from the lamp passes the empty pistol and ends on the rifle
// at 0.
TEST_F(InventoryTest, TheUsableWeaponSearchSkipsEmptyWeaponsAndNeverWraps)
{
    AddThree();
    struct Case {
        int from;
        bool rifle_empty;
        bool pistol_empty;
        int expected;
    };
    const Case cases[] = {
        {0, false, false, 1},  // forward first
        {1, false, false, 0},  // nothing forward is a weapon: back to the rifle
        {1, true, false, 1},   // the rifle is empty and the search does not wrap: nothing changes
        {2, false, false, 1},  // from the lamp: nothing forward, the nearest backward
        {2, false, true, 0},
    };
    for (const Case& c : cases) {
        // Both weapons are set in each row, because the rounds left by the row before would
        // otherwise carry over.
        SetEmpty(0, c.rifle_empty);
        SetEmpty(1, c.pistol_empty);
        inv().SwitchWeapon(c.from, true);
        inv().SwitchToUsableWeapon();
        EXPECT_EQ(inv().GetActiveItemIndex(), c.expected) << "from " << c.from;
    }
}

TEST_F(InventoryTest, ChangingNeedsASecondSelectableEntryAndNotTheNoWeaponItem)
{
    EXPECT_FALSE(inv().CanChangeItem()) << "nothing held";
    inv().AddWeapon(kHeldRifle, 10, 0, true);
    EXPECT_FALSE(inv().CanChangeItem()) << "the only selectable item is active";
    inv().AddWeapon(kHeldPistol, 10, 0, true);
    EXPECT_TRUE(inv().CanChangeItem());
    wsWeapon* hands = inv().AddCutsceneWeapon(wsInventory::kNoWeaponFile);
    ASSERT_NE(hands, nullptr);
    EXPECT_EQ(inv().AddCutsceneWeapon(wsInventory::kNoWeaponFile), hands) << "held already";
    // Rifle and pistol are both still selectable here, so the refusal comes from the active
    // no_weapon item alone.
    inv().SetActiveItem(hands);
    EXPECT_FALSE(inv().CanChangeItem());
}

TEST_F(InventoryTest, IndexesOutsideTheListOrNamingEmptyEntriesChangeNothing)
{
    wsWeapon* rifle = inv().AddWeapon(kHeldRifle, 10, 0, true);
    ASSERT_EQ(inv().GetCount(), 2);
    ASSERT_EQ(inv().GetItemByIndex(1), nullptr);
    // 1 is an empty slot inside the list, 2 is the first index past its end and 1000 is far
    // outside.
    for (int index : {1, 2, 1000}) {
        inv().SelectItem(index, true);
        EXPECT_EQ(inv().GetActiveItem(), rifle) << "SelectItem " << index;
        EXPECT_EQ(inv().GetActiveItemIndex(), 0) << "SelectItem " << index;
        inv().SwitchWeapon(index, true);
        EXPECT_EQ(inv().GetActiveItem(), rifle) << "SwitchWeapon " << index;
        EXPECT_EQ(inv().GetActiveItemIndex(), 0) << "SwitchWeapon " << index;
    }
    // -1 is not treated as a bad index: it selects nothing, and both the active item and its index
    // are cleared.
    inv().SelectItem(-1, true);
    EXPECT_EQ(inv().GetActiveItem(), nullptr);
    EXPECT_EQ(inv().GetActiveItemIndex(), -1);
}

TEST_F(InventoryTest, PickingUpAWeaponAlreadyOwnedOnlyAddsAmmunition)
{
    inv().AddWeapon(kHeldRifle, 10, 0, true);
    // CreateNewItem makes the item without putting it into the list, so it can stand for one found
    // in the level.
    wsItem* picked = inv().CreateNewItem(kHeldRifle, "wsWeapon", false);
    ASSERT_NE(picked, nullptr);
    // True tells the caller that the item was not taken into the list. It still belongs to the
    // test, which deletes it below.
    EXPECT_TRUE(inv().AddToSlotExistingItem(picked));
    EXPECT_EQ(inv().GetCount(), 2);
    EXPECT_NE(inv().GetItemByIndex(0), picked) << "the owned rifle stays";
    EXPECT_EQ(inv().GetItemList().Find(picked), -1);
    delete picked;
}

// The same true as for an owned weapon, for another reason: both slots are full and neither weapon
// may be dropped to make room.
TEST_F(InventoryTest, APickUpIsRefusedWhenEveryEntryHoldsAnItemThatCannotBeDropped)
{
    inv().AddWeapon(kHeldRifle, 10, 0, true);
    inv().AddWeapon(kHeldPistol, 10, 0, true);
    for (wsItem* item : inv().GetItemList()) item->SetCanFPItemDrop(false);
    wsItem* picked = inv().CreateNewItem(kHeldSniper, "wsWeapon", false);
    ASSERT_NE(picked, nullptr);
    EXPECT_TRUE(inv().AddToSlotExistingItem(picked));
    EXPECT_EQ(inv().GetItemList().Find(picked), -1);
    EXPECT_EQ(inv().GetCount(), 2);
    delete picked;
}

// False means the inventory has taken the item, so unlike in the two tests above there is no
// delete here.
TEST_F(InventoryTest, APickedUpWeaponGoesIntoAFreeSlotAndBecomesActiveWhenNothingIs)
{
    wsItem* picked = inv().CreateNewItem(kHeldPistol, "wsWeapon", false);
    ASSERT_NE(picked, nullptr);
    EXPECT_FALSE(inv().AddToSlotExistingItem(picked)) << "not owned before";
    EXPECT_EQ(inv().GetItemByIndex(1), picked);
    EXPECT_EQ(inv().GetActiveItem(), picked);
    EXPECT_EQ(picked->GetItemInventory(), &inv());
}

TEST_F(InventoryTest, RemovingTheOnlyItemLeavesNoActiveItem)
{
    wsWeapon* rifle = inv().AddWeapon(kHeldRifle, 10, 0, true);
    inv().RemoveItem(rifle);
    EXPECT_EQ(inv().GetActiveItem(), nullptr);
    EXPECT_EQ(inv().GetActiveItemIndex(), -1);
    EXPECT_EQ(inv().GetCount(), 2) << "the list keeps its length";
    EXPECT_EQ(inv().GetItemByIndex(0), nullptr);
}

// Going through RemoveItem moves the selection on to the pistol at 1 at once; the emptied entry 0
// stays, so the other indexes do not shift.
TEST_F(InventoryTest, RemovingTheActiveItemSwitchesToTheNext)
{
    AddThree();
    inv().RemoveItem(inv().GetItemByIndex(0));
    EXPECT_EQ(inv().GetActiveItemIndex(), 1);
    EXPECT_EQ(inv().GetItemByIndex(0), nullptr);
}

TEST_F(InventoryTest, AnItemDestroyedElsewhereLeavesItsEntryAndTheActiveItem)
{
    AddThree();
    // Deletes the item behind the inventory's back. Its entry and the active pointer have to be
    // cleared, but unlike with RemoveItem no other item is selected.
    delete inv().GetItemByIndex(0);
    EXPECT_EQ(inv().GetItemByIndex(0), nullptr);
    EXPECT_EQ(inv().GetActiveItem(), nullptr);
    EXPECT_EQ(inv().GetActiveItemIndex(), -1);
    // From index -1 the forward search passes the emptied entry 0 and finds the pistol at 1.
    EXPECT_EQ(inv().SwitchToItem(true), inv().GetItemByIndex(1));
}

TEST_F(InventoryTest, EmptyingDestroysEveryItemOfBothLists)
{
    AddThree();
    // Three hidden items and not one: a loop that skips the neighbour of an item it has just
    // removed would leave some behind.
    for (int i = 0; i < 3; ++i) {
        auto* hidden = new wsItem();
        hidden->SetType(OT_FLASHLIGHT);
        inv().AddHiddenItem(hidden);
    }
    ASSERT_EQ(inv().GetHiddenItemList().GetCount(), 3);
    EXPECT_NE(inv().GetFlashlight(), nullptr);
    inv().EmptyInventory();
    EXPECT_EQ(inv().GetCount(), 0);
    EXPECT_EQ(inv().GetHiddenItemList().GetCount(), 0);
    EXPECT_EQ(inv().GetActiveItem(), nullptr);
    EXPECT_EQ(inv().GetActiveItemIndex(), -1);
    EXPECT_EQ(inv().GetFlashlight(), nullptr);
}

TEST_F(InventoryTest, SwappingEntriesKeepsTheActiveItemAndMovesItsIndex)
{
    AddThree();
    wsItem* rifle = inv().GetItemByIndex(0);
    // The active item stays the same object; only its index follows it from 0 to 2.
    inv().SwapItems(0, 2);
    EXPECT_EQ(inv().GetItemByIndex(2), rifle);
    EXPECT_EQ(inv().GetActiveItem(), rifle);
    EXPECT_EQ(inv().GetActiveItemIndex(), 2);
    // Index 7 lies outside the three entries. Entry 2 is emptied and the rifle is then in no
    // entry, which is why the test deletes it itself.
    inv().SwapItems(2, 7);
    EXPECT_EQ(inv().GetItemByIndex(2), nullptr) << "the entry inside the list takes the other's (none)";
    EXPECT_EQ(inv().GetActiveItemIndex(), 2);
    delete rifle;
}

TEST_F(InventoryTest, ItemsSetAsideComeBackBehindTheOnesAddedMeanwhile)
{
    wsWeapon* rifle = inv().AddWeapon(kHeldRifle, 10, 0, true);
    inv().SetItemsAside();
    EXPECT_EQ(inv().GetCount(), 0);
    EXPECT_EQ(inv().GetActiveItem(), nullptr);
    wsWeapon* pistol = inv().AddWeapon(kHeldPistol, 10, 0, true);
    // The rifle does not return to its home slot 0, although that is free: it is appended at 2,
    // and the pistol added meanwhile stays active.
    inv().RestoreItemsAside();
    EXPECT_EQ(inv().GetItemByIndex(1), pistol);
    EXPECT_EQ(inv().GetItemByIndex(2), rifle);
    EXPECT_EQ(inv().GetActiveItem(), pistol);
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

// For changes that take time: a weapon with a put-away mode is changed over several frames of
// AdvanceTime, not at once. The links are installed for the life of each test.
class InventoryChangeTest : public InventoryTest {
protected:
    InventoryChangeTest() { InstallInventoryLinks(); }
    ~InventoryChangeTest() override { RemoveInventoryLinks(); }

    static void GiveChangeMode(wsItem* item)
    {
        auto* weapon = dynamic_cast<wsWeapon*>(item);
        ASSERT_NE(weapon, nullptr);
        // The weapon takes over the mode through the unique_ptr.
        weapon->AddMode(std::make_unique<PutAwayMode>());
    }
    void Advance(int frames)
    {
        // Steps of a tenth of a second. One step leaves a change under way and three complete it.
        for (int i = 0; i < frames; ++i) inv().AdvanceTime(0.1f);
    }
};

// Hiding is a change to the no_weapon item and showing is the change back. Each runs in the mode
// of the weapon being put away, so both the rifle and the no_weapon item need one.
TEST_F(InventoryChangeTest, HidingAndShowingRunThroughTheActiveWeaponsChangeMode)
{
    wsWeapon* rifle = inv().AddWeapon(kHeldRifle, 10, 0, true);
    inv().AddWeapon(kHeldPistol, 10, 0, true);
    wsWeapon* hands = inv().AddCutsceneWeapon(wsInventory::kNoWeaponFile);
    ASSERT_NE(hands, nullptr);
    GiveChangeMode(rifle);
    GiveChangeMode(hands);

    inv().HideWeapon();
    EXPECT_TRUE(inv().IsWeaponHidden());
    EXPECT_EQ(inv().GetNextItem(), hands);
    EXPECT_EQ(inv().GetActiveItem(), rifle) << "the rifle is put away first";
    Advance(3);
    EXPECT_EQ(inv().GetActiveItem(), hands);
    EXPECT_EQ(inv().GetNextItem(), nullptr);
    // The index keeps naming the rifle's entry while another item is active. ShowWeapon depends on
    // it, so during hiding index and active item do not belong together.
    EXPECT_EQ(inv().GetActiveItemIndex(), 0) << "the entry to come back to";
    EXPECT_FALSE(inv().CanChangeItem());

    inv().ShowWeapon();
    EXPECT_FALSE(inv().IsWeaponHidden());
    EXPECT_EQ(inv().GetNextItem(), rifle);
    Advance(3);
    EXPECT_EQ(inv().GetActiveItem(), rifle);
    EXPECT_TRUE(inv().CanChangeItem());
}

// The mode is started directly, with no hiding and no key involved, and its end alone moves the
// selection on to the pistol.
TEST_F(InventoryChangeTest, ACompletedChangeStepsToTheNextWeapon)
{
    wsWeapon* rifle = inv().AddWeapon(kHeldRifle, 10, 0, true);
    wsWeapon* pistol = inv().AddWeapon(kHeldPistol, 10, 0, true);
    GiveChangeMode(rifle);
    ASSERT_TRUE(rifle->StartMode(WS_WM_CHANGE));
    Advance(1);
    EXPECT_EQ(inv().GetActiveItem(), rifle) << "still putting it away";
    // Two more frames after the first make the three that a change needs.
    Advance(2);
    EXPECT_EQ(inv().GetActiveItem(), pistol);
    EXPECT_EQ(inv().GetActiveItemIndex(), 1);
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

TEST_F(InventoryTest, TheActiveWeaponsMagazineIsUpgradedOnce)
{
    EXPECT_TRUE(inv().upgradeActualWeaponMagazine(3)) << "nothing active: nothing refused";
    EXPECT_FALSE(inv().upgradeActualWeaponMagazineBy50Percent()) << "nothing active to halve";
    wsWeapon* rifle = inv().AddWeapon(kHeldRifle, 10, 0, true);
    wsWeapon* pistol = inv().AddWeapon(kHeldPistol, 10, 0, true);
    struct Case {
        wsWeapon* active;
        bool expected;
        int32_t capacity;
    };
    // The rows run in this order on purpose: the second needs the upgrade made by the first. 5 / 2
    // is an integer division and gives 2, hence 7.
    const Case cases[] = {
        {rifle, true, 7},    // 5 + 5 / 2
        {rifle, false, 7},   // upgraded already
        {pistol, false, 5},  // not upgradable
    };
    for (const Case& c : cases) {
        // Looks up the weapon's index, since SwitchWeapon takes an entry and not a pointer.
        inv().SwitchWeapon(inv().GetItemList().Find(c.active), true);
        EXPECT_EQ(inv().upgradeActualWeaponMagazineBy50Percent(), c.expected);
        EXPECT_EQ(c.active->GetMagazineCapacity(), c.capacity);
    }
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

// What a completed change asks of the inventory: the slot key's entry, a usable weapon, or the
// next or previous item for a tap of the change keys.
TEST_F(InventoryChangeTest, ACompletedChangeSwitchesAsTheKeyThatStartedItAsks)
{
    AddThree();
    // The entries are now sniper rifle 0, pistol 1, lamp 2 and rifle 3; the indexes in the table
    // refer to this order.
    wsWeapon* sniper = inv().AddWeapon(kHeldSniper, 10, 0, true);  // takes slot 0, the rifle goes to 3
    ASSERT_EQ(inv().GetItemByIndex(0), sniper);
    struct Case {
        const char* what;
        int from;
        bool forward;
        int index;
        bool usable;
        int expected;
    };
    // An index of 0 or more names an entry and -1 asks for a step in the given direction. Entry 9
    // does not exist: with usable set, a weapon is searched for instead, otherwise nothing
    // changes. The last row steps back from 0 and wraps to 3.
    const Case cases[] = {
        {"slot key 1", 0, true, 1, false, 1},
        {"slot key of an empty or missing entry, not usable: nothing", 1, true, 9, false, 1},
        {"to a usable weapon (forward none, back past the lamp)", 3, true, 9, true, 1},
        {"tap: next", 1, true, -1, false, 2},
        {"tap: previous", 0, false, -1, false, 3},
    };
    for (const Case& c : cases) {
        inv().SwitchWeapon(c.from, true);
        auto* weapon = dynamic_cast<wsWeapon*>(inv().GetActiveItem());
        // Each row has to start from a weapon, since it is the weapon that gets the call; the lamp
        // at 2 can only be a target.
        ASSERT_NE(weapon, nullptr) << c.what;
        weapon->ChangeWeapon(c.forward, c.index, c.usable);
        EXPECT_EQ(inv().GetActiveItemIndex(), c.expected) << c.what;
    }
}

// Before the call the list is rifle, empty slot and no_weapon. The pistol does not go into the
// free slot 1 but in at 2, which moves no_weapon to 3 and makes the count four.
TEST_F(InventoryTest, AnItemHandedOverGoesBeforeTheCutsceneItemsAndIsSwitchedTo)
{
    wsWeapon* rifle = inv().AddWeapon(kHeldRifle, 10, 0, true);
    ASSERT_NE(inv().AddCutsceneWeapon(wsInventory::kNoWeaponFile), nullptr);
    ASSERT_EQ(inv().GetCount(), 3);
    wsItem* pistol = inv().CreateNewItem(kHeldPistol, "wsWeapon", false);
    ASSERT_NE(pistol, nullptr);
    // False means the item was taken; the second call with the same item answers true and adds
    // nothing.
    EXPECT_FALSE(inv().AddExistingItem(pistol, true));
    EXPECT_EQ(inv().GetItemByIndex(2), pistol) << "in front of the no_weapon entry";
    EXPECT_TRUE(inv().GetItemByIndex(3)->GetCutsceneItem());
    EXPECT_EQ(inv().GetActiveItem(), pistol);
    EXPECT_EQ(inv().GetItemByIndex(0), rifle);
    EXPECT_TRUE(inv().AddExistingItem(pistol, true)) << "held already";
    EXPECT_EQ(inv().GetCount(), 4);
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

// Initialize has two outcomes, chosen by the global reset flag: without it the items stay, with it
// the list is emptied.
TEST_F(InventoryTest, StartingClearsTheWeaponMaskAndAWorldResetInPlaceDropsTheItems)
{
    inv().AddWeapon(kHeldRifle, 10, 0, true);
    inv().StartShootingGallery();
    // All thirteen low bits are set, so clearing the lower twelve leaves 0x1000 and shows that the
    // bit above them is kept.
    wsWeaponInputController::SetWeaponMaskInput(0x1FFF);
    inv().Initialize();
    EXPECT_EQ(wsWeaponInputController::GetWeaponMaskInput(), 0x1000u) << "the low twelve bits";
    EXPECT_FALSE(inv().IsWeaponShootingGallery());
    EXPECT_EQ(inv().GetCount(), 2) << "a level start keeps what the player carries";

    g_world_internal_reset = true;
    inv().Initialize();
    // Flag and weapon mask are global and would reach the tests that follow, so both are put back
    // before the checks.
    g_world_internal_reset = false;
    wsWeaponInputController::ResetStatics();
    EXPECT_EQ(inv().GetCount(), 0);
    EXPECT_EQ(inv().GetActiveItem(), nullptr);
    EXPECT_EQ(inv().GetActiveItemIndex(), -1);
}

}  // namespace
}  // namespace tvk::test
