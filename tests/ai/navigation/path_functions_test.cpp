// The navigation facade: weight stamps, the change signal, bot-aware tests and the cone search.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/FakeNavigationBots.h"
#include "ai/navigation/PathGraph.h"
#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "support/FileRoots.h"
#include "support/LevelFixture.h"
#include "support/PathGraphFixture.h"

namespace tvk::test {
namespace {

// Tests the navigation facade over a 21 by 21 lattice and a list of fake bots that each test fills
// as it needs. The fixture wires graph, finder and bots into one facade, and the tests then
// question it about lines, rays, cones and paths. Bots matter in two ways: as obstacles to lines
// and rays, and as weights on graph points. Weights are written under a current stamp that
// searches carry along, so moving to the next stamp is enough to forget them.
class PathFunctionsTest : public ::testing::Test {
protected:
    PathFunctionsTest()
    {
        // Points are 1 m apart and numbered row by row, so the point at (x, z) has the index x + z
        // * 21 and both coordinates run from 0 to 20.
        MakeLatticeGraph(graph, 21, 21, 1.0f, 0.5f);
        functions.SetPathGraph(&graph);
        functions.SetPathFinder(std::make_unique<AIPathFinder>(&graph));
        functions.SetBots(&bots);
    }
    // The facade alone, with one bot.
    bool Blocked(const VECTOR3& bot, int32_t behaviour, bool walking, const VECTOR3& from, const VECTOR3& to)
    {
        // The list is replaced on each call, so no bot of an earlier case remains. The false marks
        // the bot as neither dead nor hidden.
        bots.bots = {{bot, false, behaviour}};
        // The -1 names no asking bot, so the one in the list is not left out of the test.
        return functions.LineTest2DBots(from, to, -1, walking);
    }

