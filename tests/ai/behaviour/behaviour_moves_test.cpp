// The behaviours' movement helpers: flags and bands, angle steps, plane geometry, direction
// sectors, the table-driven field of view and the avoid zones.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/navigation/PathFinder.h"
#include "foundation/RndGen.h"
#include "foundation/math/MathConstants.h"
#include "foundation/math/SineTables.h"

namespace tvk::test {
namespace {

// Tolerance for results that pass through sines, square roots or π, which carry rounding. Values
// that should come out exact are compared with EXPECT_EQ or EXPECT_FLOAT_EQ instead.
constexpr float kEps = 1e-4f;

void ExpectVector(const VECTOR3& v, const VECTOR3& expected)
{
    EXPECT_NEAR(v.x, expected.x, kEps);
    EXPECT_NEAR(v.y, expected.y, kEps);
    EXPECT_NEAR(v.z, expected.z, kEps);
}

// Gives a unit vector in the x-z plane: 0 degrees is +z, 90 is +x and -90 is -x. The y part is
// always 0, so height has to be added separately.
VECTOR3 Yawed(float degrees)
{
    const float a = degrees * kPi / 180.0f;
    return VECTOR3(std::sin(a), 0.0f, std::cos(a));
}

TEST(BehaviourMovesTest, FlagsStagesAndAlertBands)
{
    // The flags are not in rising bit order by index, so the mapping cannot be replaced by a
    // shift. Indices 0 to 4 have flags of their own; 5 here, and 0 in the one-based form below,
    // fall back to 0x40, which is the flag of index 2.
    EXPECT_EQ(StageFlagFromIndex(0), 0x10u);
    EXPECT_EQ(StageFlagFromIndex(3), 0x200u);
    EXPECT_EQ(StageFlagFromIndex(5), 0x40u);
    EXPECT_EQ(StageFlagFromIndex1(1), 0x10u);
    EXPECT_EQ(StageFlagFromIndex1(5), 0x400u);
    EXPECT_EQ(StageFlagFromIndex1(0), 0x40u);
    EXPECT_EQ(MovementFlagFromIndex(1), 0x1000u);
    EXPECT_EQ(MovementFlagFromIndex(2), 0x1u);

    struct Case {
        uint32_t flags;
        int32_t stage, index;
    };
    // The -7 passed in as the default marks "no match", so a -7 in the table means that the flags
    // name no stage or index. Where several bits are set a fixed order decides: 0x30 gives stage
    // 0, 0x41 gives stage 2 although 0x1 alone gives 3, and 0x1600 gives 9 and 3 because 0x200
    // comes before 0x400.
    const Case cases[] = {
        {0x0, -7, -7},     {0x10, 0, 0},       {0x30, 0, 0},   {0x41, 2, 2},
        {0x1, 3, -7},      {0x200, 9, 3},      {0x400, -7, 4}, {0x100, 8, -7},
        {0x1600, 9, 3},    {0x88, 6, -7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StageFromFlags(c.flags, -7), c.stage) << std::hex << c.flags;
        EXPECT_EQ(StageIndexFromFlags(c.flags, -7), c.index) << std::hex << c.flags;
    }

    // Each band includes its lower limit: 39.0 is already band 1 and 79.0 already band 2.
    EXPECT_EQ(AlertBand(38.9f), 0);
    EXPECT_EQ(AlertBand(39.0f), 1);
    EXPECT_EQ(AlertBand(78.9f), 1);
    EXPECT_EQ(AlertBand(79.0f), 2);
}

TEST(BehaviourMovesTest, AngleStepsTakeTheShortWayRound)
{
    // Going from 3 to -3 directly is a turn of -6 radians; across the ±π seam it is only 2π - 6,
    // about 0.283, with the opposite sign.
    const float short_way = 2.0f * kPi - 6.0f;
    EXPECT_NEAR(mtScaledAngleStep(3.0f, -3.0f, 0.0f, 0.1f), short_way, kEps);
    // The last two arguments are the total time and dt. A step covers dt / total of the angle,
    // here 0.25 / 1.0 of 0.283, about 0.071. A total of 0 takes the whole angle, so there is no
    // division by zero.
    EXPECT_NEAR(mtScaledAngleStep(3.0f, -3.0f, 1.0f, 0.25f), short_way * 0.25f, kEps);
    EXPECT_NEAR(mtScaledAngleStep(3.0f, -3.0f, 0.2f, 0.25f), short_way, kEps) << "a total within dt is taken whole";
    EXPECT_NEAR(mtScaledAngleStep(-3.0f, 3.0f, 0.0f, 0.1f), -short_way, kEps);
    // This form limits the step to rate times dt: 1.0 * 0.5 allows 0.5 of the 2.0 radians. In the
    // next line the limit is 10, far above the 0.283 left, so the whole angle is taken.
    EXPECT_NEAR(mtClampedAngleStep(0.0f, 2.0f, 1.0f, 0.5f), 0.5f, kEps);
    EXPECT_NEAR(mtClampedAngleStep(3.0f, -3.0f, 10.0f, 1.0f), short_way, kEps);
    EXPECT_NEAR(mtClampedAngleStep(0.0f, -2.0f, 1.0f, 0.5f), -0.5f, kEps);
    // The step is rate times dt, 8 * 0.1 = 0.8. From 0.9 only 0.1 is left, so the result stops at
    // 1.0.
    EXPECT_FLOAT_EQ(mtApproach(0.0f, 1.0f, 8.0f, 0.1f), 0.8f);
    EXPECT_FLOAT_EQ(mtApproach(0.9f, 1.0f, 8.0f, 0.1f), 1.0f) << "never past the target";
    EXPECT_FLOAT_EQ(mtApproach(1.0f, -1.0f, 10.0f, 0.05f), 0.5f);
    // Mirroring twice must give back the sector for all eight values. Sectors 1 and 7 swap, and 4,
    // straight behind, stays.
    for (uint32_t s = 0; s < 8; ++s) EXPECT_EQ(MirrorDirectionSector(MirrorDirectionSector(s)), s);
    EXPECT_EQ(MirrorDirectionSector(1), 7u);
    EXPECT_EQ(MirrorDirectionSector(4), 4u);
    EXPECT_FLOAT_EQ(DirectionSectorAngle(3), 3.0f * kPi / 4.0f);
    // Angles past the half turn come back negative: sector 6 is -90 degrees, not 270. An index
    // outside 0 to 7, such as 9, gives 0.
    EXPECT_FLOAT_EQ(DirectionSectorAngle(6), -kPi / 2.0f);
    EXPECT_FLOAT_EQ(DirectionSectorAngle(9), 0.0f);
}

TEST(BehaviourMovesTest, PlaneGeometryIgnoresHeight)
{
    // A vector with no length in the plane has no direction to keep. It becomes +x, so the result
    // still has length 1 and nothing is divided by zero.
    VECTOR3 up(0.0f, 5.0f, 0.0f);
    mtNormalize2D(up);
    ExpectVector(up, VECTOR3(1.0f, 0.0f, 0.0f));
    VECTOR3 v(3.0f, 9.0f, 4.0f);
    mtNormalize2D(v);
    EXPECT_NEAR(v.x, 0.6f, kEps);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_NEAR(v.z, 0.8f, kEps);
    EXPECT_FLOAT_EQ(mtDistanceSq2D(VECTOR3(0.0f, 100.0f, 0.0f), VECTOR3(3.0f, 0.0f, 4.0f)), 25.0f);
    // 1 * 3 + 2 * 4 = 11; the two heights of 7 would add 49 if they counted.
    EXPECT_FLOAT_EQ(mtDot2D(VECTOR3(1.0f, 7.0f, 2.0f), VECTOR3(3.0f, 7.0f, 4.0f)), 11.0f);
    // The distance is to the endless line, not to the piece between the two points. The point lies
    // at x 9, beyond the end at 4, and still only its z of 2 counts, 4 when squared; to the nearer
    // end it would be 25 + 4 = 29.
    EXPECT_NEAR(mtPointLineDistanceSq2D(VECTOR3(0.0f), VECTOR3(4.0f, 0.0f, 0.0f), VECTOR3(9.0f, 3.0f, 2.0f)), 4.0f,
                kEps);
    // When both points of the line coincide the result is the distance to that point: z 3 against
    // 1 is 2, squared 4.
    EXPECT_NEAR(mtPointLineDistanceSq2D(VECTOR3(1.0f), VECTOR3(1.0f), VECTOR3(1.0f, 0.0f, 3.0f)), 4.0f, kEps);

    // A fixed seed makes the 50 draws the same in every run, so a failure can be repeated.
    g_global_rnd.Seed(7);
    for (int i = 0; i < 50; ++i) {
        VECTOR3 d;
        RandomDirection2D(d);
        EXPECT_NEAR(d.x * d.x + d.z * d.z, 1.0f, kEps);
        EXPECT_EQ(d.y, 0.0f);
        const int32_t pick = RandomPick3(1.0f, 0.0f, 1.0f);
        EXPECT_TRUE(pick == 0 || pick == 2) << "a weight of 0 is never picked";
    }
}

TEST(BehaviourMovesTest, SectorsNameTheDirectionAroundForward)
{
    // The results fit sectors centred on forward and numbered towards +x. With eight of them each
    // is 45 degrees wide, so 30 falls into sector 1 (22.5 to 67.5) and 160 into sector 4 (from
    // 157.5). The four-way form answers in the same numbers, 0, 2, 4 and 6: 130 is still within 45
    // to 135 and gives 2. For 160 the six-way form gives 3, not 4.
    const VECTOR3 forward(0.0f, 0.0f, 1.0f);
    struct Case {
        float yaw;  // of the target, degrees
        uint32_t s8, s4, s6;
        int32_t side;
    };
    // A positive yaw turns +z towards +x: target x forward has a negative y there (the first side).
    const Case cases[] = {
        {0.0f, 0, 0, 0, 1},     {30.0f, 1, 0, 0, 0},  {90.0f, 2, 2, 2, 0},  {-90.0f, 6, 6, 6, 1},
        {-40.0f, 7, 0, 0, 1},   {130.0f, 3, 2, 2, 0}, {-130.0f, 5, 6, 6, 1}, {160.0f, 4, 4, 3, 0},
    };
    for (const Case& c : cases) {
        VECTOR3 direction;
        int32_t side = -1;
        EXPECT_EQ(DirectionSector8(forward, Yawed(c.yaw), direction, side), c.s8) << c.yaw;
        // With the target straight ahead the cross product is zero and its sign says nothing, so
        // the side is left unchecked.
        if (c.yaw != 0.0f) {
            EXPECT_EQ(side, c.side) << c.yaw;
        }
        EXPECT_NEAR(mtLength(direction), 1.0f, 0.001f) << c.yaw;
        // Half an eighth of a circle is 22.5 degrees, whose cosine is about 0.924, so any
        // direction within the sector passes 0.9.
        EXPECT_GT(mtDot(direction, Yawed(c.yaw)), 0.9f) << "the sector's direction lies within the sector";
        EXPECT_EQ(DirectionSector4(forward, Yawed(c.yaw), direction, side), c.s4) << c.yaw;
        EXPECT_EQ(DirectionSector6(forward, Yawed(c.yaw), direction), c.s6) << c.yaw;
    }
    VECTOR3 direction;
    int32_t side = 0;
    // Exactly behind and exactly ahead are the cases with a zero cross product; the direction must
    // still come out as the plain axis.
    EXPECT_EQ(DirectionSector8(forward, VECTOR3(0.0f, 0.0f, -1.0f), direction, side), 4u);
    ExpectVector(direction, VECTOR3(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(DirectionSector8(forward, forward, direction, side), 0u);
    ExpectVector(direction, forward);
}

// The field of view reads its cosine from the shared sine tables, so they have to exist before
// IsInFov is called. They are built and freed around each test.
struct FovTest : ::testing::Test {
    void SetUp() override { BuildSineTables(); }
    void TearDown() override { FreeSineTables(); }
};

TEST_F(FovTest, TheHalfAngleComesFromTheTableTruncatedToItsStep)
{
    // 96 degrees: a half angle of 45.5 degrees, 129.4 table steps, taken as 129 (45.35 degrees).
    const VECTOR3 origin(1.0f, 0.0f, 1.0f);
    const VECTOR3 forward(0.0f, 0.0f, 1.0f);
    // The point is 10 m from the origin in the plane whatever its bearing and height, which the
    // minimum distances of 9.9 and 10.1 below rely on.
    auto at = [&](float degrees, float height) {
        const VECTOR3 d = Yawed(degrees);
        return origin + d * 10.0f + VECTOR3(0.0f, height, 0.0f);
    };
    EXPECT_TRUE(IsInFov(at(45.3f, 0.0f), origin, forward, 96.0f));
    EXPECT_FALSE(IsInFov(at(45.4f, 0.0f), origin, forward, 96.0f)) << "within the exact angle, past the table's";
    EXPECT_TRUE(IsInFov(at(-45.3f, 30.0f), origin, forward, 96.0f)) << "height plays no part";
    EXPECT_FALSE(IsInFov(at(170.0f, 0.0f), origin, forward, 96.0f));
    EXPECT_TRUE(IsInFovBeyond(at(10.0f, 0.0f), origin, forward, 96.0f, 9.9f));
    EXPECT_FALSE(IsInFovBeyond(at(10.0f, 0.0f), origin, forward, 96.0f, 10.1f));
}

// The direction and cos_limit matter to the cone alone: it opens along +x, and a cosine of 0.5 is
// 60 degrees to each side. The sphere ignores both.
SAIAvoidZone Zone(SAIAvoidZone::EType type, const VECTOR3& centre, float radius)
{
    SAIAvoidZone zone;
    zone.type = type;
    zone.centre = centre;
    zone.radius = radius;
    zone.direction = VECTOR3(1.0f, 0.0f, 0.0f);
    zone.cos_limit = 0.5f;
    return zone;
}

TEST(BehaviourMovesTest, AvoidZonesHoldPointsAndSegments)
{
    const SAIAvoidZone sphere = Zone(SAIAvoidZone::TYPE_SPHERE, VECTOR3(0.0f), 2.0f);
    const SAIAvoidZone cone = Zone(SAIAvoidZone::TYPE_CONE, VECTOR3(0.0f), 2.0f);
    const SAIAvoidZone off = Zone(SAIAvoidZone::TYPE_OFF, VECTOR3(0.0f), 2.0f);
    struct Case {
        const char* what;
        VECTOR3 from, to;
        bool sphere, cone;
    };
    // The interesting case is the one behind the cone: at x = -1 the segment cuts the sphere, but
    // every point on it has a negative cosine to +x, below 0.5. In the two cases that end before
    // or start past the zone, the endless line would hit it and only the segment's ends rule it
    // out.
    const Case cases[] = {
        {"starts inside, ends outside", VECTOR3(0.5f, 0.0f, 0.0f), VECTOR3(5.0f, 0.0f, 0.0f), true, true},
        {"crosses the middle", VECTOR3(-5.0f, 0.0f, 0.1f), VECTOR3(5.0f, 0.0f, 0.1f), true, true},
        {"crosses behind the cone", VECTOR3(-1.0f, 0.0f, -5.0f), VECTOR3(-1.0f, 0.0f, 5.0f), true, false},
        {"ends before the zone", VECTOR3(-9.0f, 0.0f, 0.0f), VECTOR3(-3.0f, 0.0f, 0.0f), false, false},
        {"starts past the zone", VECTOR3(3.0f, 0.0f, 0.0f), VECTOR3(9.0f, 0.0f, 0.0f), false, false},
        {"passes beside it", VECTOR3(-5.0f, 0.0f, 3.0f), VECTOR3(5.0f, 0.0f, 3.0f), false, false},
    };
    // The zone that is off comes first, so the search has to go on past it to the cone. The sphere
    // is left out, which is why the list's answers equal the cone's.
    TArray<SAIAvoidZone> zones;
    zones.Add(off);
    zones.Add(cone);
    for (const Case& c : cases) {
        float t = -1.0f;
        EXPECT_EQ(IsSegmentInAvoidZone(c.from, c.to, sphere, t), c.sphere) << c.what;
        EXPECT_EQ(IsSegmentInAvoidZone(c.from, c.to, cone, t), c.cone) << c.what;
        EXPECT_FALSE(IsSegmentInAvoidZone(c.from, c.to, off, t)) << c.what;
        EXPECT_EQ(IsSegmentInAvoidZones(c.from, c.to, zones), c.cone) << c.what;
    }
    float exit = 0.0f;
    // The exit is a distance in metres from the start, not a fraction: from x 0.5 to the sphere's
    // edge at 2.0 is 1.5, where a fraction of the 4.5 m segment would be 0.33.
    ASSERT_TRUE(IsSegmentInAvoidZone(VECTOR3(0.5f, 0.0f, 0.0f), VECTOR3(5.0f, 0.0f, 0.0f), sphere, exit));
    EXPECT_NEAR(exit, 1.5f, kEps) << "the exit lies on the segment";

    EXPECT_TRUE(IsPointInAvoidZone(VECTOR3(0.0f, 1.9f, 0.0f), sphere));
    EXPECT_FALSE(IsPointInAvoidZone(VECTOR3(0.0f, 2.1f, 0.0f), sphere)) << "the radius is three-dimensional";
    // The point is about 1.12 m from the centre, and its cosine to +x is 1 / 1.12, about 0.89, so
    // it passes both the radius and the cone's limit.
    EXPECT_TRUE(IsPointInAvoidZone(VECTOR3(1.0f, 0.0f, 0.5f), cone));
    EXPECT_FALSE(IsPointInAvoidZone(VECTOR3(-1.0f, 0.0f, 0.0f), cone));
    EXPECT_FALSE(IsPointInAvoidZone(VECTOR3(0.0f), off));
    EXPECT_TRUE(IsPointInAvoidZones(VECTOR3(1.0f, 0.0f, 0.0f), zones));
    EXPECT_FALSE(IsPointInAvoidZones(VECTOR3(-1.0f, 0.0f, 0.0f), zones));
}

}  // namespace
}  // namespace tvk::test
