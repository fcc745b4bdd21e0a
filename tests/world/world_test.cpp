// The world's object registry and per-frame pass: adding and removing with link notifications,
// the advance list with its deferred changes, the reset bin, pausing and teardown.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "objects/BaseObject.h"
#include "objects/ClipObject.h"
#include "foundation/BuildSwitches.h"
#include "support/LevelFixture.h"
#include "support/WorldFakes.h"
#include "world/World.h"

using tvk::test::TestObject;

namespace {

// Drives a World frame by frame with test objects whose callbacks change the world from inside the
// pass, then checks their counters, the world's lists and the number of live objects. Spawn adds
// an object to the world and to the advance list, and the world owns it from then on unless a test
// removes or deletes it. WorldSeamTest adds recorders that write the calls leaving the world into
// one shared trace, so that the order of a frame's steps can be compared as a list. Its tests
// clear the trace before an action whose exact calls they check.
class WorldTest : public ::testing::Test {
protected:
    WorldTest() : world(true) { world.SetTimeSpeed(20.0f); }  // 0.05 s per frame

    // A new object with the id, in the world and registered for the per-frame pass.
    TestObject* Spawn(uint32_t id)
    {
        // Objects enter the advance list in the order they are spawned, and several tests rely on
        // who comes first. The id is set before the object is added, and must not belong to
        // another object still alive.
        auto* object = new TestObject();
        object->SetID(id);
        world.AddObjectToWorld(object, false);
        world.RegisterObjectToAdvanceTime(object);
        return object;
    }

    // Declared before the world, so it is still there while the world deletes its objects.
    tvk::test::ObjectStatics statics;
    World world;
};

}  // namespace

TEST_F(WorldTest, AFullWorldIsTheCurrentWorld)
{
    EXPECT_EQ(g_world, &world);
    EXPECT_EQ(World::GetWorld(), &world);
    EXPECT_EQ(BaseObject::GetWorld(), &world);
    {
        // A world made with false does not take the place of the current one, even while it
        // exists.
        World light(false);
        EXPECT_EQ(g_world, &world);
    }
    EXPECT_EQ(world.GetMapVersion(), 42u);
}

TEST_F(WorldTest, AnObjectAddedDuringThePassIsAdvancedInTheSameFrame)
{
    TestObject* gun = Spawn(1);
    TestObject* bullet = nullptr;
    gun->on_advance = [&](TestObject&) {
        // Lets only the first call make a bullet; otherwise a new one would appear in each frame.
        if (bullet) return;
        bullet = new TestObject();
        bullet->GenerateID();
        world.AddObjectToWorld(bullet, false);
        // The list grows while it is being walked. The bullet lands behind the gun, so the same
        // pass still reaches it.
        world.RegisterObjectToAdvanceTime(bullet);
    };
    world.AdvanceTime();
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->advances, 1);
    EXPECT_EQ(bullet->after_advances, 1);
    // 1 second divided by the time speed of 20.
    EXPECT_FLOAT_EQ(bullet->last_step, 0.05f);
}

