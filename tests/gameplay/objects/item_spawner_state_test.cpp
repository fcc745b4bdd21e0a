// The item spawner's save block (its layout, a byte-identical round trip, cut blocks that fail
// and change nothing, an item restored or spawned again but never both), its level record and
// its script class.
#include <gtest/gtest.h>

#include <memory>

#include "gameplay/objects/ItemSpawnerFixture.h"
#include "objects/ObjectTypes.h"
#include "script/ScriptBinding.h"
#include "support/CheckpointFixture.h"
#include "support/ScriptCases.h"
#include "support/ScriptFixture.h"

namespace tvk::test {
namespace {

class ItemSpawnerStateTest : public ::testing::Test, public ItemSpawnerFixture {};

TEST_F(ItemSpawnerStateTest, TheBlockRoundTripsByteForByteAndEveryCutFailsChangingNothing)
{
    EventItemSpawner* spawner = Add(10.0f);
    Step(*spawner, 2);
    ASSERT_NE(spawner->GetSpawnedItem(), nullptr);
    bool saved = false;
    const SavedPart part = SaveItemSpawner(*spawner, &saved);
    ASSERT_TRUE(saved);
    ItemSpawnerRecord record;
    record.respawn_time = 10.0f;
    record.timer = 0.0f;
    const SavedPart written = record.Write(*spawner);
    EXPECT_EQ(written.data, part.data) << "the block's layout";
    EXPECT_EQ(written.flags, part.flags) << "the block's layout";

    EventItemSpawner* other = Add(3.0f);
    ASSERT_TRUE(LoadItemSpawner(*other, part));
    EXPECT_EQ(other->getRespawnTime(), 10.0f);
    EXPECT_TRUE(other->IsRestorePending());
    const SavedPart again = SaveItemSpawner(*other);
    EXPECT_EQ(again.data, part.data);
    EXPECT_EQ(again.flags, part.flags) << "a restore still owed is saved as the item";

    for (size_t size = 0; size < part.data.size(); ++size) {
        const std::vector<uint8_t> bytes(part.data.begin(), part.data.begin() + ptrdiff_t(size));
        ItemSpawner cut;
        cut.setRespawnTime(7.0f);
        cut.DisableSpawning();
        EXPECT_FALSE(LoadPart(part, bytes, [&](scStream& stream) { return cut.LoadState(stream); })) << size;
        EXPECT_EQ(cut.getRespawnTime(), 7.0f) << size;
        EXPECT_FALSE(cut.IsSpawningEnabled()) << size;
        EXPECT_FALSE(cut.IsRestorePending()) << size;
    }
    // A stream without room for the floats fails the save.
    uint8_t tiny[8];
    scStream small;
    small.Initialize(tiny, sizeof tiny, 0);
    EXPECT_FALSE(spawner->SaveState(small));

    for (const NamedInput& seed : ItemSpawnerStateSeeds())
        EXPECT_EQ(SyncSeedFile("item_spawner_state", seed.name, seed.bytes), seed.bytes) << seed.name;
}

// A game saved while an item lay at the spawner: the item restores itself and names its spawner,
// or the spawner spawns a fresh one; never both, whichever of the two is read first.
TEST_F(ItemSpawnerStateTest, ASavedItemIsRestoredOrSpawnedAgainNeverBoth)
{
    EventItemSpawner* saver = Add(5.0f);
    Step(*saver, 2);
    const SavedPart part = SaveItemSpawner(*saver);

    // No item restores itself: the next step spawns one.
    EventItemSpawner* plain = Add(5.0f);
    ASSERT_TRUE(LoadItemSpawner(*plain, part));
    Step(*plain);
    EXPECT_EQ(plain->Count(kSpawnEvent), 1);
    Step(*plain, 20);
    EXPECT_EQ(plain->Count(kSpawnEvent), 1);

    // The item is read after the spawner.
    EventItemSpawner* first = Add(5.0f);
    ASSERT_TRUE(LoadItemSpawner(*first, part));
    wsItem* restored = saver->GetSpawnedItem();
    ItemSpawnerLink::Get().SetSpawnedItem(first, restored);
    EXPECT_FALSE(first->IsRestorePending());
    Step(*first, 20);
    EXPECT_EQ(first->Count(kSpawnEvent), 0);
    EXPECT_EQ(first->GetSpawnedItem(), restored);

    // The item is read before the spawner: taken later, the next one still waits its respawn time.
    EventItemSpawner* second = Add(5.0f);
    second->SetSpawnedItem(restored);
    ASSERT_TRUE(LoadItemSpawner(*second, part));
    EXPECT_FALSE(second->IsRestorePending());
    Step(*second, 3);
    EXPECT_EQ(second->Count(kSpawnEvent), 0);
    TakeItem(*second);
    Step(*second);
    EXPECT_EQ(second->Count(kSpawnEvent), 0) << "no second item behind the restored one";
    Step(*second, 11);
    EXPECT_EQ(second->Count(kSpawnEvent), 1);
}

// A spawned item has an id of its own (an object found by id: the use key names what it holds)
// and stays out of the world's checkpoint, whose load then goes through; the spawner's own block
// brings the item back. With no id its record passed for a run-time object that no class can
// make again, and every load of the checkpoint failed.
TEST_F(ItemSpawnerStateTest, ASpawnedItemHasAnIdAndTheWorldCheckpointLeavesItToItsSpawner)
{
    EventItemSpawner* spawner = Add(5.0f);
    Step(*spawner, 2);
    wsItem* item = spawner->GetSpawnedItem();
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->GetID(), BaseObject::NO_ID);
    EXPECT_EQ(BaseObject::GetObjectFromID(item->GetID()), item);
    EXPECT_FALSE(item->ShouldSave());
    const std::vector<uint8_t> image = SaveCheckpoint(actors.world);
    ASSERT_FALSE(image.empty());
    EXPECT_TRUE(LoadCheckpoint(actors.world, image));
}

TEST_F(ItemSpawnerStateTest, TheLevelRecordCarriesThePropertiesAndACutRecordIsRefused)
{
    ItemSpawner fresh;
    EXPECT_TRUE(fresh.getSource().empty());
    EXPECT_EQ(fresh.getRespawnTime(), 0.0f);
    EXPECT_EQ(fresh.getScore(), 10);
    EXPECT_TRUE(fresh.getDynamic());
    EXPECT_EQ(fresh.getItemPickType(), 0u);
    EXPECT_FALSE(fresh.getAutorotate() || fresh.getForcePickup() || fresh.getLocked());
    EXPECT_EQ(fresh.getHSGlowType(), 0u);
    EXPECT_EQ(fresh.getScale(), 1.0f);
    EXPECT_TRUE(fresh.IsSpawningEnabled());

    const std::vector<NamedInput> seeds = ItemSpawnerRecordSeeds();
    for (const NamedInput& seed : seeds)
        EXPECT_EQ(SyncSeedFile("item_spawner_record", seed.name, seed.bytes), seed.bytes) << seed.name;
    const ObjectTypeEntry* entry = FindObjectType(OT_ITEM_SPAWNER);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->create, nullptr);
    std::unique_ptr<BaseObject> object(entry->create());
    ASSERT_EQ(LoadPlacedRecordFile(*object, seeds[1].bytes.data(), seeds[1].bytes.size()), 0);
    auto& skull = static_cast<ItemSpawner&>(*object);
    EXPECT_STREQ(skull.getObjTypeName(), "ItemSpawner");
    EXPECT_EQ(skull.getSource(), baseString("models\\items\\skull.xml"));
    EXPECT_EQ(skull.getRespawnTime(), -1.0f);
    EXPECT_EQ(skull.getScore(), 25);
    EXPECT_FALSE(skull.getDynamic());
    EXPECT_EQ(skull.getItemPickType(), 3u);
    EXPECT_TRUE(skull.getAutorotate() && skull.getForcePickup() && skull.getLocked());
    EXPECT_EQ(skull.getHSGlowType(), 2u);
    EXPECT_EQ(skull.getScale(), 0.5f);
    EXPECT_EQ(skull.GetPosition().x, 6.0f);

