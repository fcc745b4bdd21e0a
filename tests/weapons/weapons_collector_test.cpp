// The weapons a loading map collects: one entry per file with every taker and the first request's
// ammunition, the load order, the weapons handed to the takers, the streaming step of a map load
// carrying a stored inventory over to the world's player, and the stored inventory filled back
// into the player's inventory (a restored checkpoint's, after the streaming).
#include <gtest/gtest.h>

#include <memory>

#include "actors/ActorProperties.h"
#include "objects/ObjectTypes.h"
#include "support/LogCapture.h"
#include "weapons/InventoryFixture.h"
#include "weapons/wsActorWeapons.h"
#include "weapons/wsGSInventory.h"
#include "weapons/wsItemsList.h"
#include "weapons/wsWeaponsCollector.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// Gives each test a fresh collector, a catalogue of two weapons and two takers: the player "owner"
// with inv(), and "other", an AI actor with an inventory of its own. The collector is one shared
// instance, so it is created and destroyed with the fixture; entries left by one test would
// otherwise shift the counts of the next.
class WeaponsCollectorTest : public ::testing::Test, public InventoryFixture {
protected:
    WeaponsCollectorTest()
    {
        // A catalogue that lists the rifle and the pistol, so stored items find their files.
        files.write("w/listed.def", "#weapons\n{\n    file = \"w\\rifle.xml\";\n    file = \"w\\pistol.xml\";\n}\n"
                                    "#slot\n{\n    type = \"rifle\";\n    type = \"sniper\";\n}\n"
                                    "#slot\n{\n    type = \"pistol\";\n}\n");
        catalogue = std::make_unique<wsItemsList>();
        catalogue->LoadList("w\\listed.def");
        // The global is a plain pointer while "catalogue" keeps the ownership, so the list has to
        // outlive every lookup made through it.
        g_items_list = catalogue.get();
        wsWeaponsCollector::create();
        // The AI input makes this actor the bot of the tests: while a map collects, a bot's
        // requests are filtered by the catalogue.
        other.setInputType(INPUT_AI);
        other_inventory.SetOwner(&other);
        other.AttachInventory(&other_inventory);
    }
    // The second inventory is emptied and detached here because members die in reverse order: it
    // goes before "other", which would otherwise still point at it.
    ~WeaponsCollectorTest() override
    {
        wsWeaponsCollector::destroy();
        other_inventory.EmptyInventory();
        other.AttachInventory(nullptr);
    }
    wsWeaponsCollector& collector() { return *wsWeaponsCollector::instance(); }

    Actor other;
    wsInventory other_inventory;
};

// Three spellings of one path, differing in case and slashes, must fold into a single lower-case
// name with backslashes. The first request fixes the ammunition at 30 and 2; the later 99 and 9,
// and 50 and 5, change nothing, and the owner's second request does not list him twice.
TEST_F(WeaponsCollectorTest, OneEntryPerFileWithEveryTakerAndTheFirstAmmunition)
{
    wsGSItem stored;
    collector().addWeapon("W\\Rifle.xml", 30, 2, &owner, nullptr);
    collector().addWeapon("w/rifle.xml", 99, 9, &other, &stored);
    collector().addWeapon("w\\rifle.xml", 50, 5, &owner, nullptr);
    collector().addWeapon("w\\pistol.xml", 7, 0, &other, nullptr);
    // A request without a file name adds no entry, which is why the count below stays at 2.
    collector().addWeapon(nullptr, 7, 0, &other, nullptr);
    const auto& entries = collector().GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "w\\rifle.xml");
    EXPECT_EQ(entries[0].ammo, 30);
    EXPECT_EQ(entries[0].ammo2, 2);
    EXPECT_EQ(entries[0].takers, (std::vector<Actor*>{&owner, &other}));
    EXPECT_EQ(entries[0].stored, &stored) << "a later request's stored item is kept";
    EXPECT_EQ(entries[0].catalogue_type, int32_t(WS_ITEM_RIFLE));
    EXPECT_EQ(entries[0].flags, 0u) << "no world, so no world player";
    // The answer is the entry's index, not a yes or no: 1 for the second entry and -1 for an
    // unknown checksum, so testing it as a truth value would misread a miss.
    EXPECT_EQ(collector().isCollected(entries[1].crc), 1);
    EXPECT_EQ(collector().isCollected(0), -1);
}

