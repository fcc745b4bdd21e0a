// Switchable obstacles: locking the points inside, the walls, the events and the save state, and
// the detour an active one forces on the path finder.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ai/navigation/NavFindFixtures.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/PathGraph.h"
#include "ai/navigation/LocalObstacle.h"
#include "ai/navigation/SwitchableObstacle.h"
#include "ai/navigation/Zone.h"
#include "foundation/scStream.h"
#include "support/LevelFixture.h"
#include "support/PathGraphFixture.h"
#include "script/ScriptBinding.h"
#include "support/SavedPart.h"
#include "support/ScriptCases.h"
#include "support/TestSupport.h"

namespace tvk::test {
namespace {

// Tests how switchable obstacles act on the path graph and the path functions. An obstacle is
// placed first; Initialize on the path functions then finds it, gathers the graph points inside it
// and adds its two walls, enabled only if the obstacle starts active. After that, Activate and
// Deactivate lock or unlock those points, switch the walls and raise an event, which this class
// counts before passing it on. Line tests also need the square index, built after Initialize so
// that it holds the walls. The fixture shares one graph between the path functions, the path
// finder and the checks.
class EventCountingObstacle : public AISwitchableObstacle {
public:
    bool OnEvent(const char* event, scClass* sender) override
    {
        if (std::strcmp(event, "OnActivate") == 0) ++activations;
        if (std::strcmp(event, "OnDeactivate") == 0) ++deactivations;
        return AISwitchableObstacle::OnEvent(event, sender);
    }
    int activations = 0;
    int deactivations = 0;
};

class SwitchableObstacleTest : public ::testing::Test {
protected:
    SwitchableObstacleTest()
    {
        // 11 x 11 points 1 m apart cover 0 to 10 m, so an obstacle at (5, 0, 5) is centred on a
        // point and its faces fall on points as well.
        MakeLatticeGraph(graph, 11, 11, 1.0f, 0.5f);
        functions.SetPathGraph(&graph);
        functions.SetPathFinder(std::make_unique<AIPathFinder>(&graph));
    }
    // Places the obstacle in the level (so that the path functions find it) at (x, 0, z).
    void Place(EventCountingObstacle& obstacle, uint32_t id, float x, float z)
    {
        // Placed before it joins the world, as the level loader does: that is its base placement.
        obstacle.SetPosition(VECTOR3(x, 0.0f, z));
        obstacle.SetID(id);
        // The fixture has no World, so the id and this flag are set by hand in place of joining
        // one.
        obstacle.SetFlag(BaseObject::FLAG_IN_WORLD);
    }
    int LockedCount() const
    {
        int n = 0;
        // IsLocked adds 1 or 0, making the sum the number of locked points in the whole graph,
        // whoever locked them.
        for (const AIGraphPoint& p : graph.GetAIGraphPoints()) n += p.IsLocked();
        return n;
    }
    bool WallsEnabled(const AISwitchableObstacle& obstacle) const
    {
        const auto& walls = graph.GetDynamicEdges();
        // The obstacle keeps indices into the graph's wall list. They can be used only once
        // Initialize has added the walls.
        return walls[size_t(obstacle.GetWall(0))].enabled && walls[size_t(obstacle.GetWall(1))].enabled;
    }

