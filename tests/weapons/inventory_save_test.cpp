// The inventory's block of its owner's save state: a player's block with both stored records, a
// bot's with its active item, and streams that are cut, corrupt or name world items of the wrong
// kind (each fails and changes nothing).
#include <gtest/gtest.h>

#include <vector>

#include "core/BulletLinks.h"
#include "foundation/scStream.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectTypes.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"
#include "weapons/InventoryFixture.h"
#include "weapons/wsActorWeapons.h"
#include "weapons/wsGSInventory.h"
#include "weapons/wsRechargeStation.h"

namespace tvk::test {
namespace {

// A transfer state that is not what the inventory holds, so a test tells the two records apart.
wsGSInventory SomeTransferState()
{
    // The values need only differ from what Arm() gives: one entry here against two, and selection
    // 0 against 1. Each call builds an equal record, so a test can compare with a fresh one
    // instead of keeping a copy.
    wsGSInventory record;
    wsGSItem item;
    item.catalogue_id = 42;
    item.object_type = int32_t(OT_WEAPON);
    item.remaining[0] = 9;
    record.Items().push_back(item);
    record.Bullets().push_back({"b/old.xml", 17});
    record.SetSelected(0);
    return record;
}

class InventorySaveTest : public ::testing::Test, public InventoryFixture {
protected:
    explicit InventorySaveTest(int32_t input = ControllableObject::kFirstLocalPlayer) : InventoryFixture(input) {}