TEST_F(WeaponsCollectorTest, WithoutAStreamTheLoadOrderIsTheCollectionOrder)
{
    collector().addWeapon("w\\pistol.xml", 7, 0, &owner, nullptr);
    collector().addWeapon("w\\rifle.xml", 30, 0, &owner, nullptr);
    const wsWeaponsCollector::LoadOrder& order = collector().getLoadItemInfoMap();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order.at(0).file, "w\\pistol.xml");
    EXPECT_EQ(order.at(1).file, "w\\rifle.xml");
    // The key repeats the entry's place in the order, here 1 for the second file collected.
    EXPECT_EQ(order.at(1).key, 1u);
    // The order is handed out as a const reference, so LoadItems gets a map of the test's own to
    // work on.
    std::map<uint32_t, wsLoadItemInfo> copy = order;
    EXPECT_FALSE(wsInventory::LoadItems(copy)) << "no \"WeaponStream\" stream: nothing is streamed";
}

TEST_F(WeaponsCollectorTest, EveryTakerWithAnInventoryReceivesTheFirstRequestsWeapon)
{
    collector().addWeapon("w\\rifle.xml", 12, 0, &owner, nullptr);
    collector().addWeapon("w\\rifle.xml", 99, 0, &other, nullptr);
    // A request with no taker still names a file to collect, but nobody is to receive it; the loop
    // below checks that neither inventory ends up with the pistol.
    collector().addWeapon("w\\pistol.xml", 7, 0, nullptr, nullptr);
    collector().addWeaponsToInventory();
    for (wsInventory* inventory : {&inv(), &other_inventory}) {
        wsWeapon* rifle = inventory->GetWeaponByFile(kHeldRifle);
        ASSERT_NE(rifle, nullptr);
        EXPECT_EQ(inventory->GetItemIndex(kHeldPistol), -1);
    }
}

TEST_F(WeaponsCollectorTest, AFileThatDoesNotLoadIsToldAndTheOthersStillArrive)
{
    // The capture has to stand before the weapons are made, since the failure is only visible as a
    // log line.
    LogCapture log;
    collector().addWeapon("w\\rifle.xml", 12, 0, &owner, nullptr);
    // This file sits between the collector and a finished load: its failure must not stop the
    // rifle requested before it from arriving.
    collector().addWeapon("models\\weapons\\grenade_frag_d\\grenade_frag_d.xml", 0, 0, &owner, nullptr);
    collector().addWeaponsToInventory();
    EXPECT_NE(inv().GetWeaponByFile(kHeldRifle), nullptr);
    EXPECT_TRUE(log.contains("Weapon load failed: \"models\\weapons\\grenade_frag_d\\grenade_frag_d.xml\""));
    EXPECT_FALSE(log.contains("load failed: \"w\\rifle.xml\""));
}

// Runs the whole carry-over: hold weapons, store them as the transfer state, empty the hands, then
// let doLoadItems collect and hand out what was stored. The 4 rounds set on the rifle can be
// followed through to the entry's ammunition.
TEST_F(WeaponsCollectorTest, TheMapLoadCarriesTheStoredInventoryToTheWorldsPlayer)
{
    World world{true};
    world.AddPlayer(&owner);
    ASSERT_EQ(World::GetWorld(), &world);
    // The accessor returns a reference to the shared flag. With collecting on, AddWeapon would
    // only file a request and return null, and the two asserts below would fail.
    wsInventory::CollectingWeapons() = false;  // the player held these on the level before
    ASSERT_NE(inv().AddWeapon(kHeldRifle, 0, 0, true), nullptr);
    ASSERT_NE(inv().AddWeapon(kHeldPistol, 0, 0, true), nullptr);
    inv().GetWeaponByFile(kHeldRifle)->SetRemainingBullets(0, 4);
    inv().StoreTransferState(true);
    wsGSInventory& transfer = wsInventory::GetTransferState();
    ASSERT_EQ(transfer.Items().size(), 2u);
    ASSERT_NE(transfer.Items()[0].catalogue_id, 0u);
    // The stored item is edited directly, through the reference, so the upgrade found on the new
    // rifle can only have come from the stored state.
    transfer.Items()[0].magazine_upgraded = true;
    // Stored with a forward slash and looked up with a backslash at the end, so the count of 3
    // also shows that both spellings reach the same bullet.
    transfer.Bullets() = {{"b/carried.xml", 3}};
    files.write("b/carried.xml", ItemXml("bullet", "speed=\"800\""));
    // With the hands emptied, whatever the player holds after the load was brought by the
    // transfer.
    inv().EmptyInventory();

    // Without this flag doLoadItems leaves the stored inventory where it is and collects nothing
    // from it.
    wsInventory::WeaponsLevelTransfer() = true;
    wsInventory::doLoadItems();
    EXPECT_FALSE(wsInventory::CollectingWeapons());
    const auto& entries = collector().GetEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].ammo, 4) << "the stored rounds come as the entry's ammunition";
    EXPECT_EQ(entries[0].flags, wsWeaponsCollector::kWorldPlayerTaker);
    EXPECT_EQ(entries[0].takers, std::vector<Actor*>{&owner});
    wsWeapon* rifle = inv().GetWeaponByFile(kHeldRifle);
    ASSERT_NE(rifle, nullptr);
    EXPECT_TRUE(rifle->isMagazineCapacityUpgraded()) << "the stored upgrade is kept";
    EXPECT_NE(inv().GetWeaponByFile(kHeldPistol), nullptr);
    EXPECT_EQ(inv().GetBulletCount("b\\carried.xml"), 3);
    // The world is a local and goes before the fixture's owner, so he is taken out of it first.
    world.RemovePlayer(&owner);
}

