// Damage zones: the damage types' presets, one dose at a time to the actors inside, once-only
// zones, disabled and exclusive zones, and the push that throws the local player out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "objects/DamageZone.h"
#include "support/HitFixtures.h"
#include "support/LevelFixture.h"
#include "support/ScriptCases.h"
#include "world/World.h"

namespace tvk::test {
namespace {

using Strings = std::vector<std::string>;

// Drives a damage zone by hand, frame by frame, and records what it does to the walkers standing
// in it. The clipper offers the zone to walkers as a candidate trigger, and their AdvanceTime
// produces the enter and stay events that lead to doses. RecordingActors decides who counts as an
// actor or as the local player and collects the pushes, walkers keep the masks of the damage they
// receive, and the linked listener logs the zone's events. Doses are paced by a countdown that the
// zone's own AdvanceTime lowers.
class DamageZoneTest : public ::testing::Test {
protected:
    DamageZoneTest()
    {
        zone.SetID(10);
        listener.SetID(11);
        // Both ends of the link name the other by ID, so the IDs are assigned first.
        zone.LinkObject(11, 1);
        listener.LinkObject(10, -1);
        zone.LoadPhase2();
        world.AddObjectToWorld(&zone, false);
        zone.Initialize();  // events to linked objects; registered for the countdown
        clipper.triggers = {&zone};
        // Equal bounds leave the damage draw a single outcome, and a kick distance of zero keeps
        // pushes out of tests that are not about them.
        zone.SetMinDamage(5.0f);
        zone.SetMaxDamage(5.0f);
        zone.SetKickDistance(0.0f);
    }
    ~DamageZoneTest() override { world.RemoveObjectFromWorld(&zone, true); }

    // Walkers are held by pointer, so the returned reference stays valid when adding another one
    // makes the vector grow. Being listed in actors is what makes a walker eligible for doses.
    Walker& Actor(const VECTOR3& at)
    {
        walkers.push_back(std::make_unique<Walker>());
        Walker& walker = *walkers.back();
        walker.MoveTo(at);
        actors.actors.insert(&walker);
        return walker;
    }
    // One frame: every walker checks its triggers, then the world counts the zone down.
    void Frame(float dt = 0.25f)
    {
        // The order matters to the expected numbers: a dose given during the walkers' checks
        // starts the countdown, and the same frame already takes dt off it.
        for (auto& walker : walkers) walker->AdvanceTime(dt);
        zone.AdvanceTime(dt);
    }
    size_t Doses(const Walker& walker) const { return walker.damage_masks.size(); }

