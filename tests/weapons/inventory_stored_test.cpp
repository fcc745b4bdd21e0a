// The stored inventory record and its stream: the byte layout against a hand-built blob, round
// trips, cut and corrupt streams (which fail and change nothing), and filling a record from an
// inventory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/scStream.h"
#include "objects/ObjectTypes.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"
#include "weapons/InventoryFixture.h"
#include "weapons/wsBulletAmmoInfo.h"
#include "weapons/wsGSInventory.h"

namespace tvk::test {
namespace {

// Little-endian bytes of a 32-bit value.
void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    // Lowest byte first: 0x11223344 goes out as 44 33 22 11, whatever the byte order of the
    // machine running the test.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// One record that reaches each part of the layout: a weapon with two bound ids, a plain item with
// the cut-scene flag, one bullet entry and a selection. The layout test spells out its bytes, so a
// change here has to be made there as well.
wsGSInventory SampleRecord()
{
    wsGSInventory record;
    wsGSItem weapon;
    weapon.catalogue_id = 0x11223344u;
    weapon.object_type = int32_t(OT_WEAPON);
    weapon.remaining[0] = 5;
    weapon.remaining[1] = 2;
    // Only the first of the two flags is set, so the bytes 1, 0 in the stream show their order.
    weapon.auto_mode[0] = true;
    weapon.magazine_upgraded = true;
    weapon.bound_ids = {3, 9};
    record.Items().push_back(weapon);
    wsGSItem lamp;
    lamp.catalogue_id = 7;
    lamp.object_type = int32_t(OT_ITEM);
    lamp.cutscene = true;
    record.Items().push_back(lamp);
    record.Bullets().push_back({"b/rounds.xml", 40});
    record.SetSelected(0);
    return record;
}

// Saves the record after `filler` other strings, so that its first bullet name takes index
// filler + 1.
SavedPart SaveAfterStrings(const wsGSInventory& record, int filler, bool* ok = nullptr)
{
    // The filler texts all differ (s0, s1 and so on), so each takes an index of its own and pushes
    // the bullet name further up the table.
    std::vector<std::string> texts;
    for (int i = 0; i < filler; ++i) texts.push_back("s" + std::to_string(i));
    return SavePart(
        [&](scStream& stream) {
            for (const std::string& text : texts) stream.AddString(text.c_str(), false);
            return record.Save(&stream);
        },
        ok);
}

// The part and the bytes are passed separately, so a test can feed cut or patched data while the
// string table stays the one that was saved.
bool Load(wsGSInventory& record, const SavedPart& part, const std::vector<uint8_t>& data)
{
    return LoadPart(part, data, [&](scStream& stream) { return record.Load(&stream); });
}

// With 299 filler strings the bullet name gets index 300, too large for the one-byte form. The
// expected bytes are written by hand and not with the record's own code, so a matching mistake in
// Save and Load cannot hide.
TEST(StoredInventoryStream, MatchesTheHandBuiltLayoutWithAWideStringIndex)
{
    bool ok = false;
    const SavedPart part = SaveAfterStrings(SampleRecord(), 299, &ok);
    ASSERT_TRUE(ok);
    std::vector<uint8_t> expected;
    Put32(expected, 2);
    // The type is a literal number and not OT_WEAPON, so renumbering the enumeration would show up
    // here as a changed stream.
    Put32(expected, 49);
    Put32(expected, 0x11223344u);
    expected.push_back(0);  // cut-scene
    Put32(expected, 5);
    Put32(expected, 2);
    expected.insert(expected.end(), {1, 0, 1});  // auto 0, auto 1, magazine upgraded
    // The count of bound ids comes before the ids 3 and 9.
    Put32(expected, 2);
    Put32(expected, 3);
    Put32(expected, 9);
    // The second item ends after its cut-scene byte: an OT_ITEM entry takes 9 bytes and carries no
    // rounds, flags or bound ids, whereas the weapon above takes 32.
    Put32(expected, 17);
    Put32(expected, 7);
    expected.push_back(1);  // cut-scene
    Put32(expected, 1);
    // 0xFF announces a 16-bit index, low byte first: 0x2C + 0x01 * 256 = 300.
    expected.insert(expected.end(), {0xFF, 0x2C, 0x01});  // string index 300
    Put32(expected, 40);
    // The selection is the last value in the stream; the corruption test finds its offsets by
    // counting back from here.
    Put32(expected, 0);
    EXPECT_EQ(part.data, expected);

    wsGSInventory loaded;
    ASSERT_TRUE(Load(loaded, part, part.data));
    EXPECT_EQ(loaded, SampleRecord());
}

// The inventory-state fuzz target's corpus holds a stored record that loads back.
TEST(StoredInventoryStream, TheCorpusHoldsARecordThatLoads)
{
    // The seed wraps the whole part, strings included, because the bullet name can only be looked
    // up again with its table.
    const std::vector<uint8_t> seed = EncodeSavedPart(SaveAfterStrings(SampleRecord(), 0));
    EXPECT_EQ(SyncSeedFile("inventory_state", "record.bin", seed), seed);
    SavedPart decoded;
    // The record is loaded from the decoded seed and not from the part it was made of, so the
    // encoding is checked as well.
    ASSERT_TRUE(DecodeSavedPart(seed.data(), seed.size(), decoded));
    wsGSInventory loaded;
    ASSERT_TRUE(Load(loaded, decoded, decoded.data));
    EXPECT_EQ(loaded, SampleRecord());
}

TEST(StoredInventoryStream, ASmallStringIndexTakesOneByte)
{
    // The sample then takes 58 bytes: 4 for the item count, 32 and 9 for the items, 4 for the
    // bullet count, 5 for the bullet and 4 for the selection. The index is therefore at 58 - 9 =
    // 49.
    const SavedPart part = SaveAfterStrings(SampleRecord(), 0);
    // The bullet entry sits before the count and the selection: index 1, then 40.
    const size_t at = part.data.size() - 4 - 4 - 1;
    EXPECT_EQ(part.data[at], 1);
    wsGSInventory loaded;
    ASSERT_TRUE(Load(loaded, part, part.data));
    EXPECT_EQ(loaded, SampleRecord());
}

TEST(StoredInventoryStream, AFullStreamOrAnIndexBeyondSixteenBitsFailsTheSave)
{
    wsGSInventory record = SampleRecord();
    // Twenty bytes hold the item count and only part of the first item, so the save runs out of
    // room midway.
    std::vector<uint8_t> buffer(20);
    scStream small;
    small.Initialize(buffer.data(), int(buffer.size()), 0);
    EXPECT_FALSE(record.Save(&small));
    EXPECT_FALSE(record.Save(nullptr));

    // Starts as true, so the false below can only come from the save.
    bool ok = true;
    // The filler takes indexes 1 to 65536 and the bullet name would need 65537, while sixteen bits
    // end at 65535.
    SaveAfterStrings(record, 65536, &ok);
    EXPECT_FALSE(ok) << "index 65537 cannot be written";
}

// Tries each length from 0 up to one byte short of the whole. The wide string index is used so
// that cuts also fall inside its three bytes.
TEST(StoredInventoryStream, EveryCutFailsAndLeavesTheRecordAsItWas)
{
    const SavedPart part = SaveAfterStrings(SampleRecord(), 299);
    wsGSInventory before;
    // The record starts with content of its own, so a load that cleared or filled it before
    // noticing the cut would be seen.
    before.Items().push_back(wsGSItem{});
    before.SetSelected(0);
    for (size_t size = 0; size < part.data.size(); ++size) {
        wsGSInventory record = before;
        const std::vector<uint8_t> cut(part.data.begin(), part.data.begin() + std::ptrdiff_t(size));
        EXPECT_FALSE(Load(record, part, cut)) << size << " bytes";
        EXPECT_EQ(record, before) << size << " bytes";
    }
}

// Replaces the 32-bit value at `at`.
std::vector<uint8_t> Patched(std::vector<uint8_t> data, size_t at, uint32_t value)
{
    // The data was taken by value, so only the copy changes and the saved part can be patched
    // afresh for the next row.
    for (int i = 0; i < 4; ++i) data[at + size_t(i)] = uint8_t(value >> (8 * i));
    return data;
}

// Each row damages one value in a stream that is otherwise good, so a refusal can only be due to
// that value.
TEST(StoredInventoryStream, CorruptCountsIndicesAndSelectionsAreRefused)
{
    const SavedPart part = SaveAfterStrings(SampleRecord(), 0);
    // Offsets are counted from the end: for the 58-byte sample the selection is at 54 and the
    // bullet count at 54 - 4 - 1 - 4 = 45.
    const size_t selection = part.data.size() - 4;
    const size_t bullet_count = selection - 4 - 1 - 4;
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    std::vector<uint8_t> unknown_string = part.data;
    unknown_string[bullet_count + 4] = 2;  // only one string is in the table
    // The bound-id count is at 24, after the item count, type, id, cut-scene byte, two round
    // counts and three flags. Its value 0x40000000 times four bytes is 2^32, which wraps to 0 in
    // 32 bits, so a size check multiplied in that width would let it through. With two items the
    // valid selections are -1, 0 and 1, which makes 2 and 0xFFFFFFFE (-2) the nearest wrong ones.
    const Case cases[] = {
        {"item count past the stream", Patched(part.data, 0, 0x7FFFFFFF)},
        {"negative item count", Patched(part.data, 0, 0xFFFFFFFF)},
        {"bound-id count past the stream", Patched(part.data, 4 + 4 + 4 + 1 + 4 + 4 + 3, 0x40000000)},
        {"bullet count past the stream", Patched(part.data, bullet_count, 0x10000000)},
        {"unknown string index", unknown_string},
        {"selection past every entry", Patched(part.data, selection, 2)},
        {"selection below -1", Patched(part.data, selection, 0xFFFFFFFE)},
    };
    for (const Case& c : cases) {
        wsGSInventory record = SampleRecord();
        // The stream holds selection 0, so a load that took it over before failing would change
        // this 1.
        record.SetSelected(1);
        const wsGSInventory before = record;
        EXPECT_FALSE(Load(record, part, c.data)) << c.what;
        EXPECT_EQ(record, before) << c.what;
    }
    wsGSInventory none;
    EXPECT_FALSE(none.Load(nullptr));
}

TEST(StoredInventoryStream, DroppedBoundIdsAndAnEmptyRecordRoundTrip)
{
    wsGSInventory record = SampleRecord();
    // An id of -1 does not survive the round trip: {-1, 4} comes back as {4}.
    record.Items()[0].bound_ids = {-1, 4};
    const SavedPart part = SaveAfterStrings(record, 0);
    wsGSInventory loaded;
    ASSERT_TRUE(Load(loaded, part, part.data));
    EXPECT_EQ(loaded.Items()[0].bound_ids, std::vector<int32_t>{4});

    const SavedPart empty = SaveAfterStrings(wsGSInventory{}, 0);
    // Three 32-bit values remain: no items, no bullets and the selection.
    EXPECT_EQ(empty.data.size(), 12u);
    // The same record is loaded again on purpose: its earlier items and bullets have to be
    // replaced, not added to.
    ASSERT_TRUE(Load(loaded, empty, empty.data));
    EXPECT_EQ(loaded, wsGSInventory{});
    EXPECT_FALSE(loaded.IsValid());
}

// The record is made anew before each change, so each check breaks one condition only: first the
// selection, then the items.
TEST(StoredInventoryRecord, IsValidOnlyWithItemsAndASelection)
{
    wsGSInventory record = SampleRecord();
    EXPECT_TRUE(record.IsValid());
    record.SetSelected(wsGSInventory::kNoSelection);
    EXPECT_FALSE(record.IsValid()) << "items without a selection count as empty";
    record = SampleRecord();
    record.Items().clear();
    EXPECT_FALSE(record.IsValid());
    record = SampleRecord();
    record.Clear();
    EXPECT_EQ(record, wsGSInventory{});
}

// Adds nothing to the inventory fixture; the name groups the tests that fill records from a live
// inventory.
class InventoryStoreTest : public ::testing::Test, public InventoryFixture {};

// The values are chosen to differ from defaults: three rounds and automatic fire on the rifle, and
// the pistol as active entry, so the selection is 1 and not the first entry.
TEST_F(InventoryStoreTest, StoresItemsBulletsAndTheActiveEntry)
{
    wsWeapon* rifle = inv().AddWeapon(kHeldRifle, 12, 0, true);
    wsWeapon* pistol = inv().AddWeapon(kHeldPistol, 7, 0, true);
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(pistol, nullptr);
    rifle->SetRemainingBullets(0, 3);
    rifle->SetAutoMode(true);
    inv().SwitchWeapon(1, true);

    wsGSInventory record;
    record.Items().push_back(wsGSItem{});  // what was there goes
    inv().StoreState(&record);
    ASSERT_EQ(record.Items().size(), 2u);
    const wsGSItem& stored_rifle = record.Items()[0];
    EXPECT_EQ(stored_rifle.object_type, int32_t(OT_WEAPON));
    EXPECT_EQ(stored_rifle.catalogue_id, 0u) << "the fixture's catalogue lists no items";
    EXPECT_EQ(stored_rifle.remaining[0], 3);
    EXPECT_TRUE(stored_rifle.auto_mode[0]);
    EXPECT_FALSE(stored_rifle.cutscene);
    EXPECT_EQ(record.Items()[1].remaining[0], pistol->GetRemainingBullets(0));
    EXPECT_EQ(record.GetSelected(), inv().GetActiveItemIndex());
    // Compared with the plain number as well, because the line above would also hold if both sides
    // were wrong in the same way.
    EXPECT_EQ(record.GetSelected(), 1);
    // Stops the test on a size mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(record.Bullets().size(), size_t(inv().GetBulletInfoList().GetCount()));
    for (size_t i = 0; i < record.Bullets().size(); ++i) {
        EXPECT_EQ(record.Bullets()[i].name, inv().GetBulletInfoList()[int(i)]->GetName());
        EXPECT_EQ(record.Bullets()[i].count, inv().GetBulletInfoList()[int(i)]->GetCount());
    }
}

TEST_F(InventoryStoreTest, CutsceneItemsStayBehindOnlyWhileTheLevelTransferIsOn)
{
    ASSERT_NE(inv().AddWeapon(kHeldRifle, 0, 0, true), nullptr);
    // The no_weapon item is a cut-scene item, so the inventory holds one item of each kind.
    ASSERT_NE(inv().AddCutsceneWeapon(wsInventory::kNoWeaponFile), nullptr);
    for (const bool transfer : {false, true}) {
        wsInventory::WeaponsLevelTransfer() = transfer;
        // The call is the same in both rounds; only the static flag differs. Off, both items are
        // stored; on, only the rifle is.
        inv().StoreTransferState(true);
        const wsGSInventory& record = wsInventory::GetTransferState();
        EXPECT_EQ(record.Items().size(), transfer ? 1u : 2u) << "transfer " << transfer;
    }
}

// In these rows weapons are transferred when the transfer is on and either record is valid.
// Predefined weapons are accepted unless the selection screen is on or a valid transfer record
// meets a transfer that is on. Row four shows the difference: a valid map record alone gives a
// transfer and still accepts.
TEST_F(InventoryStoreTest, TransferAndAcceptanceFollowTheRecordsAndFlags)
{
    ASSERT_NE(inv().AddWeapon(kHeldRifle, 0, 0, true), nullptr);
    struct Case {
        bool transfer;
        bool selection_screen;
        bool transfer_valid;
        bool map_valid;
        bool will_transfer;
        bool accept;
    };
    const Case cases[] = {
        {false, false, true, true, false, true},  {true, false, false, false, false, true},
        {true, false, true, false, true, false},  {true, false, false, true, true, true},
        {true, true, false, true, true, false},   {false, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        // Drops the records and flags of the row before; a record left valid would change the
        // outcome of the next one.
        wsInventory::ResetStatics();
        wsInventory::WeaponsLevelTransfer() = c.transfer;
        wsInventory::SelectionScreen() = c.selection_screen;
        // Storing makes a record valid because the rifle is held and active, which gives it both
        // an item and a selection.
        if (c.transfer_valid) inv().StoreState(&wsInventory::GetTransferState());
        if (c.map_valid) inv().StoreState(&wsInventory::GetMapState());
        EXPECT_EQ(wsInventory::fpWeaponsWillBeTransfered(), c.will_transfer)
            << c.transfer << c.selection_screen << c.transfer_valid << c.map_valid;
        EXPECT_EQ(wsInventory::fpAcceptPredefinedWeapons(), c.accept)
            << c.transfer << c.selection_screen << c.transfer_valid << c.map_valid;
    }
}

}  // namespace
}  // namespace tvk::test