    ObjectStatics statics;
    // Declared before the path functions, which hold pointers to it, so that it is destroyed after
    // them.
    AIPathGraph graph;
    AIPathFunctions functions;
};

TEST_F(SwitchableObstacleTest, ADefaultObstacleLocksWhatItHoldsAndRaisesTheSignal)
{
    EventCountingObstacle obstacle;
    Place(obstacle, 10, 5.0f, 5.0f);
    ASSERT_TRUE(functions.Initialize());
    EXPECT_EQ(obstacle.activations, 1);
    // The default half extent of 1 m takes in 3 x 3 points, because points on the faces count as
    // inside.
    EXPECT_EQ(obstacle.GetLockedPoints().size(), 9u) << "x and z from 4 to 6, the faces included";
    EXPECT_EQ(LockedCount(), 9);
    ASSERT_EQ(graph.GetDynamicEdges().size(), 2u);
    EXPECT_TRUE(WallsEnabled(obstacle));
    const AIGraphDynamicEdge& wall = graph.GetDynamicEdges()[0];
    EXPECT_EQ(wall.start.x, 6.0f);
    EXPECT_EQ(wall.start.y, -1.0f) << "the walls stand on the bottom face";
    EXPECT_EQ(wall.end.z, 4.0f);
    // The walls span the full height of the box, from y = -1 to 1, twice its half extent.
    EXPECT_EQ(wall.height, 2.0f);
    EXPECT_FLOAT_EQ(obstacle.GetBoundRadius(), std::sqrt(3.0f));
    VECTOR3 lo;
    VECTOR3 hi;
    obstacle.GetBBox(lo, hi);
    EXPECT_EQ(lo.x, 4.0f);
    EXPECT_EQ(hi.y, 1.0f);

    EXPECT_FALSE(functions.IsDynamicChange()) << "a level starts without the signal";
    // The obstacle is already active, yet activating it again raises both the event and the
    // signal.
    obstacle.Activate();
    EXPECT_FALSE(functions.IsDynamicChange()) << "seen only in the update after the switch";
    // The signal lasts for one update: the first AdvanceTime after the switch shows it, the second
    // clears it.
    functions.AdvanceTime(0.1f);
    EXPECT_TRUE(functions.IsDynamicChange());
    functions.AdvanceTime(0.1f);
    EXPECT_FALSE(functions.IsDynamicChange());

    obstacle.Deactivate();
    EXPECT_EQ(obstacle.deactivations, 1);
    EXPECT_EQ(LockedCount(), 0);
    EXPECT_FALSE(graph.GetDynamicEdges()[0].enabled);
    functions.AdvanceTime(0.1f);
    EXPECT_FALSE(functions.IsDynamicChange()) << "switching off raises no signal";

    obstacle.Activate();
    obstacle.Activate();
    // One event comes from Initialize, one from the repeated call above and two from this pair.
    // Although the points were locked twice in a row, the count stays at 9.
    EXPECT_EQ(obstacle.activations, 4);
    EXPECT_EQ(LockedCount(), 9);
}

TEST_F(SwitchableObstacleTest, AnInactiveObstacleAddsDisabledWallsQuietly)
{
    EventCountingObstacle obstacle;
    Place(obstacle, 11, 5.0f, 5.0f);
    // Mode and size are set before Initialize, which uses them to choose the points and the state
    // of the walls.
    SetNavProperty(obstacle, "Obstacle mode", ORRIM_PROPERTY_BOOL, "false");
    SetNavProperty(obstacle, "XBase", ORRIM_PROPERTY_FLOAT, "2");
    ASSERT_TRUE(functions.Initialize());
    EXPECT_EQ(obstacle.activations, 0);
    EXPECT_EQ(LockedCount(), 0);
    // The points are gathered even while the obstacle is off, ready for a later switch, though
    // none is locked yet. A half extent of 2 in x gives 5 x 3 = 15 of them.
    EXPECT_EQ(obstacle.GetLockedPoints().size(), 15u) << "x from 3 to 7, z from 4 to 6";
    ASSERT_EQ(graph.GetDynamicEdges().size(), 2u);
    EXPECT_FALSE(graph.GetDynamicEdges()[1].enabled);
    EXPECT_TRUE(obstacle.IsPointIn(VECTOR3(7.0f, 1.0f, 6.0f))) << "a corner is inside";
    EXPECT_FALSE(obstacle.IsPointIn(VECTOR3(7.01f, 0.0f, 5.0f)));
}

TEST_F(SwitchableObstacleTest, TheSaveStateSwitchesOnlyOnADifference)
{
    EventCountingObstacle obstacle;
    Place(obstacle, 12, 5.0f, 5.0f);
    ASSERT_TRUE(functions.Initialize());
    bool saved = false;
    const SavedPart active = SavePart([&](scStream& s) { return obstacle.SaveState(s); }, &saved);
    ASSERT_TRUE(saved);
    // The record is four data bytes and one flag, and loading it needs both.
    EXPECT_EQ(active.data, (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(active.flag_count, 1u);
    const std::vector<uint8_t> seed = EncodeSavedPart(active);
    EXPECT_EQ(SyncSeedFile("nav_object_state", "switchable_active.bin", seed), seed);

    ASSERT_TRUE(LoadPart(active, [&](scStream& s) { return obstacle.LoadState(s); }));
    // Loading compares before it switches. The count stays at the one event from Initialize, so
    // restoring an unchanged state does not run the scripts' handlers again.
    EXPECT_EQ(obstacle.activations, 1) << "the same state: no event";

    obstacle.Deactivate();
    ASSERT_TRUE(LoadPart(active, [&](scStream& s) { return obstacle.LoadState(s); }));
    // Now the saved state differs from the current one, so the load goes through a real
    // activation: the event is raised and the points are locked again.
    EXPECT_EQ(obstacle.activations, 2);
    EXPECT_TRUE(obstacle.IsActive());
    EXPECT_EQ(LockedCount(), 9);

    obstacle.Deactivate();
    // The obstacle is switched off first so that an activation made before the failure was noticed
    // would show.
    EXPECT_FALSE(LoadWithoutFlags(active, [&](scStream& s) { return obstacle.LoadState(s); }));
    EXPECT_FALSE(obstacle.IsActive()) << "a failed load leaves the state";

    // One byte fewer than the four the record takes, so the save must report failure.
    uint8_t small[3];
    scStream full;
    full.Initialize(small, int(sizeof small), 0);
    EXPECT_FALSE(obstacle.SaveState(full));
}

TEST_F(SwitchableObstacleTest, AnActiveObstacleForcesADetour)
{
    EventCountingObstacle obstacle;
    Place(obstacle, 13, 5.0f, 5.0f);
    // The obstacle now covers z from 1 to 9 and x from 4 to 6, leaving only the rows z = 0 and z =
    // 10 free to pass it.
    SetNavProperty(obstacle, "ZBase", ORRIM_PROPERTY_FLOAT, "4");
    SetNavProperty(obstacle, "Obstacle mode", ORRIM_PROPERTY_BOOL, "false");
    ASSERT_TRUE(functions.Initialize());
    // Must follow Initialize, which adds the walls; an index built earlier would not hold them.
    graph.CreateSquareIndexation();

    const VECTOR3 from(0.0f, 0.0f, 5.0f);
    const VECTOR3 to(10.0f, 0.0f, 5.0f);
    auto crosses = [&](const AIPathResult& path) {
        // Only the nodes are checked, not the stretches between them. With points 1 m apart and an
        // obstacle 2 m deep, a way straight through still has nodes inside.
        for (const AIPathNode& node : path.nodes)
            if (obstacle.IsPointIn(node.position)) return true;
        return false;
    };
    AIPathResult path;
    ASSERT_EQ(functions.FindPath(from, to, 0.5f, path, 0.75f, 1), 0);
    EXPECT_TRUE(crosses(path)) << "switched off: straight through";
    EXPECT_FALSE(graph.FullLineTest2D(VECTOR3(3.0f, 0.0f, 5.0f), VECTOR3(7.0f, 0.0f, 5.0f)));

    // The index is not built again. The walls were indexed while disabled, so enabling them is
    // enough for the line test below.
    obstacle.Activate();
    ASSERT_EQ(functions.FindPath(from, to, 0.5f, path, 0.75f, 1), 0);
    EXPECT_EQ(path.result, AIPFR_OK);
    EXPECT_FALSE(crosses(path)) << "switched on: round its end";
    // The straight row from x = 0 to 10 has 11 points, so at least 15 nodes show that the way
    // round is longer.
    EXPECT_GE(path.nodes.GetCount(), 15);
    EXPECT_TRUE(graph.FullLineTest2D(VECTOR3(3.0f, 0.0f, 5.0f), VECTOR3(7.0f, 0.0f, 5.0f))) << "the walls block";
}

TEST_F(SwitchableObstacleTest, ScriptsSwitchObstaclesAndCallOnLocalObstaclesAndZones)
{
    EventCountingObstacle obstacle;
    Place(obstacle, 15, 5.0f, 5.0f);
    SetNavProperty(obstacle, "Obstacle mode", ORRIM_PROPERTY_BOOL, "false");
    ASSERT_TRUE(functions.Initialize());
    AILocalObstacle log;
    AIZone zone;
    // Created after the objects its globals refer to, so the script state is destroyed before
    // them.
    ScriptTestState state;
    ScriptBinding<AISwitchableObstacle>::Push(state.L(), &obstacle, false);
    lua_setglobal(state.L(), "gate");
    ScriptBinding<AILocalObstacle>::Push(state.L(), &log, false);
    lua_setglobal(state.L(), "log");
    ScriptBinding<AIZone>::Push(state.L(), &zone, false);
    lua_setglobal(state.L(), "meadow");
    // The cases share one script state and the same objects, so their order matters: the third
    // switches off the gate that the second switched on. The fourth keeps its first answer in a
    // local because Enable would change it before the return.
    static const ScriptCase kCases[] = {
        {"return gate:IsActive()", true, "false"},
        {"gate:Activate() return gate:IsActive()", true, "true"},
        {"gate:Deactivate() return gate:IsActive()", true, "false"},
        {"log:Disable() local a = log:IsEnabled() log:Enable() return a, log:IsEnabled()", true, "false, true"},
        {"meadow.Position = VECTOR3:new(1, 2, 3) return meadow.Position.y", true, "2"},
    };
    ExpectScriptCases(state, kCases);
    // The mode was switched off before Initialize, so that call raised nothing and both counts
    // come from the scripts alone.
    EXPECT_EQ(obstacle.activations, 1);
    EXPECT_EQ(obstacle.deactivations, 1);
    // Reading the position from the C++ object shows that the script changed the zone itself and
    // not a copy.
    EXPECT_EQ(zone.GetPosition().z, 3.0f);
}

// The level start the AI manager runs: the facade lets the obstacles register their walls, and the
// square index built after it takes them in.
TEST(NavLevelStart, TheFacadeRegistersWallsAndTheSquareIndexTakesThem)
{
    ObjectStatics statics;
    AIPathGraph graph;
    MakeLatticeGraph(graph, 11, 11, 1.0f, 0.5f);
    EventCountingObstacle gate;
    gate.SetPosition(VECTOR3(5.0f, 0.0f, 5.0f));
    gate.SetID(20);
    gate.SetFlag(BaseObject::FLAG_IN_WORLD);
    SetNavProperty(gate, "ZBase", ORRIM_PROPERTY_FLOAT, "4");
    {
        AIPathFunctions facade;
        facade.SetPathGraph(&graph);
        facade.SetPathFinder(std::make_unique<AIPathFinder>(&graph));
        ASSERT_TRUE(facade.Initialize());
        // The index takes the walls Initialize has just registered. In the other order the line
        // test below would find nothing in its way.
        graph.CreateSquareIndexation();
        EXPECT_EQ(AIPathFunctions::GetInstance(), &facade);
        EXPECT_EQ(gate.activations, 1);
        EXPECT_TRUE(graph.FullLineTest2D(VECTOR3(3.0f, 0.0f, 5.0f), VECTOR3(7.0f, 0.0f, 5.0f))) << "walls indexed";
        // Switching off raises no signal, so the one seen after the update comes from the
        // activation that follows.
        gate.Deactivate();
        gate.Activate();
        facade.AdvanceTime(0.1f);
        EXPECT_TRUE(facade.IsDynamicChange());
    }
    // The instance pointer is cleared when the facade leaves the block, while the graph and the
    // gate live on.
    EXPECT_EQ(AIPathFunctions::GetInstance(), nullptr);

    AIPathGraph empty;
    AIPathFunctions facade;
    facade.SetPathGraph(&empty);
    // A graph without points is refused just like a missing one, so a caller has one failure to
    // handle for both.
    EXPECT_FALSE(facade.Initialize());
    facade.SetPathGraph(nullptr);
    EXPECT_FALSE(facade.Initialize());
}

TEST_F(SwitchableObstacleTest, ALevelWithoutAGraphInitialisesNothing)
{
    AIPathGraph empty;
    functions.SetPathGraph(&empty);
    EventCountingObstacle obstacle;
    Place(obstacle, 14, 5.0f, 5.0f);
    EXPECT_FALSE(functions.Initialize());
    // Initialisation fails before it reaches the obstacles: no event is raised and no wall is
    // added, although this one is active by default.
    EXPECT_EQ(obstacle.activations, 0);
    EXPECT_TRUE(empty.GetDynamicEdges().empty());
}

}  // namespace
}  // namespace tvk::test