TEST_F(WorldTest, AnObjectUnregisteredDuringThePassFinishesTheFrameAndLeavesAfterIt)
{
    TestObject* a = Spawn(1);
    TestObject* b = Spawn(2);
    // Removal during the pass is only noted; the list itself changes after the after-advance
    // calls, which is why the object still gets its own.
    a->on_advance = [&](TestObject& self) { world.UnregisterObjectFromAdvanceTime(&self); };
    world.AdvanceTime();
    EXPECT_EQ(a->after_advances, 1);
    EXPECT_FALSE(world.IsObjectInAdvanceTime(a));
    EXPECT_EQ(world.GetAdvanceList().GetCount(), 1);
    world.AdvanceTime();
    EXPECT_EQ(a->advances, 1);
    // Two frames have run: b took part in both, the removed object only in the first.
    EXPECT_EQ(b->advances, 2);

    // Registering again in the same pass cancels one removal.
    world.RegisterObjectToAdvanceTime(a);
    // The on_advance set above still asks for a removal in each frame; this registration, made
    // later in the same frame, cancels it.
    a->on_after_advance = [&](TestObject& self) { world.RegisterObjectToAdvanceTime(&self); };
    world.AdvanceTime();
    EXPECT_TRUE(world.IsObjectInAdvanceTime(a));
    // Registered again, the object stands behind b at index 1, and the cancelled removal leaves it
    // there.
    EXPECT_EQ(world.GetAdvanceList().Find(a), 1);

    // Removals are counted: two requests less the one that on_after_advance cancels leave one, so
    // the object goes.
    a->on_advance = [&](TestObject& self) {
        world.UnregisterObjectFromAdvanceTime(&self);
        world.UnregisterObjectFromAdvanceTime(&self);
    };
    world.AdvanceTime();
    EXPECT_FALSE(world.IsObjectInAdvanceTime(a)) << "two removals, one cancelled";
    EXPECT_EQ(world.GetAdvanceList().Find(a), -1);
}

TEST_F(WorldTest, TheResetBinDeletesEachObjectOnceAtTheEndOfTheFrame)
{
    TestObject* a = Spawn(1);
    TestObject* b = Spawn(2);
    // The two objects are linked to each other, so the first deletion happens while the other
    // still has a link to it.
    b->LinkObject(1, 1);
    a->LinkObject(2, -1);
    const int live = TestObject::s_live;
    world.AddToResetBin(b);
    // Binned twice on purpose; a second entry would mean a second delete.
    world.AddToResetBin(b);
    bool b_gone_before_after_pass = false;
    a->on_advance = [&](TestObject& self) {
        // The object bins itself inside its own callback, so it has to outlive the call. It comes
        // before b in the list, and b, binned before the frame, must still be alive at this point.
        world.AddToResetBin(&self);
        b_gone_before_after_pass = TestObject::s_live < live;
    };
    world.AdvanceTime();
    EXPECT_FALSE(b_gone_before_after_pass);
    // Both objects are gone, and b counts once in spite of its two requests.
    EXPECT_EQ(TestObject::s_live, live - 2);
    EXPECT_EQ(world.GetObjectList().GetCount(), 0);
    EXPECT_EQ(world.GetAdvanceList().GetCount(), 0);
    EXPECT_EQ(world.GetResetBin().GetCount(), 0);
    EXPECT_EQ(BaseObject::GetObjectFromID(1), nullptr);
}

TEST_F(WorldTest, EnteringAndLeavingTheWorldKeepsLinksTwoSided)
{
    TestObject* a = Spawn(1);
    TestObject* b = Spawn(2);
    auto* c = new TestObject();
    c->SetID(3);
    c->LinkObject(1, 1);
    c->LinkObject(2, -1);
    c->LinkObject(9, 1);  // no such object
    // With true the world tells the linked objects, which then get a link back; Spawn passes false
    // and skips this.
    world.AddObjectToWorld(c, true);
    ASSERT_EQ(a->FindLinkedObject(3), 0);
    // The link back has the opposite direction: c points to object 1 with 1 and gets -1 there, and
    // its -1 towards object 2 becomes 1.
    EXPECT_EQ(a->GetLinkDirection(0), -1);
    EXPECT_EQ(b->GetLinkDirection(b->FindLinkedObject(3)), 1);
    world.AddObjectToWorld(c, true);
    EXPECT_EQ(world.GetObjectList().GetCount(), 3) << "an object is in the list once";

    world.RemoveObjectFromWorld(c, true);
    EXPECT_FALSE(c->IsInWorld());
    EXPECT_EQ(a->FindLinkedObject(3), -1);
    EXPECT_EQ(b->FindLinkedObject(3), -1);
    // The link to the missing id 9 counts too: neither entering nor leaving the world drops it.
    EXPECT_EQ(c->GetLinkedObjectsCount(), 3) << "the removed object keeps its own links";
    // Once removed, the object no longer belongs to the world, so the test has to delete it.
    delete c;
}

