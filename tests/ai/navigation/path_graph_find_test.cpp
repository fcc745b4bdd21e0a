// The path graph's position queries, square indexation, object points and weights.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ai/navigation/PathGraph.h"
#include "foundation/RndGen.h"
#include "support/PathGraphFixture.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One point of radius 1 m at the origin; its grid starts at (-1, -1).
void MakeSinglePoint(AIPathGraph& graph) { tvk::test::MakeLatticeGraph(graph, 1, 1, 1.0f, 1.0f); }

// Distances are packed in tenths of a metre and clamped at both ends instead of wrapping.
TEST(PathGraphPacking, PackedValues)
{
    struct Case {
        float metres;
        uint16_t word;
        uint8_t byte;
    };
    // 25.6 m is 256 tenths: the word holds it, while the byte stops at 255. Negative distances and
    // NaN both become 0.
    const Case distances[] = {{0.0f, 0, 0}, {1.0f, 10, 10}, {25.5f, 255, 255}, {25.6f, 256, 255},
                              {6553.5f, 65535, 255}, {7000.0f, 65535, 255}, {-3.0f, 0, 0}, {kNaN, 0, 0}};
    for (const Case& c : distances) {
        SCOPED_TRACE(c.metres);
        EXPECT_EQ(AIGraphPoint::PackDistanceWord(c.metres), c.word);
        EXPECT_EQ(AIGraphPoint::PackDistanceByte(c.metres), c.byte);
    }
    // Slopes beyond +-1 keep their sign and the largest size a byte holds.
    struct Slope {
        float slope;
        int8_t packed;
    };
    // The slope is scaled by 127 and cut toward zero, so 0.5 gives 63 and not 64. Without the
    // clamp, 1.73 would scale to 219 and turn negative in a signed byte.
    const Slope slopes[] = {{0.5f, 63}, {-0.5f, -63}, {1.0f, 127}, {1.5f, 127}, {1.73f, 127}, {-1.73f, -127}};
    for (const Slope& s : slopes) {
        SCOPED_TRACE(s.slope);
        EXPECT_EQ(AIGraphPoint::PackFloatChar(s.slope), s.packed);
    }
    float length = 0.0f;
    int index = 0;
    // The two halves treat overflow differently. A length of 2000 is held at the largest value
    // that can be packed, 1023.75, while the index keeps its low 16 bits, so 0x12345 comes back as
    // 0x2345.
    AIGraphPoint::UnpackGraphPathLength(AIGraphPoint::PackGraphPathLength(2000.0f, 0x12345), length, index);
    EXPECT_FLOAT_EQ(length, 1023.75f);
    EXPECT_EQ(index, 0x2345);
}

TEST(PathGraphFind, EmptyGraphHasNoGridAndFindsNothing)
{
    AIPathGraph graph;
    graph.CreateSquareIndexation();
    EXPECT_EQ(graph.GetSquaresW(), 0);
    EXPECT_EQ(graph.GetSquaresH(), 0);
    // No search yields 7 here, so finding it again proves that FindPoint left the out value alone.
    int index = 7;
    EXPECT_FALSE(graph.FindPoint({0.0f, 0.0f, 0.0f}, index));
    EXPECT_EQ(index, 7);
}

