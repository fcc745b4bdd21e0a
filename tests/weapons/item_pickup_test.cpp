// Item pick-up: the hold rule of the interaction keys, the pick types, the spawn hold-off, picking
// by shooting and the common effect (inventory, world, spawner, statistics, log line, events).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gui/Gui.h"
#include "objects/DamageInfo.h"
#include "platform/Clock.h"
#include "support/GuiFixture.h"
#include "objects/ObjectTypes.h"
#include "weapons/PickUpFixture.h"
#include "weapons/wsBullet.h"
#include "weapons/wsHealthPack.h"

namespace tvk::test {
namespace {

// Half a unit out, well inside the reach limit of 2.0 that the tests below rely on.
constexpr VECTOR3 kInReach(0.5f, 0.0f, 0.0f);
// This is the limit itself rather than a distant point: the reach test is strict, so 2.0 already
// fails. An inclusive comparison in the item code would make the out-of-reach test fail.
constexpr VECTOR3 kOutOfReach(2.0f, 0.0f, 0.0f);

// Compares by content, because the elements are std::string, so an event name built elsewhere
// still matches the literal passed here.
int Count(const std::vector<std::string>& events, const char* name)
{
    return int(std::count(events.begin(), events.end(), name));
}

class ItemPickUpTest : public ::testing::Test {
protected:
    // A frame with the key up (the hold starts from it), then frames with the key held until the
    // item is taken; the number of held frames it took, or -1.
    int HoldUntilTaken(wsItem* item, int limit)
    {
        // The key-up frame gives the hold a defined start. Without it the count would depend on
        // the state an earlier step left behind.
        fixture.keys.Hold(false);
        fixture.Frame({item});
        fixture.keys.Hold(true);
        // Counting starts at 1, so the result is the number of held frames including the one that
        // took the item. The limit ends the loop for an item that cannot be taken.
        for (int frame = 1; frame <= limit; ++frame) {
            fixture.Frame({item});
            // IsItem turning false is the sign of a pick-up. The pointer may still be read because
            // the item moves to an inventory instead of being destroyed.
            if (!item->IsItem()) return frame;
        }
        // The key is still held on this path, so a caller that goes on with another item has to
        // release it first.
        return -1;
    }

    // A bullet of the shooter, as the source of a hit.
    void Shoot(wsItem* item, Actor* shooter)
    {
        // The bullet lives on this stack frame and the hit holds its address, so the hit is valid
        // just for the duration of the PointHit call. The shooter reaches the item through the
        // bullet's actor owner.
        wsBullet bullet;
        bullet.SetActorOwner(shooter);
        DamageInfo hit;
        hit.SetSource(&bullet);
        float stop = 0.0f;
        item->PointHit(hit, &stop);
    }