TEST_F(WorldTest, DeletingAnObjectTakesItOutOfEveryList)
{
    TestObject* a = Spawn(1);
    TestObject* b = Spawn(2);
    TestObject* c = Spawn(3);
    // Puts c in three lists at once: the objects, the advance list and the reset bin.
    world.AddToResetBin(c);
    a->on_advance = [&](TestObject&) {
        if (b) {
            // Both deleted objects stand behind the running one in the list being walked, so the
            // pass has yet to come to them.
            delete b;  // not through the reset bin, but the world must not touch it again
            b = nullptr;
            delete c;
            c = nullptr;
        }
    };
    world.AdvanceTime();
    EXPECT_EQ(world.GetObjectList().GetCount(), 1);
    EXPECT_EQ(world.GetAdvanceList().GetCount(), 1);
    EXPECT_EQ(a->after_advances, 1);
}

TEST_F(WorldTest, AnObjectDeletedWhileInTheResetBinLeavesTheBin)
{
    struct Case {
        const char* how;
        void (*bin_then_delete)(World& world, TestObject* object);
    };
    const Case cases[] = {
        // A script resets an object it made and then releases it.
        {"Reset then scRelease",
         [](World&, TestObject* object) {
             // After scCreate the release is what deletes the object, while the reset before it
             // has already put it in the bin.
             object->scCreate();
             object->Reset();
             object->scRelease();
         }},
        {"removed, binned, deleted",
         [](World& world, TestObject* object) {
             world.RemoveObjectFromWorld(object, true);
             // Here the object is in the bin without being in the world, so its deletion cannot
             // rely on membership of the world to clear the bin.
             world.AddToResetBin(object);
             delete object;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TestObject* keeper = Spawn(1);
        // Counted before the second object is spawned, so its making and its deletion must cancel
        // out.
        const int live = TestObject::s_live;
        c.bin_then_delete(world, Spawn(2));
        EXPECT_EQ(TestObject::s_live, live);
        // Empties the bin; a pointer left there would be deleted again in this frame.
        world.AdvanceTime();
        EXPECT_EQ(TestObject::s_live, live) << "nothing is deleted twice";
        EXPECT_EQ(world.GetResetBin().GetCount(), 0);
        EXPECT_EQ(keeper->advances, 1);
        // Frees id 1 for the next case, which spawns a keeper of its own.
        delete keeper;
    }
}

TEST_F(WorldTest, APausedWorldDoesNothingAndResumesWithASmallStep)
{
    TestObject* a = Spawn(1);
    world.AdvanceTime();
    const float time = world.GetTimeValue();
    world.Pause(true);
    world.AdvanceTime();
    EXPECT_EQ(a->advances, 1);
    // Compared exactly, since the clock must not move at all during the pause.
    EXPECT_EQ(world.GetTimeValue(), time);
    world.Pause(false);
    world.AdvanceTime();
    EXPECT_EQ(a->advances, 2);
    // The time spent in the pause is not handed over as one long step.
    EXPECT_LE(a->last_step, 0.25f);
}

TEST_F(WorldTest, PostLoadUpdateReachesRegisteredObjectsOnly)
{
    TestObject* a = Spawn(1);
    auto* idle = new TestObject();
    // In the world but not registered, which is the only difference that counts here.
    world.AddObjectToWorld(idle, true);
    world.postLoadUpdate();
    EXPECT_EQ(a->post_load_updates, 1);
    EXPECT_EQ(idle->post_load_updates, 0);
}

TEST_F(WorldTest, InitializingResolvesLinksAndRaisesOnInitialized)
{
    TestObject* a = Spawn(1);
    TestObject* b = Spawn(2);
    a->LinkObject(2, 1);
    // No object has id 5, so initializing drops this link, while the one to object 2 stays and
    // gets its pointer.
    a->LinkObject(5, 1);
    b->LinkObject(1, -1);
    a->SetApplyToLinked(true);
    world.Initialize(nullptr, 42);
    EXPECT_EQ(a->GetLinkedObjectsCount(), 1);
    EXPECT_EQ(a->GetLinkList()[0].linked_object, b);
    EXPECT_FALSE(a->GetApplyToLinked());
    EXPECT_EQ(a->events, (std::vector<std::string>{"OnInitialized"}));
    EXPECT_TRUE(world.GetInitialized());
    EXPECT_TRUE(world.IsPaused()) << "the clock waits for a game state to start it";
}

TEST_F(WorldTest, TheWorldDeletesItsObjectsWhenItGoes)
{
    const int live = TestObject::s_live;
    {
        // A light world owns its objects just as a full one does.
        World level(false);
        for (uint32_t id = 10; id < 20; ++id) {
            auto* object = new TestObject();
            object->SetID(id);
            level.AddObjectToWorld(object, true);
            level.RegisterObjectToAdvanceTime(object);
        }
        EXPECT_EQ(TestObject::s_live, live + 10);
    }
    EXPECT_EQ(TestObject::s_live, live);
    // Nothing was added to the fixture's own world, so the count over all objects must come back
    // to zero.
    EXPECT_EQ(BaseObject::EnumObjectCount(), 0);
}

// ---- The frame order and the level's bookkeeping, through the seams ----------------------------

namespace {

using tvk::test::RecordingGameFlow;
using tvk::test::RecordingWorldSeam;
using tvk::test::WorldTrace;

// The recorders are built after the base's world and destroyed before it, so the world's own
// construction and teardown leave nothing in the trace. They refer to the trace, which is
// therefore declared first.
class WorldSeamTest : public WorldTest {
protected:
    WorldTrace trace;
    RecordingWorldSeam seam{trace};
    RecordingGameFlow flow{trace};
};

}  // namespace

TEST_F(WorldSeamTest, TheFrameRunsItsStepsInOrder)
{
    TestObject* a = Spawn(1);
    TestObject* doomed = Spawn(2);
    a->on_advance = [&](TestObject&) { trace.push_back("advance a"); };
    a->on_after_advance = [&](TestObject&) { trace.push_back("after a"); };
    doomed->on_advance = [&](TestObject& self) {
        trace.push_back("advance doomed");
        // Binned during its advance, the object still gets its after-advance call and is deleted
        // between the particles and the dialogue.
        world.AddToResetBin(&self);
    };
    doomed->on_after_advance = [&](TestObject&) { trace.push_back("after doomed"); };
    doomed->on_destructor = [&](TestObject&) { trace.push_back("doomed deleted"); };
    trace.clear();
    world.AdvanceTime();
    EXPECT_EQ(trace, (WorldTrace{"begin frame", "advance a", "advance doomed", "effects", "ai", "emitters", "after a",
                                 "after doomed", "particles", "doomed deleted", "dialogue", "noise", "controller"}));
    trace.clear();
    world.Pause(true);
    world.AdvanceTime();
    EXPECT_EQ(trace, (WorldTrace{"level paused"})) << "a paused world runs no step";
}

TEST_F(WorldSeamTest, ACheckpointRequestReachesTheGameStateOnlyWithALivePlayer)
{
    // This only raises a flag; the next frame acts on it and clears it.
    world.SaveCheckpoint();
    EXPECT_TRUE(world.IsSaveRequest());
    world.AdvanceTime();
    EXPECT_FALSE(world.IsSaveRequest()) << "cleared even without a player";
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "want checkpoint"), 0);

    seam.player_alive = true;
    world.SaveCheckpoint();
    world.AdvanceTime();
    // Exactly one: the earlier request was dropped for want of a player, not kept until one was
    // alive.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "want checkpoint"), 1);

    g_is_editor_version = true;
    world.SaveCheckpoint();
    EXPECT_FALSE(world.IsSaveRequest()) << "the editor saves no checkpoints";
    trace.clear();
    // The hunt save does not wait for a frame: outside the editor it is recorded at once, as the
    // last check shows.
    world.SaveHuntCheckpoint();
    EXPECT_TRUE(trace.empty());
    // The switch is global and would otherwise stay on for the tests that follow.
    g_is_editor_version = false;
    world.SaveHuntCheckpoint();
    EXPECT_EQ(trace, (WorldTrace{"map progress saved"}));
}

