// Item spawners: the first item on the second frame, respawn times 0, 5 and -1, forced respawns,
// pickups told to the rules, items taken by a shot, locked and fake spawners, refused item types,
// the reset, items that move with their spawner, and a spawned item the world deletes.
#include <gtest/gtest.h>

#include "gameplay/objects/ItemSpawnerFixture.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// Checks when an item spawner brings out an item, what that item takes from its spawner, and what
// a pickup, a reset or the item's deletion does to both. The tests add a spawner, drive it frame
// by frame with Step, and then read the spawned item, the spawner's counted events and what the
// host recorded. Two frames are the usual lead-in: with a template and a respawn time of 0 or
// more, the first item stands after the second. TakeItem needs that item, so it comes after those
// frames. Counts run on from one phase of a test to the next.
class ItemSpawnerTest : public ::testing::Test, public ItemSpawnerFixture {};

TEST_F(ItemSpawnerTest, TheFirstItemComesOnTheSecondFrameAtTheSpawnerWithItsSettings)
{
    ASSERT_TRUE(mesh_ready);
    EventItemSpawner* spawner = Add(0.0f);
    ASSERT_NE(spawner->GetItemTemplate(), nullptr);
    // The whole list is compared, so a second init event or a stray one of another name would fail
    // here too.
    EXPECT_EQ(host.events, std::vector<std::string>{"OnItemSpawnerInit"});
    EXPECT_TRUE(actors.world.IsObjectInAdvanceTime(spawner));
    // These are set after the spawner is added but before its first frame, so the item must read
    // them when it is spawned, not when the spawner is set up.
    spawner->setAutorotate(true);
    spawner->setForcePickup(true);
    spawner->setHSGlowType(1);
    spawner->setScale(2.5f);
    spawner->setDynamic(false);

    Step(*spawner);
    EXPECT_EQ(spawner->GetSpawnedItem(), nullptr) << "the timer must first exceed the respawn time";
    Step(*spawner);
    wsItem* item = spawner->GetSpawnedItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(spawner->Count(kSpawnEvent), 1);
    EXPECT_EQ(spawner->senders.back(), item) << "the event carries the new item";
    EXPECT_TRUE(item->IsInWorld());
    EXPECT_EQ(item->GetItemSpawner(), spawner);
    EXPECT_TRUE(item->getAutorotate());
    EXPECT_TRUE(item->getForcePickup());
    // This follows from setDynamic(false) above: an item of a spawner that is not dynamic must not
    // have falling enabled.
    EXPECT_FALSE(item->GetItemFlags() & wsItem::FLAG_FALL_ENABLED);
    EXPECT_EQ(item->getHSGlowType(), 1u);
    EXPECT_EQ(item->getScale(), 2.5f);
    EXPECT_FALSE(item->GetAimTo());
    EXPECT_FALSE(spawner->Respawn(false)) << "an item exists";
    EXPECT_EQ(spawner->GetSpawnedItem(), item);
}

// Frames after a pickup (step 0.5 s) and whether an item stands then.
TEST_F(ItemSpawnerTest, RespawnTimesDecideWhatFollowsAPickup)
{
    struct Case {
        float respawn_time;
        bool first_item;        // on the second frame
        int frames_after;       // without an item after the pickup
        bool item_after;        // an item on the frame that follows them
        bool spawning_after;    // spawning still enabled
    } const cases[] = {
        {0.0f, true, 40, false, false},  // one item only; single player switches spawning off
        {5.0f, true, 11, true, true},    // 5.5 s without an item first
        {-1.0f, false, 0, false, true},  // never by itself
    };
    // For 5 s the timer is tested before the frame's 0.5 s counts: the eleventh frame after the
    // pickup sees 5.0, which does not exceed 5, and the twelfth sees 5.5 and spawns. That gives 11
    // empty frames, then one with an item.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.respawn_time);
        EventItemSpawner* spawner = Add(c.respawn_time);
        Step(*spawner, 2);
        ASSERT_EQ(spawner->GetSpawnedItem() != nullptr, c.first_item);
        // A negative time has no pickup to follow, so this branch tests explicit calls instead and
        // skips the rest of the loop.
        if (!c.first_item) {
            Step(*spawner, 100);
            EXPECT_EQ(spawner->Count(kSpawnEvent), 0);
            EXPECT_TRUE(spawner->Respawn(false)) << "a call spawns all the same";
            wsItem* first = spawner->GetSpawnedItem();
            ASSERT_NE(first, nullptr);
            EXPECT_FALSE(spawner->Respawn(false));
            EXPECT_TRUE(spawner->Respawn(true)) << "forced, while one exists";
            // The spawner tracks only the newest item; the forced call replaces its reference
            // without discarding the one before.
            EXPECT_NE(spawner->GetSpawnedItem(), first);
            EXPECT_TRUE(first->IsInWorld()) << "the former item stays";
            continue;
        }
        TakeItem(*spawner);
        EXPECT_EQ(spawner->GetSpawnedItem(), nullptr);
        EXPECT_EQ(spawner->Count("OnPickupItem"), 1);
        Step(*spawner, c.frames_after);
        EXPECT_EQ(spawner->Count(kSpawnEvent), 1);
        Step(*spawner);
        EXPECT_EQ(spawner->GetSpawnedItem() != nullptr, c.item_after);
        EXPECT_EQ(spawner->IsSpawningEnabled(), c.spawning_after);
        // Only a final pickup leaves the mark: at 0 it stays set, while at 5 it is clear again
        // once the next item stands.
        EXPECT_EQ(spawner->IsPickuped(), c.respawn_time <= 0.0f);
    }
}