// The player held the rifle with 4 of its 5 rounds, 7 spare rounds and the pistol in his hands:
// the map state a checkpoint stores.
void HoldAndStore(wsInventory& inventory, MeshFixture& files)
{
    files.write("b/carried.xml", ItemXml("bullet", "speed=\"800\""));
    // The flag stays off when the helper returns, and callers that add weapons directly afterwards
    // depend on that.
    wsInventory::CollectingWeapons() = false;
    // A failed ASSERT leaves only this helper; the calling test carries on, so the first failure
    // reported is the one to read.
    ASSERT_NE(inventory.AddWeapon(kHeldRifle, 0, 0, true), nullptr);
    ASSERT_NE(inventory.AddWeapon(kHeldPistol, 0, 0, true), nullptr);
    inventory.GetWeaponByFile(kHeldRifle)->SetRemainingBullets(0, 4);
    ASSERT_TRUE(inventory.AddBullet("b\\carried.xml", 7));
    // The pistol is chosen on purpose: a newly added rifle becomes the active item by itself, so
    // only a restored choice can bring the pistol up.
    inventory.SwitchWeapon(inventory.GetItemIndex(kHeldPistol), true);
    inventory.StoreState(&wsInventory::GetMapState());
    ASSERT_TRUE(wsInventory::GetMapState().IsValid());
}

TEST_F(WeaponsCollectorTest, ARestoredCheckpointsPlayerHoldsHisStoredRoundsAmmunitionAndChoice)
{
    HoldAndStore(inv(), files);
    // What the map's streaming gave him for the level's own asking: the rifle with a full magazine.
    inv().EmptyInventory();
    // The rifle is already held when the restore runs, so the restore has to correct its rounds to
    // 4 rather than add a second rifle.
    ASSERT_NE(inv().AddWeapon(kHeldRifle, 30, 0, true), nullptr);
    ASSERT_EQ(inv().GetActiveItem(), inv().GetItemByIndex(inv().GetItemIndex(kHeldRifle)));

    wsActorWeapons weapons;
    ASSERT_TRUE(weapons.RestoreStoredInventory(&owner));
    wsWeapon* rifle = inv().GetWeaponByFile(kHeldRifle);
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->GetRemainingBullets(0), 4);
    EXPECT_EQ(inv().GetBulletCount("b\\carried.xml"), 7);
    int weapons_held = 0;
    // The list can hold null slots, so only real items are counted; each comparison adds 0 or 1.
    for (wsItem* item : inv().GetItemList()) weapons_held += item != nullptr;
    EXPECT_EQ(weapons_held, 2) << "the rifle once, and the pistol";
    ASSERT_NE(inv().GetActiveItem(), nullptr);
    EXPECT_EQ(inv().GetActiveItem(), inv().GetItemByIndex(inv().GetItemIndex(kHeldPistol)));
    EXPECT_EQ(inv().GetActiveItemIndex(), wsInventory::GetMapState().GetSelected());
}