    // Leaves the rifle as entry 0 and the pistol as entry 1, with the pistol active, so a
    // selection of 1 in a stored record can be told from the default first entry.
    void Arm()
    {
        ASSERT_NE(inv().AddWeapon(kHeldRifle, 12, 0, true), nullptr);
        ASSERT_NE(inv().AddWeapon(kHeldPistol, 7, 0, true), nullptr);
        inv().SwitchWeapon(1, true);
    }
    // A failed save is reported but does not stop the test, and the part is returned either way.
    SavedPart Save()
    {
        bool ok = false;
        SavedPart part = SavePart([&](scStream& stream) { return inv().SaveState(stream); }, &ok);
        EXPECT_TRUE(ok);
        return part;
    }
    // The bytes are passed apart from the part, so a test can cut or alter them while the part's
    // object and flag counts stay as saved.
    bool Load(const SavedPart& part, const std::vector<uint8_t>& data)
    {
        return LoadPart(part, data, [&](scStream& stream) { return inv().LoadState(stream); });
    }
};

TEST_F(InventorySaveTest, APlayersBlockCarriesBothStoredRecordsAndItsFlags)
{
    Arm();
    wsInventory::GetTransferState() = SomeTransferState();
    // Hidden before the save and shown again before the load, so the hidden state found at the end
    // can come only from the block.
    inv().HideWeapon();
    const SavedPart part = Save();
    // Taken straight from the inventory as an independent copy: the test never fills the map state
    // itself, so a match shows that SaveState did.
    wsGSInventory held;
    inv().StoreState(&held);
    EXPECT_EQ(wsInventory::GetMapState(), held) << "the map state is filled afresh by the save";
    ASSERT_EQ(part.objects, 1u) << "the inventory is registered in the stream";

    wsInventory::GetTransferState().Clear();
    wsInventory::GetMapState().Clear();
    inv().ShowWeapon();
    ASSERT_TRUE(Load(part, part.data));
    EXPECT_EQ(wsInventory::GetTransferState(), SomeTransferState());
    EXPECT_EQ(wsInventory::GetMapState(), held);
    EXPECT_EQ(wsInventory::GetMapState().GetSelected(), 1);
    EXPECT_TRUE(inv().IsWeaponHidden());
    // No gun is manned and no weapon change is under way, so both fields come back as their "none"
    // values.
    EXPECT_EQ(inv().GetSavedMountedWeaponId(), wsInventory::kNoObjectId);
    EXPECT_EQ(inv().GetSavedNextItemCrc(), wsInventory::kNoCrc);
    EXPECT_FALSE(inv().GetRestoreAim());
}

// Tries every length from 0 to one byte short of the whole block. A load must therefore read to
// the end before it applies anything, as a cut near the end would otherwise leave the first record
// already replaced.
TEST_F(InventorySaveTest, ACutOrUnregisteredBlockFailsAndChangesNothing)
{
    Arm();
    wsInventory::GetTransferState() = SomeTransferState();
    const SavedPart part = Save();
    // Records other than the saved ones, so that a load that applied part of the block shows.
    wsInventory::GetTransferState().Clear();
    // The block holds SomeTransferState as the transfer state and the armed inventory as the map
    // state; the statics now hold an empty record and SomeTransferState, so either record being
    // applied would show.
    wsInventory::GetMapState() = SomeTransferState();
    const wsGSInventory transfer = wsInventory::GetTransferState();
    const wsGSInventory map = wsInventory::GetMapState();
    for (size_t size = 0; size < part.data.size(); ++size) {
        const std::vector<uint8_t> cut(part.data.begin(), part.data.begin() + std::ptrdiff_t(size));
        EXPECT_FALSE(Load(part, cut)) << size << " bytes";
        EXPECT_EQ(wsInventory::GetTransferState(), transfer) << size << " bytes";
        EXPECT_EQ(wsInventory::GetMapState(), map) << size << " bytes";
        EXPECT_FALSE(inv().IsWeaponHidden()) << size << " bytes";
    }
    // The bytes are complete here; only the object count differs, so the failure comes from the
    // inventory's missing registration.
    SavedPart unregistered = part;
    unregistered.objects = 0;
    EXPECT_FALSE(Load(unregistered, unregistered.data));
}

// The world-item count is the last word of a player's block (its flags live in the flag table).
std::vector<uint8_t> WithWorldItems(std::vector<uint8_t> data, uint32_t count, const std::vector<uint32_t>& words)
{
    // Needs a player's block saved with an empty world list, as nothing may follow the count. The
    // data is taken by value, so the caller's block stays whole for the next case.
    const size_t at = data.size() - 4;
    // Lowest byte first: a count of 0x10000000 becomes the bytes 00 00 00 10. The words after it
    // are appended in the same order.
    for (int i = 0; i < 4; ++i) data[at + size_t(i)] = uint8_t(count >> (8 * i));
    for (uint32_t word : words)
        for (int i = 0; i < 4; ++i) data.push_back(uint8_t(word >> (8 * i)));
    return data;
}

TEST_F(InventorySaveTest, WorldItemsOfOtherKindsOrCountsPastTheStreamAreRefused)
{
    Arm();
    wsInventory::GetTransferState() = SomeTransferState();
    const SavedPart part = Save();
    const wsGSInventory transfer = wsInventory::GetTransferState();
    wsInventory::GetTransferState().Clear();
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    // The first two types are no items, and the third stops after its type word. The two counts
    // would ask for far more entries than there are bytes: 0x10000000 as it stands, and
    // 0xFFFFFFFF, which is -1 when read as signed.
    const Case cases[] = {
        {"a mesh", WithWorldItems(part.data, 1, {OT_MESH})},
        {"an actor", WithWorldItems(part.data, 1, {OT_ACTOR})},
        {"an item whose state is missing", WithWorldItems(part.data, 1, {OT_ITEM})},
        {"a count past the stream", WithWorldItems(part.data, 0x10000000, {OT_ITEM})},
        {"a negative count", WithWorldItems(part.data, 0xFFFFFFFF, {})},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Load(part, c.data)) << c.what;
        EXPECT_EQ(wsInventory::GetTransferState(), wsGSInventory{}) << c.what;
        EXPECT_EQ(wsActorWeapons::GetSpawnedItemsList().GetCount(), 0) << c.what;
    }
    // The unaltered block still loads, so the refusals above are due to the changed tail and not
    // to the rest of the block.
    ASSERT_TRUE(Load(part, part.data));
    EXPECT_EQ(wsInventory::GetTransferState(), transfer);
}

// A player's block as a save that lists one world item would hold it: the item's type, then its
// own state.
SavedPart BlockWithWorldItem(wsInventory& inventory, uint32_t type, wsItem& item)
{
    // Written by hand in the order LoadState reads, so a change to the block's layout has to be
    // made here too. The chain stops at the first failed write and leaves ok false; WriteFlag's
    // result is not used, hence the comma with true. The last flag, after the world item, is the
    // hidden state that the test checks.
    bool ok = false;
    SavedPart part = SavePart(
        [&](scStream& stream) {
            return stream.StoreObject(&inventory) && wsInventory::GetTransferState().Save(&stream) &&
                   wsInventory::GetMapState().Save(&stream) && stream.WriteDWord(wsInventory::kNoObjectId) &&
                   stream.WriteDWord(wsInventory::kNoCrc) && (stream.WriteFlag(false), true) && stream.WriteDWord(1) &&
                   stream.WriteDWord(type) && item.SaveState(stream) && (stream.WriteFlag(true), true);
        },
        &ok);
    EXPECT_TRUE(ok);
    return part;
}

TEST_F(InventorySaveTest, AWorldItemComesBackOnlyAsAnItemOrAWeapon)
{
    ObjectFactory& factory = ObjectFactory::getInstance();
    factory.RegisterFactoryMethod("wsItem", OT_ITEM, []() -> BaseObject* { return new wsItem(); });
    // The station is registered as well, so that its refusal below cannot be put down to a factory
    // unable to make one.
    factory.RegisterFactoryMethod("wsRechargeStation", OT_WSRECHARGE_STATION,
                                  []() -> BaseObject* { return new wsRechargeStation(); });
    wsInventory::GetTransferState() = SomeTransferState();

    wsItem item;
    item.Initialize();
    const SavedPart as_item = BlockWithWorldItem(inv(), OT_ITEM, item);
    // A null entry tells the outcomes apart: a load that added to the list would give two entries,
    // and one that left it alone would give a null first entry.
    wsActorWeapons::GetSpawnedItemsList().Add(nullptr);  // what a load finds there goes
    ASSERT_TRUE(Load(as_item, as_item.data));
    ASSERT_EQ(wsActorWeapons::GetSpawnedItemsList().GetCount(), 1);
    wsItem* loaded = wsActorWeapons::GetSpawnedItemsList()[0];
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetType(), uint32_t(OT_ITEM));
    EXPECT_TRUE(inv().IsWeaponHidden());
    // The test deletes the loaded item itself, then resets the list so that it does not keep a
    // pointer to it.
    delete loaded;
    wsActorWeapons::ResetSpawnedItems();

