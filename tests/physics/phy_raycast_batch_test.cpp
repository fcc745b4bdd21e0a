// Batched ray casts: refreshes at a fixed rate, the fallbacks of a batch whose query casts
// nothing, and the blending between the last two refreshes.
#include <gtest/gtest.h>

#include "physics/PhyRaycastBatch.h"
#include "physics/PhySystem.h"
#include "physics/PhyWorld.h"
#include "support/LevelFixture.h"
#include "support/PhysicsFixture.h"

namespace tvk::test {
namespace {

void ExpectVector(const VECTOR3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

class PhyRaycastBatchTest : public ::testing::Test {
protected:
    PhyRaycastBatchTest()
    {
        batch.SetCount(2);
        batch.SetFrequency(4);
        batch.SetRay(0, VECTOR3(0.0f, 1.0f, 0.0f), VECTOR3(0.0f, -1.0f, 0.0f), 1, true, nullptr);
        batch.SetRay(1, VECTOR3(2.0f, 1.0f, 0.0f), VECTOR3(2.0f, -1.0f, 0.0f), 1, true, nullptr);
        // The ground under both rays: the query still casts nothing.
        physics.Load(PhysicsScope::Mesh(0), {BoxBody("ground", 0.0f, VECTOR3(40.0f, 1.0f, 40.0f))});
        ground.GetBulletSystem().AddData(physics.world().GetPhySystemData(PhysicsScope::Mesh(0)));
        ground.SetTransform(0, VECTOR3(0.0f, -1.0f, 0.0f), QUAT(0, 0, 0, 1), 0.0f, true);
        ground.AddToWorld();
    }
    // The result the query leaves for ray i at the next refresh.
    void Report(int i, float fraction, const VECTOR3& normal)
    {
        batch.GetOutput(i)->hit = true;
        batch.GetOutput(i)->fraction = fraction;
        batch.GetOutput(i)->normal = normal;
    }

    ObjectStatics statics;
    PhysicsScope physics;
    PhySystem ground;
    PhyRaycastBatch batch;
};

TEST_F(PhyRaycastBatchTest, ABatchWhoseQueryCastsNothingAnswersItsFallbacks)
{
    const VECTOR3 fallback(7.0f, 8.0f, 9.0f);
    for (int frame = 0; frame < 20; ++frame) {
        batch.Update(0.1f, frame % 5 == 0);
        for (int i = 0; i < 2; ++i) {
            EXPECT_FALSE(batch.HasHit(i));
            ExpectVector(batch.GetSmoothedPosition(i, fallback), 7.0f, 8.0f, 9.0f);
            ExpectVector(batch.GetSmoothedNormal(i), 0.0f, 1.0f, 0.0f);
        }
    }
}

TEST_F(PhyRaycastBatchTest, RefreshesComeOncePerPeriodAndASmallStepOnlyCountsDown)
{
    batch.Update(0.01f, false);  // the first update after SetFrequency refreshes
    EXPECT_FLOAT_EQ(batch.GetTimer(), 0.25f);
    Report(0, 0.5f, VECTOR3(0.0f, 1.0f, 0.0f));
    batch.Update(0.1f, false);
    EXPECT_FLOAT_EQ(batch.GetTimer(), 0.15f);
    EXPECT_FALSE(batch.HasHit(0)) << "no refresh yet";
    batch.Update(0.2f, false);
    EXPECT_TRUE(batch.HasHit(0));
    ExpectVector(batch.GetHitPosition(0), 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(batch.GetTimer(), 0.25f);
}

TEST_F(PhyRaycastBatchTest, ANewHitBlendsInFromTheFallbackOverOnePeriodOrAtOnceWhenForced)
{
    const VECTOR3 fallback(0.0f, 1.0f, 0.0f);
    batch.Update(0.0f, false);  // a refresh without hits
    Report(0, 0.25f, VECTOR3(1.0f, 0.0f, 0.0f));  // the point (0, 0.5, 0)
    batch.Update(0.25f, false);
    ASSERT_TRUE(batch.HasHit(0));
    ExpectVector(batch.GetSmoothedPosition(0, fallback), 0.0f, 1.0f, 0.0f);  // t = 0 right after
    ExpectVector(batch.GetSmoothedNormal(0), 0.0f, 1.0f, 0.0f);
    batch.Update(0.125f, false);  // half a period
    ExpectVector(batch.GetSmoothedPosition(0, fallback), 0.0f, 0.75f, 0.0f);
    ExpectVector(batch.GetSmoothedNormal(0), 0.5f, 0.5f, 0.0f);  // not re-normalised

    // The hit goes away: from the last point back to the fallback.
    batch.GetOutput(0)->hit = false;
    batch.Update(0.125f, false);
    EXPECT_FALSE(batch.HasHit(0));
    batch.Update(0.125f, false);
    ExpectVector(batch.GetSmoothedPosition(0, fallback), 0.0f, 0.75f, 0.0f);

    // Forced: the new point at once.
    Report(1, 0.75f, VECTOR3(0.0f, 0.0f, 1.0f));
    batch.Update(0.0f, true);
    ExpectVector(batch.GetSmoothedPosition(1, fallback), 2.0f, -0.5f, 0.0f);
    ExpectVector(batch.GetSmoothedNormal(1), 0.0f, 0.0f, 1.0f);
}

TEST_F(PhyRaycastBatchTest, IndicesOutsideTheRaysReadAsNoHit)
{
    const VECTOR3 fallback(1.0f, 2.0f, 3.0f);
    batch.SetRay(5, VECTOR3(0.0f), VECTOR3(1.0f), 1, true, nullptr);
    for (int i : {-1, 2, 1000}) {
        EXPECT_FALSE(batch.HasHit(i));
        ExpectVector(batch.GetSmoothedPosition(i, fallback), 1.0f, 2.0f, 3.0f);
        ExpectVector(batch.GetSmoothedNormal(i), 0.0f, 1.0f, 0.0f);
        EXPECT_EQ(batch.GetOutput(i), nullptr);
    }
    PhyRaycastBatch empty;
    empty.Update(1.0f, true);
    EXPECT_FLOAT_EQ(empty.GetTimer(), 0.0f) << "no rays, nothing happens";
    batch.SetCount(0);
    EXPECT_EQ(batch.GetCount(), 0);
    batch.SetFrequency(0);
    batch.SetCount(1);
    batch.Update(0.0f, false);
    EXPECT_FLOAT_EQ(batch.GetTimer(), 1.0f) << "at least one refresh per second";
}

}  // namespace
}  // namespace tvk::test
