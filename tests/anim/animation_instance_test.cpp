// Animation instances: playing, looping and stopping, fades, the events of a clip and what they
// reach, category timings, and the save state.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "foundation/math/Transform.h"
#include "foundation/scStream.h"
#include "objects/ObjectTypes.h"
#include "sound/Sound.h"
#include "sound/SoundController.h"
#include "world/World.h"
#include "support/AnimFixture.h"
#include "support/HitFixtures.h"
#include "support/SoundFixtures.h"

namespace tvk::test {
namespace {

// A clip of `frames` frames at 10 per second with one node and the events given.
ClipDescription TenFpsClip(uint32_t frames)
{
    // A clip lasts from its first frame to its last, so 11 frames at 10 per second run exactly 1.0
    // second and a single frame has length 0. The expected positions in the tests below rest on
    // this.
    ClipDescription clip;
    clip.fps = 10;
    clip.frame_count = frames;
    clip.nodes = {ConstantNode("root", VECTOR3(0, 0, 0), QUAT(0, 0, 0, 1))};
    return clip;
}

// The first list holds the event's attributes as text, just as an event file has them, and the
// second its sound files, empty here.
ClipEventDescription ScriptEventAt(const char* name, const char* time)
{
    return {{{"event_type", "script_event"}, {"time", time}, {"event_name", name}}, {}};
}

class InstanceTest : public ::testing::Test {
protected:
    // Events fire only while there is a local player, so the fixture supplies one by default. A
    // test that wants silence has to take it away again.
    InstanceTest() { actors.local_player = &player; }

    // Goes through real files and the clip manager instead of building the clip in memory. Both
    // files are written before the load, so that the loaded clip carries its events.
    SPtrReference<asAnimation> Clip(const char* name, uint32_t frames, const std::vector<ClipEventDescription>& events)
    {
        fixture.WriteClip(name, TenFpsClip(frames));
        fixture.WriteEvents(name, events);
        return fixture.managers.clips->load(name, 1, false);
    }