TEST_F(WorldSeamTest, TheLevelTimerFinishesAndHidesItsHud)
{
    world.AdvanceTime();
    trace.clear();
    // Frames last 0.05 s: two make 0.10 s and leave the timer running, the third makes 0.15 s and
    // ends it.
    world.TimerStart(0.12f);
    EXPECT_TRUE(world.IsTimerRunning());
    EXPECT_NEAR(world.GetTimerTime(), 0.12f, 1e-6);
    EXPECT_FALSE(world.TimerFinished());
    world.AdvanceTime();
    world.AdvanceTime();
    EXPECT_TRUE(world.IsTimerRunning()) << "0.10 s of 0.12 s";
    world.AdvanceTime();
    EXPECT_TRUE(world.TimerFinished());
    EXPECT_FALSE(world.IsTimerRunning());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "hud timer on"), 1);
    // The HUD is told once at the start and once at the end, not in each frame.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "hud timer off"), 1);
}

TEST_F(WorldSeamTest, TheCrosshairFollowsTheMeanOfItsLastFourMaximaAtFiveUnitsASecond)
{
    world.SetCrossHairMaxSize(3.0f);
    // One new value of four: (3 + 1 + 1 + 1) / 4 = 1.5 when the other three are 1. Three more
    // calls make all four 3.
    EXPECT_FLOAT_EQ(world.GetCrossHairMaxSize(), 1.5f);
    for (int i = 0; i < 3; ++i) world.SetCrossHairMaxSize(3.0f);
    EXPECT_FLOAT_EQ(world.GetCrossHairMaxSize(), 3.0f);
    world.SetCrossHairMaxSize(3.0f);
    EXPECT_FLOAT_EQ(world.GetCrossHairMaxSize(), 3.0f) << "the oldest value left the mean";

    // 0.1 s at 5 units a second moves the size by 0.5, here from 1.0 to 1.5.
    world.ComputeCrosshairSizing(0.1f);
    EXPECT_FLOAT_EQ(world.GetCrossHairSize(), 1.5f);
    // A full second would add 5 and give 6.5, so the size stops at the maximum of 3.
    world.ComputeCrosshairSizing(1.0f);
    EXPECT_FLOAT_EQ(world.GetCrossHairSize(), 3.0f) << "never past the maximum";
    world.SetCrossHairSize(4.0f);
    world.ComputeCrosshairSizing(0.1f);
    // A size above the maximum shrinks at the same speed: 4.0 - 0.5 = 3.5.
    EXPECT_FLOAT_EQ(world.GetCrossHairSize(), 3.5f);

    world.SetCrossHairStatus(2);
    // Switching auto-aim off also resets the crosshair status, so nothing else has to clear it.
    world.SetAutoAimEnabled(false);
    EXPECT_EQ(world.GetCrossHairStatus(), 0);
    EXPECT_FALSE(world.GetAutoAimEnabled());
}

