// Shot triggers: which shots and bullet hits fire "OnShot" (radii, the player's distance, silent
// weapons), the once-only latch, a disabled trigger, the script class, a walk whose handler
// deletes or creates triggers, and the save state.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/scStream.h"
#include "objects/DamageInfo.h"
#include "objects/ObjectTypes.h"
#include "scene/ShotTrigger.h"
#include "objects/ObjectFactory.h"
#include "script/ScriptBinding.h"
#include "script/StaticRegistrations.h"
#include "files/UChunkFile.h"
#include "support/FileRoots.h"
#include "support/HitFixtures.h"
#include "support/LevelFixture.h"
#include "support/PathStates.h"
#include "support/PrefabFixture.h"
#include "support/SavedPart.h"
#include "world/LevelDescription.h"
#include "world/World.h"
#include "support/ScriptFixture.h"

namespace tvk::test {
namespace {

using Strings = std::vector<std::string>;

// Actors whose active weapon makes a shot noise of `noise` seconds (negative: no weapon).
class ActorsWithWeapon : public RecordingActors {
public:
    // Gives the same answer for any shooter, as the object is ignored. False means no weapon and
    // leaves the duration untouched, whereas a noise of exactly 0 is a weapon that makes no sound.
    // The trigger treats the two differently: no weapon still counts as a shot, a silent one does
    // not.
    bool GetActiveWeaponShotNoiseDuration(ControllableObject*, float& duration) override
    {
        if (noise < 0.0f) return false;
        duration = noise;
        return true;
    }
    // Starts negative, so tests that never set it shoot without a weapon.
    float noise = -1.0f;
};

// A linked object that runs `handler` on every "OnShot" it receives.
class ShotHandler : public TestObject {
public:
    // The handler runs before the base class sees the event, that is, in the middle of the
    // trigger's own walk. The text is compared, not the pointer, and an unset handler is skipped
    // because calling an empty std::function throws.
    bool OnEvent(const char* event, scClass* sender) override
    {
        if (std::string(event) == "OnShot" && handler) handler();
        return TestObject::OnEvent(event, sender);
    }
    std::function<void()> handler;
};

// Ties one trigger at the origin to one listener and counts what reaches the listener. The trigger
// is never asked directly whether it fired; tests shoot through the static CheckBulletImpactAll
// and CheckWeaponShootAll, which go through the existing triggers, and then read Shots().
class ShotTriggerTest : public ::testing::Test {
protected:
    ShotTriggerTest()
    {
        listener.SetID(100);
        trigger.SetID(101);
        // Links name objects by ID, so the IDs come first. The link is entered on both sides, 1
        // for outgoing and -1 for incoming, and LoadPhase2 follows. Tests that add another link
        // call LoadPhase2 again.
        trigger.LinkObject(100, 1);
        listener.LinkObject(101, -1);
        trigger.LoadPhase2();
        // Shots() sees only the listener, so the trigger has to pass its events on to linked
        // objects.
        trigger.SetEventToLinked(true);
        actors.local_player = &player;
    }
    // A bullet hit at the point.
    void HitAt(const VECTOR3& point)
    {
        // Only the position is filled in, as these tests vary nothing else about a hit.
        DamageInfo hit;
        hit.SetHitPosition(point);
        ShotTrigger::CheckBulletImpactAll(hit);
    }
    int Shots() const
    {
        int count = 0;
        // The comparison adds 0 or 1, so other events such as OnActivate do not count.
        for (const std::string& event : listener.events) count += event == "OnShot";
        return count;
    }