    // A station is an item too, but a save may not bring one back as a world item.
    inv().ShowWeapon();
    // The first load hid the weapon, so it was shown again above; otherwise the last check could
    // not tell whether the refused block's hidden flag was applied.
    wsRechargeStation station;
    station.Initialize();
    const SavedPart as_station = BlockWithWorldItem(inv(), OT_WSRECHARGE_STATION, station);
    wsInventory::GetTransferState().Clear();
    EXPECT_FALSE(Load(as_station, as_station.data));
    EXPECT_EQ(wsActorWeapons::GetSpawnedItemsList().GetCount(), 0);
    EXPECT_EQ(wsInventory::GetTransferState(), wsGSInventory{});
    EXPECT_FALSE(inv().IsWeaponHidden());
}

TEST_F(InventorySaveTest, WithoutAnOwnerNothingButTheRegistrationIsWritten)
{
    // With no owner the block is neither a player's nor a bot's: just the two bytes of the object
    // index, which must still load. The owner is put back before the fixture is torn down.
    inv().SetOwner(nullptr);
    const SavedPart part = Save();
    EXPECT_TRUE(part.data.size() == 2u) << "only the object index";
    EXPECT_TRUE(Load(part, part.data));
    inv().SetOwner(&owner);
}

TEST_F(InventorySaveTest, TheActorsOwnSaveCarriesItsInventorysBlock)
{
    InstallBulletLinks();
    Arm();
    wsInventory::GetTransferState() = SomeTransferState();
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& stream) { return owner.SaveState(stream); }, &ok);
    ASSERT_TRUE(ok);
    // Copied after the save, because the inventory refills the map state while its owner is being
    // saved; the test has not set it.
    const wsGSInventory map = wsInventory::GetMapState();
    ASSERT_TRUE(map.IsValid());
    wsInventory::GetTransferState().Clear();
    wsInventory::GetMapState().Clear();
    EXPECT_TRUE(LoadPart(part, [&](scStream& stream) { return owner.LoadState(stream); }));
    EXPECT_EQ(wsInventory::GetTransferState(), SomeTransferState());
    EXPECT_EQ(wsInventory::GetMapState(), map) << "active entry, magazines and bullets come back";
    RemoveBulletLinks();
}