TEST_F(ItemSpawnerTest, APickupRewardsExperienceAndTellsTheRules)
{
    EventItemSpawner* spawner = Add(5.0f);
    spawner->setScore(25);
    Step(*spawner, 2);
    // Drops the init event, so the exact comparison below sees the pickup alone.
    host.events.clear();
    TakeItem(*spawner);
    EXPECT_EQ(host.stats, std::vector<std::string>{"experience=25"});
    EXPECT_EQ(host.events, std::vector<std::string>{"OnItemSpawnerPickuped"});
    EXPECT_EQ(spawner->senders.back(), spawner) << "OnPickupItem carries the spawner";

    // No experience and no rules: nothing reaches the rules.
    spawner->setScore(0);
    // Twelve frames bring the next item at 5 s; the thirteenth is a spare one, so TakeItem has
    // something to take.
    Step(*spawner, 13);
    TakeItem(*spawner);
    EXPECT_EQ(host.stats.size(), 1u);
    host.rules = false;
    Step(*spawner, 13);
    TakeItem(*spawner);
    // The pickups worth 25 and 0 each added one event, and the third, with the rules off, added
    // none. A zero score therefore leaves out the experience only, not the event.
    EXPECT_EQ(host.events.size(), 2u);
}

TEST_F(ItemSpawnerTest, MultiplayerKeepsSpawningEnabledAfterAFinalPickup)
{
    EventItemSpawner* spawner = Add(0.0f);
    Step(*spawner, 2);
    // Switched once the item is out, so the pickup and the frames after it run as a server. With
    // spawning still enabled, it is the pickup mark alone that holds back another item.
    SessionManager::SetSessionType(SessionManager::SESSION_SERVER);
    TakeItem(*spawner);
    EXPECT_TRUE(spawner->IsPickuped());
    EXPECT_TRUE(spawner->IsSpawningEnabled());
    Step(*spawner, 20);
    EXPECT_EQ(spawner->GetSpawnedItem(), nullptr) << "picked up: no further item";
    // Set before the second spawner is added, so its whole life is on a client. Five frames are
    // well past the second, where a single-player spawner would have its item.
    SessionManager::SetSessionType(SessionManager::SESSION_CLIENT);
    EventItemSpawner* client = Add(0.0f);
    Step(*client, 5);
    EXPECT_EQ(client->Count(kSpawnEvent), 0) << "the server's spawners spawn";
}

TEST_F(ItemSpawnerTest, ShotPickupsLockedAndFakeSpawnersAnswerTheItems)
{
    EventItemSpawner* spawner = Add(0.0f);
    // The pick type must be in place before the item is spawned, since the item is given its aim
    // target and physical flag from it.
    spawner->setItemPickType(ItemSpawner::kPickTypeShot);
    Step(*spawner, 2);
    wsItem* item = spawner->GetSpawnedItem();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->GetAimTo());
    EXPECT_TRUE(item->GetItemFlags() & wsItem::FLAG_PHYSICAL);
    EXPECT_EQ(item->GetItemPickType(), ItemSpawner::kPickTypeShot);

    ItemSpawnerLink& link = ItemSpawnerLink::Get();
    EXPECT_FALSE(link.IsLockedOrFake(spawner));
    spawner->setLocked(true);
    EXPECT_TRUE(link.IsLockedOrFake(spawner));
    // Unlocked first, so that the next true answer can come from the glow type alone.
    spawner->setLocked(false);
    spawner->setHSGlowType(ItemSpawner::kFakeGlowType);
    EXPECT_TRUE(link.IsLockedOrFake(spawner));
    spawner->setScore(40);
    EXPECT_EQ(link.GetExperience(spawner), 40);
    // An object of another class answers as none.
    TestActor* actor = actors.AddActor(77);
    EXPECT_FALSE(link.IsLockedOrFake(actor));
    EXPECT_EQ(link.GetItemPickType(actor), 0u);
}