TEST_F(WorldSeamTest, ActorCountLimitIgnoresOneOrLess)
{
    world.SetActorCountLimit(1);
    // The request for 1 is ignored and the limit set before it stays.
    EXPECT_EQ(world.GetActorCountLimit(), 65536);
    world.SetActorCountLimit(2);
    EXPECT_EQ(world.GetActorCountLimit(), 2);
}

TEST_F(WorldSeamTest, TheBotToBotDamageRatioIsTheGameParametersUntilTheLevelSetsOne)
{
    EXPECT_FLOAT_EQ(world.GetBotToBotDamageRatio(), 0.1f);
    world.SetBotToBotDamageRatio(0.5f);
    EXPECT_FLOAT_EQ(world.GetBotToBotDamageRatio(), 0.5f);
    // Initializing drops the level's own ratio, so a level that wants one has to set it after this
    // call.
    world.Initialize(nullptr, 42);
    EXPECT_FLOAT_EQ(world.GetBotToBotDamageRatio(), 0.1f) << "a new level starts without its own";
}

TEST_F(WorldSeamTest, ASkippedCutsceneFrameAdvancesObjectsButNotEmittersOrAmbientSounds)
{
    // The AI's step is recorded: the skip gives it a tenth of a second whatever the clock says.
    struct AIStep : tvk::WorldSeam {
        // The recorder is active just as long as the local variable lives. It works beside the
        // fixture's seam, which still writes "ai" into the trace.
        AIStep() { Install(this); }
        ~AIStep() override { Uninstall(this); }
        void AdvanceAI(float step) override { steps.push_back(step); }
        std::vector<float> steps;
    } ai;
    world.AdvanceTime();
    // The world is paused and its clock runs on its fixed step, as the skip drives it.
    world.Pause(true);
    world.SetTimePause(false);
    TestObject* actor = Spawn(1);
    TestObject* emitter = Spawn(2);
    emitter->SetType(OT_PARTICLE_EMITTER);
    TestObject* ambient = Spawn(3);
    ambient->SetType(OT_AMBIENT_SOUND);
    TestObject* leaving = Spawn(4);
    // Stands directly behind the leaving object: removing that one from the list during the walk
    // would shift this one into its place and pass it over.
    TestObject* after_leaving = Spawn(5);
    TestObject* binned = Spawn(6);
    leaving->on_advance = [&](TestObject& self) { world.UnregisterObjectFromAdvanceTime(&self); };
    binned->on_advance = [&](TestObject& self) { world.AddToResetBin(&self); };
    // Shorter than one step of 0.05 s, so the timer runs out within the single skipped frame.
    world.TimerStart(0.01f);
    world.SaveCheckpoint();
    seam.player_alive = true;
    // Drops the ordinary frame's step and the calls recorded while setting up, so only the skip is
    // measured.
    ai.steps.clear();
    trace.clear();

    world.AdvanceTimeCutsceneSkip();
    EXPECT_EQ(actor->advances, 1) << "the skip runs while the world is paused";
    EXPECT_EQ(actor->after_advances, 1);
    EXPECT_FLOAT_EQ(actor->last_step, 0.05f);
    EXPECT_EQ(emitter->advances + emitter->after_advances + ambient->advances + ambient->after_advances, 0);
    EXPECT_EQ(leaving->after_advances, 1) << "an object leaving finishes the skipped frame";
    EXPECT_EQ(after_leaving->advances, 1) << "and the object after it is not passed over";
    EXPECT_FALSE(world.IsObjectInAdvanceTime(leaving));
    EXPECT_EQ(BaseObject::GetObjectFromID(6), nullptr) << "the reset bin is emptied";
    // The AI gets 0.1 s although the objects above were given 0.05 s.
    EXPECT_EQ(ai.steps, (std::vector<float>{0.1f}));
    EXPECT_FALSE(world.IsTimerRunning()) << "the timer is checked";
    EXPECT_FALSE(world.IsSaveRequest());
    EXPECT_EQ(trace, (WorldTrace{"begin frame", "ai", "hud timer off", "want checkpoint"}))
        << "no effects, emitters, particles, dialogue, noise or global controller";
}