// The fuzz target's corpus holds a player's block (with both records) that loads back.
TEST_F(InventorySaveTest, TheCorpusHoldsAPlayersBlockThatLoads)
{
    Arm();
    wsInventory::GetTransferState() = SomeTransferState();
    const SavedPart part = Save();
    const std::vector<uint8_t> seed = EncodeSavedPart(part);
    // Fails when the bytes that come back differ from the block as encoded now, so a change to the
    // block's format shows here. The load below starts from the encoded bytes and so covers the
    // decoding too.
    EXPECT_EQ(SyncSeedFile("inventory_state", "player.bin", seed), seed);
    SavedPart decoded;
    ASSERT_TRUE(DecodeSavedPart(seed.data(), seed.size(), decoded));
    ASSERT_TRUE(Load(decoded, decoded.data));
    EXPECT_EQ(wsInventory::GetTransferState(), SomeTransferState());
}

class BotInventorySaveTest : public InventorySaveTest {
protected:
    // The input type is handed down to the fixture's constructor, so the owner is a bot from the
    // start.
    BotInventorySaveTest() : InventorySaveTest(INPUT_AI) {}
};

TEST_F(BotInventorySaveTest, ABotKeepsItsActiveItemAsTheWeaponToGiveIt)
{
    ASSERT_NE(inv().AddWeapon(kHeldRifle, 12, 0, true), nullptr);
    // Read while the rifle is still held, since the inventory is emptied before the load that
    // should bring this CRC back.
    const uint32_t rifle = inv().GetActiveItem()->GetItemCRC();
    wsInventory::GetTransferState() = SomeTransferState();
    const SavedPart part = Save();
    EXPECT_EQ(part.data.size(), 2u + 4u) << "the object index and the active item's CRC";
    EXPECT_EQ(part.flag_count, 1u);

    // An inventory that already holds an active item keeps no bot weapon.
    ASSERT_TRUE(Load(part, part.data));
    EXPECT_EQ(inv().GetBotWeaponCrc(), wsInventory::kNoCrc);
    inv().EmptyInventory();
    ASSERT_TRUE(Load(part, part.data));
    EXPECT_EQ(inv().GetBotWeaponCrc(), rifle);
    EXPECT_EQ(wsInventory::GetTransferState(), SomeTransferState()) << "a bot's block touches no stored record";
    // One byte short leaves five of the six, so the CRC is incomplete and the load must fail.
    const std::vector<uint8_t> cut(part.data.begin(), part.data.end() - 1);
    EXPECT_FALSE(Load(part, cut));
}

}  // namespace
}  // namespace tvk::test
