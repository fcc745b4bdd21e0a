// Action points: their properties and event answers, playing their animation for a bot in place
// (start offset, the first play after a spawn, a looping point without animation holding its user
// and fidgeting, turning to the player), loading on demand, the save record with the restore of
// the user's placement, the script classes, and level records through the factory.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/behaviour/PointRecordSeeds.h"
#include "ai/behaviour/PointUseFixture.h"
#include "ai/navigation/AIActionPointStages.h"
#include "ai/navigation/NavFindFixtures.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/PathGraph.h"
#include "anim/asAnimationInstance.h"
#include "objects/ObjectTypes.h"
#include "script/ScriptBinding.h"
#include "support/PathGraphFixture.h"
#include "support/SavedPart.h"
#include "support/ScriptCases.h"
#include "support/TestSupport.h"

namespace tvk::test {
namespace {

// Drives action points one frame at a time with a bot on a real AI controller, then checks the
// point's own state against what the character's mixer plays and where the character stands. Most
// tests share one order: set the point's properties, `InitializeFromAI` to ask for the animation,
// `settle` to finish the load, `Spawn` to put the bot in place, then `Step`, which updates the
// point before the character. Save records are made from a point in use and from a freed one, and
// loaded into new points. The last test needs no bot: it builds a path graph from four linked
// points.
class ActionPointTest : public ::testing::Test {
protected:
    ActionPointTest()
    {
        // 121 frames at 30 a second span 120 intervals, so the clip lasts 4 s; the play-time
        // checks below count on that length.
        rig.anim.WriteClip("anims/ai/look_around.ani", AIClip(121));
        point.setAnimation(baseString("Anims/AI/Look_Around.ani"));
        point.setActions(1);
        // The bot starts at the origin, about 1.4 m away, so it is in position only once `Spawn`
        // has moved it.
        PlacePoint(point, 1.0f, 1.0f, 0.0f);
    }
    // The stages are static and would otherwise carry over into the next test.
    ~ActionPointTest() override { AIActionPointStages::Destroy(); }

    // Loads the animation through the bot's controller and puts the bot on the point.
    void SpawnOnPoint()
    {
        // The order matters: the animation id is read only after `settle` has completed the load,
        // and `Spawn` marks the point as spawned only when its animation is known. A failed ASSERT
        // leaves this helper, not the test that called it.
        point.InitializeFromAI(&rig.bot);
        rig.anim.settle();
        ASSERT_NE(point.GetAnimationID(), -1);
        point.Spawn(&rig.bot);
        ASSERT_TRUE(point.IsInPosition());
    }