TEST_F(WorldSeamTest, LevelEndRequestsGoToTheSinglePlayerState)
{
    struct Case {
        const char* what;
        bool rules;
        std::string next_map;
        int next_level;
        void (*request)(World&);
        WorldTrace expected;
    };
    // The first case has a next map and a level set, so only the missing rules can account for the
    // empty trace. LevelEnd and the gallery report 1, while LevelPartEnd passes its own argument
    // on.
    const Case cases[] = {
        {"no rules: nothing", false, "maps\\b", 2, [](World& w) { w.LevelEnd(); }, {}},
        {"the last level: only the level end", true, "", 0, [](World& w) { w.LevelEnd(); },
         {"player stops", "sp LevelEnd=1"}},
        {"a next level: its checkpoint first", true, "maps\\b", 2, [](World& w) { w.LevelEnd(); },
         {"player stops", "sp StartupCheckpoint=", "sp SaveInventory=true", "sp HideSaving=", "sp SaveMap=maps\\b",
          "want checkpoint", "sp LevelEnd=1"}},
        {"the first level after: no inventory", true, "maps\\b", 1, [](World& w) { w.LevelEnd(); },
         {"player stops", "sp StartupCheckpoint=", "sp SaveInventory=false", "sp HideSaving=", "sp SaveMap=maps\\b",
          "want checkpoint", "sp LevelEnd=1"}},
        {"a level part", true, "", 0, [](World& w) { w.LevelPartEnd(3); }, {"player stops, inventory stored", "sp LevelEnd=3"}},
        {"a shooting gallery", true, "", 0, [](World& w) { w.ShootingGalleryEnd(); },
         {"sp ShootingGallery=", "player stops", "sp LevelEnd=1"}},
    };
    for (const Case& c : cases) {
        flow.has_rules = c.rules;
        flow.next_map = c.next_map;
        flow.next_level = c.next_level;
        // The same world serves all the cases, so what the previous one recorded has to go first.
        trace.clear();
        c.request(world);
        EXPECT_EQ(trace, c.expected) << c.what;
    }
}