    AnimFixture fixture;
    RecordingActors actors;
    Walker player;
    EventOwner owner;
};

TEST_F(InstanceTest, AClipOfLengthZeroStaysAtZeroAndFiresItsEventsOnce)
{
    const SPtrReference<asAnimation> clip = Clip("anims/still.ani", 1, {ScriptEventAt("start", "0")});
    ASSERT_FALSE(clip.isNull());
    for (bool looping : {false, true}) {
        // The owner belongs to the fixture and serves both rounds, so its record must be emptied
        // or the second round would see "start" twice.
        owner.events.clear();
        asAnimationInstance instance(clip, looping);
        instance.SetOwner(&owner);
        // A start value the instance would not report here, so a 0 afterwards proves that
        // AdvanceTime wrote the count.
        int32_t loops = -9;
        // The first step fires the event at 0. The position never moves, so in the other two steps
        // only the processed bit keeps it from firing again.
        for (int i = 0; i < 3; ++i) instance.AdvanceTime(0.5f, &loops);
        EXPECT_EQ(instance.GetTimePos(), 0.0f);
        EXPECT_FALSE(instance.IsStopped()) << looping;
        EXPECT_EQ(loops, 0) << looping;
        EXPECT_EQ(owner.events, std::vector<std::string>{"start"}) << looping;
    }
}

TEST_F(InstanceTest, AOneShotStopsAtItsEndAndStillFiresTheEventsThere)
{
    // One event lies exactly on the end, where the position is clamped, to show that the end
    // itself still counts as reached.
    const SPtrReference<asAnimation> clip = Clip("anims/shot.ani", 11, {ScriptEventAt("mid", "0.5"), ScriptEventAt("end", "1")});
    asAnimationInstance instance(clip, false);
    instance.SetOwner(&owner);
    instance.AdvanceTime(0.4f);
    EXPECT_TRUE(owner.events.empty());
    // 0.4 + 5.0 would be 5.4, which is clamped to the length of 1.0. Both events lie in this one
    // step and fire in the order of their times.
    instance.AdvanceTime(5.0f);
    EXPECT_EQ(instance.GetTimePos(), 1.0f);
    EXPECT_TRUE(instance.IsStopped());
    EXPECT_EQ(owner.events, (std::vector<std::string>{"mid", "end"}));
    instance.AdvanceTime(1.0f);
    EXPECT_EQ(owner.events.size(), 2u) << "a stopped instance fires nothing more";
    // Backwards past the start stops at 0.
    asAnimationInstance back(clip, false);
    // 0.5 - 1.0 gives -0.5, which is clamped to 0 and stops the instance just as the far end does.
    back.SetTimePos(0.5f);
    back.SetSpeed(-1.0f);
    back.AdvanceTime(1.0f);
    EXPECT_EQ(back.GetTimePos(), 0.0f);
    EXPECT_TRUE(back.IsStopped());
}

TEST_F(InstanceTest, ALoopThatWrapsTwiceEndsAtTheSameTimeAndFiresOnlyWhatLiesBefore)
{
    const SPtrReference<asAnimation> clip =
        Clip("anims/loop.ani", 11, {ScriptEventAt("early", "0.25"), ScriptEventAt("late", "0.75")});
    asAnimationInstance instance(clip, true);
    instance.SetOwner(&owner);
    instance.SetTimePos(0.5f);
    int32_t loops = 0;
    // 0.5 + 2.0 = 2.5 is two wraps and a rest of 0.5. Both events are passed on the way, but
    // firing looks only at the final position: 0.25 lies before 0.5 and fires once, 0.75 does not.
    instance.AdvanceTime(2.0f, &loops);
    EXPECT_NEAR(instance.GetTimePos(), 0.5f, 1e-6f);
    EXPECT_EQ(loops, 2);
    EXPECT_EQ(owner.events, std::vector<std::string>{"early"}) << "the wrap cleared the bits; only what lies before fires";

    // Played backwards: the count goes down, the bits stay, nothing fires.
    owner.events.clear();
    // 0.5 - 1.0 = -0.5 wraps once to 0.5 again, hence a count of -1. A forward wrap clears the
    // processed bits, a backward one keeps them, so the bit of "early" is still set.
    instance.SetSpeed(-1.0f);
    instance.AdvanceTime(1.0f, &loops);
    EXPECT_EQ(loops, -1);
    EXPECT_NEAR(instance.GetTimePos(), 0.5f, 1e-6f);
    EXPECT_TRUE(instance.IsEventProcessed(0));
    EXPECT_TRUE(owner.events.empty());
    instance.SetSpeed(0.0f);
    instance.SetTimePos(0.0f);
    // With the bits cleared, nothing but the speed of 0 holds the events back; at speed 1 the 0.9
    // seconds would pass both.
    instance.ResetEvents();
    instance.AdvanceTime(0.9f);
    EXPECT_TRUE(owner.events.empty()) << "speed 0 fires nothing";
}

TEST_F(InstanceTest, AScriptsHugeEndlessOrUndefinedSpeedNeitherHangsNorLeavesTheClip)
{
    const SPtrReference<asAnimation> clip = Clip("anims/fast.ani", 11, {ScriptEventAt("early", "0.25")});
    ASSERT_FALSE(clip.isNull());
    const float inf = INFINITY, nan = NAN;
    // Starting at 0.5 with a step of one second, a speed of 3e6 reaches 3000000.5 and counts
    // 3000000 loops, and -3e6 reaches -2999999.5 and counts -3000000. Larger finite speeds have
    // their count limited to 1 << 30 either way, so it never overflows an int32_t. Endless and
    // undefined speeds report 0.
    const struct {
        float speed;
        int32_t loops;
    } cases[] = {{1e30f, 1 << 30}, {-1e30f, -(1 << 30)}, {3e6f, 3000000}, {-3e6f, -3000000}, {inf, 0}, {-inf, 0}, {nan, 0}};
    for (const auto& c : cases) {
        asAnimationInstance looping(clip, true);
        looping.SetOwner(&owner);
        looping.SetTimePos(0.5f);
        looping.SetSpeed(c.speed);
        // Not 0, so that the cases expecting 0 show the count was written and not left alone.
        int32_t loops = 7;
        looping.AdvanceTime(1.0f, &loops);
        // The two bounds also reject an undefined position, because every comparison with NaN is
        // false.
        EXPECT_GE(looping.GetTimePos(), 0.0f) << c.speed;
        EXPECT_LE(looping.GetTimePos(), 1.0f) << c.speed;
        EXPECT_EQ(loops, c.loops) << c.speed;
        EXPECT_FALSE(looping.IsStopped()) << c.speed;

        asAnimationInstance once(clip, false);
        once.SetOwner(&owner);
        once.SetSpeed(c.speed);
        // A one-shot starts at 0, so a negative speed runs into the start at once and a positive
        // one here far past the end. The undefined speed must stop it as well, or it would count
        // as playing for ever.
        once.AdvanceTime(0.1f);
        EXPECT_GE(once.GetTimePos(), 0.0f) << c.speed;
        EXPECT_LE(once.GetTimePos(), 1.0f) << c.speed;
        EXPECT_TRUE(once.IsStopped()) << c.speed;
    }
}

TEST_F(InstanceTest, EventsNeedALocalPlayerAndAGatedEventWaitsForTheNextPass)
{
    // Never handed to the instance, yet its trace is what the test reads: constructing it is
    // enough to make it the receiver, so it must exist before the instance advances.
    FakeAnimEvents higher;
    const SPtrReference<asAnimation> clip = Clip(
        "anims/shake.ani", 11,
        {{{{"event_type", "camera_shake"}, {"time", "0.2"}, {"max_distance", "10"}, {"camera_shake_amplitude", "2"},
           {"camera_shake_frequency", "5"}}, {}},
         ScriptEventAt("always", "0.2")});
    asAnimationInstance instance(clip, true);
    instance.SetOwner(&owner);
    // Without a player the events are not consumed either: their bits stay clear, so they can
    // still fire once a player is there.
    actors.local_player = nullptr;
    instance.AdvanceTime(0.3f);
    EXPECT_TRUE(owner.events.empty()) << "no player 0: nothing fires";
    EXPECT_FALSE(instance.IsEventProcessed(0));

    actors.local_player = &player;
    // 20 is beyond the shake's max_distance of 10, so the shake is gated while the script event at
    // the same time goes through.
    player.MoveTo(VECTOR3(20, 0, 0));
    instance.SetTimePos(0.0f);
    instance.AdvanceTime(0.3f);
    EXPECT_TRUE(higher.trace.empty()) << "beyond its distance";
    EXPECT_EQ(owner.events, std::vector<std::string>{"always"}) << "script events pass always";
    EXPECT_TRUE(instance.IsEventProcessed(0)) << "consumed although gated";
    // The player is near enough now and the position goes from 0.3 to 0.6, past the event, but its
    // bit is already set and it must wait for a wrap to clear it.
    player.MoveTo(VECTOR3(5, 0, 0));
    instance.AdvanceTime(0.3f);
    EXPECT_TRUE(higher.trace.empty()) << "not again in this pass";
    // 0.6 + 0.6 = 1.2 wraps to 0.2, which clears the bits and reaches the events again. At
    // distance 5 of 10 the amplitude of 2 falls to 1, while the frequency of 5 is passed on
    // unchanged.
    instance.AdvanceTime(0.6f);  // wraps to 0.2
    ASSERT_EQ(higher.trace.size(), 1u);
    EXPECT_EQ(higher.trace[0], "shake 5 1 0.1 0.1 0.1") << "half the amplitude at half the distance";
}

// Every kind reaches its action; kinds that name an owner type need it.
TEST_F(InstanceTest, EachEventKindReachesItsAction)
{
    FakeAnimEvents higher;
    // Only has to be non-null, so that a missing template is not what stops the bullet; its pin
    // "nowhere" is. The address is no real template and must not be read through.
    higher.bullet_template = reinterpret_cast<wsBulletTemplate*>(&higher);
    // None of these names a time, and one step of 0.1 makes them all due. The list order is the
    // order expected in the trace.
    const std::vector<ClipEventDescription> events = {
        {{{"event_type", "particle"}, {"particles", "dust"}, {"bind_pin", "root"}}, {}},
        {{{"event_type", "particle"}, {"particles", "dust"}}, {}},  // no pin: nothing
        {{{"event_type", "step"}, {"step_type", "walk"}}, {}},
        {{{"event_type", "damage_sphere"}, {"damage_sphere_radius", "2"}}, {}},
        {{{"event_type", "look_at_start"}}, {}},
        {{{"event_type", "look_at_end"}}, {}},
        {{{"event_type", "ik_turn_off"}}, {}},
        {{{"event_type", "ik_turn_on"}}, {}},
        {{{"event_type", "bullet"}, {"bullet", "spit"}, {"bullet_damage", "1;2"}, {"bind_pin", "nowhere"}}, {}},
        {{{"event_type", "show_inner_damage_zone"}, {"zone_type", "head"}}, {}},
        {{{"event_type", "hide_inner_damage_zone"}, {"zone_type", "head"}}, {}},
        {{{"event_type", "animal_action_point_event"}, {"event_name", "drink"}}, {}},
        {{{"event_type", "set_time_speed"}, {"time_speed", "0.5"}, {"time_speed_change_duration", "2"}}, {}},
        {{{"event_type", "camera_sync_on"}, {"speed", "3"}}, {}},
        {{{"event_type", "camera_sync_off"}}, {}},
        {{{"event_type", "motion_blur"}, {"time_offset", "1"}, {"duration", "2"}, {"start_intensity", "0.5"},
          {"end_intensity", "0.25"}}, {}},
        {{{"event_type", "script"}}, {}},
    };
    // Type 0 is an owner that is no animal: the kinds meant for animals must then do nothing.
    for (uint32_t type : {uint32_t(OT_ANIMAL), uint32_t(0)}) {
        higher.trace.clear();
        const std::string name = "anims/kinds" + std::to_string(type) + ".ani";
        const SPtrReference<asAnimation> clip = Clip(name.c_str(), 11, events);
        // Cleared again after the load, so that the trace holds only what playing the clip causes.
        higher.trace.clear();
        EventOwner animal(type);
        asAnimationInstance instance(clip, false);
        instance.SetOwner(&animal);
        instance.AdvanceTime(0.1f);
        // 14 entries for 17 events: the particle without a pin, the bullet and the plain "script"
        // event leave none. The blur is reported with its end instead of its duration, an offset
        // of 1 and a duration of 2 giving 1 and 3.
        const std::vector<std::string> animalTrace = {"particle dust at " + std::to_string(NodeId("root")),
                                                      "step " + std::to_string(NodeId("walk")),
                                                      "damage sphere 2",
                                                      "look at start",
                                                      "look at end",
                                                      "ik off",
                                                      "ik on",
                                                      "show zone 3",
                                                      "hide zone 3",
                                                      "action point drink",
                                                      "time scale 0.5 2",
                                                      "camera sync on 3",
                                                      "camera sync off 1",
                                                      "blur 1 3 0.5 0.25"};
        // Particle, step, time speed and blur do not ask for an animal, so they are what remains
        // for the other owner.
        const std::vector<std::string> otherTrace = {"particle dust at " + std::to_string(NodeId("root")),
                                                     "step " + std::to_string(NodeId("walk")), "time scale 0.5 2",
                                                     "blur 1 3 0.5 0.25"};
        EXPECT_EQ(higher.trace, type == OT_ANIMAL ? animalTrace : otherTrace)
            << "the bullet needs its muzzle node, which an owner without skeleton lacks";
        // An event counts as processed even when it had no effect, whether for a missing pin, a
        // missing node or the wrong owner type. Otherwise it would be tried again on every
        // advance.
        for (int32_t i = 0; i < clip->GetEvents().GetCount(); ++i) EXPECT_TRUE(instance.IsEventProcessed(i)) << i;
    }
}

TEST_F(InstanceTest, ASkippedCutsceneSilencesTheSuppressedKinds)
{
    FakeAnimEvents higher;
    // The instance is not given the world; it finds the skipping state by itself, so the world has
    // to outlive the advance below.
    World world(true);
    world.SetSkipingCutscene(true);
    const SPtrReference<asAnimation> clip =
        Clip("anims/skip.ani", 11, {{{{"event_type", "step"}}, {}}, {{{"event_type", "set_time_speed"}}, {}}});
    asAnimationInstance instance(clip, false);
    instance.SetOwner(&owner);
    instance.AdvanceTime(0.1f);
    // The step is silenced, but the time speed still passes, since it changes state that outlasts
    // the cutscene. With no attributes given it falls back to speed 1 and duration 0.
    EXPECT_EQ(higher.trace, std::vector<std::string>{"time scale 1 0"});
}

TEST(InstanceSounds, ASoundEventPlaysAndHandsItsSoundToTheOwner)
{
    SoundRig rig;
    // Uses the rig's loader instead of the fixture's managers, so that the clip's sounds load
    // through the same setup the controller plays from.
    ClipManagers managers(*rig.harness().loader);
    RecordingActors actors;
    Walker player;
    actors.local_player = &player;
    rig.Write("sounds/clap.xbw", ToneWaveFile(0.5f, 1, 22050));
    ASSERT_TRUE(WriteClipFile("anims/clap.ani", TenFpsClip(11)));
    ASSERT_TRUE(WriteClipEventFile("anims/clap.ani", {{{{"event_type", "sound"}, {"time", "0"}, {"sound_is_2d", "true"}},
                                                       {"sounds/clap.xbw"}}}));
    const SPtrReference<asAnimation> clip = managers.clips->load("anims/clap.ani", 1, false);
    ASSERT_FALSE(clip.isNull());
    ASSERT_EQ(clip->GetEvents()[0]->sounds.GetCount(), 1);
    // The wave may arrive some time after the clip has loaded. The event must not fire before
    // that, or the test would depend on how fast the loading is.
    ASSERT_TRUE(rig.WaitUntil([&] { return clip->GetEvents()[0]->sounds.Get(0)->GetWave() != nullptr; }));
    EventOwner owner;
    asAnimationInstance instance(clip, false);
    instance.SetOwner(&owner);
    instance.AdvanceTime(0.1f);
    // The owner receives the playing sound itself, and the controller must know that same one.
    ASSERT_EQ(owner.GetEventSounds().GetCount(), 1);
    EXPECT_TRUE(rig.controller().IsSoundPlaying(owner.GetEventSounds()[0]));
}

TEST_F(InstanceTest, FadesLandOnTheirTargetAndBadFadesChangeNothing)
{
    const SPtrReference<asAnimation> clip = Clip("anims/fade.ani", 11, {});
    asAnimationInstance instance(clip, true);
    instance.SetWeight(0.0f);
    // The arguments are duration and target weight. A duration of 0 or a negative target is
    // refused as a whole, leaving the fade speed at 0 and avoiding a division by zero.
    instance.SetFading(0.0f, 1.0f);
    instance.SetFading(0.5f, -1.0f);
    EXPECT_EQ(instance.GetFadeSpeed(), 0.0f);
    // The speed is the weight still to go over the duration: (1 - 0) / 0.5 = 2 per second, so 0.2
    // seconds bring the weight to 0.4.
    instance.SetFading(0.5f, 1.0f);
    EXPECT_EQ(instance.GetFadeSpeed(), 2.0f);
    instance.AdvanceTime(0.2f);
    EXPECT_NEAR(instance.GetWeight(), 0.4f, 1e-6f);
    instance.StopAnimation();
    instance.AdvanceTime(0.2f);
    EXPECT_NEAR(instance.GetWeight(), 0.8f, 1e-6f) << "a stopped instance still fades";
    // 0.8 + 0.4 would overshoot to 1.2. The weight is set to the target exactly and the fade speed
    // cleared, hence the exact comparisons.
    instance.AdvanceTime(0.2f);
    EXPECT_EQ(instance.GetWeight(), 1.0f);
    EXPECT_EQ(instance.GetFadeSpeed(), 0.0f);
    instance.SetWeight(-3.0f);
    EXPECT_EQ(instance.GetWeight(), 1.0f) << "negative weights are ignored";
}

TEST_F(InstanceTest, SyncingAtAnEventsTimeLeavesItForTheNextAdvance)
{
    const SPtrReference<asAnimation> clip = Clip("anims/sync.ani", 11, {ScriptEventAt("a", "0.3"), ScriptEventAt("b", "0.5")});
    asAnimationInstance instance(clip, false);
    instance.SetOwner(&owner);
    instance.SetTimePos(0.3f);
    // Syncing marks only events strictly before the position, so "a", which lies exactly on 0.3,
    // stays due.
    instance.SyncEventsWithTimePos();
    EXPECT_FALSE(instance.IsEventProcessed(0));
    // Unlike syncing, this includes an event exactly at the position: "a" is marked and "b" at 0.5
    // is not.
    instance.SetOldEventsAsProcessd();
    EXPECT_TRUE(instance.IsEventProcessed(0));
    EXPECT_FALSE(instance.IsEventProcessed(1));
    // Syncing also clears bits, so "a" is due again although it was just marked.
    instance.SyncEventsWithTimePos();
    // A step of 0 still fires what is due at the current position, which is "a" alone.
    instance.AdvanceTime(0.0f);
    EXPECT_EQ(owner.events, std::vector<std::string>{"a"});
    instance.SetTimePos(7.0f);
    EXPECT_EQ(instance.GetTimePos(), 1.0f) << "positions stay inside the clip";
}

TEST_F(InstanceTest, HitAndTransitionCategoryTimings)
{
    const SPtrReference<asAnimation> bare = Clip("anims/bare.ani", 11, {});
    asAnimationInstance plain(bare, false);
    EXPECT_STREQ(plain.GetActualHitCategory(), "hit_any");
    EXPECT_FALSE(plain.HasDefinedTransitionCategoryTiming());
    uint32_t category = 0;
    // Starts as true so that the false below must come from the call.
    bool found = true;
    plain.GetTransitionCategoryTiming(category, found);
    EXPECT_FALSE(found);

    fixture.WriteClip("anims/hits.ani", TenFpsClip(11));
    // The hit timings are out of order on purpose, because the lookup must go by time and not by
    // place in the file. The transition has a negative duration, so its window lies before its
    // time, from 0.4 to 0.8.
    fixture.WriteText("anims/hits.xml", "<?xml version=\"1.0\"?>\n<c>\n"
                                        "<hit_category_timing category_name=\"low\" time=\"0.6\"/>\n"
                                        "<hit_category_timing category_name=\"high\" time=\"0.3\"/>\n"
                                        "<hit_category_timing category_name=\"mid\" time=\"0.5\"/>\n"
                                        "<transition_category_timing category_name=\"turn\" time=\"0.8\" duration=\"-0.4\"/>\n"
                                        "</c>\n");
    const SPtrReference<asAnimation> hits = fixture.managers.clips->load("anims/hits.ani", 1, false);
    asAnimationInstance instance(hits, false);
    struct Case {
        float time;
        const char* hit;
        bool transition;
    };
    // A hit category holds until its time: "high" to 0.3, "mid" to 0.5, then "low", which also
    // stays in force after its own 0.6. For the transition, 0.55 and 0.7 lie inside the window,
    // while its opening edge at 0.4 does not count.
    for (const Case& c : {Case{0.0f, "high", false}, Case{0.4f, "mid", false}, Case{0.55f, "low", true},
                          Case{0.7f, "low", true}, Case{0.9f, "low", false}}) {
        instance.SetTimePos(c.time);
        EXPECT_STREQ(instance.GetActualHitCategory(), c.hit) << c.time;
        instance.GetTransitionCategoryTiming(category, found);
        EXPECT_EQ(found, c.transition) << c.time;
        if (found) {
            EXPECT_EQ(category, NodeId("turn"));
        }
    }
}

// ---- Save state -------------------------------------------------------------------------------

class InstanceStateTest : public InstanceTest {
protected:
    // A stream over the bytes written so far, ready to read, with the strings the save added.
    void Rewind()
    {
        const uint32_t size = out.GetDataSize();
        in.Initialize(buffer, int(sizeof buffer), int(size));
        in.SetNumStrings(out.GetNumStrings());
        // The writing stream numbers its strings from 1, since index 0 means no string, while
        // insertion counts from 0; hence the shift by one.
        for (uint32_t i = 0; i < out.GetNumStrings(); ++i) in.InsertString(i, out.GetString(i + 1));
    }
    // Both streams are opened over this array, so initializing the writer for a new round also
    // replaces what the reader is to see.
    uint8_t buffer[512] = {};
    scStream out, in;
};

TEST_F(InstanceStateTest, AnInstanceComesBackAsItWasSaved)
{
    const SPtrReference<asAnimation> clip =
        Clip("anims/saved.ani", 11, {ScriptEventAt("a", "0.1"), ScriptEventAt("b", "0.2"), ScriptEventAt("c", "0.9")});
    asAnimationInstance saved(clip, true);
    saved.SetOwner(&owner);
    saved.SetSpeed(1.5f);
    saved.SetWeight(0.25f);
    // From 0.25 to 0.75 in one second is a fade speed of 0.5, so the advance below leaves the
    // weight in mid-fade at about 0.35.
    saved.SetFading(1.0f, 0.75f);
    // 0.2 seconds at speed 1.5 reach 0.3: "a" and "b" are processed and "c" is not, so the saved
    // bits are mixed and a load that sets or clears them all is noticed.
    saved.AdvanceTime(0.2f);
    saved.SetPinPos(true);
    out.Initialize(buffer, int(sizeof buffer), 0);
    ASSERT_TRUE(saved.SaveState(out));
    // The packed index of the clip name, the count of event bytes, one byte for three event bits,
    // five floats and the flags. Changing this layout breaks the reading of states already saved.
    EXPECT_EQ(out.GetDataSize(), 1u + 4u + 1u + 5u * 4u + 4u);
    Rewind();

    const SPtrReference<asAnimation> other = Clip("anims/other.ani", 11, {});
    // Starts with another clip and without looping, so whatever matches afterwards has come from
    // the stream.
    asAnimationInstance loaded(other, false);
    ASSERT_TRUE(loaded.LoadState(in));
    EXPECT_EQ(loaded.GetClip(), clip.get());
    EXPECT_EQ(loaded.GetSpeed(), 1.5f);
    EXPECT_EQ(loaded.GetWeight(), saved.GetWeight());
    EXPECT_EQ(loaded.GetFadeSpeed(), saved.GetFadeSpeed());
    EXPECT_EQ(loaded.GetTimePos(), saved.GetTimePos());
    EXPECT_EQ(loaded.GetFlags(), saved.GetFlags());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(loaded.IsEventProcessed(i), saved.IsEventProcessed(i)) << i;
    // Loading has to move the update slot along with the clip: the old clip keeps none, and the
    // new one has two, from the saved and the loaded instance.
    EXPECT_EQ(other->getUpdateSlotCount(), 0) << "the instance listens to the clip it holds";
    EXPECT_EQ(clip->getUpdateSlotCount(), 2);
}

// A stored array of another length than the clip held needs: the stream's bytes are read, the
// clip's array is filled from them and the rest stays clear; a count the stream cannot hold fails
// without reading past it.
TEST_F(InstanceStateTest, StoredEventBitsFitTheClipActuallyHeld)
{
    std::vector<ClipEventDescription> many;
    // 20 events need three bytes of bits, so the stored counts below are one too short, too long,
    // and impossible.
    for (int i = 0; i < 20; ++i) many.push_back(ScriptEventAt("e", "0.5"));
    const SPtrReference<asAnimation> clip = Clip("anims/many.ani", 11, many);
    struct Case {
        uint32_t count;
        std::vector<uint8_t> bits;
        bool loads;
    };
    // One byte sets events 0 to 7 and leaves the rest clear. Five bytes are two more than needed,
    // yet must all be read, or the floats behind them would be taken from the wrong place. The
    // last two counts promise far more bytes than the stream has.
    for (const Case& c : {Case{1, {0xFF}, true}, Case{5, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true}, Case{1000, {0xFF}, false},
                          Case{0xFFFFFFFFu, {}, false}}) {
        out.Initialize(buffer, int(sizeof buffer), 0);
        out.WritePackedWord(out.AddString(clip->GetFileName(), true));
        out.WriteDWord(c.count);
        out.WriteArray(c.bits.data(), uint32_t(c.bits.size()));
        // The failing states end without floats, as loading has to give up at the count already.
        if (c.loads)
            for (float v : {1.0f, 1.0f, 0.0f, 0.0f, 0.5f}) out.WriteFloat(v);
        out.WriteDWord(0);
        Rewind();
        asAnimationInstance loaded(clip, false);
        EXPECT_EQ(loaded.LoadState(in), c.loads) << c.count;
        if (!c.loads) continue;
        EXPECT_TRUE(loaded.IsEventProcessed(7)) << c.count;
        // Event 8 is the first bit of the second byte, so it shows whether more than one byte was
        // taken over.
        EXPECT_EQ(loaded.IsEventProcessed(8), c.count > 1) << c.count;
        EXPECT_EQ(loaded.IsEventProcessed(19), c.count > 2) << c.count;
        // With five bytes the stream carries a set bit for index 20 too, but an index past the
        // clip's last event must still answer false.
        EXPECT_FALSE(loaded.IsEventProcessed(20)) << "the clip has 20 events";
        // Every event the stored bits left clear fires once, and once only.
        owner.events.clear();
        loaded.SetOwner(&owner);
        loaded.AdvanceTime(0.1f);
        // The second step would fire the events again if the first had not marked them. After one
        // stored byte 20 - 8 = 12 events fire, after five none.
        loaded.AdvanceTime(0.1f);
        EXPECT_EQ(owner.events.size(), size_t(c.count > 2 ? 0 : c.count == 2 ? 4 : 12)) << c.count;
    }
}

TEST_F(InstanceStateTest, AClipThatCannotBeHadIsRefused)
{
    const SPtrReference<asAnimation> clip = Clip("anims/kept.ani", 11, {});
    // A null name is written as index 0, a state without a clip; the other name is valid text for
    // which no file was written.
    for (const char* name : {static_cast<const char*>(nullptr), "anims/absent.ani"}) {
        out.Initialize(buffer, int(sizeof buffer), 0);
        out.WritePackedWord(name ? out.AddString(name, true) : 0);
        out.WriteDWord(0);
        Rewind();
        asAnimationInstance loaded(clip, true);
        EXPECT_FALSE(loaded.LoadState(in));
        // A refused load must leave the instance with the clip it had, so that it remains usable.
        EXPECT_EQ(loaded.GetClip(), clip.get());
    }
}

// ---- The bullet's aim --------------------------------------------------------------------------

TEST(BulletAim, TheStartMatrixLooksAtTheTargetFromJustBeforeTheMuzzle)
{
    const VECTOR3 muzzle(0, 1, 0);
    MATRIX4 m;
    ComputeAnimalBulletMatrix(muzzle, VECTOR3(0, 0, 10), 50.0f, false, 0.0f, m);
    // The target at height 0 is raised by one to the muzzle's own height, so the direction is
    // level: (0, 0, 1).
    const VECTOR3 direction = Normalize(VECTOR3(0, 1, 10) - muzzle);
    EXPECT_NEAR(m.m[2][1], direction.y, 1e-6f) << "aimed one unit above the target";
    EXPECT_NEAR(m.m[2][2], direction.z, 1e-6f);
    // Row 2 is the direction of flight and row 3 the position: the bullet starts 0.25 units ahead
    // of the muzzle along its path.
    EXPECT_NEAR(m.m[3][2], 0.25f * direction.z, 1e-6f);
    EXPECT_NEAR(m.m[0][0], 1.0f, 1e-6f) << "the side row is horizontal";
    EXPECT_NEAR(m.m[1][1], direction.z, 1e-6f);

    // At distance 100 with a range of 20, the raise by one unit must not apply. Aiming at height 2
    // would give about 0.99995 here, which is outside the tolerance.
    ComputeAnimalBulletMatrix(muzzle, VECTOR3(100, 1, 0), 20.0f, false, 0.0f, m);
    EXPECT_NEAR(m.m[2][0], 1.0f, 1e-6f) << "beyond its range it shoots at the range along the line";

    // A fast ballistic bullet flies almost straight; a slow one aims higher.
    MATRIX4 fast, slow;
    ComputeAnimalBulletMatrix(muzzle, VECTOR3(0, 0, 30), 50.0f, true, 1000.0f, fast);
    // The slower bullet drops more over the same 30 units, so its direction must point clearly
    // higher, by more than 0.1 in y. Both directions must keep unit length in spite of the
    // correction.
    ComputeAnimalBulletMatrix(muzzle, VECTOR3(0, 0, 30), 50.0f, true, 25.0f, slow);
    EXPECT_GT(slow.m[2][1], fast.m[2][1] + 0.1f);
    for (const MATRIX4* q : {&fast, &slow})
        EXPECT_NEAR(q->m[2][0] * q->m[2][0] + q->m[2][1] * q->m[2][1] + q->m[2][2] * q->m[2][2], 1.0f, 1e-5f);
    // Out of reach: still a finite matrix.
    ComputeAnimalBulletMatrix(muzzle, VECTOR3(0, 0, 49), 50.0f, true, 2.0f, slow);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(slow.m[r][c])) << r << c;
}

// The save-state fuzz target's corpus: instance states that load (the clip of string 1) and one
// without a clip, destroyed lists of one and of too many entries.
TEST(AnimStateFuzz, TheCorpusHoldsTheBuildersStates)
{
    AnimFixture fixture;
    // The clip must exist under this name before the states load, as the instance states refer to
    // it by name.
    fixture.WriteClip(kStateClipName, StateClip());
    for (const NamedInput& seed : AnimStateFuzzSeeds()) {
        // The stored seed has to be byte for byte what the builder makes, so the two cannot drift
        // apart unnoticed.
        EXPECT_EQ(SyncSeedFile("anim_state", seed.name, seed.bytes), seed.bytes) << seed.name;
        // The first byte chooses the reader, 0 for an instance and anything else for a destroyed
        // list, and is not part of the state. Only the bytes after it go into the stream.
        std::vector<uint8_t> bytes(seed.bytes.begin() + 1, seed.bytes.end());
        scStream in;
        in.Initialize(bytes.data(), int(bytes.size()), int(bytes.size()));
        in.SetNumStrings(1);
        // Inserted at 0, which the states address as string 1.
        in.InsertString(0, kStateClipName);
        const bool loads = seed.bytes[0] == 0 ? asAnimationInstance(fixture.managers.clips->load(kStateClipName, 1, false), false).LoadState(in)
                                              : asAnimationMixer::LoadStateDestroyed(in);
        // The names listed are the seeds that must load; any other seed must be refused, so a new
        // loadable seed has to be added here.
        EXPECT_EQ(loads, seed.name == "instance.bin" || seed.name == "instance_wide.bin" || seed.name == "destroyed.bin") << seed.name;
    }
}

}  // namespace
}  // namespace tvk::test