TEST_F(ItemSpawnerTest, ARefusedItemTypeOrAMissingTemplateNeverSpawns)
{
    host.refused = {ITEM_TYPE_ITEM};
    EventItemSpawner* refused = Add(0.0f);
    EXPECT_FALSE(refused->IsSpawningEnabled());
    // The refusal was decided while the first spawner was added and outlasts this clear. The
    // second spawner is then held back by its missing template only.
    host.refused.clear();
    EventItemSpawner* missing = Add(0.0f, "items\\missing.xml");
    EXPECT_EQ(missing->GetItemTemplate(), nullptr);
    EXPECT_FALSE(actors.world.IsObjectInAdvanceTime(missing));
    EXPECT_EQ(host.events, std::vector<std::string>{"OnItemSpawnerInit"}) << "the refused one's only";
    for (EventItemSpawner* spawner : {refused, missing}) {
        Step(*spawner, 10);
        EXPECT_EQ(spawner->Count(kSpawnEvent), 0);
    }
    // True here means that the call was accepted, not that an item exists; callers must look at
    // GetSpawnedItem.
    EXPECT_TRUE(missing->Respawn(true));
    EXPECT_EQ(missing->GetSpawnedItem(), nullptr) << "no template, nothing to spawn";
}

TEST_F(ItemSpawnerTest, TheResetForgetsTheTemplateAndTheItemAndResetSpawnerStartsAgain)
{
    EventItemSpawner* spawner = Add(0.0f);
    Step(*spawner, 2);
    // With a respawn time of 0 the pickup switches spawning off and sets the mark, so the checks
    // after Reset show both being undone.
    TakeItem(*spawner);
    spawner->Reset();
    EXPECT_EQ(spawner->GetItemTemplate(), nullptr);
    EXPECT_TRUE(spawner->IsSpawningEnabled());
    EXPECT_FALSE(spawner->IsPickuped());
    Step(*spawner, 3);
    EXPECT_EQ(spawner->Count(kSpawnEvent), 1) << "no template until the next Initialize";

    spawner->Initialize();
    Step(*spawner, 2);
    wsItem* item = spawner->GetSpawnedItem();
    ASSERT_NE(item, nullptr);
    // Unlike Reset, this keeps the template: a new item comes two frames later without another
    // Initialize.
    spawner->ResetSpawner();
    EXPECT_EQ(spawner->GetSpawnedItem(), nullptr);
    EXPECT_GE(actors.world.GetResetBin().Find(item), 0) << "discarded into the reset bin";
    EXPECT_EQ(spawner->GetRespawnTimer(), 0.0f);
    Step(*spawner, 2);
    EXPECT_NE(spawner->GetSpawnedItem(), nullptr);
}

TEST_F(ItemSpawnerTest, AnItemMovesWithItsSpawner)
{
    EventItemSpawner* spawner = Add(0.0f);
    Step(*spawner, 2);
    wsItem* item = spawner->GetSpawnedItem();
    ASSERT_NE(item, nullptr);
    MATRIX4 moved = MATRIX4::IdentityMatrix;
    moved.SetTranslation(VECTOR3(-7.0f, 3.0f, 1.0f));
    // No frame runs between this call and the checks, so the item has to be moved within the
    // callback itself.
    spawner->BindedObjectMatrixChangedCb(moved);
    EXPECT_EQ(spawner->GetPosition().x, -7.0f);
    EXPECT_EQ(item->GetPosition().x, -7.0f);
    EXPECT_EQ(item->GetPosition().y, 3.0f);
}

// The item belongs to the world: once the reset bin has deleted it, the spawner treats it as gone
// and neither its script methods, its binding nor its step reach it.
TEST_F(ItemSpawnerTest, AnItemTheWorldDeletedIsNoItem)
{
    EventItemSpawner* spawner = Add(5.0f);
    Step(*spawner, 2);
    wsItem* item = spawner->GetSpawnedItem();
    ASSERT_NE(item, nullptr);
    // An item that fell out of the level goes to the bin as this one does.
    item->discard(true);
    // Empties the reset bin and deletes the item. The local pointer dangles from here on and must
    // not be used again.
    actors.world.AdvanceTime();
    EXPECT_EQ(spawner->GetSpawnedItem(), nullptr);
    MATRIX4 moved = MATRIX4::IdentityMatrix;
    moved.SetTranslation(VECTOR3(1.0f, 2.0f, 3.0f));
    // Both calls run with the item already deleted; they must find no item instead of following an
    // old pointer.
    spawner->BindedObjectMatrixChangedCb(moved);
    spawner->DiscardSpawnedItem();
    const int spawned = spawner->Count(kSpawnEvent);
    Step(*spawner, 12);
    EXPECT_EQ(spawner->Count(kSpawnEvent), spawned + 1) << "a new item once the respawn time has passed";
    EXPECT_NE(spawner->GetSpawnedItem(), nullptr);
}

}  // namespace
}  // namespace tvk::test
