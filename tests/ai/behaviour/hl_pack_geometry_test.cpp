// The pack's geometry round the player: the zone table, the aggression view and the close-attack
// test, the surround slots of packs of one to six, the side and front points on the ground, and
// the circle round the player with walls in the way.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/behaviour/AIHLPackGeometry.h"
#include "ai/behaviour/PackGroundFixture.h"
#include "ai/navigation/PathGraph.h"
#include "foundation/RndGen.h"
#include "foundation/math/MathConstants.h"
#include "support/LevelFixture.h"
#include "support/PathGraphFixture.h"
#include "world/World.h"

namespace tvk::test {
namespace {

using namespace tvk::pack_geometry;

bool Finite(const VECTOR3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class PackGeometryTest : public ::testing::Test {
protected:
    PackGeometryTest()
    {
        MakeLatticeGraph(graph, 11, 11, 2.0f, 1.0f, VECTOR3(-10.0f, 0.0f, -10.0f));
        // The player at the origin, looking along +z, +x on its right, 90 degrees of view.
        view.fov_degrees = 90.0f;
        view.cos_fov = 0.0f;
        params.attack_range = 3.0f;
        params.prohibited_range = 1.0f;
        params.aggression_range = 4.0f;
        params.proximity_attack_range = 3.0f;
        params.aggression_fov = 80.0f;
    }
    void Wall(const VECTOR3& a, const VECTOR3& b)
    {
        AddOutlineWall(graph, a, b);
        graph.CreateSquareIndexation();
    }
    // The way point of the circle on the given side (+1 right of the player, -1 left).
    VECTOR3 CircleCandidate(int i, float side) const
    {
        static const float kShape[kCirclePoints][2] = {
            {0.25f, 0.45f}, {0.5f, 0.9f}, {0.95f, 0.75f}, {1.1f, 0.65f}, {1.05f, 0.35f}};
        return VECTOR3(side * 4.0f * kShape[i][1], 0.0f, 4.0f * kShape[i][0]);
    }

    ObjectStatics statics;
    AIPathGraph graph;
    PackPlayerView view;
    AIAnimalPackParams params;
};

TEST_F(PackGeometryTest, ZonesRingThePlayerByRangeAndView)
{
    struct Case {
        VECTOR3 point;
        PackZone zone;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.5f}, PZ_PROHIBITED}, {{0.0f, 0.0f, -2.0f}, PZ_ATTACK},  {{0.0f, 0.0f, 2.99f}, PZ_ATTACK},
        {{0.0f, 0.0f, 3.5f}, PZ_IN_VIEW},    {{0.0f, 0.0f, 3.0f}, PZ_IN_VIEW},  {{2.5f, 0.0f, 2.6f}, PZ_IN_VIEW},
        {{3.5f, 0.0f, 0.0f}, PZ_UNSEEN},     {{0.0f, 0.0f, -3.5f}, PZ_UNSEEN},  {{0.0f, 0.0f, 5.0f}, PZ_NEAR},
        {{0.0f, 0.0f, -8.0f}, PZ_NEAR},      {{0.0f, 0.0f, -8.1f}, PZ_FAR},     {{9.0f, 0.0f, 0.0f}, PZ_FAR},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZoneOf(c.point, view, params), c.zone) << c.point.x << "," << c.point.z;