TEST_F(WorldSeamTest, AMessageBoxPausesTheWorldUntilItCloses)
{
    // The pause is lifted by closing the box; no call to resume the world is needed.
    world.ShowMessageBox(100074);
    EXPECT_TRUE(world.IsPaused());
    flow.CloseMessageBox();
    EXPECT_FALSE(world.IsPaused());

    trace.clear();
    world.ShowGuiPage(true, "no_such_page", "text");
    EXPECT_TRUE(world.IsPaused()) << "a page the GUI does not have still pauses";
    // Without a page name the call returns before it looks at the pause flag, so the false does
    // not resume the world.
    world.ShowGuiPage(false, nullptr, nullptr);
    EXPECT_TRUE(world.IsPaused()) << "no page: nothing at all";
    world.ShowGuiPage(false, "hint", nullptr);
    EXPECT_FALSE(world.IsPaused());
    EXPECT_EQ(trace, (WorldTrace{"level paused", "page no_such_page text", "level resumed", "page hint"}));
}

TEST_F(WorldSeamTest, RenderingWithoutACameraOnlyClearsTheFrame)
{
    trace.clear();
    world.Render();
    // The clear is the only call recorded: without a camera no other step of the rendering is
    // reached.
    EXPECT_EQ(trace, (WorldTrace{"clear 4278190080"}));
}

TEST_F(WorldSeamTest, RenderingFromACameraClearsTheFrameWhileNothingDrawsIt)
{
    ClipObject camera;
    world.SetCurrentCamera(&camera);
    trace.clear();
    world.Render();
    // The camera is a local, while the world outlives the test body, so the pointer is taken back
    // before the camera goes.
    world.SetCurrentCamera(nullptr);
    ASSERT_FALSE(trace.empty());
    // Only the last entry is checked, since drawing from a camera may record other calls before
    // the clear.
    EXPECT_EQ(trace.back(), "clear 4278190080") << "no earlier frame stays on screen";
}

TEST_F(WorldSeamTest, TheTimeScaleReachesTheSounds)
{
    trace.clear();
    world.SetTimeScale(0.5f);
    EXPECT_FLOAT_EQ(world.GetTimeScale(), 0.5f);
    // The sounds are told by the setter itself; no frame has to run first.
    EXPECT_EQ(trace, (WorldTrace{"sound time scale 0.500000"}));
}
