// Bird points: their volumes, the next points of a path, the zone positions and the save block.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/RndGen.h"
#include "foundation/scStream.h"
#include "gameplay/objects/BirdFixture.h"

namespace tvk::test {
namespace {

class BirdPointTest : public ::testing::Test {
protected:
    BirdFixture fixture;
};

TEST_F(BirdPointTest, RandomPositionsStayInTheVolume)
{
    g_global_rnd.Seed(11);
    const VECTOR3 at(3.0f, 4.0f, 5.0f);
    BirdPoint* point = fixture.AddPoint(at, 2.0f);
    for (int i = 0; i < 200; ++i) EXPECT_LE(mtLength(point->GetRandomPosition() - at), 2.0f + 1e-5f);
    point->setDispersionSphere(false);
    point->SetDispersionHeight(0.5f);
    float highest = 0.0f;
    for (int i = 0; i < 200; ++i) {
        const VECTOR3 d = point->GetRandomPosition() - at;
        EXPECT_LE(std::fabs(d.y), 0.5f);
        EXPECT_LE(d.x * d.x + d.z * d.z, 4.0f + 1e-4f);
        highest = std::max(highest, std::fabs(d.y));
    }
    EXPECT_GT(highest, 0.25f) << "the offsets spread over the height";
    point->SetDispersionHeight(-1.0f);
    EXPECT_EQ(point->getDispersionHeight(), 2.0f) << "a height of 0 or less takes the radius";
}

// A radius or height from a level file that is no number spans nothing: the draws still end.
TEST_F(BirdPointTest, AVolumeOfNoFiniteSizeIsThePointItself)
{
    BirdPoint* point = fixture.AddPoint(VECTOR3(1.0f, 1.0f, 1.0f));
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        point->setDispersionRadius(bad);
        point->setDispersionSphere(true);
        EXPECT_EQ(mtLength(point->GetRandomPosition() - point->GetPosition()), 0.0f);
        point->setDispersionSphere(false);
        const VECTOR3 d = point->GetRandomPositionInZone(VECTOR3(), 1.0f) - point->GetPosition();
        EXPECT_EQ(d.x * d.x + d.z * d.z, 0.0f);
    }
}

TEST_F(BirdPointTest, IsPointInFollowsTheShape)
{
    BirdPoint* point = fixture.AddPoint(VECTOR3(0.0f, 10.0f, 0.0f), 2.0f);
    point->SetDispersionHeight(1.0f);
    struct Case {
        bool sphere;
        VECTOR3 at;
        bool in;
    } cases[] = {
        {true, {0.0f, 11.9f, 0.0f}, true},  {true, {1.5f, 11.5f, 0.0f}, false}, {false, {1.5f, 11.0f, 1.0f}, true},
        {false, {0.0f, 11.1f, 0.0f}, false}, {false, {1.5f, 9.5f, 1.5f}, false},
    };
    for (const Case& c : cases) {
        point->setDispersionSphere(c.sphere);
        EXPECT_EQ(point->IsPointIn(c.at), c.in) << (c.sphere ? "ball " : "cylinder ") << c.at.x << "," << c.at.y << ","
                                                << c.at.z;
    }
}

// A position in the zone lies in the upper half of the volume, within the radius of the centre
// across the ground whenever one of the ten candidates does; the tenth candidate otherwise.
TEST_F(BirdPointTest, ZonePositionsLieInTheUpperHalfNearTheCentre)
{
    g_global_rnd.Seed(5);
    BirdPoint* point = fixture.AddPoint(VECTOR3(0.0f, 0.0f, 0.0f), 4.0f);
    // Centred on the point with the point's radius, a candidate misses with odds of 1 - pi/4: ten
    // misses in a row (2e-7) do not happen in a hundred draws.
    const VECTOR3 centre(0.0f, -7.0f, 0.0f);
    for (int i = 0; i < 100; ++i) {
        const VECTOR3 p = point->GetRandomPositionInZone(centre, 4.0f);
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(p.y, 4.0f);
        EXPECT_LE(p.x * p.x + p.z * p.z, 16.0f + 1e-4f);
    }
    // A centre no candidate comes near: the tenth, still in the upper half of the volume's box.
    for (int i = 0; i < 20; ++i) {
        const VECTOR3 p = point->GetRandomPositionInZone(VECTOR3(100.0f, 0.0f, 0.0f), 1.0f);
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(std::fabs(p.x), 4.0f);
        EXPECT_LE(std::fabs(p.z), 4.0f);
    }
}

TEST_F(BirdPointTest, NextPointsAreTheEnabledOnesLinkedOutward)
{
    BirdPoint* point = fixture.AddPoint(VECTOR3());
    BirdPoint* ahead = fixture.AddPoint(VECTOR3(0.0f, 0.0f, 5.0f));
    BirdPoint* behind = fixture.AddPoint(VECTOR3(0.0f, 0.0f, -5.0f));
    BirdPoint* closed = fixture.AddPoint(VECTOR3(5.0f, 0.0f, 0.0f));
    RecordingBirdSpawner* spawner = fixture.AddSpawner(VECTOR3());
    BirdFixture::Link(*point, *ahead);
    BirdFixture::Link(*behind, *point);
    BirdFixture::Link(*point, *closed);
    BirdFixture::Link(*point, *spawner);
    closed->Deactivate();
    const auto& next = point->GetNextPoints();
    ASSERT_EQ(next.GetCount(), 1);
    EXPECT_EQ(next[0], ahead);
    ahead->Deactivate();
    EXPECT_EQ(point->GetNextPoints().GetCount(), 0) << "only disabled points ahead: the path ends";
}

TEST_F(BirdPointTest, TheSaveBlockKeepsTheTargetAndZoneFlags)
{
    BirdPoint* point = fixture.AddPoint(VECTOR3(1.0f, 2.0f, 3.0f));
    point->Deactivate();
    point->SetAttackZone(true);
    bool saved = false;
    const SavedPart part = SavePart([&](scStream& s) { return point->SaveState(s); }, &saved);
    ASSERT_TRUE(saved);
    BirdPoint copy;
    ASSERT_TRUE(LoadPart(part, [&](scStream& s) { return copy.LoadState(s); }));
    EXPECT_FALSE(copy.getEnabledAsTarget());
    EXPECT_TRUE(copy.getAttackZone());
    SavedPart no_flags = part;
    ASSERT_GE(part.flag_count, 1u);
    no_flags.flag_count = part.flag_count - 1;
    BirdPoint cut;
    EXPECT_FALSE(LoadPart(no_flags, [&](scStream& s) { return cut.LoadState(s); }));
}

}  // namespace
}  // namespace tvk::test