    // Nothing is prohibited without the range; a point on the player with no attack range has no
    // direction from it and counts as unseen.
    params.prohibited_range = 0.0f;
    EXPECT_EQ(ZoneOf(VECTOR3(0.0f, 0.0f, 0.5f), view, params), PZ_ATTACK);
    params.attack_range = 0.0f;
    EXPECT_EQ(ZoneOf(view.position, view, params), PZ_UNSEEN);
}

TEST_F(PackGeometryTest, ACloseAttackNeedsPermissionReachTheViewOrContactAndAFreeLine)
{
    EXPECT_TRUE(CloseAttackPossible(VECTOR3(0.0f, 0.0f, 2.5f), view, params, true, &graph));
    EXPECT_FALSE(CloseAttackPossible(VECTOR3(0.0f, 0.0f, 2.5f), view, params, false, &graph));
    EXPECT_FALSE(CloseAttackPossible(VECTOR3(0.0f, 0.0f, 3.2f), view, params, true, &graph)) << "beyond reach";
    // Behind the player only within a metre.
    EXPECT_FALSE(CloseAttackPossible(VECTOR3(0.0f, 0.0f, -2.0f), view, params, true, &graph));
    EXPECT_TRUE(CloseAttackPossible(VECTOR3(0.0f, 0.0f, -0.9f), view, params, true, &graph));
    // The aggression view is narrower than the player's.
    EXPECT_FALSE(InAggressionView(VECTOR3(2.0f, 0.0f, 2.0f), view, params));
    EXPECT_TRUE(InAggressionView(VECTOR3(1.0f, 0.0f, 2.0f), view, params));
    Wall(VECTOR3(-1.0f, 0.0f, 1.5f), VECTOR3(1.0f, 0.0f, 1.5f));
    EXPECT_FALSE(CloseAttackPossible(VECTOR3(0.0f, 0.0f, 2.5f), view, params, true, &graph)) << "a wall between";
}

// Packs of one to six: the first three (all of a smaller pack) share the inner ring, the others
// the outer one; each member keeps to its slot of the player's view whatever the spread draws.
TEST_F(PackGeometryTest, SurroundSlotsSplitTheViewAndTheRingsByPackSize)
{
    g_global_rnd.Seed(7);
    const float fov = 90.0f * kPi / 180.0f;
    const float band = params.aggression_range - params.attack_range;
    for (int32_t members = 1; members <= 6; ++members) {
        for (int draw = 0; draw < 20; ++draw) {
            std::vector<float> inner, outer;
            for (int32_t place = 0; place < members; ++place) {
                const VECTOR3 p = SurroundPoint(view, params, members, place, VECTOR3(50.0f, 0.0f, 50.0f));
                const float radius = std::sqrt(p.x * p.x + p.z * p.z);
                const float angle = std::atan2(p.x, p.z);
                const bool outerRing = members >= 4 && place >= 3;
                const int32_t slots = members < 4 ? members : outerRing ? members - 3 : 3;
                const int32_t slot = outerRing ? place - 3 : place;
                const float width = fov / float(slots);
                const float centre = width * (float(slot) + 0.5f) - fov * 0.5f;
                EXPECT_NEAR(angle, centre, 0.3f * width + 1e-4f) << members << " " << place;
                const float ring = outerRing ? 2.0f : 1.0f;
                const float base = params.attack_range + band * 0.333f * ring;
                EXPECT_GE(radius, base - 1e-4f) << members << " " << place;
                EXPECT_LE(radius, base + 0.2f * band + 1e-4f) << members << " " << place;
                (outerRing ? outer : inner).push_back(angle);
            }
            // Slots never overlap: members stand in order across the view.
            for (size_t i = 1; i < inner.size(); ++i) EXPECT_LT(inner[i - 1], inner[i]) << members;
            for (size_t i = 1; i < outer.size(); ++i) EXPECT_LT(outer[i - 1], outer[i]) << members;
        }
    }
}

TEST_F(PackGeometryTest, WithoutAMembershipTheSurroundPointIsTheBotsOwn)
{
    const VECTOR3 bot(5.0f, 0.0f, 6.0f);
    for (const auto& [members, place] : {std::pair{0, 0}, std::pair{0, -1}, std::pair{3, -1}, std::pair{2, 2}}) {
        const VECTOR3 p = SurroundPoint(view, params, members, place, bot);
        EXPECT_TRUE(Finite(p)) << members << " " << place;
        EXPECT_EQ(mtDistanceSq(p, bot), 0.0f) << members << " " << place;
    }
}

TEST_F(PackGeometryTest, TheCircleRunsRoundTheBotsSideToAheadOfThePlayer)
{
    PackCircle circle;
    EXPECT_EQ(CirclePoints(VECTOR3(3.0f, 0.0f, 0.0f), view, params, &graph, &circle), 0);
    for (int i = 0; i < kCirclePoints; ++i) {
        EXPECT_TRUE(circle[size_t(i)].valid) << i;
        EXPECT_NEAR(mtDistance(circle[size_t(i)].position, CircleCandidate(i, 1.0f)), 0.0f, 1e-4f) << i;
    }
    EXPECT_EQ(CirclePoints(VECTOR3(-3.0f, 0.0f, 1.0f), view, params, &graph, &circle), 0);
    EXPECT_NEAR(mtDistance(circle[4].position, CircleCandidate(4, -1.0f)), 0.0f, 1e-4f) << "the left side";

    // A bot on the player has no side and gets no points.
    EXPECT_EQ(CirclePoints(VECTOR3(0.005f, 0.0f, 0.0f), view, params, &graph, &circle), -1);
    for (const PackCirclePoint& point : circle) EXPECT_FALSE(point.valid);
}

TEST_F(PackGeometryTest, AWallNearThePlayerSkipsTheFirstWayPoints)
{
    // Across the line to the first two way points (which lie on one line from the player), not
    // to the third.
    Wall(VECTOR3(1.2f, 0.0f, 1.2f), VECTOR3(1.8f, 0.0f, 0.2f));
    PackCircle circle;
    EXPECT_EQ(CirclePoints(VECTOR3(3.0f, 0.0f, 0.0f), view, params, &graph, &circle), 2);
    EXPECT_FALSE(circle[0].valid);
    EXPECT_FALSE(circle[1].valid);
    for (int i = 2; i < kCirclePoints; ++i) EXPECT_TRUE(circle[size_t(i)].valid) << i;
}

TEST_F(PackGeometryTest, AWayBackThatCannotReachTheLastPointIsDroppedForAShorterOne)
{
    // From the fourth way point the last cannot be reached; from the third it can.
    Wall(VECTOR3(2.3f, 0.0f, 4.6f), VECTOR3(2.3f, 0.0f, 4.2f));
    PackCircle circle;
    ASSERT_EQ(CirclePoints(VECTOR3(3.0f, 0.0f, 0.0f), view, params, &graph, &circle), 0);
    EXPECT_TRUE(circle[2].valid);
    EXPECT_FALSE(circle[3].valid);
    EXPECT_TRUE(circle[4].valid);
}

TEST_F(PackGeometryTest, AWalledSideSendsTheCircleRoundTheOtherSide)
{
    Wall(VECTOR3(0.8f, 0.0f, -1.0f), VECTOR3(0.8f, 0.0f, 7.0f));
    PackCircle circle;
    EXPECT_EQ(CirclePoints(VECTOR3(3.0f, 0.0f, 0.0f), view, params, &graph, &circle), 0);
    for (int i = 0; i < kCirclePoints; ++i) {
        EXPECT_TRUE(circle[size_t(i)].valid) << i;
        EXPECT_LT(circle[size_t(i)].position.x, 0.0f) << i;
    }
    // Walled on both sides: no circle at all.
    Wall(VECTOR3(-0.8f, 0.0f, -1.0f), VECTOR3(-0.8f, 0.0f, 7.0f));
    EXPECT_EQ(CirclePoints(VECTOR3(3.0f, 0.0f, 0.0f), view, params, &graph, &circle), -1);
}

TEST_F(PackGeometryTest, FrontAndSidePointsNeedGroundAndFreeLines)
{
    VECTOR3 out;
    const VECTOR3 bot(-2.0f, 0.0f, -2.0f), surround(2.0f, 0.0f, -2.0f);
    EXPECT_FALSE(FrontPoint(bot, view, params, &graph, &out)) << "no ground";
    EXPECT_FALSE(SidePoint(bot, surround, view, params, &graph, &out)) << "no ground";

    PhysicsScope physics;
    World world(true);
    PackGround ground(physics, 20.0f);
    ASSERT_TRUE(FrontPoint(bot, view, params, &graph, &out));
    EXPECT_NEAR(mtDistance(out, VECTOR3(0.0f, 0.0f, 2.7f)), 0.0f, 1e-3f);
    ASSERT_TRUE(SidePoint(bot, surround, view, params, &graph, &out));
    EXPECT_NEAR(mtDistance(out, VECTOR3(0.0f, 0.0f, -6.0f)), 0.0f, 1e-3f) << "beyond the aggression range";

    // A midpoint on the player has no direction out from it.
    EXPECT_FALSE(SidePoint(bot, VECTOR3(2.0f, 0.0f, 2.0f), view, params, &graph, &out));

    Wall(VECTOR3(-1.0f, 0.0f, 2.0f), VECTOR3(1.0f, 0.0f, 2.0f));
    EXPECT_FALSE(FrontPoint(bot, view, params, &graph, &out)) << "walled off from the player";
    Wall(VECTOR3(-1.0f, 0.0f, -5.0f), VECTOR3(1.0f, 0.0f, -5.0f));
    EXPECT_FALSE(SidePoint(bot, surround, view, params, &graph, &out)) << "walled off from the bot";
}

}  // namespace
}  // namespace tvk::test
