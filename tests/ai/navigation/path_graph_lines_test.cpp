// The path graph's line tests and ray cast against the outline and the switchable walls.
#include <gtest/gtest.h>

#include <limits>

#include "ai/navigation/PathGraph.h"
#include "support/PathGraphFixture.h"

namespace {

// A 6 x 6 lattice 2 m apart (0..10 m) with a wall from (5, y, -1) to (5, y, 4).
void MakeWalledGraph(AIPathGraph& graph, float wall_height = 0.0f)
{
    // Points run from 0 to 10 m on both axes, so the wall at x = 5 falls between two columns of
    // points (4 and 6) and its start at z = -1 lies outside the lattice.
    tvk::test::MakeLatticeGraph(graph, 6, 6, 2.0f, 1.0f);
    tvk::test::AddOutlineWall(graph, {5.0f, wall_height, -1.0f}, {5.0f, wall_height, 4.0f});
    // The index is built last because it takes in the walls present at that moment.
    graph.CreateSquareIndexation();
}

TEST(PathGraphLines, FullLineTest2DCases)
{
    struct Case {
        const char* name;
        // Height of the wall's foot, while the tested ways stay at y = 0. A wall 1.9 m up still
        // blocks and one 2.0 m up does not, so the limit itself counts as clear.
        float wall_height;
        VECTOR3 a, b;
        bool blocked;
    };
    // The two steep ways differ only in where they meet x = 5, halfway along. From z = -0.5 to 7
    // that is z = 3.25, inside the wall's end at 4; from -0.5 to 9 it is 4.25, past it. A start
    // off the grid and an end that is not a number count as blocked although no wall is met, so a
    // caller gets the cautious answer for input that cannot be followed.
    const Case cases[] = {
        {"across the wall", 0.0f, {1.0f, 0.0f, 1.0f}, {9.0f, 0.0f, 1.0f}, true},
        {"back across the wall", 0.0f, {9.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, true},
        {"past its end", 0.0f, {1.0f, 0.0f, 6.0f}, {9.0f, 0.0f, 6.0f}, false},
        {"touching its end", 0.0f, {1.0f, 0.0f, 4.0f}, {9.0f, 0.0f, 4.0f}, true},
        {"steep across", 0.0f, {4.0f, 0.0f, -0.5f}, {6.0f, 0.0f, 7.0f}, true},
        {"steep past its end", 0.0f, {4.0f, 0.0f, -0.5f}, {6.0f, 0.0f, 9.0f}, false},
        {"short of it", 0.0f, {1.0f, 0.0f, 1.0f}, {4.9f, 0.0f, 1.0f}, false},
        {"wall 1.9 m above", 1.9f, {1.0f, 0.0f, 1.0f}, {9.0f, 0.0f, 1.0f}, true},
        {"wall 2.0 m above", 2.0f, {1.0f, 0.0f, 1.0f}, {9.0f, 0.0f, 1.0f}, false},
        {"start off the grid", 0.0f, {-50.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, true},
        {"end far away", 0.0f, {1.0f, 0.0f, 1.0f}, {1.0e12f, 0.0f, 1.0f}, true},
        {"end far away, clear", 0.0f, {9.0f, 0.0f, 9.0f}, {9.0f, 0.0f, 1.0e12f}, false},
        {"end not a number", 0.0f, {1.0f, 0.0f, 1.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIPathGraph graph;
        // Each case gets its own graph, since the wall's height is fixed before the index is
        // built.
        MakeWalledGraph(graph, c.wall_height);
        EXPECT_EQ(graph.FullLineTest2D(c.a, c.b), c.blocked);
    }
}

TEST(PathGraphLines, RadiusTestSeesOutlineCorners)
{
    AIPathGraph graph;
    tvk::test::MakeLatticeGraph(graph, 6, 6, 2.0f, 1.0f);
    // This single corner lies 0.2 m beside the line z = 1 that most cases follow. It goes in
    // before the index is built, as the walls do.
    graph.GetAIGraphBoundaryPoints().push_back({5.3f, 0.0f, 1.2f});
    graph.CreateSquareIndexation();
    const VECTOR3 a{1.0f, 0.0f, 1.0f};
    struct Case {
        const char* name;
        VECTOR3 b;
        float radius;
        bool blocked;
    };
    // A radius of 0.5 reaches the corner 0.2 m off the line and one of 0.1 does not. The distance
    // is taken to the stretch travelled, not to the endless line: ending at x = 5.1 leaves the
    // corner about 0.28 m away, ending at x = 3 leaves it 2.3 m away.
    const Case cases[] = {
        {"passing within the radius", {9.0f, 0.0f, 1.0f}, 0.5f, true},
        {"passing outside the radius", {9.0f, 0.0f, 1.0f}, 0.1f, false},
        {"stopping short of it", {3.0f, 0.0f, 1.0f}, 0.5f, false},
        {"ending next to it", {5.1f, 0.0f, 1.0f}, 0.5f, true},
        {"away from it", {1.0f, 0.0f, 9.0f}, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(graph.FullLineTest2Dr(a, c.b, c.radius, nullptr, nullptr), c.blocked);
    }
    // The ends of a hop may lie next to a corner without it counting.
    const VECTOR3 end{9.0f, 0.0f, 1.0f}, near_corner{5.3f, 0.0f, 1.0f};
    // The same way and radius were blocked in the first case. The extra point lies 0.2 m from the
    // corner, within the radius, and so takes the corner out of the test.
    EXPECT_FALSE(graph.FullLineTest2Dr(a, end, 0.5f, &near_corner, nullptr));
    // A hop shorter than 0.1 m never reports corners, even one right on it.
    const VECTOR3 at{5.25f, 0.0f, 1.2f};
    // This hop is 0.05 m long and the next one 0.25 m, on either side of the limit.
    EXPECT_FALSE(graph.FullLineTest2Dr(at, {5.3f, 0.0f, 1.2f}, 0.5f, nullptr, nullptr));
    EXPECT_TRUE(graph.FullLineTest2Dr(at, {5.5f, 0.0f, 1.2f}, 0.5f, nullptr, nullptr));
}

TEST(PathGraphLines, SwitchableWallsBlockWhileEnabled)
{
    AIPathGraph graph;
    tvk::test::MakeLatticeGraph(graph, 6, 6, 2.0f, 1.0f);
    graph.Init();
    // The returned index is the handle for switching the wall later. It starts disabled, with its
    // foot at y = 0 and its top at y = 2.
    const int wall = graph.AddDynamicEdge({5.0f, 0.0f, -1.0f}, {5.0f, 0.0f, 11.0f}, 2.0f, false);
    // A wall whose start lies off the grid is not entered at all.
    graph.AddDynamicEdge({-100.0f, 0.0f, 3.0f}, {9.0f, 0.0f, 3.0f}, 2.0f, true);
    // Disabled walls are indexed too, which is why the switches below take effect without another
    // build.
    graph.CreateSquareIndexation();
    const VECTOR3 a{1.0f, 0.0f, 5.0f}, b{9.0f, 0.0f, 5.0f};
    EXPECT_FALSE(graph.FullLineTest2D(a, b));
    graph.SwitchDynamicEdge(wall, true);
    EXPECT_TRUE(graph.FullLineTest2D(a, b));
    // A way above the wall's top passes over it, and one below its foot under it.
    EXPECT_FALSE(graph.FullLineTest2D({1.0f, 2.1f, 5.0f}, {9.0f, 2.1f, 5.0f}));
    EXPECT_FALSE(graph.FullLineTest2D({1.0f, -0.1f, 5.0f}, {9.0f, -0.1f, 5.0f}));
    // This way runs beside the wall at x = 5 but crosses z = 3, where the enabled wall that starts
    // off the grid would have stopped it.
    EXPECT_FALSE(graph.FullLineTest2D({1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 9.0f}));
    graph.SwitchDynamicEdge(wall, false);
    // An index without a wall is ignored, so the switch must not touch the real one.
    graph.SwitchDynamicEdge(99, true);
    EXPECT_FALSE(graph.FullLineTest2D(a, b));
}

TEST(PathGraphLines, RayCastFindsTheNearestOutlineEdge)
{
    AIPathGraph graph;
    MakeWalledGraph(graph);
    tvk::test::AddOutlineWall(graph, {8.0f, 0.0f, -1.0f}, {8.0f, 0.0f, 4.0f});
    float t = 0.0f;
    EXPECT_TRUE(graph.FullRayCast2D({1.0f, 0.0f, 1.0f}, {2.0f, 0.0f, 0.0f}, &t));
    // The distance counts in lengths of the direction vector, not in metres: the wall is 4 m away
    // and the direction is 2 long, giving 2. The wall at x = 8 would have given 3.5.
    EXPECT_FLOAT_EQ(t, 2.0f);
    // The distance is optional, so a caller that wants only the yes or no may pass null.
    EXPECT_TRUE(graph.FullRayCast2D({1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, nullptr));
    EXPECT_FALSE(graph.FullRayCast2D({1.0f, 0.0f, 1.0f}, {-1.0f, 0.0f, 0.0f}, &t));
    // A miss still writes the distance, as 1000, so the return value has to be checked before it
    // is used.
    EXPECT_FLOAT_EQ(t, 1000.0f);
    EXPECT_FALSE(graph.FullRayCast2D({1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, &t));
}

}  // namespace