TEST(PathGraphFind, FindPointCases)
{
    // The out index tells two kinds of miss apart: it stays 7 when the position is off the grid,
    // and becomes -1 when the grid was searched but no point was acceptable.
    struct Case {
        const char* name;
        VECTOR3 position;
        bool wall;  // a wall across x = 0.5 from z = -1 to z = 1
        bool found;
        int index;  // expected out index (7 = untouched)
    };
    // With radius 1 the patch reaches 1 m and the extra metre ends just short of 2 m, so 1.9 is
    // found and 2.0 is not. The height limit does include its end: 2.0 passes and 2.01 fails. A
    // wall matters only beyond the radius, which is why 0.9 is found behind it and 1.9 is not.
    const Case cases[] = {
        {"inside the radius", {0.5f, 0.0f, 0.5f}, false, true, 0},
        {"inside the radius behind a wall", {0.9f, 0.0f, 0.0f}, true, true, 0},
        {"radius + 0.9", {1.9f, 0.0f, 0.0f}, false, true, 0},
        {"radius + 0.9 behind a wall", {1.9f, 0.0f, 0.0f}, true, false, -1},
        {"radius + 1", {2.0f, 0.0f, 0.0f}, false, false, -1},
        {"2.0 m above", {0.0f, 2.0f, 0.0f}, false, true, 0},
        {"2.01 m above", {0.0f, 2.01f, 0.0f}, false, false, -1},
        {"1 m before the grid's origin", {-1.9f, 0.0f, 0.0f}, false, true, 0},
        {"off the grid", {-3.1f, 0.0f, 0.0f}, false, false, 7},
        {"far away", {1.0e12f, 0.0f, 0.0f}, false, false, 7},
        {"far away below", {-1.0e12f, 0.0f, -1.0e12f}, false, false, 7},
        {"not a number", {kNaN, 0.0f, 0.0f}, false, false, 7},
        {"not a number in z", {0.0f, 0.0f, kNaN}, false, false, 7},
        {"infinite", {std::numeric_limits<float>::infinity(), 0.0f, 0.0f}, false, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIPathGraph graph;
        MakeSinglePoint(graph);
        if (c.wall) {
            tvk::test::AddOutlineWall(graph, {0.5f, 0.0f, -1.0f}, {0.5f, 0.0f, 1.0f});
            // MakeSinglePoint's grid is older than the wall, and the squares list the edges near
            // them, so the grid is built again for the line test to meet the wall.
            graph.CreateSquareIndexation();
        }
        int index = 7;
        EXPECT_EQ(graph.FindPoint(c.position, index), c.found);
        EXPECT_EQ(index, c.index);
    }
}

// The nearest acceptable point over every point of the graph, by the rule FindPoint states: not
// locked, inside its patch or within a metre beyond it with a clear line, within 2 m of height;
// -1 when none is. Squared distance of the answer in `best_d2`.
int NearestByScan(const AIPathGraph& graph, const VECTOR3& q, float& best_d2)
{
    // Serves as the reference for the square walk: slow, but independent of the squares when it
    // picks candidates. It still relies on FullLineTest2D, so the indexation must exist before the
    // call. When nothing is found, `best_d2` keeps its starting value of 10000.
    int best = -1;
    best_d2 = 10000.0f;
    for (int i = 0; i < graph.GetPointCount(); ++i) {
        const AIGraphPoint& point = graph.GetPoint(i);
        const VECTOR3& p = point.GetPosition();
        const float r = point.GetRadius();
        const float dx = std::fabs(p.x - q.x), dz = std::fabs(p.z - q.z);
        // The patch is a square, not a disc: each axis is compared by itself, and a position
        // exactly on the border counts as outside.
        const bool inside = r > dx && r > dz;
        if (point.IsLocked() || !(inside || (dx < r + 1.0f && dz < r + 1.0f))) continue;
        const float y = point.GetHeightAt(q.x, q.z);
        // Written as a negated "within" so that a NaN height is rejected too; a plain "greater
        // than 2" would let it through.
        if (!(std::fabs(y - q.y) <= 2.0f)) continue;
        // Distance is measured to the point's own x and z, but at the height its slope has under
        // the position.
        const VECTOR3 ground{p.x, y, p.z};
        const float d2 = (ground.x - q.x) * (ground.x - q.x) + (ground.y - q.y) * (ground.y - q.y) +
                         (ground.z - q.z) * (ground.z - q.z);
        // The distance test goes first and spares the line test for points that can't win. Being
        // strict, it keeps the lowest index among equally near points.
        if (!(d2 < best_d2) || (!inside && graph.FullLineTest2D(ground, q))) continue;
        best_d2 = d2;
        best = i;
    }
    return best;
}

// Random graphs (scattered points of mixed radii, slopes and heights, some locked, walls across)
// against the scan of every point: the square walk, with the squares it passes over, finds a point
// exactly when the scan does, and one as near.
TEST(PathGraphFind, FindPointMatchesAScanOfEveryPoint)
{
    struct Case {
        const char* name;
        int points;
        float side;        // the points lie in [0, side] x [0, side]
        float max_radius;  // radii in [0.1, max_radius]
        int walls;
        bool slopes;
    };
    // Between them the rows make patches smaller than a square, patches spread over several
    // squares, and so many points in a small area that one gathering can't hold them.
    const Case cases[] = {
        {"sparse, small patches", 60, 40.0f, 0.6f, 0, false},
        {"dense, small patches", 2000, 30.0f, 0.4f, 0, false},
        {"wide patches over several squares", 300, 30.0f, 4.0f, 0, false},
        {"walls between points", 800, 25.0f, 1.0f, 25, false},
        {"slopes, heights and walls", 800, 25.0f, 1.5f, 10, true},
        {"a crowd of small patches, more than one gathering holds", 3000, 6.0f, 0.12f, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The generator is made anew with a fixed seed for each case, so a failure repeats and
        // adding or reordering cases doesn't change the others.
        RndGenMersenne rnd(977);
        auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * rnd.UnitRand(); };
        AIPathGraph graph;
        std::vector<AIGraphPoint>& points = graph.GetAIGraphPoints();
        for (int i = 0; i < c.points; ++i) {
            AIGraphPoint& point = points.emplace_back();
            point.SetPosition({uniform(0.0f, c.side), c.slopes ? uniform(-1.5f, 1.5f) : 0.0f, uniform(0.0f, c.side)});
            point.SetRadius(uniform(0.1f, c.max_radius));
            // Up to 100 in either direction fits a signed byte and gives slopes of at most about
            // 0.79.
            if (c.slopes) point.SetBevelBytes(int8_t(uniform(-100.0f, 100.0f)), int8_t(uniform(-100.0f, 100.0f)));
            // About one point in ten is locked, so the nearest point is often one that the search
            // has to pass over.
            if (rnd.UnitRand() < 0.1f) point.Lock();
        }
        for (int w = 0; w < c.walls; ++w) {
            const VECTOR3 a{uniform(0.0f, c.side), 0.0f, uniform(0.0f, c.side)};
            tvk::test::AddOutlineWall(graph, a, a + VECTOR3(uniform(-3.0f, 3.0f), 0.0f, uniform(-3.0f, 3.0f)));
        }
        // Widened by the largest radius so that each patch lies inside the box. It has to be set
        // before the indexation, which lays the grid out from it.
        graph.SetBoundingBox({-c.max_radius, -2.0f, -c.max_radius}, {c.side + c.max_radius, 2.0f, c.side + c.max_radius});
        ASSERT_TRUE(graph.CreateSquareIndexation());
        int found = 0;
        for (int k = 0; k < 3000; ++k) {
            // Positions reach 1 m beyond the points on each side, which for small patches is also
            // outside the box. With slopes on, heights of up to 2.5 against ground near 1.5 make
            // the 2 m limit matter.
            const VECTOR3 q{uniform(-1.0f, c.side + 1.0f), c.slopes ? uniform(-2.5f, 2.5f) : 0.0f,
                            uniform(-1.0f, c.side + 1.0f)};
            float best_d2 = 0.0f;
            const int expected = NearestByScan(graph, q, best_d2);
            int index = -1;
            const bool hit = graph.FindPoint(q, index);
            EXPECT_EQ(hit, expected >= 0) << q.x << ", " << q.z;
            // A disagreement has been reported by now. Going on would use an index of -1, so only
            // positions found by both sides are compared further.
            if (!hit || expected < 0) continue;
            ++found;
            // Ties may fall to either point; the distance is the same.
            if (index != expected) {
                const AIGraphPoint& point = graph.GetPoint(index);
                const VECTOR3 ground{point.GetPosition().x, point.GetHeightAt(q.x, q.z), point.GetPosition().z};
                // Exact equality is intended: a tie may change which point is returned, but never
                // how near it is.
                EXPECT_EQ(mtDistanceSq(ground, q), best_d2) << q.x << ", " << q.z;
            }
        }
        // Guards against a case that passes because nearly all its positions find nothing.
        EXPECT_GT(found, 100);
    }
}

// The lookup accepts a position up to one metre before the origin and puts it in the first column;
// two metres before, it refuses. This is what lets FindPoint answer at x = -1.9 when the grid
// starts at -1. The starting -5 shows that the column really was written.
TEST(PathGraphFind, OneMetreBeforeTheOriginIsColumnZero)
{
    AIPathGraph graph;
    MakeSinglePoint(graph);
    int col = -5, row = -5;
    ASSERT_TRUE(graph.GetSquare({graph.GetOrigin().x - 1.0f, 0.0f, 0.0f}, col, row));
    EXPECT_EQ(col, 0);
    EXPECT_FALSE(graph.GetSquare({graph.GetOrigin().x - 2.0f, 0.0f, 0.0f}, col, row));
}

TEST(PathGraphFind, NearestAcceptedPointWinsAndLockedPointsAreSkipped)
{
    AIPathGraph graph;
    tvk::test::MakeLatticeGraph(graph, 5, 5, 4.0f, 1.5f);
    int index = -1;
    // Points 0 and 1 stand at x = 0 and 4, so 2.2 lies 2.2 m from one and 1.8 m from the other.
    // Both are within 1.5 + 1 m, and the nearer wins until it is locked.
    ASSERT_TRUE(graph.FindPoint({2.2f, 0.0f, 0.0f}, index));
    EXPECT_EQ(index, 1);
    graph.GetPoint(1).Lock();
    ASSERT_TRUE(graph.FindPoint({2.2f, 0.0f, 0.0f}, index));
    EXPECT_EQ(index, 0);
    // A sloping patch answers for the height of its slope under the position.
    graph.GetPoint(12).SetBevelX(1.0f);
    // Indices run along x first, so point 12 is column 2 of row 2, at (8, 8). The position is 1 m
    // along x from it, where a slope of 1 gives a height of about 1.
    ASSERT_TRUE(graph.FindPoint({9.0f, 1.0f, 8.0f}, index));
    EXPECT_EQ(index, 12);
}

TEST(PathGraphFind, SafeSearchesTryTheDiagonals)
{
    AIPathGraph graph;
    MakeSinglePoint(graph);
    // The generator is shared by the whole program. Seeding it here keeps searches that draw from
    // it independent of the tests run before.
    g_global_rnd.Seed(5);
    int index = -1;
    // 2.5 m off along x and z: only a diagonal probe 1 m back reaches the point.
    EXPECT_TRUE(graph.FindPointSafe({2.5f, 0.0f, 2.5f}, index, 1.0f));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(graph.FindPointSafe({2.5f, 3.5f, 2.5f}, index, 1.0f));
    // At 3.5 m the height is beyond the 2 m limit, so the search above fails. A vertical step of 2
    // m brings it to 1.5 m, where the diagonal probe succeeds.
    EXPECT_TRUE(graph.FindPointSafeVertical({2.5f, 3.5f, 2.5f}, index, 1.0f, 2.0f));
    EXPECT_EQ(index, 0);
}

// A minimal zone for FindPointInZone: a flat disc that ignores height and includes its rim.
// Whether it reports itself as plain is set apart from its shape, so the same disc can be offered
// both ways.
class ZoneDisc : public AIGraphZoneArea {
public:
    ZoneDisc(bool plain, VECTOR3 centre, float radius) : m_plain(plain), m_centre(centre), m_radius(radius) {}
    bool IsPlainAIZone() const override { return m_plain; }
    VECTOR3 GetAreaCentre() const override { return m_centre; }
    float GetAreaBoundRadius() const override { return m_radius; }
    bool PointInZone(const VECTOR3& p) const override
    {
        const float dx = p.x - m_centre.x, dz = p.z - m_centre.z;
        return dx * dx + dz * dz <= m_radius * m_radius;
    }

private:
    bool m_plain;
    VECTOR3 m_centre;
    float m_radius;
};

TEST(PathGraphFind, PointInZoneIsTheNearestUnlockedInside)
{
    AIPathGraph graph;
    tvk::test::MakeLatticeGraph(graph, 5, 5, 4.0f, 1.5f);
    // The disc holds three lattice points: (16, 16), (16, 12) and (12, 16). The corner (12, 12) is
    // about 5.66 m from the centre and stays out. Seen from the origin, the last two are 20 m away
    // and the centre point about 22.6 m.
    const ZoneDisc zone(true, {16.0f, 0.0f, 16.0f}, 4.5f);
    int index = -1;
    VECTOR3 found(0.0f);
    ASSERT_TRUE(graph.FindPointInZone({0.0f, 0.0f, 0.0f}, &zone, index, &found));
    EXPECT_EQ(index, 19);  // (16, 12) and (12, 16) tie; the first visited wins
    EXPECT_FLOAT_EQ(found.z, 12.0f);
    // The same disc that succeeded above must now be refused, purely because IsPlainAIZone()
    // returns false.
    const ZoneDisc player_zone(false, {16.0f, 0.0f, 16.0f}, 4.5f);
    EXPECT_FALSE(graph.FindPointInZone({0.0f, 0.0f, 0.0f}, &player_zone, index, nullptr));
    const ZoneDisc far_zone(true, {500.0f, 0.0f, 500.0f}, 4.5f);
    EXPECT_FALSE(graph.FindPointInZone({0.0f, 0.0f, 0.0f}, &far_zone, index, nullptr));
    // A NaN centre must end in an ordinary failure. The null pointer shows that the found position
    // is optional.
    const ZoneDisc broken_zone(true, {kNaN, 0.0f, 0.0f}, 4.5f);
    EXPECT_FALSE(graph.FindPointInZone({0.0f, 0.0f, 0.0f}, &broken_zone, index, nullptr));
}

TEST(PathGraphFind, ObjectPointsLinkBothWaysAndWaitForTheNextIndexation)
{
    AIPathGraph graph;
    tvk::test::MakeLatticeGraph(graph, 3, 1, 4.0f, 1.5f);
    int added = -1;
    // The lattice fills indices 0 to 2, so the new point becomes 3. It is linked to point 1 at (4,
    // 0, 0), the nearest.
    ASSERT_TRUE(graph.AddObjectPointById({4.5f, 0.0f, 0.5f}, 900, 3, &added));
    EXPECT_EQ(added, 3);
    const AIGraphPoint& point = graph.GetPoint(added);
    EXPECT_EQ(point.GetObjectId(), 900u);
    EXPECT_EQ(point.GetUsage(), 3);
    EXPECT_FLOAT_EQ(point.GetRadius(), 1.0f);
    ASSERT_EQ(point.GetLinkCount(), 1);
    EXPECT_EQ(point.GetLink(0).target, 1);
    EXPECT_EQ(point.GetLink(0).link_byte, AIGraphPoint::kConnectionLinkByte);
    // The offset of 0.5 on both axes is about 0.707 m, stored as 7 tenths.
    EXPECT_EQ(point.GetLink(0).distance, 7);
    // The link back is appended, so point 1's earlier links keep their indices. That matters
    // because object connections are stored as link indices.
    EXPECT_EQ(graph.GetPoint(1).FindLink(added), graph.GetPoint(1).GetLinkCount() - 1);
    int found = -1;
    EXPECT_TRUE(graph.FindObjectPoint(900, found));
    EXPECT_EQ(found, added);
    // No lattice point is near enough to link to, so the call fails, and the count of 4 below
    // shows that no stray point was left behind.
    EXPECT_FALSE(graph.AddObjectPointById({100.0f, 0.0f, 0.0f}, 901, 0, nullptr));
    graph.AddConnection(added, 0, true);
    EXPECT_EQ(graph.GetPoint(added).GetObjConnectedPoint(), 0);
    int a, points, c, boundary, links;
    graph.GetStatistics(a, points, c, boundary, links);
    EXPECT_EQ(points, 4);
    // Four one-way links come from the lattice, two from linking the object point both ways and
    // one from AddConnection. The statistics count pairs, and 7 / 2 rounds down to 3.
    EXPECT_EQ(links, (4 + 2 + 1) / 2);
}

TEST(PathGraphFind, PointsOwnTheirListsAcrossGrowth)
{
    AIPathGraph graph;
    tvk::test::MakeLatticeGraph(graph, 2, 1, 2.0f, 1.0f);
    // 600 additions make the vector move its points several times. Each point's lists have to move
    // with it, or the links added to point 0 along the way would be lost or freed twice.
    for (int i = 0; i < 600; ++i) {
        graph.GetAIGraphPoints().emplace_back().SetPosition({float(i), 0.0f, 5.0f});
        graph.AddConnection(0, 2 + i, false);
    }
    EXPECT_EQ(graph.GetPoint(0).GetLinkCount(), 601);
    // One lattice link and 600 added ones put the last at index 600, with target 2 + 599 = 601.
    // Point 1 keeps a single link, as AddConnection works in one direction.
    EXPECT_EQ(graph.GetPoint(0).GetLink(600).target, 601);
    EXPECT_EQ(graph.GetPoint(1).GetLinkCount(), 1);
    graph.Done();
    EXPECT_FALSE(graph.GetPoint(0).HasLinkList());
}

TEST(PathGraphFind, OutlineOutsideTheBoxStaysInTheGrid)
{
    AIPathGraph graph;
    tvk::test::MakeLatticeGraph(graph, 2, 2, 2.0f, 1.0f);
    // The box spans roughly -1 to 3 on both axes, so both ends lie outside it. An end is listed in
    // the nearest border square: x = 500 with z = -500 goes to the last column of row 0.
    tvk::test::AddOutlineWall(graph, {500.0f, 0.0f, -500.0f}, {-400.0f, 0.0f, 1.0f});
    graph.CreateSquareIndexation();
    const int w = graph.GetSquaresW(), h = graph.GetSquaresH();
    ASSERT_GT(w, 0);
    EXPECT_EQ(graph.GetSquareAt(w - 1, 0)->boundary_points.size(), 1u);
    EXPECT_EQ(graph.GetSquareAt(w - 1, 0)->boundary_edges.size(), 1u);
    // Summing over the whole grid shows that each of the two ends is listed in exactly one square,
    // neither dropped nor repeated.
    size_t listed = 0;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) listed += graph.GetSquareAt(col, row)->boundary_points.size();
    EXPECT_EQ(listed, 2u);
    // An edge of any length (a file may hold one) lists only squares of the grid, promptly.
    tvk::test::AddOutlineWall(graph, {1.0f, 0.0f, 1.0f}, {1.0e30f, 0.0f, 1.0f});
    tvk::test::AddOutlineWall(graph, {-1.0f, 0.0f, 2.5f}, {1.0e18f, 0.0f, 2.5f});
    graph.CreateSquareIndexation();
    // This line crosses z = 1 at x = 1.25, on the first long edge. The next one crosses z = 2.5 at
    // x = 2.6, on the second. Both hits show that clipping the walk to the grid keeps the part
    // inside it.
    EXPECT_TRUE(graph.FullLineTest2D({1.0f, 0.0f, 0.0f}, {1.5f, 0.0f, 2.0f}));
    EXPECT_TRUE(graph.FullLineTest2D({2.6f, 0.0f, 2.0f}, {2.6f, 0.0f, 3.0f}));
}