    // GoogleTest builds a new fixture for each test, so a pick type, recorded log line or score
    // set in one test does not carry over through it to the next.
    PickUpFixture fixture;
};

TEST_F(ItemPickUpTest, HoldingTheKeyTakesTheItemOnceTheHoldTimeHasPassed)
{
    RecordingItem* item = fixture.Lay(new RecordingItem(), kInReach);
    // Four steps of 0.125 s are not more than the 0.5 s hold time; the fifth is.
    EXPECT_EQ(HoldUntilTaken(item, 20), 5);
    // The item is now owned through the player's inventory, which is why the checks after this can
    // go on reading it.
    EXPECT_TRUE(fixture.Holds(fixture.player, item));
    EXPECT_FALSE(item->IsInWorld()) << "the item left the world";
    EXPECT_EQ(Count(item->events, "OnPickupItem"), 1);
    // The flag is static and so shared by all items: taking one item blocks key pick-up of the
    // others too, until the key is released.
    EXPECT_FALSE(wsItem::s_can_picking) << "no key pick-up until the keys were released";
    EXPECT_FALSE(fixture.keys.CanPickupItem()) << "the controller's pick-up state was stopped";
}

TEST_F(ItemPickUpTest, AnItemOutOfReachOrHeldWithoutTheKeyIsNotTaken)
{
    RecordingItem* far_item = fixture.Lay(new RecordingItem(), kOutOfReach);
    // Twenty frames of 0.125 s make 2.5 s, five times the hold time, so the -1 comes from the
    // distance and not from too short a hold.
    EXPECT_EQ(HoldUntilTaken(far_item, 20), -1) << "reach is strictly below 2.0";
    RecordingItem* near_item = fixture.Lay(new RecordingItem(), kInReach);
    // HoldUntilTaken left the key down. Without this release the near item would be taken during
    // the loop and the test would say nothing about the key.
    fixture.keys.Hold(false);
    for (int frame = 0; frame < 20; ++frame) fixture.Frame({near_item});
    EXPECT_TRUE(near_item->IsItem());
}

TEST_F(ItemPickUpTest, ReleasingEarlyStartsTheReleaseCountdownAndPressingAgainCancelsIt)
{
    RecordingItem* item = fixture.Lay(new RecordingItem(), kInReach);
    fixture.keys.Hold(true);
    // Three steps make 0.375 s, short of the 0.5 s hold time, so the item is still lying there
    // when the key goes up.
    for (int frame = 0; frame < 3; ++frame) fixture.Frame({item});
    fixture.keys.Hold(false);
    fixture.Frame({item});
    EXPECT_TRUE(item->IsReleaseFPResourcesPending());
    // The frame that sees the release sets the full countdown and takes nothing off it yet; the
    // subtraction begins with the following frame.
    EXPECT_FLOAT_EQ(item->GetReleaseCountdown(), wsItem::kReleaseCountdown);
    fixture.Frame({item});
    // One step after the release leaves 3 - 0.125 = 2.875 s.
    EXPECT_NEAR(item->GetReleaseCountdown(), wsItem::kReleaseCountdown - PickUpFixture::kStep, 1e-6f)
        << "the countdown runs";
    fixture.keys.Hold(true);
    fixture.Frame({item});
    EXPECT_FALSE(item->IsReleaseFPResourcesPending()) << "a new press within 3 s asks for the resources again";
    EXPECT_TRUE(item->IsItem());
}

TEST_F(ItemPickUpTest, OfTwoItemsInReachOnlyTheFirstInTheObjectOrderCountsTheHold)
{
    RecordingItem* first = fixture.Lay(new RecordingItem(), kInReach);
    // The mirrored position puts both items at the same distance from the origin, so the order of
    // the list given to Frame decides, not nearness.
    RecordingItem* second = fixture.Lay(new RecordingItem(), VECTOR3(-0.5f, 0.0f, 0.0f));
    fixture.Frame({first, second});
    fixture.keys.Hold(true);
    int frames = 0;
    while (first->IsItem() && frames < 20) {
        fixture.Frame({first, second});
        ++frames;
        if (first->IsItem()) {
            // A hold start equal to the current time means no held time at all. The second item
            // therefore gains nothing while the first counts, and cannot be taken in the same
            // press.
            EXPECT_FLOAT_EQ(second->GetPickUpHoldStart(), fixture.time) << "the second keeps restarting its hold";
        }
    }
    EXPECT_EQ(frames, 5);
    EXPECT_TRUE(second->IsItem());

    // Holding on through the pick-up onto the second item takes nothing more until a new press.
    for (int frame = 0; frame < 20; ++frame) fixture.Frame({second});
    EXPECT_TRUE(second->IsItem());
    // The controller's own frame re-arms its pick-up state once the keys are up; a fresh
    // controller stands in for it.
    KeyedPlayer rearmed;
    fixture.player->SetController(&rearmed);
    // A frame with the key up is needed before the new press: it lifts the static block on key
    // pick-up and restarts the second item's hold.
    rearmed.Hold(false);
    fixture.Frame({second});
    rearmed.Hold(true);
    int second_frames = 0;
    while (second->IsItem() && second_frames < 20) {
        fixture.Frame({second});
        ++second_frames;
    }
    EXPECT_EQ(second_frames, 5);
    // Restores the long-lived controller, so that the player does not point at a destroyed local
    // while the fixture is torn down.
    fixture.player->SetController(&fixture.keys);
}

TEST_F(ItemPickUpTest, WhileTheGuiTakesInputAndFor200MsAfterTheHoldNeitherRunsNorRestarts)
{
    // The tick is moved by hand so that the 200 ms wait can be tested to the millisecond, whatever
    // time the frames really take.
    platform::SetManualTick(10000);
    RecordingItem* item = fixture.Lay(new RecordingItem(), kInReach);
    fixture.keys.Hold(false);
    fixture.Frame({item});
    // Read after the key-up frame. The checks below compare with it exactly, without a tolerance,
    // because the value must be left untouched.
    const float hold_start = item->GetPickUpHoldStart();
    {
        // The inner block ends the GUI's lifetime before the clock is reset at the end of the
        // test.
        GuiFixture gui;
        g_gui->SetCurrentPage(gui.AddPage("<page name=\"menu\"/>"), true, true);
        fixture.keys.Hold(true);
        // Ten frames are 1.25 s with the key down, more than twice the hold time, so an item still
        // lying there proves that the hold is not running.
        for (int frame = 0; frame < 10; ++frame) fixture.Frame({item});
        EXPECT_TRUE(item->IsItem());
        EXPECT_EQ(item->GetPickUpHoldStart(), hold_start) << "the hold did not restart";
        EXPECT_FALSE(item->GetItemFlags() & wsItem::FLAG_PICKUP_KEY_HELD) << "nor see the key";
        // Removing the page begins the wait, measured on the manual tick. The two advances land on
        // both sides of the limit: 199 ms is still blocked, 199 + 1 = 200 ms is not.
        g_gui->SetCurrentPage(static_cast<GuiPage*>(nullptr), true, false);
        platform::AdvanceManualTick(199);
        fixture.Frame({item});
        EXPECT_EQ(item->GetPickUpHoldStart(), hold_start) << "199 ms after, the controls are still held";
        platform::AdvanceManualTick(1);
        fixture.Frame({item});
        EXPECT_TRUE(item->GetItemFlags() & wsItem::FLAG_PICKUP_KEY_HELD) << "200 ms after, the key counts";
    }
    // The manual tick is global state, so it is put back here; later tests in the same process
    // would otherwise read a clock that stands still.
    platform::ResetClock();
}

TEST_F(ItemPickUpTest, ASpawnedItemCannotBeTakenDuringItsFirstFiftyAdvances)
{
    // A touch item within reach needs no key, so the hold-off is the one thing left that can delay
    // the pick-up.
    fixture.host.pick_type = wsItem::kPickTypeTouch;
    RecordingItem* item = fixture.Lay(new RecordingItem(), kInReach);
    item->StartSpawnHoldOff();
    int frames = 0;
    // The cap of 100 is well above the expected 52 frames, so a broken counter ends in a failed
    // check and not in an endless loop.
    while (item->IsItem() && frames < 100) {
        fixture.Frame({item});
        ++frames;
    }
    // The counter is tested before it counts down: 50 .. 0 hold the item back.
    EXPECT_EQ(frames, wsItem::kSpawnHoldOff + 2);
}

TEST_F(ItemPickUpTest, PickTypesDecideHowTheItemIsTaken)
{
    // A false entry means that contact alone is not enough, not that the item cannot be taken. The
    // value 7 stands for a number outside the named types, which falls back to the hold rule.
    struct Case {
        uint32_t pick_type;
        bool taken_on_touch;
    } const cases[] = {
        {wsItem::kPickTypeTouch, true},
        {wsItem::kPickTypePull, true},
        {wsItem::kPickTypeShot, false},
        {wsItem::kPickTypeHold, false},
        {7, false},  // as the hold rule
    };
    for (const Case& c : cases) {
        fixture.host.pick_type = c.pick_type;
        RecordingItem* item = fixture.Lay(new RecordingItem(), kInReach);
        // The key stays up for the single frame, so a hold item cannot be taken here and any
        // pick-up must come from touching.
        fixture.keys.Hold(false);
        fixture.Frame({item});
        EXPECT_EQ(!item->IsItem(), c.taken_on_touch) << c.pick_type;
    }
}

TEST_F(ItemPickUpTest, ThePickTypeComesFromTheSpawnerBeforeTheTitle)
{
    RecordingItem* item = fixture.Lay(new RecordingItem(), kInReach);
    fixture.host.pick_type = wsItem::kPickTypeShot;
    // With no spawner set, the answer comes from the host. The steps below then override it one
    // after another: spawner over host, animal custom spawner over spawner.
    EXPECT_EQ(item->GetItemPickType(), wsItem::kPickTypeShot);
    wsItem spawner;
    fixture.spawners.pick_type = wsItem::kPickTypeTouch;
    item->SetPickUpItemCb(&spawner);
    EXPECT_EQ(item->GetItemPickType(), wsItem::kPickTypeTouch);
    wsItem animal;
    animal.SetType(OT_ANIMAL);
    item->SetPickUpItemCustomSpawner(&animal);
    EXPECT_EQ(item->GetItemPickType(), wsItem::kPickTypePull) << "an animal's item is pulled";
    // Both spawners are locals and the item belongs to the fixture, so the item is detached from
    // them before they go out of scope.
    item->SetPickUpItemCb(nullptr);
    item->SetPickUpItemCustomSpawner(nullptr);
}

TEST_F(ItemPickUpTest, TheCommonEffectTellsTheSpawnerTheStatisticsAndTheLog)
{
    RecordingItem* item = fixture.Lay(new RecordingItem(), kInReach);
    item->SetTextID(4242);
    wsItem spawner;
    item->SetPickUpItemCb(&spawner);
    ASSERT_TRUE(item->PickUpItem(fixture.player));
    ASSERT_EQ(fixture.spawners.callbacks.size(), 1u);
    EXPECT_EQ(fixture.spawners.callbacks[0].first, &spawner);
    EXPECT_TRUE(fixture.spawners.callbacks[0].second) << "the spawner forgets the item";
    // Experience has a single source per pick-up: with a spawner set the item adds none itself,
    // otherwise the player would be credited twice.
    EXPECT_TRUE(fixture.game.named_stats.empty()) << "a spawner's item gives its experience there";
    EXPECT_EQ(fixture.game.CountLevelStat(18), 1);
    ASSERT_EQ(fixture.host.log_texts.size(), 1u);
    // The second number of the pair is the item's text id set above, which shows that the line
    // names this item.
    EXPECT_EQ(fixture.host.log_texts[0], std::make_pair(171000u, 4242u));
    EXPECT_EQ(fixture.player->GetInventory()->GetHiddenItemList().GetCount(), 1);

    // Without a spawner the pick-up score becomes experience; a skull writes no log line.
    auto* skull = fixture.Lay(new EventItem<wsSkull>(), kInReach);
    skull->SetPickupScore(25);
    ASSERT_TRUE(skull->PickUpItem(fixture.player));
    // The score of 25 set on the skull arrives unchanged as the experience amount, since no
    // spawner is set.
    EXPECT_EQ(fixture.game.named_stats, std::vector<std::string>{"experience=25"});
    // The count is still 1 from the first item, so the skull added no line of its own.
    EXPECT_EQ(fixture.host.log_texts.size(), 1u);
    EXPECT_EQ(Count(skull->events, "OnPickupItem"), 1);
}

TEST_F(ItemPickUpTest, AnActorWithoutAPickUpSoundStillRaisesTheItemsEvent)
{
    // The actor's properties have no pick-up sound; the log flag is set.
    ASSERT_EQ(fixture.player->GetActorProperties()->GetPickuItemSound(), nullptr);
    RecordingItem* item = fixture.Lay(new RecordingItem(), kInReach);
    item->DoPickUpItem(fixture.player, true);
    ASSERT_EQ(Count(item->events, "OnPickupItem"), 1);
    // The item raises the event on itself, so scripts listening to it see the item as the sender.
    EXPECT_EQ(item->senders[0], item);
}

TEST_F(ItemPickUpTest, ADeletedSpawnerIsNeverCalled)
{
    RecordingItem* item = fixture.Lay(new RecordingItem(), kInReach);
    item->SetPickupScore(10);
    wsItem spawner;
    wsItem custom;
    item->SetPickUpItemCb(&spawner);
    item->SetPickUpItemCustomSpawner(&custom);
    // The spawners are torn down (their liveness ends) while the item still names them.
    spawner.ReleaseScriptHandle();
    custom.ReleaseScriptHandle();
    EXPECT_EQ(item->GetItemSpawner(), nullptr);
    EXPECT_EQ(item->GetCustomSpawner(), nullptr);
    ASSERT_TRUE(item->PickUpItem(fixture.player));
    EXPECT_TRUE(fixture.spawners.callbacks.empty());
    // With both spawners gone, the score of 10 becomes experience, exactly as for an item that had
    // no spawner from the start.
    EXPECT_EQ(fixture.game.named_stats, std::vector<std::string>{"experience=10"}) << "taken as a spawner-less item";
}

TEST_F(ItemPickUpTest, AShotItemWithFallAfterHitIsHiddenInTheShootersInventoryAndStaysInTheWorld)
{
    fixture.host.pick_type = wsItem::kPickTypeShot;
    // Laid out of reach, so that the shot is the sole way to take it.
    RecordingItem* item = fixture.Lay(new RecordingItem(), kOutOfReach);
    PickUpFixture::Parse(item, "item", "fall_after_hit=\"true\"");
    Shoot(item, fixture.player);
    EXPECT_FALSE(item->IsItem());
    // A held item leaves the world when taken, but this one must stay so that it can be seen
    // falling. Being in the inventory and being in the world are therefore not exclusive.
    EXPECT_TRUE(item->IsInWorld()) << "the remains drop to the ground";
    EXPECT_TRUE(item->GetItemFlags() & wsItem::FLAG_FALL_ENABLED);
    EXPECT_EQ(fixture.player->GetInventory()->GetHiddenItemList().GetCount(), 1);
    EXPECT_TRUE(fixture.host.log_texts.empty()) << "a shot pick-up writes no log line";
}

TEST_F(ItemPickUpTest, OnlyALocalPlayersShotReportsAScoreWithItsPlayerIndex)
{
    fixture.host.pick_type = wsItem::kPickTypeShot;
    // The player index is counted from the first local player, so this input type gives index 1 in
    // the score checked below.
    Actor* second_player = fixture.AddActor(2, ControllableObject::kFirstLocalPlayer + 1);
    Actor* bot = fixture.AddActor(3, INPUT_AI);
    RecordingItem* by_bot = fixture.Lay(new RecordingItem(), kOutOfReach);
    Shoot(by_bot, bot);
    EXPECT_FALSE(by_bot->IsItem()) << "the bot takes it";
    // The pick-up and the score are separate steps: the bot passes the first and is left out of
    // the second because its input type is not a local player's.
    EXPECT_TRUE(fixture.host.scores.empty()) << "but no player scores";

    RecordingItem* by_player = fixture.Lay(new RecordingItem(), kOutOfReach);
    by_player->SetPickupScore(15);
    Shoot(by_player, second_player);
    ASSERT_EQ(fixture.host.scores.size(), 1u);
    EXPECT_EQ(fixture.host.scores[0].player, 1);
    EXPECT_EQ(fixture.host.scores[0].score, 15);

    // A hit that is not a bullet's, or an item not taken by shots, is ignored.
    fixture.host.pick_type = wsItem::kPickTypeHold;
    RecordingItem* held = fixture.Lay(new RecordingItem(), kOutOfReach);
    Shoot(held, fixture.player);
    EXPECT_TRUE(held->IsItem());
}

TEST_F(ItemPickUpTest, TheUseMessageNamesTheItemWhileTheHoldRuns)
{
    fixture.host.use_info = true;
    RecordingItem* item = fixture.Lay(new RecordingItem(), kInReach);
    item->SetTextID(77);
    fixture.keys.Hold(false);
    // One frame within reach is enough for the message to appear, even with the key still up.
    fixture.Frame({item});
    ASSERT_FALSE(fixture.host.use_texts.empty());
    // The second number is the text id set on the item, so the message can name it.
    EXPECT_EQ(fixture.host.use_texts[0], std::make_pair(130219u, 77u));
}

}  // namespace
}  // namespace tvk::test