    ObjectStatics statics;
    World world{true};
    TriggerClipper clipper;
    RecordingActors actors;
    TestObject listener;
    DamageZone zone;
    // Declared last and so destroyed first, while the zone the walkers may still be inside exists.
    std::vector<std::unique_ptr<Walker>> walkers;
};

TEST(DamageZoneTypes, ATypeWritesItsPresetsAndLaterValuesReplaceThem)
{
    ObjectStatics statics;
    struct Case {
        uint32_t type;
        float min, max, kick, interval;
    };
    // Type 7 has no presets of its own here and ends with the same values as type 0.
    static const Case kCases[] = {
        {0, 1, 1, 1, 1}, {1, 0, 10, 0, 0.1f}, {2, 250, 500, 0.8f, 1}, {3, 100, 250, 0.3f, 1}, {7, 1, 1, 1, 1},
    };
    for (const Case& c : kCases) {
        DamageZone zone;
        EXPECT_EQ(zone.GetType(), uint32_t(OT_DAMAGE_ZONE));
        EXPECT_FLOAT_EQ(zone.GetHalfExtentY(), 1.0f);
        PropertyValueMap values;
        values.Insert(baseString("Damage Type"),
                      OrrimPropertyValue{ORRIM_PROPERTY_U32, baseString(std::to_string(c.type).c_str())});
        zone.setPropertiesValueMap(values);
        EXPECT_EQ(zone.GetDamageType(), c.type);
        EXPECT_FLOAT_EQ(zone.GetMinDamage(), c.min) << c.type;
        EXPECT_FLOAT_EQ(zone.GetMaxDamage(), c.max) << c.type;
        EXPECT_FLOAT_EQ(zone.GetKickDistance(), c.kick) << c.type;
        EXPECT_FLOAT_EQ(zone.GetTimeInterval(), c.interval) << c.type;
    }
    DamageZone zone;
    zone.SetDamageType(2);
    // In the reverse order the type's preset would overwrite the 3 with 250.
    zone.SetMinDamage(3.0f);
    EXPECT_FLOAT_EQ(zone.GetMinDamage(), 3.0f) << "set after the type";
}

TEST_F(DamageZoneTest, ActorsInsideGetOneDoseAtATimeFromTheFrameAfterEntering)
{
    Walker& first = Actor(VECTOR3(0.0f));
    Walker& second = Actor(VECTOR3(0.5f, 0.0f, 0.0f));
    Frame();
    EXPECT_EQ(Doses(first) + Doses(second), 0u) << "entering gives nothing";
    Frame();
    EXPECT_EQ(Doses(first), 1u);
    EXPECT_EQ(Doses(second), 0u) << "one dose for the zone, not one per actor";
    // In DamageInfo's mask this is the damage bit, 0x10, together with the source bit, 0x400.
    EXPECT_EQ(first.damage_masks[0], 0x410u);
    // The first walker's dose set the countdown to 1, which made the second walker's stay in the
    // same frame give nothing, and the frame then took off 0.25.
    EXPECT_FLOAT_EQ(zone.GetCountdown(), 0.75f);
    Frame();
    Frame();
    Frame();  // the countdown has run out after the last frame's count
    EXPECT_EQ(Doses(first) + Doses(second), 1u);
    Frame();
    EXPECT_EQ(Doses(first) + Doses(second), 2u);
    // The linked listener hears the doses, never the stays.
    EXPECT_EQ(listener.events, (Strings{"OnEnter", "OnEnter", "OnGiveDamage", "OnGiveDamage"}));

    // Objects that are not actors get nothing, and their stays pass on neither.
    actors.actors.clear();
    // The countdown stands at 0.75, so three frames empty it and the fourth is the first that
    // could give a dose. Fewer frames would prove nothing.
    Frame();
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(Doses(first) + Doses(second), 2u);
}

TEST_F(DamageZoneTest, AFireZoneMayDrawADoseOfZero)
{
    zone.SetMinDamage(0.0f);
    zone.SetMaxDamage(0.0f);
    // The interval is shorter than a frame: 0.1 less 0.25 would be negative, and the countdown is
    // held at 0. A draw of zero skips the walker's damage call but still sends OnGiveDamage.
    zone.SetTimeInterval(0.1f);
    Walker& walker = Actor(VECTOR3(0.0f));
    Frame();
    Frame();
    EXPECT_EQ(Doses(walker), 0u) << "no damage report";
    EXPECT_FLOAT_EQ(zone.GetCountdown(), 0.0f) << "the countdown restarted and ran out in the same frame";
    EXPECT_EQ(listener.events, (Strings{"OnEnter", "OnGiveDamage"}));
}

TEST_F(DamageZoneTest, AOnceOnlyZoneGivesOneDoseOnEnteringBeforeItsEnterEvent)
{
    zone.SetTriggerOnce(true);
    Walker& walker = Actor(VECTOR3(0.0f));
    Frame();
    EXPECT_EQ(Doses(walker), 1u);
    EXPECT_EQ(listener.events, (Strings{"OnGiveDamage", "OnEnter"}));
    // Ten frames cover 2.5 intervals, long enough for a repeating zone to have given further
    // doses.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(Doses(walker), 1u);
    EXPECT_EQ(listener.events, (Strings{"OnGiveDamage", "OnEnter"}));

    // Entered while the countdown runs: nothing at all.
    DamageZone other;
    other.SetTriggerOnce(true);
    other.SetMinDamage(5.0f);
    other.SetMaxDamage(5.0f);
    clipper.triggers = {&other};
    other.OnEvent("OnInArea", nullptr);  // not an actor: only latches the entered flag
    EXPECT_TRUE(other.GetEnteredFlag());
}

TEST_F(DamageZoneTest, DisabledAndExclusiveZonesHurtNoOne)
{
    Walker& walker = Actor(VECTOR3(0.0f));
    Frame();
    zone.Enable(false);
    // A disabled zone still answers true to these events although it gives no dose; the exclusive
    // zone below answers false to the same stay event.
    EXPECT_TRUE(zone.OnEvent("OnInArea", &walker));
    EXPECT_TRUE(zone.OnEvent("OnEnter", &walker));
    Frame();
    EXPECT_EQ(Doses(walker), 0u);

    zone.Enable(true);
    zone.SetExclusive(true);
    // A second actor makes the exclusive zone hold two. The two frames that follow would be enough
    // to enter and be hurt in an ordinary zone.
    Actor(VECTOR3(0.2f, 0.0f, 0.0f));
    Frame();
    Frame();
    EXPECT_EQ(zone.GetInsideCount(), 2u);
    EXPECT_FALSE(zone.OnEvent("OnInArea", &walker));
    EXPECT_EQ(Doses(walker), 0u);
}

TEST_F(DamageZoneTest, TheLocalPlayerIsPushedOutThroughTheNearerFace)
{
    zone.SetKickDistance(2.0f);
    Walker& player = Actor(VECTOR3(-0.9f, 0.0f, 0.8f));  // 0.2 inside +z, 0.1 inside -x
    actors.local_player = &player;
    Frame();
    Frame();
    ASSERT_EQ(actors.pushes.size(), 1u);
    EXPECT_FLOAT_EQ(actors.pushes[0].value, 0.25f);
    // Nearer to the -x face: the zone's right, scaled by the kick distance, towards -x.
    EXPECT_FLOAT_EQ(actors.pushes[0].direction.x, -2.0f);

    player.MoveTo(VECTOR3(-0.1f, 0.0f, 0.8f));  // 0.2 inside +z, 0.9 inside -x
    // Doses come every fourth frame at this step. The countdown starts this loop at 0.75, so the
    // fourth pass gives the one new dose and its push, and the fifth only counts down.
    for (int i = 0; i < 5; ++i) Frame();
    ASSERT_EQ(actors.pushes.size(), 2u);
    EXPECT_FLOAT_EQ(actors.pushes[1].direction.z, 1.0f) << "the zone's direction, unscaled";
    // Now the -z face is nearest, 0.2 away against 0.9 for -x, so the push along the zone's
    // direction changes sign.
    player.MoveTo(VECTOR3(-0.1f, 0.0f, -0.8f));
    for (int i = 0; i < 5; ++i) Frame();
    ASSERT_EQ(actors.pushes.size(), 3u);
    EXPECT_FLOAT_EQ(actors.pushes[2].direction.z, -1.0f);

    // Other actors are not pushed.
    actors.local_player = nullptr;
    // Another dose falls due within these five frames, so the unchanged push count comes from
    // there being no local player.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(actors.pushes.size(), 3u);
}

TEST_F(DamageZoneTest, ResetStopsTheCountdownAndInitializeRestartsIt)
{
    Walker& walker = Actor(VECTOR3(0.0f));
    Frame();
    Frame();
    // Without a running countdown, the later checks that Reset keeps it and Initialize clears it
    // would show nothing.
    ASSERT_GT(zone.GetCountdown(), 0.0f);
    EXPECT_TRUE(world.IsObjectInAdvanceTime(&zone));
    zone.Reset();
    EXPECT_FALSE(world.IsObjectInAdvanceTime(&zone));
    EXPECT_GT(zone.GetCountdown(), 0.0f) << "kept until the next initialisation";
    zone.Initialize();
    EXPECT_FLOAT_EQ(zone.GetCountdown(), 0.0f);
    (void)walker;
}

TEST_F(DamageZoneTest, TheScriptClass)
{
    ScriptTestState state;
    ScriptBinding<DamageZone>::Push(state.L(), &zone, false);
    lua_setglobal(state.L(), "zone");
    static const ScriptCase kCases[] = {
        {"zone:SetCustomDamageTypeName('damage_plant') return 1", true, "1"},
        {"return DamageZone.DAMAGE_TYPE_CUSTOM, DamageZone.DAMAGE_TYPE_FIRE, DamageZone.DAMAGE_TYPE_ELECTRIC, "
         "DamageZone.DAMAGE_TYPE_SPIKE",
         true, "0, 1, 2, 3"},
        {"zone:SetCustomDamageTypeName({})", false, "DamageZone: SetCustomDamageTypeName: Wrong parameter, expected string!"},
        {"zone.HalfExtents = VECTOR3:new(1, 1, 1) return zone.Enabled", true, "true"},
    };
    ExpectScriptCases(state, kCases);
    // The zone keeps the CRC32 of the name rather than its text, so the check compares hashes. Lua
    // lets a number stand in for a string, which is why 12 is accepted while the table above is
    // refused.
    EXPECT_EQ(zone.GetCustomDamageTypeName(), CalcStringCRC32("damage_plant"));
    EXPECT_TRUE(state.Run("zone:SetCustomDamageTypeName(12)").ok);
    EXPECT_EQ(zone.GetCustomDamageTypeName(), CalcStringCRC32("12")) << "a number is taken as its text";
}

}  // namespace
}  // namespace tvk::test