    const std::vector<uint8_t>& whole = seeds[0].bytes;
    for (size_t size : {whole.size() / 2, whole.size() - 1}) {
        std::unique_ptr<BaseObject> cut(entry->create());
        EXPECT_NE(LoadPlacedRecordFile(*cut, whole.data(), size), 0) << size;
    }
}

TEST_F(ItemSpawnerStateTest, ScriptsReviveSpawnersAndGetTheirErrors)
{
    EventItemSpawner* spawner = Add(0.0f);
    Step(*spawner, 2);
    TakeItem(*spawner);
    ASSERT_TRUE(spawner->IsPickuped());
    ScriptTestState state;
    ScriptBinding<ItemSpawner>::Push(state.L(), spawner, false);
    lua_setglobal(state.L(), "spawner");
    static const ScriptCase kCases[] = {
        {"return spawner.Pickuped, spawner.SpawnedItemName, spawner.Locked", true, "true, nil, false"},
        {"spawner.RespawnTime = -1 return spawner.Pickuped", true, "true"},  // only stored
        {"spawner.RespawnTime = 'x'", false, "ItemSpawner.RespawnTime: Wrong param! Expected Number!"},
        {"return spawner.RespawnTime", false,
         "property: error - there is read protection for the property (RespawnTime)."},
        {"spawner.SpawnedItemName = 'a'", false,
         "property: error - there is write protection for the property (SpawnedItemName)."},
        {"spawner.Locked = 1", false, "ItemSpawner::setLocked: Wrong param! Expected Bool!"},
        {"spawner.Locked = true return spawner.Locked", true, "true"},
        {"spawner:discardSpawnedItem() spawner:prepareFPResources() return spawner.Position ~= nil", true, "true"},
        {"spawner.RespawnTime = 1 return spawner.Pickuped", true, "false"},
    };
    ExpectScriptCases(state, kCases);
    EXPECT_TRUE(spawner->IsSpawningEnabled()) << "revived";
    EXPECT_EQ(spawner->getRespawnTime(), 1.0f);
    EXPECT_EQ(spawner->GetRespawnTimer(), 1.0f);
    Step(*spawner);
    EXPECT_EQ(spawner->Count(kSpawnEvent), 1) << "the timer must pass 1 s first";
    Step(*spawner, 2);
    ASSERT_NE(spawner->GetSpawnedItem(), nullptr);
    EXPECT_EQ(state.Run("return spawner.SpawnedItemName").text, "Box");
    EXPECT_TRUE(state.Run("spawner:discardSpawnedItem()").ok);
    EXPECT_EQ(spawner->GetSpawnedItem(), nullptr);
    EXPECT_TRUE(state.Run("spawner:DisableSpawning()").ok);
    EXPECT_FALSE(spawner->IsSpawningEnabled());
}