    PointUseRig rig;
    // Declared after the rig, so it is destroyed first, while the bot it may still hold exists.
    UsePoint<AIActionPoint> point;
};

TEST_F(ActionPointTest, PropertiesStartAtTheirDefaultsAndTheEditorsNoneNamesNoTree)
{
    // A point no bot or AI has touched, so these are the constructor's values. The fixture's point
    // serves only for the path check further down.
    AIActionPoint fresh;
    EXPECT_EQ(fresh.GetType(), OT_AI_ACTION_POINT);
    EXPECT_STREQ(fresh.getObjTypeName(), "AIActionPoint");
    EXPECT_TRUE(fresh.GetUseDirection());
    EXPECT_TRUE(fresh.GetAnimationPhysics());
    EXPECT_TRUE(fresh.GetUseEnter());
    EXPECT_TRUE(fresh.getForcePosition());
    EXPECT_EQ(fresh.GetUseLeave(), AITM_NONE);
    EXPECT_FALSE(fresh.IsPathPoint());
    EXPECT_FALSE(fresh.GetSpawn());
    EXPECT_FALSE(fresh.GetLoop());
    EXPECT_EQ(fresh.GetAnimationID(), -1);
    EXPECT_EQ(fresh.GetAnimationName(), nullptr);
    EXPECT_EQ(fresh.getAnimSpeed(), 1.0f);
    // The fidget test relies on this starting value for its first reset.
    EXPECT_EQ(fresh.GetIdleTimer(), 0.2f);
    EXPECT_EQ(fresh.GetUsage(), 0);
    for (const char* name : {"Path Point", "Use direction", "Turn to player", "Use physics", "Spawn", "Loop",
                             "Force position", "Use Enter", "Leave method", "Animation", "Animation speed",
                             "Animation offset", "Alert", "Nervous", "Dynamic load", "Animation XML",
                             "Pathgraph connection", "Disable IK", "Disable IK - body rotations", "Usage",
                             "Animations Pack", "Actions"})
        EXPECT_TRUE(fresh.hasProperty(baseString(name))) << name;

    // The fixture gave the name with capitals and forward slashes; it reads back in lower case
    // with backslashes.
    EXPECT_STREQ(point.GetAnimationName(), "anims\\ai\\look_around.ani") << "a normalised path";
    // Both the bare pattern and the empty text read back as null. The real name set between them
    // shows that the empty text clears a stored name and doesn't just leave the default.
    SetNavProperty(fresh, "Animation XML", ORRIM_PROPERTY_STRING, "*.xml");
    EXPECT_EQ(fresh.GetAnimXMLFileName(), nullptr);
    SetNavProperty(fresh, "Animation XML", ORRIM_PROPERTY_STRING, "trees/sit.xml");
    EXPECT_STREQ(fresh.GetAnimXMLFileName(), "trees/sit.xml");
    SetNavProperty(fresh, "Animation XML", ORRIM_PROPERTY_STRING, "");
    EXPECT_EQ(fresh.GetAnimXMLFileName(), nullptr);
    SetNavProperty(fresh, "Leave method", ORRIM_PROPERTY_INT, "1");
    EXPECT_EQ(fresh.GetUseLeave(), AITM_TRANSITION);
}

TEST_F(ActionPointTest, AlertAndNervousBotsGetThePointsOwnHandling)
{
    // Four different answers, so a kind that read another kind's setting would fail. The two enemy
    // kinds have no setting here and must come out as ignored.
    point.setAlertHandling(AIPEH_FREE_AI);
    point.setNervousHandling(AIPEH_SCRIPT_EVENT);
    point.setEventNeedChange(AIPEH_NEXT_POINT_ONLY);
    point.setEventOnActivate(AIPEH_STORE_AND_FREE_AI);
    const struct {
        uint8_t kind;
        EAIPointEventHandling expected;
    } kCases[] = {
        {AIPEK_ALERT, AIPEH_FREE_AI},          {AIPEK_NERVOUS, AIPEH_SCRIPT_EVENT},
        {AIPEK_NOT_VALID, AIPEH_NEXT_POINT_ONLY}, {AIPEK_ACTIVATE, AIPEH_STORE_AND_FREE_AI},
        {AIPEK_ENEMY_FAR, AIPEH_IGNORE},       {AIPEK_ENEMY_ARC_CLOSE, AIPEH_IGNORE},
    };
    for (const auto& c : kCases) EXPECT_EQ(point.GetEventHandling(c.kind), c.expected) << int(c.kind);
}

TEST_F(ActionPointTest, ASinglePlayStartsAtTheOffsetAndALoopFromTheStart)
{
    // Set before the first step, because that step starts the animation.
    point.setAnimStartTime(2.0f);
    SpawnOnPoint();
    rig.Step(point);
    EXPECT_EQ(point.GetActionState(), AIPointBase::kActionPlaying);
    EXPECT_TRUE(rig.AI().IsPlayingSpecial());
    EXPECT_NEAR(rig.PlayingTime(), 2.0f, 0.1f) << "two seconds in";
    int steps = 0;
    // The limit of 120 steps is the full 4 s. Starting 2 s in, the play should end after about 60
    // steps, and the 0.2 s tolerance allows roughly 54 to 66; a play from the start would take
    // about twice as long.
    for (; steps < 120 && !point.IsFinished(); ++steps) rig.Step(point);
    EXPECT_TRUE(point.IsFinished());
    EXPECT_NEAR(steps * PointUseRig::kStep, 2.0f, 0.2f) << "the rest of the 4 s animation";
    // Frees the bot, which the looping point takes next.
    point.ResetBot();

    UsePoint<AIActionPoint> loop;
    loop.setAnimation(baseString("anims/ai/look_around.ani"));
    loop.setLoop(true);
    loop.setAnimStartTime(2.0f);
    PlacePoint(loop, 1.0f, 1.0f, 0.0f);
    loop.InitializeFromAI(&rig.bot);
    // No `settle` comes first: the same file was already loaded for the first point.
    loop.Spawn(&rig.bot);
    rig.Step(loop);
    // `PlayingTime` gives -1 when nothing plays, so a value near 0 also proves that the loop has
    // started.
    EXPECT_NEAR(rig.PlayingTime(), 0.0f, 0.1f) << "a loop ignores the offset";
    // 150 steps are 5 s, past the end of the 4 s clip, so a single play would have finished by
    // now.
    for (int i = 0; i < 150; ++i) rig.Step(loop);
    EXPECT_FALSE(loop.IsFinished()) << "a loop never finishes by itself";
}

TEST_F(ActionPointTest, OnlyTheFirstPlayAfterASpawnStartsUnblended)
{
    SpawnOnPoint();
    EXPECT_TRUE(point.IsSpawned()) << "the animation is known";
    rig.Step(point);
    EXPECT_FALSE(point.IsSpawned()) << "used by the first play";

    UsePoint<AIActionPoint> unknown;
    unknown.setAnimation(baseString("anims/ai/missing.ani"));
    unknown.InitializeFromAI(&rig.bot);
    rig.anim.settle();
    // With no animation known, `Spawn` leaves the spawned mark unset, so there is no unblended
    // first play to use up.
    unknown.Spawn(&rig.bot);
    EXPECT_FALSE(unknown.IsSpawned());
    rig.Step(unknown);
    EXPECT_TRUE(unknown.IsFinished()) << "an animation the controller cannot load finishes at once";
}

TEST_F(ActionPointTest, ALoopWithoutAnimationPullsItsUserBackAndFidgets)
{
    point.setAnimation(baseString("none.ani"));
    point.setLoop(true);
    point.InitializeFromAI(&rig.bot);
    point.Spawn(&rig.bot);
    // Must follow `Spawn`, which would put the bot back on the point.
    rig.Place(1.0f, 3.0f, 0.0f);  // 2 m off the point
    // This step comes before the distance is taken, so the pull is measured over exactly the 14
    // steps of the loop.
    rig.Step(point);
    const float start = rig.HorizontalDistanceTo(point);
    bool reset = false;
    for (int i = 0; i < 14; ++i) {
        const float before = point.GetIdleTimer();
        rig.Step(point);
        // The timer counts down, so a rise between two steps can only be a reset. From 0.2 s that
        // takes about 6 steps, well within the 14.
        if (point.GetIdleTimer() > before) {
            reset = true;
            EXPECT_GE(point.GetIdleTimer(), 0.1f);
            EXPECT_LT(point.GetIdleTimer(), 1.0f);
        }
    }
    // Unlike a loop with an animation, this one reports itself finished while it still holds its
    // user.
    EXPECT_TRUE(point.IsFinished());
    // 14 steps of 1/30 s at 1 m/s are about 0.47 m, so the bot is still well short of the point
    // and the pull hasn't ended early.
    EXPECT_NEAR(start - rig.HorizontalDistanceTo(point), 14 * PointUseRig::kStep, 0.05f) << "1 m/s";
    EXPECT_TRUE(reset) << "the first fidget after 0.2 s";
}

TEST_F(ActionPointTest, TurningToThePlayerTakesAtMostOneRadianASecond)
{
    // The player is 10 m along +x from the point while the bot faces +z, a quarter turn of about
    // 1.57 rad.
    rig.scene.AddPlayer(900)->SetPosition(VECTOR3(11.0f, 0.0f, 1.0f));
    point.setTurnToPlayer(true);
    SpawnOnPoint();
    rig.Place(1.0f, 1.0f, 0.0f);
    rig.Step(point);
    // Taken after the first step, so only the 15 steps that follow count. They last 0.5 s and
    // allow at most 0.5 rad, so the turn is still under way at the end.
    const float start = rig.AI().GetYaw();
    for (int i = 0; i < 15; ++i) rig.Step(point);
    const float turned = mtSubAngles(rig.AI().GetYaw(), start);
    EXPECT_GT(turned, 0.3f) << "towards the player on the right";
    EXPECT_LE(turned, 15 * PointUseRig::kStep * 1.0f + 1e-3f);
}

TEST_F(ActionPointTest, ADynamicPointLoadsItsAnimationOnlyOnRequest)
{
    point.setDynamicLoad(true);
    point.InitializeFromAI(&rig.bot);
    EXPECT_EQ(point.GetAnimationID(), -1) << "not loaded with the AI";
    EXPECT_FALSE(point.IsAnimationLoaded());
    point.LoadAnimation();
    // The request shows at once; the id and the loaded state are checked only after `settle`.
    EXPECT_TRUE(point.IsAnimationRequested());
    rig.anim.settle();
    EXPECT_TRUE(point.IsAnimationLoaded());
    EXPECT_NE(point.GetAnimationID(), -1);
    // Drops the request as well as the animation, so the point is back where it was before
    // `LoadAnimation`.
    point.DestroyAnimation();
    EXPECT_FALSE(point.IsAnimationRequested());
    EXPECT_EQ(point.GetAnimationID(), -1);

    // A point that is not dynamic ignores the requests.
    UsePoint<AIActionPoint> fixed;
    fixed.setAnimation(baseString("anims/ai/look_around.ani"));
    fixed.LoadAnimation();
    EXPECT_FALSE(fixed.IsAnimationRequested());
}

// The record of a point in use, and a point to load it into.
SavedPart SaveInUse(AIActionPoint& point, bool* ok)
{
    // Also used for a point whose bot was reset, which gives the record of a free point.
    return SavePart([&](scStream& s) { return point.SaveState(s); }, ok);
}

TEST_F(ActionPointTest, ARecordInUseLoadsBackWholeRestoresThePlacementAndFailsWhenCut)
{
    point.SetID(40);
    SpawnOnPoint();
    // Differs from the point's own place (1, 1) and yaw 0, so a restored placement can't be
    // mistaken for the bot being put on the point.
    rig.Place(1.5f, 1.25f, 0.5f);
    bool ok = false;
    const SavedPart part = SaveInUse(point, &ok);
    ASSERT_TRUE(ok);
    // The seed must equal the record just saved, so a change to the record's layout shows up here.
    EXPECT_EQ(SyncSeedFile("action_point_state", "in_use.bin", EncodeSavedPart(part)), EncodeSavedPart(part));
    // Releases the bot, so the next record is a free point's and the loaded point can take the bot
    // over.
    point.ResetBot();
    const SavedPart free_part = SaveInUse(point, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(SyncSeedFile("action_point_state", "free.bin", EncodeSavedPart(free_part)),
              EncodeSavedPart(free_part));

    UsePoint<AIActionPoint> loaded;
    loaded.SetID(40);
    loaded.setAnimation(baseString("anims/ai/look_around.ani"));
    ASSERT_TRUE(LoadPart(part, [&](scStream& s) { return loaded.LoadState(s); }));
    EXPECT_EQ(loaded.GetBot(), &rig.bot);
    EXPECT_EQ(loaded.GetUseStage(), AIPointBase::kUsePreparing) << "the use starts again";
    EXPECT_EQ(loaded.GetRestoreCountdown(), AIActionPoint::kRestoreDelay);
    // Moves the bot away from the saved placement, so the restore is visible.
    rig.Place(0.0f, 0.0f, 0.0f);
    // Updates the point alone, not through `Step`, so no character frame can move the bot between
    // the checks.
    loaded.AdvanceTime(PointUseRig::kStep);
    loaded.AdvanceTime(PointUseRig::kStep);
    EXPECT_NEAR(rig.AI().GetPosition().x, 0.0f, 0.01f) << "not before the third update";
    loaded.AdvanceTime(PointUseRig::kStep);
    EXPECT_NEAR(rig.AI().GetPosition().x, 1.5f, 0.01f);
    EXPECT_NEAR(rig.AI().GetPosition().z, 1.25f, 0.01f);
    EXPECT_NEAR(rig.AI().GetYaw(), 0.5f, 0.01f);
    EXPECT_EQ(loaded.GetRestoreCountdown(), 0);

    // A free point's record comes back byte for byte (one in use starts its use again).
    AIActionPoint free_back;
    free_back.SetID(40);
    ASSERT_TRUE(LoadPart(free_part, [&](scStream& s) { return free_back.LoadState(s); }));
    EXPECT_EQ(SaveInUse(free_back, &ok).data, free_part.data);

    // Tries every length from nothing to one byte short, each on a new point so that no earlier
    // partial load can affect the result.
    for (const SavedPart* whole : {&part, &free_part})
        for (size_t size = 0; size < whole->data.size(); ++size) {
            AIActionPoint cut;
            const std::vector<uint8_t> data(whole->data.begin(), whole->data.begin() + long(size));
            EXPECT_FALSE(LoadPart(*whole, data, [&](scStream& s) { return cut.LoadState(s); })) << size;
        }
}

TEST_F(ActionPointTest, ARecordCarryingTreeStateIsRefusedByAPointWithoutTree)
{
    point.SetID(41);
    bool ok = false;
    const SavedPart part = SavePart(
        [&](scStream& s) {
            // The qualified call writes just the base part of the record. The flag after it then
            // claims tree state, which a point without an animation XML can't take.
            const bool base = point.AIActionPointBase::SaveState(s);
            s.WriteFlag(true);
            return base;
        },
        &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(SyncSeedFile("action_point_state", "tree.bin", EncodeSavedPart(part)), EncodeSavedPart(part));
    AIActionPoint loaded;
    EXPECT_FALSE(LoadPart(part, [&](scStream& s) { return loaded.LoadState(s); }));
}

TEST_F(ActionPointTest, ScriptsSwitchThePointAndAskIt)
{
    ScriptTestState state;
    ScriptBinding<AIActionPoint>::Push(state.L(), &point, false);
    lua_setglobal(state.L(), "point");
    // This lock makes `IsLocked` answer true below. `IsFree` is true as well, since a lock is not
    // a user.
    point.SetLock(3);
    static const ScriptCase kCases[] = {
        {"return point.PathPoint, point.TurnToPlayer", true, "false, false"},
        {"point.PathPoint = true point.TurnToPlayer = true return point.PathPoint, point.TurnToPlayer", true,
         "true, true"},
        {"point.PathPoint = 1", false, "ActionPoint.PathPoint - expected boolean!"},
        {"point.TurnToPlayer = 'yes'", false, "ActionPoint.TurnToPlayer - expected boolean!"},
        {"return point:IsFree(), point:IsLocked()", true, "true, true"},
        {"return point:IsAnimationLoaded()", true, "false"},
        {"point:LoadResources() point:UnloadResources() return point:IsEnabled()", true, "true"},
    };
    // The cases share one point and depend on their order: the first reads the defaults that the
    // second changes. A case marked false expects the error text, not a result.
    ExpectScriptCases(state, kCases);
}

TEST_F(ActionPointTest, TheFactoryMakesActionPointsThatTakeTheirRecords)
{
    const std::vector<NamedInput> seeds = ActionPointRecordSeeds();
    for (const NamedInput& seed : seeds)
        EXPECT_EQ(SyncSeedFile("action_point_record", seed.name, seed.bytes), seed.bytes) << seed.name;
    const ObjectTypeEntry* entry = FindObjectType(OT_AI_ACTION_POINT);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->create, nullptr);
    // The factory hands over ownership, so the object is held at once and released even if a later
    // ASSERT ends the test.
    std::unique_ptr<BaseObject> object(entry->create());
    ASSERT_EQ(LoadPlacedRecordFile(*object, seeds[0].bytes.data(), seeds[0].bytes.size()), 0);
    // The cast relies on the type's entry making an `AIActionPoint`. The values checked below are
    // those of the first seed, so the order of the seeds matters.
    auto& patrol = static_cast<AIActionPoint&>(*object);
    EXPECT_STREQ(patrol.GetAnimationName(), "anims\\ai\\look_around.ani");
    EXPECT_EQ(patrol.getAnimStartTime(), 0.5f);
    EXPECT_EQ(patrol.GetEventHandling(AIPEK_ALERT), AIPEH_FREE_AI);
    EXPECT_EQ(patrol.GetAnimXMLFileName(), nullptr);
    EXPECT_EQ(patrol.GetUsage(), AIActionPoint::AIAPU_ATTACK);
}

// The editor's rebuild makes an object point of every action point with "Pathgraph connection"
// set, and a marked link along each of its forward links to another such point: a to b and b to
// c (b's backward link to a and a's link to the unconnected d make none), nothing for d.
TEST(ActionPointGraph, TheRebuildJoinsConnectedPointsAlongTheirForwardLinks)
{
    // Declared before the graph so that they outlive it: its object points keep pointers to them.
    AIActionPoint a, b, c, d;
    const struct {
        AIActionPoint* point;
        uint32_t id;
        float x;
        bool connected;
    } placed[] = {{&a, 610, 2.0f, true}, {&b, 611, 5.0f, true}, {&c, 612, 8.0f, true}, {&d, 613, 10.0f, false}};
    for (const auto& p : placed) {
        p.point->SetID(p.id);
        p.point->SetPosition(VECTOR3(p.x, 0.0f, 6.0f));
        p.point->setPathgraphConnection(p.connected);
        // These points are never added to a world, so the in-world flag is set by hand before the
        // rebuild.
        p.point->SetFlag(BaseObject::FLAG_IN_WORLD);
    }
    // Links name their target by id; 1 is a forward link and -1 a backward one.
    a.LinkObject(611, 1);
    a.LinkObject(613, 1);
    b.LinkObject(612, 1);
    b.LinkObject(610, -1);

    AIPathGraph graph;
    AIPathFunctions functions;
    functions.SetPathGraph(&graph);
    functions.SetNewPathGraphSubdivision(0.25f);
    // Returns 0 on success; the graph's lookups below mean nothing without it.
    ASSERT_EQ(functions.RecreatePathgraph(FlatBuildInput(12.0f), true), 0);
    int ia = -1, ib = -1, ic = -1, id = -1;
    ASSERT_TRUE(graph.FindObjectPoint(610, ia));
    ASSERT_TRUE(graph.FindObjectPoint(611, ib));
    ASSERT_TRUE(graph.FindObjectPoint(612, ic));
    EXPECT_FALSE(graph.FindObjectPoint(613, id));
    EXPECT_EQ(graph.GetPoint(ia).GetObjectA(), &a);
    EXPECT_FLOAT_EQ(graph.GetPoint(ib).GetPosition().x, 5.0f);
    EXPECT_EQ(graph.GetPoint(ib).GetUsage(), 0);
    EXPECT_EQ(graph.GetPoint(ia).GetObjConnectedPoint(), ib);
    EXPECT_EQ(graph.GetPoint(ib).GetObjConnectedPoint(), ic);
    // A negative index means there is none, for connected points and for `FindLink` alike.
    EXPECT_LT(graph.GetPoint(ic).GetObjConnectedPoint(), 0) << "c links to nothing";
    EXPECT_LT(graph.GetPoint(ib).FindLink(ia), 0) << "b's backward link";
    // Each object point stands on the graph: linked both ways to the point found where it stands.
    for (const int i : {ia, ib, ic}) {
        // Link 0 leads to the graph point where the object stands; the link back must be there
        // too, or paths could leave the object point but never reach it.
        const int n = graph.GetPoint(i).GetLink(0).target;
        EXPECT_GE(graph.GetPoint(n).FindLink(i), 0) << i;
    }
}

}  // namespace
}  // namespace tvk::test