TEST(PathGraphWeights, StampsAndSaturation)
{
    AIPathGraph graph;
    tvk::test::MakeLatticeGraph(graph, 3, 1, 4.0f, 1.5f);
    // A weight counts only for the stamp it was written with. Asking with another stamp gives 0,
    // so old weights lapse without being cleared.
    graph.SetPointsWeight(3, 50, {0.0f, 0.0f, 0.0f}, 1.0f);
    EXPECT_EQ(graph.GetPoint(0).GetWeight(3), 50);
    EXPECT_EQ(graph.GetPoint(0).GetWeight(4), 0);
    EXPECT_EQ(graph.GetPoint(1).GetWeight(3), 0);
    graph.SetPointsWeight(3, 60, {4.0f, 1.9f, 0.0f}, 3.0f);
    EXPECT_EQ(graph.GetPoint(1).GetWeight(3), 0);  // 1.9 m above is outside the band
    // A point listed in several squares gets the graded weight once.
    graph.AddPointsWeightDec(5, 40, 0, {4.0f, 0.0f, 0.0f}, 4.0f);
    EXPECT_EQ(graph.GetPoint(1).GetWeight(5), 40);
    // The weight falls evenly from 40 at the centre to 0 at the full 4 m, where point 0 stands.
    // Its 50 from stamp 3 is not added, because a new stamp starts from 0.
    EXPECT_EQ(graph.GetPoint(0).GetWeight(5), 0 + 40 + int(1.0f * -40.0f));
    // Eight additions of 40 come to 320, which must stop at 255; wrapped into a byte it would read
    // 64.
    for (int i = 0; i < 7; ++i) graph.AddPointsWeightDec(5, 40, 0, {4.0f, 0.0f, 0.0f}, 4.0f);
    EXPECT_EQ(graph.GetPoint(1).GetWeight(5), 255);
    // Carries the stored weights over to stamp 9 without changing them, so the same 255 now
    // answers to 9 and no longer to 5.
    graph.SetPointsUpdate(9);
    EXPECT_EQ(graph.GetPoint(1).GetWeight(5), 0);
    EXPECT_EQ(graph.GetPoint(1).GetWeight(9), 255);
    // Neither of these calls has an expectation after it. They only have to return, without a NaN
    // or a huge radius turning into square indices outside the grid or an endless walk.
    graph.SetPointsWeight(9, 1, {kNaN, 0.0f, 0.0f}, 1.0f);
    graph.AddPointsWeightDec(9, 1, 1, {1.0e30f, 0.0f, 0.0f}, 1.0e31f);
}

}  // namespace