    ObjectStatics statics;
    AIPathGraph graph;
    FakeNavigationBots bots;
    // Declared last and therefore destroyed first, while the graph and bots it was given pointers
    // to still exist.
    AIPathFunctions functions;
};

TEST_F(PathFunctionsTest, StampsRunFrom1To255AndStartAgainClean)
{
    EXPECT_EQ(AIPathFunctions::GetInstance(), &functions);
    ASSERT_TRUE(functions.Initialize());
    EXPECT_EQ(functions.GetPathGraphUpdate(), 255);
    // The stamp after 255 is 1 again, so a weight left under stamp 1 would count as fresh if the
    // restart did not wipe it.
    graph.GetPoint(3).SetWeight(200, 1);
    functions.ClearPathgraphWeights();
    EXPECT_EQ(functions.GetPathGraphUpdate(), 1);
    EXPECT_EQ(graph.GetPoint(3).GetWeight(1), 0) << "the restart cleared every stamp";
    // 254 steps lead from 1 back to 255. The second restart shows that the wipe belongs to each
    // wrap and not just to the first one after Initialize.
    for (int i = 0; i < 254; ++i) functions.ClearPathgraphWeights();
    EXPECT_EQ(functions.GetPathGraphUpdate(), 255);
    graph.GetPoint(3).SetWeight(200, 1);
    functions.ClearPathgraphWeights();
    EXPECT_EQ(functions.GetPathGraphUpdate(), 1);
    EXPECT_EQ(graph.GetPoint(3).GetWeight(1), 0);
}

TEST_F(PathFunctionsTest, BotsThatStandMakeTheirSpotsDear)
{
    ASSERT_TRUE(functions.Initialize());
    bots.bots = {{{5, 0, 5}, false, 0}, {{10, 0, 10}, false, NavigationBots::kBehaviourPath}, {{15, 0, 15}, true, 0}};
    functions.UpdatePathgraphWeights(0);
    // Read after the update, so that the weights are looked up under the stamp now in force.
    const uint8_t stamp = functions.GetPathGraphUpdate();
    EXPECT_EQ(graph.GetPoint(5 + 5 * 21).GetWeight(stamp), 255);
    // The neighbour 1 m away stays free: a standing bot weighs on its own spot, not on the area
    // around it.
    EXPECT_EQ(graph.GetPoint(6 + 5 * 21).GetWeight(stamp), 0);
    EXPECT_EQ(graph.GetPoint(10 + 10 * 21).GetWeight(stamp), 0) << "a walking bot moves on";
    EXPECT_EQ(graph.GetPoint(15 + 15 * 21).GetWeight(stamp), 0) << "a dead bot";
}

TEST_F(PathFunctionsTest, TheChangeSignalLastsOneUpdate)
{
    functions.SetDynamicChange();
    // A raised signal waits for the next update and then holds until the one after, so code that
    // ran earlier in the raising update still gets to see it.
    EXPECT_FALSE(functions.IsDynamicChange());
    functions.AdvanceTime(0.1f);
    EXPECT_TRUE(functions.IsDynamicChange());
    functions.AdvanceTime(0.1f);
    EXPECT_FALSE(functions.IsDynamicChange());
    functions.AdvanceTime(0.1f);
    EXPECT_FALSE(functions.IsDynamicChange());
}

TEST_F(PathFunctionsTest, BotsBlockTheLinesTheyStandOn)
{
    const VECTOR3 from(0, 0, 0);
    const VECTOR3 to(10, 0, 0);
    // The rows bracket a bot's radius of 0.5 m around the line from x = 0 to x = 10. Sideways 0.4
    // blocks and 0.6 does not; past the end 10.3 blocks and 11 does not; 0.6 behind the start is
    // clear. Bots on a path behaviour are ignored unless walking is true, which counts them as
    // well.
    struct Case {
        VECTOR3 bot;
        int32_t behaviour;
        bool walking;
        bool blocked;
    } const cases[] = {
        {{0.5f, 0, 0}, 0, false, true},
        {{-0.6f, 0, 0}, 0, false, false},
        {{5, 0, 0.4f}, 0, false, true},
        {{5, 0, 0.6f}, 0, false, false},
        {{10.3f, 0, 0}, 0, false, true},
        {{11, 0, 0}, 0, false, false},
        {{5, 0, 0}, NavigationBots::kBehaviourPath, false, false},
        {{5, 0, 0}, NavigationBots::kBehaviourRandomPath, false, false},
        {{5, 0, 0}, NavigationBots::kBehaviourPath, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Blocked(c.bot, c.behaviour, c.walking, from, to), c.blocked)
            << c.bot.x << ' ' << c.bot.z << " behaviour " << c.behaviour;

    bots.bots = {{{5, 0, 0}, false, 0}};
    EXPECT_FALSE(functions.LineTest2DBots(from, to, 0, false)) << "the asking bot itself";
    bots.bots = {{{5, 0, 0}, true, 0}};
    EXPECT_FALSE(functions.LineTest2DBots(from, to, -1, false)) << "dead or hidden";

    // A segment without length: only a bot on its start is in the way.
    EXPECT_FALSE(Blocked({3, 0, 0}, 0, true, from, from));
    EXPECT_TRUE(Blocked({0.2f, 0, 0}, 0, true, from, from));
}

TEST_F(PathFunctionsTest, FullLineTestsSayWhoBlocked)
{
    AddOutlineWall(graph, {4, 0, 8}, {4, 0, 12});
    // The wall was added after the lattice was made, so the squares are built again before the
    // line tests run.
    graph.CreateSquareIndexation();
    // The bot at x = 2 and the wall at x = 4 both lie on the tested line; while both are there,
    // the answer names the bot.
    bots.bots = {{{2, 0, 10}, false, 0}};
    bool by_bot = false;
    EXPECT_TRUE(functions.FullLineTest2DBots({1, 0, 10}, {6, 0, 10}, -1, &by_bot, false));
    EXPECT_TRUE(by_bot);
    bots.bots.clear();
    // by_bot is still true from the call before, so the call itself has to set it to false.
    EXPECT_TRUE(functions.FullLineTest2DBots({1, 0, 10}, {6, 0, 10}, -1, &by_bot, false));
    EXPECT_FALSE(by_bot) << "the outline blocked";
    EXPECT_TRUE(functions.FullLineTest2DrBots({1, 0, 10}, {6, 0, 10}, 0.25f, -1, &by_bot, false, nullptr, nullptr));
    // The wall spans z = 8 to 12, so a line at z = 5 passes it.
    EXPECT_FALSE(functions.FullLineTest2DBots({1, 0, 5}, {6, 0, 5}, -1, &by_bot, false));
}

TEST_F(PathFunctionsTest, RaysMeetTheOutlineOrABotsCircle)
{
    AddOutlineWall(graph, {4.4f, 0, 0}, {4.4f, 0, 20});
    bots.bots = {{{2, 0, 10}, false, 0}};
    float t = 0.0f;
    EXPECT_TRUE(functions.FullRaycast2DBots({4, 0, 10}, {1, 0, 0}, -1, t, false));
    EXPECT_NEAR(t, 0.4f, 1e-5f) << "the outline 0.4 away answers before any bot";

    // The circle around the bot at x = 2 begins at 2 - 0.5 = 1.5, well before the outline at 4.4.
    EXPECT_TRUE(functions.FullRaycast2DBots({0, 0, 10}, {1, 0, 0}, -1, t, false));
    EXPECT_NEAR(t, 1.5f, 1e-5f) << "the bot's circle comes first";
    bots.bots = {{{-2, 0, 10}, false, 0}};
    EXPECT_TRUE(functions.FullRaycast2DBots({0, 0, 10}, {1, 0, 0}, -1, t, false));
    EXPECT_NEAR(t, 4.4f, 1e-5f) << "a circle behind the origin is contact but not the nearest hit";

    bots.bots = {{{8, 0, 10}, false, 0}};
    EXPECT_FALSE(functions.FullRaycast2DBots({6, 0, 10}, {0, 0, 0}, -1, t, false)) << "no direction, no contact";
    // Even without contact t is written: it reads 1000 and not the 4.4 of the ray before.
    EXPECT_EQ(t, 1000.0f);
}

// A fan of rays reads the bots' places once: within a hold the bots keep the places they had at
// its first ray, and once the last hold ends a bot that moved is met where it stands now.
TEST_F(PathFunctionsTest, WithinAHoldTheBotsKeepTheirPlacesUntilTheLastHoldEnds)
{
    bots.bots = {{{2, 0, 10}, false, 0}};
    float t = 0.0f;
    {
        const AIPathFunctions::BotPositionsHold outer(&functions);
        EXPECT_TRUE(functions.FullRaycast2DBots({0, 0, 10}, {1, 0, 0}, -1, t, false));
        EXPECT_NEAR(t, 1.5f, 1e-5f);
        // The bot moves while the hold lasts. Read afresh, it would be met at 3 - 0.5 = 2.5 and
        // not at 1.5.
        bots.bots[0].position = VECTOR3(3, 0, 10);
        {
            // Holds nest: the end of this inner one must not release the places that the outer one
            // still keeps.
            const AIPathFunctions::BotPositionsHold inner(&functions);
            EXPECT_TRUE(functions.FullRaycast2DBots({0, 0, 10}, {1, 0, 0}, -1, t, false));
            EXPECT_NEAR(t, 1.5f, 1e-5f) << "held where it stood";
        }
        // Line tests use the held places too. At x = 2 the bot stands on the end of the line; at
        // its true place, x = 3, it is 1 m beyond the end and would not block, as the same call
        // shows after the hold.
        EXPECT_TRUE(functions.LineTest2DBots({0, 0, 10}, {2, 0, 10}, -1, false)) << "the outer hold still keeps it";
    }
    EXPECT_TRUE(functions.FullRaycast2DBots({0, 0, 10}, {1, 0, 0}, -1, t, false));
    EXPECT_NEAR(t, 2.5f, 1e-5f) << "met where it stands now";
    EXPECT_FALSE(functions.LineTest2DBots({0, 0, 10}, {2, 0, 10}, -1, false));
}

TEST_F(PathFunctionsTest, TheConeSearchPicksAClearSpotInView)
{
    VECTOR3 out(0, 0, 0);
    EXPECT_FALSE(functions.FindPointInCone({10, 0, 10}, {1, 0, 0}, 1.0f, 5.0f, 4.0f, out)) << "dmin > dmax";
    ASSERT_TRUE(functions.FindPointInCone({10, 0, 10}, {1, 0, 0}, 0.5f, 3.0f, 4.0f, out));
    // Several lattice points fit, so bounds are checked and not one spot. At 0.5 radians off the
    // axis a point 3 m away has advanced 3 * cos 0.5 = 2.63, and one 4 m away strays 4 * sin 0.5 =
    // 1.92 to the side.
    EXPECT_GE(out.x, 12.5f);
    EXPECT_LE(std::fabs(out.z - 10.0f), 2.0f);

    // Only the point at the apex is near enough: it has no direction and is skipped.
    AIPathGraph single;
    MakeLatticeGraph(single, 1, 1, 1.0f, 0.5f, {3, 0, 3});
    AIPathFunctions lone;
    lone.SetPathGraph(&single);
    // The point's distance of 0 lies within the range 0 to 1 and the angle is very wide, so only
    // the lack of a direction can rule it out.
    EXPECT_FALSE(lone.FindPointInCone({3, 0, 3}, {1, 0, 0}, 6.0f, 0.0f, 1.0f, out));
}

TEST_F(PathFunctionsTest, TheGroundRayFallsBackToTheGivenHeight)
{
    // The fixture sets up no ground to hit, so the height passed in comes back unchanged.
    EXPECT_EQ(functions.VerticalRaycastCheck({3, 7.5f, 3}), 7.5f);
}

TEST_F(PathFunctionsTest, SearchesCarryTheCurrentStamp)
{
    ASSERT_TRUE(functions.Initialize());
    functions.ClearPathgraphWeights();
    AIPathResult plain;
    ASSERT_EQ(functions.FindPath({0, 0, 0}, {20, 0, 0}, 0.5f, plain, 0.75f, 1), 0);
    // Weighting the row the plain path takes sends the next search round it.
    for (int c = 1; c < 20; ++c) graph.GetPoint(c).SetWeight(255, functions.GetPathGraphUpdate());
    AIPathResult weighted;
    ASSERT_EQ(functions.FindPath(0, 20, 0.5f, weighted, 1), 0);
    for (const AIPathNode& node : weighted.nodes)
        if (node.index > 0 && node.index < 20) ADD_FAILURE() << "passes weighted point " << node.index;
    functions.ClearPathgraphWeights();
    ASSERT_EQ(functions.FindPath(0, 20, 0.5f, weighted, 1), 0);
    // The straight row is points 0 to 20, 21 nodes; the detour through the next row would have 23.
    EXPECT_EQ(weighted.nodes.GetCount(), 21) << "a new stamp forgets the weights";
}

TEST_F(PathFunctionsTest, TheGraphChunkKeepsTheSpacingItWasBuiltWith)
{
    FileRoots roots;
    functions.SetPathGraphSubdivision(0.35f);
    const char* path = "maps/navtest/facade.qew";
    FileObject::CreatePathRecursive(path, true);
    {
        UChunkFile file(path, CFM_WRITE);
        EXPECT_EQ(functions.SavePathGraph(file, 0, "AIPathGraph"), 0);
        // The chunk file is closed before it is opened again for reading below.
        file.CloseChunkFile();
    }
    AIPathGraph loaded;
    AIPathFunctions reader;
    reader.SetPathGraph(&loaded);
    {
        UChunkFile file(path, CFM_READ);
        EXPECT_EQ(reader.LoadPathGraph(file, 0, "AIPathGraphPS2"), -1) << "no console chunk";
        EXPECT_EQ(loaded.GetPointCount(), 0);
        // The same open file is asked again: a chunk name that was not found leaves it usable for
        // the next request.
        EXPECT_EQ(reader.LoadPathGraph(file, 0, "AIPathGraph"), 0);
    }
    EXPECT_EQ(loaded.GetPointCount(), graph.GetPointCount());
    // The reader was never given a spacing, so 0.35 comes from the file, and the exact comparison
    // shows that the float survives unrounded.
    EXPECT_EQ(reader.GetPathGraphSubdivision(), 0.35f);
    AIPathFunctions none;
    none.SetPathGraph(nullptr);
    UChunkFile file(path, CFM_READ);
    // The chunk name is right this time; the load fails because there is no graph to fill.
    EXPECT_EQ(none.LoadPathGraph(file, 0, "AIPathGraph"), -1);
}

}  // namespace
}  // namespace tvk::test