// A spawner with a script of its own hears of the pickup through SItemSpawner.OnPickupItem, with
// itself as the argument, before its event and the rules.
TEST_F(ItemSpawnerStateTest, TheSpawnersOwnScriptHearsThePickupFirst)
{
    ScriptRuntime runtime;
    runtime.files().Add("scripts/spawner.lua",
                        "SItemSpawner = { OnPickupItem = function(spawner) calls = (calls or 0) + 1; "
                        "id = spawner.ID; picked = spawner.Pickuped end }\n");
    EventItemSpawner* spawner = Add(0.0f);
    spawner->loadScript("scripts/spawner.lua", true);
    luaScript* script = spawner->GetScript();
    ASSERT_NE(script, nullptr);
    Step(*spawner, 2);
    TakeItem(*spawner);
    EXPECT_EQ(runtime.Eval(script, "return calls, id, picked"), "1," + std::to_string(spawner->GetID()) + ",false")
        << "called before the pickup is recorded";
    EXPECT_TRUE(spawner->IsPickuped());

    // A script without the table: the pickup goes on all the same.
    runtime.files().Add("scripts/plain.lua", "x = 1\n");
    EventItemSpawner* plain = Add(0.0f);
    plain->loadScript("scripts/plain.lua", true);
    ASSERT_NE(plain->GetScript(), nullptr);
    Step(*plain, 2);
    TakeItem(*plain);
    EXPECT_EQ(plain->Count("OnPickupItem"), 1);
    EXPECT_TRUE(plain->IsPickuped());
    // Deleted while the runtime that made their scripts lives (an object hands its script back as
    // it goes), not later by the fixture's world.
    delete spawner;
    delete plain;
}

}  // namespace
}  // namespace tvk::test
