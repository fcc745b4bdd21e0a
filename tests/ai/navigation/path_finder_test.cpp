// The path finder: its open list, the search over links, positions and the zone rules.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/navigation/NavFindFixtures.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathGraph.h"
#include "support/PathGraphFixture.h"

namespace tvk::test {
namespace {

// Drives the path finder over small hand-built graphs, from its open list up to whole searches.
// The list tests call the queue directly on an empty graph. The later ones set link costs,
// weights, locks or zones, search, and compare the point indices, the direct flag and the result
// code. Searches expand from the goal towards the start, while a result lists its nodes from start
// to goal. One result object often serves several searches, so each search has to replace what the
// last one left.
std::vector<int> FinderIndices(const AIPathResult& result)
{
    std::vector<int> out;
    for (const AIPathNode& node : result.nodes) out.push_back(node.index);
    return out;
}

// Goal 0, start 3, and two ways between them: through 1 (the first link of the goal) or 2.
struct Diamond {
    explicit Diamond(float via_1 = 5.0f, float via_2 = 5.0f)
    {
        AddNavPoint(graph, {0, 0, 0}, 1.0f);
        AddNavPoint(graph, {5, 0, 5}, 1.0f);
        AddNavPoint(graph, {5, 0, -5}, 1.0f);
        AddNavPoint(graph, {10, 0, 0}, 1.0f);
        LinkNavBothWays(graph, 0, 1, via_1);
        LinkNavBothWays(graph, 0, 2, via_2);
        // Both second legs cost 5, so via_1 and via_2 alone decide between the ways. The calls
        // also fix the link order: point 3 gets its link to 1 before its link to 2, and the object
        // connection test relies on that.
        LinkNavBothWays(graph, 1, 3, 5.0f);
        LinkNavBothWays(graph, 2, 3, 5.0f);
        IndexNavGraph(graph);
    }
    // A finder is given this graph's address, so the Diamond is declared before the finder and
    // outlives it.
    AIPathGraph graph;
};

TEST(NavPathFinder, TheOpenListKeepsTheCheapestOnTopAndTheNewestOfEquals)
{
    // The graph stays empty: the list orders the numbers and costs it is handed and needs no
    // points behind them.
    AIPathGraph graph;
    AIPathFinder finder(&graph);
    finder.LQ_Reset();
    // Costs arrive in every order: at the top, below the bottom, and in between on both sides.
    const float costs[] = {5, 7, 3, 6, 4, 5, 6.5f, 3};
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(finder.LQ_AddItem(i, costs[i]));
    EXPECT_EQ(finder.LQ_Count(), 8);
    // In costs this reads 3, 3, 4, 5, 5, 6, 6.5, 7. Points 7 and 2 share cost 3, and points 5 and
    // 0 share cost 5; in both pairs the one added later comes out first.
    const int expected[] = {7, 2, 4, 5, 0, 3, 6, 1};
    for (int point : expected) {
        int32_t got = -1;
        float cost = 0.0f;
        ASSERT_TRUE(finder.LQ_RemoveTop(got, cost));
        EXPECT_EQ(got, point);
    }
    int32_t got = -1;
    float cost = 0.0f;
    EXPECT_FALSE(finder.LQ_RemoveTop(got, cost));
}

TEST(NavPathFinder, TakingAPointDropsItsDearerEntries)
{
    AIPathGraph graph;
    AIPathFinder finder(&graph);
    finder.LQ_Reset();
    // Point 1 is added at 9 and again at 2, as happens when a search finds a cheaper way to a
    // point it has already queued. The takes give point 1 at 2, point 2 at 4, and then report an
    // empty list instead of handing out point 1 a second time.
    finder.LQ_AddItem(1, 9.0f);
    finder.LQ_AddItem(2, 4.0f);
    finder.LQ_AddItem(1, 2.0f);
    int32_t point = -1;
    float cost = 0.0f;
    ASSERT_TRUE(finder.LQ_RemoveTop(point, cost));
    EXPECT_EQ(point, 1);
    EXPECT_EQ(cost, 2.0f);
    ASSERT_TRUE(finder.LQ_RemoveTop(point, cost));
    EXPECT_EQ(point, 2);
    EXPECT_FALSE(finder.LQ_RemoveTop(point, cost)) << "point 1's dearer entry was dropped";
}

TEST(NavPathFinder, TheRingReportsTheEntryThatFillsIt)
{
    AIPathGraph graph;
    AIPathFinder finder(&graph);
    finder.LQ_Reset();
    // Falling costs go on top, rising ones below the bottom: both ends wrap round the ring.
    for (int i = 0; i < AIPathFinder::kOpenListSize - 1; ++i)
        ASSERT_TRUE(finder.LQ_AddItem(i, i % 2 ? 1000.0f + float(i) : -float(i))) << i;
    // The ring takes one entry fewer than it has slots, because a last one would make its two ends
    // meet and a full ring would look like an empty one.
    EXPECT_EQ(finder.LQ_Count(), AIPathFinder::kOpenListSize - 1);
    // 1e9 is dearer than every queued cost and -1e9 is cheaper, so the two adds try one end each.
    EXPECT_FALSE(finder.LQ_AddItem(9999, 1e9f)) << "no slot below the bottom";
    EXPECT_FALSE(finder.LQ_AddItem(9999, -1e9f)) << "the last slot makes the ends meet";
}

TEST(NavPathFinder, IndexSearchesFollowTheCheapestLinks)
{
    Diamond diamond(5.0f, 4.8f);
    AIPathFinder finder(&diamond.graph);
    AIPathResult result;
    // Through 1 the way costs 5 + 5 = 10, through 2 it costs 4.8 + 5 = 9.8.
    ASSERT_EQ(finder.FindPath(3, 0, 0.5f, 0, result, 1), 0);
    EXPECT_EQ(FinderIndices(result), (std::vector<int>{3, 2, 0}));
    EXPECT_EQ(result.direct, 0);
    EXPECT_EQ(result.result, AIPFR_OK);

    // The result still holds the three nodes of the search above; the single node expected here
    // shows that they are replaced and not added to.
    ASSERT_EQ(finder.FindPath(2, 2, 0.5f, 0, result, 1), 0);
    EXPECT_EQ(FinderIndices(result), (std::vector<int>{2})) << "start equals goal";
}

TEST(NavPathFinder, NearEqualCostsKeepTheFirstParent)
{
    struct Case {
        float via_1;
        float via_2;
        int through;
    } const cases[] = {
        // Equal: the newest queued entry (point 2) is expanded first and reaches the start first.
        {5.0f, 5.0f, 2},
        // 0.1 m cheaper through 1 or through 2: the cheaper one wins.
        {4.9f, 5.0f, 1},
        {5.0f, 4.9f, 2},
    };
    for (const Case& c : cases) {
        Diamond diamond(c.via_1, c.via_2);
        AIPathFinder finder(&diamond.graph);
        AIPathResult result;
        ASSERT_EQ(finder.FindPath(3, 0, 0.5f, 0, result, 1), 0);
        ASSERT_EQ(result.nodes.GetCount(), 3);
        // In the equal case point 2 offers the start at 5 + 5 = 10 first, and the same 10 through
        // point 1 does not take its place. In the other two cases 9.9 stands against 10.
        EXPECT_EQ(result.nodes[1].index, c.through) << c.via_1 << " / " << c.via_2;
    }
}

TEST(NavPathFinder, WeightsCountOnlyInTheirStamp)
{
    struct Case {
        uint8_t stamp;
        int through;
    } const cases[] = {{0, 1}, {5, 2}, {6, 1}};
    for (const Case& c : cases) {
        Diamond diamond(4.0f, 5.0f);
        // The weight is stored under stamp 5. A search with stamp 5 pays 4 + 127.5 + 5 = 136.5
        // through 1 and prefers 10 through 2; with stamps 0 and 6 the weight does not count and 4
        // + 5 = 9 wins.
        diamond.graph.GetPoint(1).SetWeight(255, 5);
        AIPathFinder finder(&diamond.graph);
        AIPathResult result;
        ASSERT_EQ(finder.FindPath(3, 0, 0.5f, c.stamp, result, 1), 0);
        EXPECT_EQ(result.nodes[1].index, c.through) << int(c.stamp);
    }
    // The penalty is paid where a point is expanded: 4 + 127.5 + 5 against 132 + 5.
    Diamond heavy(4.0f, 132.0f);
    heavy.graph.GetPoint(1).SetWeight(255, 5);
    AIPathFinder finder(&heavy.graph);
    AIPathResult result;
    ASSERT_EQ(finder.FindPath(3, 0, 0.5f, 5, result, 1), 0);
    // 136.5 beats 137 by only half a metre, so a penalty paid twice on the way through 1 would
    // send the path through 2.
    EXPECT_EQ(result.nodes[1].index, 1);
}

TEST(NavPathFinder, LockedRingsAndOverflowsFailWithTheirCodes)
{
    AIPathGraph grid;
    MakeLatticeGraph(grid, 5, 5, 2.0f, 1.0f);
    const int goal = 12;
    // 12 is the middle of the 5 by 5 lattice; 11 and 13 are its neighbours in the row, 7 and 17
    // those one row away. Locking them cuts the goal off while the goal itself stays unlocked.
    for (int n : {7, 11, 13, 17}) grid.GetPoint(n).Lock();
    AIPathFinder finder(&grid);
    AIPathResult result;
    EXPECT_EQ(finder.FindPath(0, goal, 0.5f, 0, result, 1), -1);
    EXPECT_EQ(result.result, AIPFR_TARGET_NOT_REACHABLE);

    // A hub with more neighbours than the open list holds.
    AIPathGraph star;
    const int hub = AddNavPoint(star, {0, 0, 0}, 1.0f);
    const int far = AddNavPoint(star, {100, 0, 0}, 1.0f);
    for (int i = 0; i < AIPathFinder::kOpenListSize + 10; ++i) {
        const float angle = float(i) * 0.003f;
        const int leaf = AddNavPoint(star, {5.0f * std::cos(angle), 0.0f, 5.0f * std::sin(angle)}, 0.1f);
        // The links lead only from the hub outwards, and far has none at all.
        LinkNavPoints(star, hub, leaf, 5.0f);
    }
    AIPathFinder star_finder(&star);
    // The hub has to be the goal, since the search expands the goal first: its leaves fill the
    // list before the search can run dry. Both failures return -1, so only the result code tells
    // an overflow from an unreachable target.
    EXPECT_EQ(star_finder.FindPath(far, hub, 0.5f, 0, result, 1), -1);
    EXPECT_EQ(result.result, AIPFR_LOW_STACK_OVERFLOW);
    EXPECT_STREQ(AIPathFinder::TranslateResult(result.result), "Path: Low stack overflow");
}

TEST(NavPathFinder, PositionsSnapShortCutOrFallBackToAStraightLine)
{
    AIPathGraph grid;
    MakeLatticeGraph(grid, 13, 3, 1.0f, 0.5f);
    AIPathFinder finder(&grid);
    AIPathResult result;

    ASSERT_EQ(finder.FindPath(VECTOR3(0, 0, 1), VECTOR3(9.9f, 0, 1), 0.5f, 0, result, 0.75f, 1), 0);
    EXPECT_EQ(result.nodes.GetCount(), 2);
    EXPECT_EQ(result.direct, 1) << "9.9 m: no search";

    ASSERT_EQ(finder.FindPath(VECTOR3(0, 0, 1), VECTOR3(10.0f, 0, 1), 0.5f, 0, result, 0.75f, 1), 0);
    EXPECT_EQ(result.direct, 0) << "10 m: the search runs";
    // Eleven graph points, 13 to 23, lie between two extra nodes that keep the exact start and end
    // positions. Those two carry the index of the point they snapped to, which is why 13 and 23
    // appear twice.
    ASSERT_EQ(result.nodes.GetCount(), 13);
    EXPECT_EQ(result.nodes[0].index, 13);
    EXPECT_EQ(result.nodes[0].position.x, 0.0f);
    EXPECT_EQ(result.nodes[1].index, 13);
    EXPECT_EQ(result.nodes[11].index, 23);
    EXPECT_EQ(result.nodes[12].index, 23);
    EXPECT_EQ(result.nodes[12].position.x, 10.0f);

    // Both ends on one point, too far apart in height for the short cut.
    ASSERT_EQ(finder.FindPath(VECTOR3(4, 0, 1), VECTOR3(4.1f, 1.5f, 1), 0.5f, 0, result, 0.75f, 1), 0);
    // Row 1 begins at index 13, so x = 4 and x = 4.1 both snap to 13 + 4 = 17. The three nodes are
    // the start position, the shared point and the goal position with its own height.
    EXPECT_EQ(FinderIndices(result), (std::vector<int>{17, 17, 17}));
    EXPECT_EQ(result.nodes[2].position.y, 1.5f);

    ASSERT_EQ(finder.FindPath(VECTOR3(-30, 0, 1), VECTOR3(5, 0, 1), 0.5f, 0, result, 0.75f, 1), 0);
    EXPECT_EQ(FinderIndices(result), (std::vector<int>{-1, -1})) << "start off the graph";
    EXPECT_EQ(result.direct, 1);

    // A start off the graph is forgiven while the goal lies on it, but a goal off the graph fails
    // the search. When both are off, the source's code is the one reported.
    EXPECT_EQ(finder.FindPath(VECTOR3(5, 0, 1), VECTOR3(-30, 0, 1), 0.5f, 0, result, 0.75f, 1), -1);
    EXPECT_EQ(result.result, AIPFR_TARGET_OUT_OF_PATH);
    EXPECT_EQ(finder.FindPath(VECTOR3(-30, 0, 1), VECTOR3(-40, 0, 1), 0.5f, 0, result, 0.75f, 1), -1);
    EXPECT_EQ(result.result, AIPFR_SOURCE_OUT_OF_PATH) << "both off: the straight line starts off the grid";

    // Positions from behaviours and scripts may be anything.
    const VECTOR3 wild[] = {{NAN, 0, 1}, {INFINITY, 0, 1}, {3e38f, 0, -3e38f}, {1e12f, 0, 1}};
    for (const VECTOR3& p : wild) {
        EXPECT_EQ(finder.FindPath(VECTOR3(5, 0, 1), p, 0.5f, 0, result, 0.75f, 1), -1) << p.x;
        EXPECT_EQ(result.result, AIPFR_TARGET_OUT_OF_PATH) << p.x;
    }
}

// A zone over the half of the diamond with z < 0.
class SouthHalf : public AIGraphZoneArea {
public:
    bool IsPlainAIZone() const override { return true; }
    VECTOR3 GetAreaCentre() const override { return {5, 0, -5}; }
    // Point 1 is the farthest from the centre at 10 m, so the bound takes in the whole diamond and
    // PointInZone alone decides.
    float GetAreaBoundRadius() const override { return 20.0f; }
    // The border counts as inside: points 0 and 3 at z = 0 belong to the zone with point 2, and
    // only point 1 lies outside.
    bool PointInZone(const VECTOR3& position) const override { return position.z <= 0.0f; }
};

TEST(NavPathFinder, ZonesMakeTheWayOutsideAHundredTimesDearer)
{
    Diamond diamond(4.0f, 20.0f);
    AIPathFinder finder(&diamond.graph);
    AIPathResult result;
    const VECTOR3 from(10, 0, 0);
    const VECTOR3 to(0, 0, 0);
    ASSERT_EQ(finder.FindPathInZone(from, to, 0.5f, nullptr, 0, result, 0.75f, 1), 0);
    EXPECT_EQ(FinderIndices(result), (std::vector<int>{3, 3, 1, 0, 0})) << "no zone: no short cut either";

    SouthHalf zone;
    // Without the zone, 4 + 5 = 9 through 1 beats 20 + 5 = 25. A single leg through 1 made a
    // hundred times dearer costs at least 400, so the way through 2 wins.
    ASSERT_EQ(finder.FindPathInZone(from, to, 0.5f, &zone, 0, result, 0.75f, 1), 0);
    EXPECT_EQ(FinderIndices(result), (std::vector<int>{3, 3, 2, 0, 0}));

    // Start off the graph: a straight line whatever the goal.
    ASSERT_EQ(finder.FindPathInZone(VECTOR3(-50, 0, 0), VECTOR3(-60, 0, 0), 0.5f, &zone, 0, result, 0.75f, 1), 0);
    EXPECT_EQ(result.direct, 1);

    TArray<SAIAvoidZone> avoid;
    SAIAvoidZone north;
    north.type = SAIAvoidZone::TYPE_SPHERE;
    north.centre = VECTOR3(5, 0, 5);
    // One metre around (5, 0, 5) catches point 1 and no other point of the diamond.
    north.radius = 1.0f;
    avoid.Add(north);
    ASSERT_EQ(finder.FindPathAvoidZones(from, to, 0.5f, 0, result, 0.75f, 1, &avoid), 0);
    EXPECT_EQ(FinderIndices(result), (std::vector<int>{3, 3, 2, 0, 0}));
    // The entry stays in the list but no longer makes its area dearer, so the path returns to
    // point 1.
    avoid[0].type = SAIAvoidZone::TYPE_OFF;
    ASSERT_EQ(finder.FindPathAvoidZones(from, to, 0.5f, 0, result, 0.75f, 1, &avoid), 0);
    EXPECT_EQ(FinderIndices(result), (std::vector<int>{3, 3, 1, 0, 0}));
}

TEST(NavPathFinder, AvoidConesLookAlongTheirDirection)
{
    SAIAvoidZone cone;
    cone.type = SAIAvoidZone::TYPE_CONE;
    cone.radius = 10.0f;
    cone.direction = VECTOR3(1, 0, 0);
    // This is the cosine of the angle off the direction, so 0.5 allows 60 degrees to each side.
    // The point (5, 0, 1) has 5 / 5.1 = 0.98 and passes; (-5, 0, 0) has -1 and fails.
    cone.cos_limit = 0.5f;
    EXPECT_TRUE(cone.Contains({5, 0, 1}));
    EXPECT_FALSE(cone.Contains({-5, 0, 0}));
    EXPECT_FALSE(cone.Contains({11, 0, 0}));
    EXPECT_FALSE(cone.Contains({0, 0, 0})) << "no direction at the centre";
    cone.type = SAIAvoidZone::EType(9);
    EXPECT_TRUE(cone.Contains({5, 0, 1})) << "other types act as cones";
    // Within the radius but behind the direction: a sphere would contain this point, so the
    // refusal shows that the cone test ran.
    EXPECT_FALSE(cone.Contains({-5, 0, 0}));
}

TEST(NavPathFinder, ObjectConnectionsAndStoredDistancesReachThePath)
{
    Diamond diamond(4.0f, 5.0f);
    // Point 3's first link leads to 1: marking it makes the step 3 -> 1 an object connection.
    diamond.graph.GetPoint(3).SetObjConnection(0);
    ASSERT_EQ(diamond.graph.GetPoint(3).GetLink(0).target, 1);
    AIPathFinder finder(&diamond.graph);
    AIPathResult result;
    ASSERT_EQ(finder.FindPath(3, 0, 0.5f, 0, result, 1), 0);
    ASSERT_EQ(result.nodes.GetCount(), 3);
    // The mark shows on the node that the step leaves, so 3 carries it and 1, where the step
    // arrives, does not.
    EXPECT_TRUE(result.nodes[0].obj_connection);
    EXPECT_FALSE(result.nodes[1].obj_connection);
    EXPECT_FALSE(result.nodes[2].obj_connection);

    // A path from 3 to 0 exists, yet the answer is -1 until a length is stored: the distance is
    // looked up, not searched.
    EXPECT_EQ(finder.GetPathDistance({10, 0, 0}, {0, 0, 0}, 0.5f, false, 1), -1.0f);
    diamond.graph.GetPoint(3).AddPathLength(AIGraphPoint::PackGraphPathLength(9.25f, 0));
    // 9.25 is neither the straight 10 m nor the 4 + 5 = 9 of the links, so it can only be the
    // stored length.
    EXPECT_EQ(finder.GetPathDistance({10, 0, 0}, {0, 0, 0}, 0.5f, false, 1), 9.25f);
    EXPECT_EQ(finder.GetPathDistance({10, 0, 0}, {99, 0, 0}, 0.5f, false, 1), -1.0f);
}

TEST(NavPathFinder, ResultTexts)
{
    // The position in this table is the result code, so the order matters.
    const char* const texts[] = {"Path: OK", "Path: Target not reachable", "Path: Path blocked",
                                 "Path: Source out of path", "Path: Target out of path", "Path: High stack overflow",
                                 "Path: Low stack overflow"};
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(AIPathFinder::TranslateResult(i), texts[i]);
    EXPECT_STREQ(AIPathFinder::TranslateResult(7), "Path: Unknown error");
    EXPECT_STREQ(AIPathFinder::TranslateResult(-1), "Path: Unknown error");
}

TEST(NavPathFinder, SearchNumbersRestartAfter255)
{
    Diamond diamond;
    AIPathFinder finder(&diamond.graph);
    AIPathResult result;
    for (int i = 0; i < 300; ++i) ASSERT_EQ(finder.FindPath(3, 0, 0.5f, 0, result, 1), 0) << i;
    // Searches 1 to 255 take the numbers 1 to 255, the 256th takes 1 again and the 300th takes 45.
    // The number 0 is skipped and only comes back with Init.
    EXPECT_EQ(finder.GetSearchId(), 300 - 255);
    EXPECT_EQ(FinderIndices(result).size(), 3u);
    finder.Init();
    EXPECT_EQ(finder.GetSearchId(), 0);
}

}  // namespace
}  // namespace tvk::test