    // Members are built in this order and destroyed in reverse, so the statics and the actors
    // exist before the objects below and outlive them.
    ObjectStatics statics;
    ActorsWithWeapon actors;
    TestObject listener;
    ShotTrigger trigger;  // at the origin, with its defaults
    Walker player;
};

TEST_F(ShotTriggerTest, ABulletHitCountsWithinBothRadiiIncludingTheirEdges)
{
    // The trigger sits at the origin, the player moves along x and the hit along z, so each number
    // is itself a distance. The default radii are 10 for the player and 8 for the hit. The second
    // case misses by the hit alone, the third by the player alone, and the last shows that the
    // side does not matter.
    const struct {
        float player_x;
        float hit_z;
        bool fires;
    } cases[] = {
        {10.0f, 8.0f, true},
        {10.0f, 8.01f, false},
        {10.01f, 8.0f, false},
        {0.0f, -8.0f, true},
    };
    for (const auto& c : cases) {
        // Cleared in each round so that the count is 0 or 1 for this case alone.
        listener.events.clear();
        player.MoveTo(VECTOR3(c.player_x, 0.0f, 0.0f));
        HitAt(VECTOR3(0.0f, 0.0f, c.hit_z));
        EXPECT_EQ(Shots(), c.fires ? 1 : 0) << "player " << c.player_x << ", hit " << c.hit_z;
    }
}

TEST_F(ShotTriggerTest, ThePlayerGateFailsWithoutALocalPlayerAndCanBeTurnedOff)
{
    actors.local_player = nullptr;
    // The hit is at the very centre, so only the missing player can hold the trigger back.
    HitAt(VECTOR3(0.0f));
    EXPECT_EQ(Shots(), 0) << "no player stands near";
    trigger.SetUsePlayerDist(false);
    HitAt(VECTOR3(0.0f, 0.0f, 8.0f));
    EXPECT_EQ(Shots(), 1);
    // Both gates off does not mean that anything passes: even a hit at the centre leaves the count
    // at 1.
    trigger.SetUseBulletImpact(false);
    HitAt(VECTOR3(0.0f));
    EXPECT_EQ(Shots(), 1) << "with both gates off bullets are ignored";
    // Without the hit gate any hit counts while the player is near.
    trigger.SetUsePlayerDist(true);
    actors.local_player = &player;
    // 500 units is far beyond the hit radius of 8, so this shot counts through the player gate
    // alone.
    HitAt(VECTOR3(500.0f, 0.0f, 0.0f));
    EXPECT_EQ(Shots(), 2);
}

TEST_F(ShotTriggerTest, AShotCountsWithinTheShootRadiusUnlessTheWeaponIsSilent)
{
    Walker shooter;
    shooter.MoveTo(VECTOR3(0.0f, 0.0f, 15.0f));
    ShotTrigger::CheckWeaponShootAll(&shooter);
    EXPECT_EQ(Shots(), 0) << "UseShoot is off by default";
    trigger.SetUseShoot(true);
    // The shooter stands exactly on the default shoot radius of 15, which is still inside; 15.01
    // below is outside.
    ShotTrigger::CheckWeaponShootAll(&shooter);
    EXPECT_EQ(Shots(), 1) << "15 units away, without a weapon";
    shooter.MoveTo(VECTOR3(0.0f, 0.0f, 15.01f));
    ShotTrigger::CheckWeaponShootAll(&shooter);
    EXPECT_EQ(Shots(), 1);
    // Moved well inside the radius, so that only the silent weapon can explain why nothing fires.
    shooter.MoveTo(VECTOR3(0.0f, 0.0f, 3.0f));
    actors.noise = 0.0f;
    ShotTrigger::CheckWeaponShootAll(&shooter);
    EXPECT_EQ(Shots(), 1) << "a silent weapon alerts nothing";
    // A bullet hit does not ask about the weapon, so the count rises although the noise is still
    // 0.
    HitAt(VECTOR3(0.0f));
    EXPECT_EQ(Shots(), 2) << "its bullets still do";
    actors.noise = 0.4f;
    ShotTrigger::CheckWeaponShootAll(&shooter);
    EXPECT_EQ(Shots(), 3);
    // A null shooter is accepted and ignored.
    ShotTrigger::CheckWeaponShootAll(nullptr);
    EXPECT_EQ(Shots(), 3);
}

TEST_F(ShotTriggerTest, TriggerOnceLatchesUntilResetAndADisabledTriggerSwallowsEverything)
{
    // A second linked object with an event list of its own, so that the exact order of events can
    // be compared.
    TestObject linked;
    linked.SetID(102);
    trigger.LinkObject(102, 1);
    linked.LinkObject(101, -1);
    trigger.LoadPhase2();
    trigger.SetAutoActivate(true);
    trigger.SetTriggerOnce(true);
    EXPECT_FALSE(trigger.IsAccepted());
    HitAt(VECTOR3(0.0f));
    // The second hit meets the latch set by the first and is dropped. What remains is one firing,
    // in which the activation is sent ahead of the shot.
    HitAt(VECTOR3(0.0f));
    EXPECT_EQ(Shots(), 1);
    EXPECT_TRUE(trigger.GetFiredLatch());
    EXPECT_EQ(linked.events, (Strings{"OnActivate", "OnShot"})) << "activated, and told, once";
    trigger.Reset();
    HitAt(VECTOR3(0.0f));
    EXPECT_EQ(Shots(), 2) << "fires again after Reset";

    // The latch is cleared and once-only turned off, so that being disabled is the only thing left
    // that can stop the next hit.
    trigger.Reset();
    trigger.SetTriggerOnce(false);
    trigger.SetEnabled(false);
    // A disabled trigger answers true, as if the event had been dealt with, yet passes nothing on.
    EXPECT_TRUE(trigger.OnEvent("OnShot", &trigger));
    EXPECT_TRUE(trigger.OnEvent("OnCustom", &trigger));
    HitAt(VECTOR3(0.0f));
    EXPECT_EQ(Shots(), 2);
    // Two firings so far, each sending OnActivate and OnShot, make 4.
    EXPECT_EQ(listener.events.size(), 4u) << "no event passes a disabled trigger";
    // The qualified call asks the base class directly, to show that SetEnabled reaches its state
    // as well.
    EXPECT_FALSE(trigger.BaseObject::IsEnabled()) << "the object's disabled bit";
}

TEST_F(ShotTriggerTest, AWalkSkipsTriggersAHandlerDeletedAndThoseItCreated)
{
    // The first trigger's handler deletes the second and makes a third, which may even take the
    // deleted one's place in memory: the walk skips both.
    auto doomed = std::make_unique<ShotTrigger>();
    // The handler captures this pointer by reference, so it is declared ahead of the handler and
    // lives through both walks.
    std::unique_ptr<ShotTrigger> created;
    ShotHandler handler;
    handler.SetID(102);
    trigger.LinkObject(102, 1);
    handler.LinkObject(101, -1);
    trigger.LoadPhase2();
    // This runs while CheckBulletImpactAll is still walking the triggers. On the second hit the
    // reset does nothing and the check on created stops another trigger from being made.
    handler.handler = [&] {
        doomed.reset();
        if (!created) {
            created = std::make_unique<ShotTrigger>();
            // The new trigger has no links, so its latch is what shows whether a walk has fired
            // it.
            created->SetTriggerOnce(true);
        }
    };
    HitAt(VECTOR3(0.0f));
    EXPECT_EQ(Shots(), 1);
    EXPECT_EQ(doomed, nullptr);
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(created->GetFiredLatch()) << "created during the walk, not visited by it";
    // The fixture's trigger and the created one: the deleted trigger has left the list.
    EXPECT_EQ(ShotTrigger::GetAllTriggers().GetCount(), 2);
    HitAt(VECTOR3(0.0f));
    EXPECT_TRUE(created->GetFiredLatch()) << "the next walk visits it";
}

TEST_F(ShotTriggerTest, TheSaveStateKeepsTheLatchSwitchesAndRange)
{
    trigger.SetTriggerOnce(true);
    trigger.SetAutoActivate(true);
    trigger.SetRange(12.5f);
    // The hit has to come before Enable(false), because a disabled trigger would ignore it and
    // there would be no latch to save.
    HitAt(VECTOR3(0.0f));
    trigger.Enable(false);
    bool saved = false;
    const SavedPart part = SavePart([&](scStream& s) { return trigger.SaveState(s); }, &saved);
    ASSERT_TRUE(saved);
    ShotTrigger loaded;
    ASSERT_TRUE(LoadPart(part, [&](scStream& s) { return loaded.LoadState(s); }));
    EXPECT_TRUE(loaded.GetFiredLatch());
    EXPECT_FALSE(loaded.GetEnabled());
    EXPECT_TRUE(loaded.GetTriggerOnce());
    EXPECT_TRUE(loaded.GetAutoActivate());
    EXPECT_FLOAT_EQ(loaded.GetRange(), 12.5f);
    // One byte less at the end must make LoadState report failure. It is read into a fresh
    // trigger, so the checks on the complete load stay apart from it.
    std::vector<uint8_t> cut = part.data;
    cut.pop_back();
    ShotTrigger short_read;
    EXPECT_FALSE(LoadPart(part, cut, [&](scStream& s) { return short_read.LoadState(s); }));
}

TEST(ShotTriggerScript, RangeFromAScriptLeavesTheSphereAndWrongTypesRaise)
{
    ObjectStatics statics;
    // The registrations run before the runtime is made and before a binding is pushed.
    RunStaticRegistrations();
    ScriptRuntime runtime;
    ShotTrigger trigger;
    TransformObject thing;
    ScriptBinding<ShotTrigger>::Push(runtime.state(), &trigger, false);
    lua_setglobal(runtime.state(), "shot");
    ScriptBinding<TransformObject>::Push(runtime.state(), &thing, false);
    lua_setglobal(runtime.state(), "thing");
    // Copied by value, because the volume behind the pointer changes later in the test.
    const BOUNDING_VOLUME before = *trigger.GetBoundingVolume();
    // The cases share one trigger and run in order. A numeric string is accepted as a number, so
    // the first sets the range to 20, and the refused table after it must leave that 20 in place
    // for the check below.
    const struct {
        const char* code;
        const char* result;
    } cases[] = {
        {"shot.Range = '20' return shot.Range", "20"},
        {"shot.Range = {}", "error: setRange: Wrong parameter, expected float!"},
        {"shot.Enabled = 1", "error: setEnabled: Wrong parameter, expected bool!"},
        {"shot.TriggerOnce = true return shot.TriggerOnce", "true"},
        {"shot.AutoActivate = 'yes'", "error: setAutoActivate: Wrong parameter, expected bool!"},
        {"return shot:IsObjectInActiveRange(thing)", "false"},
        {"return shot:IsObjectInActiveRange(3)", "error: IsObjectInActiveRange: Wrong parameter, expected userdata!"},
    };
    for (const auto& c : cases) EXPECT_EQ(runtime.Eval(c.code), c.result) << c.code;
    EXPECT_FLOAT_EQ(trigger.GetRange(), 20.0f);
    EXPECT_EQ(trigger.GetBoundingVolume()->max.x, before.max.x) << "the sphere waits for a placement change";
    // Setting even the identity matrix counts as a placement change. Only then does the volume
    // grow from the default range of 8 to 20.
    trigger.SetCurrentMatrix(MATRIX4::IdentityMatrix);
    EXPECT_GT(trigger.GetBoundingVolume()->max.x, before.max.x);
    lua_settop(runtime.state(), 0);
}

TEST(ShotTriggerFactory, TheFactoryMakesItUnderItsName)
{
    ObjectStatics statics;
    // The types have to be registered before CreateObjectFromType can make one by its number.
    ObjectFactory::getInstance().registerObjects();
    std::unique_ptr<BaseObject> made(BaseObject::CreateObjectFromType(OT_SHOT_TRIGGER));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->getObjTypeName(), "ShotTrigger");
    // A cast to its own type gives back the same pointer.
    EXPECT_EQ(made->DynamicCast(OT_SHOT_TRIGGER), made.get());
}

TEST(ShotTriggerRecord, ALevelDescriptionsValuesReadBack)
{
    FileRoots roots;
    ObjectStatics statics;
    ObjectFactory::getInstance().registerObjects();
    std::string error;
    // Each described property differs from its default: UseShoot is normally off, the player gate
    // on, and the radii 15, 8 and 10. A value that failed to load would therefore show.
    ASSERT_TRUE(WriteDescribed("version 43\nobject ShotTrigger 7 \"gate_shots\"\n property \"UseShoot\" true\n"
                               " property \"UsePlayerDist\" false\n property \"ShootRadius\" 20\n"
                               " property \"BulletImpactRadius\" 3.5\n property \"PlayerMinDist\" 4\n"
                               " property \"TriggerOnce\" true\n position 1 2 3\nend\n",
                               "shots.qew", error))
        << error;
    UChunkFile file("shots.qew", CFM_READ);
    World world(true);
    // The version is read from the same open file and handed to Load, so the description alone
    // decides it.
    world.Load(&file, ReadLevelVersion(&file), nullptr);
    // The cast gives null if ID 7 is missing or belongs to another class, and the assertion stops
    // the test before the pointer is used.
    auto* loaded = dynamic_cast<ShotTrigger*>(BaseObject::GetObjectFromID(7));
    ASSERT_NE(loaded, nullptr);
    const ShotTrigger& back = *loaded;
    EXPECT_TRUE(back.GetUseShoot());
    EXPECT_FALSE(back.GetUsePlayerDist());
    // Not mentioned in the description, so this is the default surviving the load.
    EXPECT_TRUE(back.GetUseBulletImpact());
    EXPECT_FLOAT_EQ(back.GetShootRadius(), 20.0f);
    // GetRange returns the bullet impact radius, not the shoot radius.
    EXPECT_FLOAT_EQ(back.GetRange(), 3.5f);
    EXPECT_FLOAT_EQ(back.GetPlayerMinDist(), 4.0f);
    EXPECT_TRUE(back.GetTriggerOnce());
    EXPECT_FLOAT_EQ(back.GetPosition().z, 3.0f);
}

// ---- Fuzz seeds

TEST(PathStateSeeds, TheCorpusIsTheBuildersAndEverySeedLoadsWhole)
{
    ObjectStatics statics;
    // Track objects keep static state, which is cleared before the first seed and again after the
    // last.
    TrackObject::ResetStatics();
    for (const NamedInput& seed : PathStateSeeds()) {
        SCOPED_TRACE(seed.name);
        // The stored seed has to match what the builder makes now, byte for byte, so a change of
        // the save format shows up here.
        EXPECT_EQ(SyncSeedFile("scene_path_state", seed.name, seed.bytes), seed.bytes);
        SavedPart part;
        ASSERT_TRUE(DecodeSavedPart(seed.bytes.data(), seed.bytes.size(), part));
        PathStateObjects loaded;
        ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return loaded.Load(stream); }));
        // Only the running seed was saved after its trigger had fired.
        EXPECT_EQ(loaded.shot.GetFiredLatch(), seed.name == "running.bin");
        // Deactivated while the objects still live: they are destroyed at the end of this pass,
        // and the next seed gets new ones.
        loaded.intro.Deactivate();
    }
    TrackObject::ResetStatics();
}

}  // namespace
}  // namespace tvk::test