TEST_F(WeaponsCollectorTest, TheStoredInventoryLoadsOnlyWhatItCanAndOnlyWithoutStreaming)
{
    wsActorWeapons weapons;
    // Asked before anything has been stored, so the refusal comes from the state and not from the
    // actor.
    EXPECT_FALSE(weapons.RestoreStoredInventory(&owner)) << "no usable stored state";
    HoldAndStore(inv(), files);
    // An entry neither the catalogue nor a template knows is dropped without a word.
    wsGSItem unknown;
    unknown.catalogue_id = 0x1234567u;
    unknown.object_type = int32_t(OT_WEAPON);
    // Putting the unknown item in front moves the stored weapons one place along while the stored
    // selection is left alone; the pistol must still be the one in hand at the end.
    wsInventory::GetMapState().Items().insert(wsInventory::GetMapState().Items().begin(), unknown);
    inv().EmptyInventory();

    // While inventories stream their resources, the map load's own step brings the weapons.
    wsInventory::UseResourceStreamer() = true;
    // True here does not mean that weapons were made: the call succeeds, yet the player's hands
    // stay empty.
    EXPECT_TRUE(weapons.LoadInventory(&owner));
    EXPECT_EQ(inv().GetActiveItem(), nullptr);
    EXPECT_FALSE(wsItemsList::s_def_loading);

    wsInventory::UseResourceStreamer() = false;
    EXPECT_TRUE(weapons.LoadInventory(&owner));
    wsWeapon* rifle = inv().GetWeaponByFile(kHeldRifle);
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->GetRemainingBullets(0), 4);
    EXPECT_EQ(inv().GetActiveItem(), inv().GetItemByIndex(inv().GetItemIndex(kHeldPistol)));
    EXPECT_EQ(inv().GetBulletCount("b\\carried.xml"), 7);
    EXPECT_FALSE(weapons.LoadInventory(nullptr));
}

// The map load's choice between a stored inventory and the selection: a level that carries no
// weapons over leaves the last level's state behind, and the checkpoint's unless it is kept.
TEST_F(WeaponsCollectorTest, LoadingTheWeaponsTakesTheStoredStateThatIsKept)
{
    World world{true};
    world.AddPlayer(&owner);
    owner.SetActorProperties(new ActorProperties(&owner));
    wsActorWeapons weapons;
    // LoadWeapons takes no such object as an argument, so the test's own is put in the global, and
    // cleared at the end because it is a local.
    g_sp_actor_weapons = &weapons;
    wsInventory::UseResourceStreamer() = false;  // the stored weapons are made here, not streamed
    // "transfer" sets the level transfer flag, "keep_map_state" is passed to LoadWeapons, and
    // "loads" is both the expected return value and whether the rifle arrives.
    struct Case {
        const char* name;
        bool transfer, keep_map_state, loads;
    };
    const Case cases[] = {
        {"the checkpoint kept", false, true, true},
        {"the checkpoint dropped", false, false, false},
        {"weapons carried over keep every state", true, false, true},
    };
    for (const Case& c : cases) {
        // Both states are stored anew in every pass, because a load may invalidate them: the
        // dropped checkpoint's pass leaves neither one valid for the next.
        HoldAndStore(inv(), files);
        inv().StoreTransferState(true);
        inv().EmptyInventory();
        wsInventory::WeaponsLevelTransfer() = c.transfer;
        EXPECT_EQ(wsItemsList::LoadWeapons(c.keep_map_state), c.loads) << c.name;
        // The map state survives for either reason, the transfer state only with the flag. Keeping
        // the checkpoint without a transfer thus leaves the map state valid and the transfer state
        // not.
        EXPECT_EQ(wsInventory::GetMapState().IsValid(), c.transfer || c.keep_map_state) << c.name;
        EXPECT_EQ(wsInventory::GetTransferState().IsValid(), c.transfer) << c.name;
        wsWeapon* rifle = inv().GetWeaponByFile(kHeldRifle);
        EXPECT_EQ(rifle != nullptr, c.loads) << c.name;
        if (rifle) {
            EXPECT_EQ(rifle->GetRemainingBullets(0), 4) << c.name;
        }
        inv().EmptyInventory();
    }
    g_sp_actor_weapons = nullptr;
    world.RemovePlayer(&owner);
}

TEST_F(WeaponsCollectorTest, WithoutTheLevelTransferTheStoredInventoryStaysBehind)
{
    wsInventory::CollectingWeapons() = false;
    ASSERT_NE(inv().AddWeapon(kHeldRifle, 0, 0, true), nullptr);
    inv().StoreTransferState(true);
    inv().EmptyInventory();
    // A transfer state has been stored, but the level transfer flag is not set in this test, so
    // the stored rifle is neither collected nor given back.
    wsInventory::doLoadItems();
    EXPECT_TRUE(collector().GetEntries().empty());
    EXPECT_EQ(inv().GetItemIndex(kHeldRifle), -1);
}

TEST_F(WeaponsCollectorTest, WhileAMapCollectsTheLevelsWeaponsAndBulletsGoToTheCollector)
{
    files.write("b/rounds.xml", ItemXml("bullet", "speed=\"800\""));
    // Null is the normal answer while collecting: the request has been filed and no weapon exists
    // yet, so callers cannot take it for a failure.
    EXPECT_EQ(inv().AddWeapon(kHeldRifle, 30, 0, true), nullptr);
    EXPECT_FALSE(inv().AddBullet("b\\rounds.xml", 12));
    EXPECT_EQ(inv().GetItemIndex(kHeldRifle), -1) << "nothing is made while collecting";
    EXPECT_EQ(inv().GetBulletCount("b\\rounds.xml"), 0);
    // Weapons and bullets share one list in the order of the requests: the rifle with 30 first,
    // the bullets with 12 second.
    ASSERT_EQ(collector().GetEntries().size(), 2u);
    EXPECT_EQ(collector().GetEntries()[0].ammo, 30);
    EXPECT_EQ(collector().GetEntries()[1].name, "b\\rounds.xml");
    EXPECT_EQ(collector().GetEntries()[1].ammo, 12);

    // A bot collects only what the catalogue lists, and is given it.
    EXPECT_EQ(other_inventory.AddWeapon(kHeldLamp, 5, 0, true), nullptr);
    // The lamp is not in the catalogue, so the bot's request leaves the count at 2; the pistol,
    // which is listed, raises it to 3.
    EXPECT_EQ(collector().GetEntries().size(), 2u);
    EXPECT_EQ(other_inventory.AddWeapon(kHeldPistol, 5, 0, true), nullptr);
    ASSERT_EQ(collector().GetEntries().size(), 3u);
    EXPECT_EQ(other_inventory.GetBotWeaponCrc(), g_items_list->FindItemInfo(kHeldPistol)->GetCRC());

    // A carried-over inventory brings the player's weapons: the level's are not collected.
    inv().StoreState(&wsInventory::GetTransferState());
    wsGSInventory& transfer = wsInventory::GetTransferState();
    // The player holds nothing at this point, so a blank item and a selection are put into the
    // stored state by hand.
    transfer.Items().push_back(wsGSItem{});
    transfer.SetSelected(0);
    wsInventory::WeaponsLevelTransfer() = true;
    EXPECT_EQ(inv().AddWeapon(kHeldSniper, 30, 0, true), nullptr);
    EXPECT_FALSE(inv().AddBullet("b\\rounds.xml", 12));
    // The return values match those of a filed request, so only the unchanged count of 3 shows
    // that these two were turned away.
    EXPECT_EQ(collector().GetEntries().size(), 3u);

    // Weapons added without the stream bits, the cut-scene hands and anything once collecting
    // ended are made at once.
    EXPECT_NE(inv().AddWeaponEx(kHeldSniper, 0, 0, true, 0), nullptr);
    EXPECT_NE(inv().AddCutsceneWeapon(wsInventory::kNoWeaponFile), nullptr);
    // The level transfer flag is still set, so ending the collecting is enough for weapons and
    // bullets to be made directly again.
    wsInventory::CollectingWeapons() = false;
    EXPECT_NE(inv().AddWeapon(kHeldRifle, 0, 0, true), nullptr);
    EXPECT_TRUE(inv().AddBullet("b\\rounds.xml", 12));
    // Whatever is made at once leaves no entry behind, so the count has not moved since the bot's
    // pistol.
    EXPECT_EQ(collector().GetEntries().size(), 3u);
}

}  // namespace
}  // namespace tvk::test
