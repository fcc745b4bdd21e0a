// Batched ray casts: every ray cast against the physics world with its own filter and exclusion,
// refreshes at a fixed rate that read the world as it is then, and the blending between the last
// two refreshes.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>

#include "objects/CollidableObject.h"
#include "physics/PhyRaycastBatch.h"
#include "physics/PhySystem.h"
#include "physics/PhyWorld.h"
#include "support/LevelFixture.h"
#include "support/PhysicsFixture.h"

namespace tvk::test {
namespace {

constexpr QUAT kBatchNoRotation(0.0f, 0.0f, 0.0f, 1.0f);

void ExpectVector(const VECTOR3& v, float x, float y, float z, const char* what = "")
{
    EXPECT_NEAR(v.x, x, 1e-4f) << what;
    EXPECT_NEAR(v.y, y, 1e-4f) << what;
    EXPECT_NEAR(v.z, z, 1e-4f) << what;
}

// A collidable object on the bodies of a description, of a collision type and with no-clip flags.
class BatchTarget : public CollidableObject {
public:
    BatchTarget(PhySystemData* data, const VECTOR3& at, uint16_t type, uint16_t flags = 0)
    {
        SetCollisionType(type);
        SetFilterInfoFlagsSimple(flags);
        SetForceSimplifiedRaycast(true);
        GetPhySystem()->GetBulletSystem().AddData(data);
        Place(at);
        GetPhySystem()->AddToWorld();
    }
    void Place(const VECTOR3& at) { GetPhySystem()->SetTransform(0, at, kBatchNoRotation, 0.0f, true); }
};

// A 40 m ground whose top face is at y = 0 (type 1), and fixed unit boxes standing on it: one at
// x = 2 (type 4), one at x = -2 (type 1) that lets rays of type 8 through.
class PhyRaycastBatchTest : public ::testing::Test {
protected:
    PhyRaycastBatchTest()
    {
        EXPECT_TRUE(physics.Load(PhysicsScope::Mesh(0), {BoxBody("ground", 0.0f, VECTOR3(40.0f, 1.0f, 40.0f))}));
        EXPECT_TRUE(physics.Load(PhysicsScope::Mesh(1), {BoxBody("unit", 1.0f, VECTOR3(1.0f))}));
        ground = std::make_unique<BatchTarget>(Data(0), VECTOR3(0.0f, -1.0f, 0.0f), 1);
        box = std::make_unique<BatchTarget>(Data(1), VECTOR3(2.0f, 0.0f, 0.0f), 4);
        open_box = std::make_unique<BatchTarget>(Data(1), VECTOR3(-2.0f, 0.0f, 0.0f), 1, 8);
        EXPECT_TRUE(box->GetPhySystem()->SetMotionType(0, PHY_MOTION_FIXED));
        EXPECT_TRUE(open_box->GetPhySystem()->SetMotionType(0, PHY_MOTION_FIXED));
    }
    PhySystemData* Data(int mesh) { return physics.world().GetPhySystemData(PhysicsScope::Mesh(mesh)); }
    // Straight down through the ground's top face at (x, z).
    void Down(int i, float x, float z = 0.0f, uint32_t filter = 1, const CollidableObject* excluded = nullptr)
    {
        batch.SetRay(i, VECTOR3(x, 3.0f, z), VECTOR3(x, -2.0f, z), filter, true, excluded);
    }

    ObjectStatics statics;
    PhysicsScope physics;
    std::unique_ptr<BatchTarget> ground, box, open_box;
    PhyRaycastBatch batch;
};

TEST_F(PhyRaycastBatchTest, EveryRayReportsTheNearestHitOfItsOwnQuery)
{
    struct Case {
        const char* what;
        VECTOR3 start, end;
        uint32_t filter;
        bool exclude_box;
        bool hit;
        VECTOR3 point, normal;
    };
    const VECTOR3 up(0.0f, 1.0f, 0.0f);
    const Case cases[] = {
        {"the ground", VECTOR3(-5, 3, 1), VECTOR3(-5, -2, 1), 1, false, true, VECTOR3(-5, 0, 1), up},
        {"the box's top before the ground", VECTOR3(2, 3, 0), VECTOR3(2, -2, 0), 1, false, true, VECTOR3(2, 1, 0), up},
        {"the box excluded", VECTOR3(2, 3, 0), VECTOR3(2, -2, 0), 1, true, true, VECTOR3(2, 0, 0), up},
        {"the box's type passed", VECTOR3(2, 3, 0), VECTOR3(2, -2, 0), 0x40001, false, true, VECTOR3(2, 0, 0), up},
        {"a box that lets type 8 through, for type 1", VECTOR3(-2, 3, 0), VECTOR3(-2, -2, 0), 1, false, true,
         VECTOR3(-2, 1, 0), up},
        {"the same box for type 8", VECTOR3(-2, 3, 0), VECTOR3(-2, -2, 0), 8, false, true, VECTOR3(-2, 0, 0), up},
        {"passing type 1 itself", VECTOR3(-2, 3, 0), VECTOR3(-2, -2, 0), 8 | 0x10000, false, false, VECTOR3(0), up},
        {"beyond the ground", VECTOR3(30, 3, 0), VECTOR3(30, -2, 0), 1, false, false, VECTOR3(0), up},
        {"ending above the ground", VECTOR3(-5, 3, 1), VECTOR3(-5, 0.5f, 1), 1, false, false, VECTOR3(0), up},
        {"into the box's side", VECTOR3(0, 0.5f, 0), VECTOR3(4, 0.5f, 0), 1, false, true, VECTOR3(1.5f, 0.5f, 0),
         VECTOR3(-1, 0, 0)},
    };
    const int n = int(std::size(cases));
    batch.SetCount(n);
    for (int i = 0; i < n; ++i)
        batch.SetRay(i, cases[i].start, cases[i].end, cases[i].filter, true, cases[i].exclude_box ? box.get() : nullptr);
    batch.Update(0.0f, true);  // forced: the new values at once

    const VECTOR3 fallback(7.0f, 8.0f, 9.0f);
    for (int i = 0; i < n; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        ASSERT_EQ(batch.HasHit(i), c.hit);
        const VECTOR3 expected = c.hit ? c.point : fallback;
        ExpectVector(batch.GetSmoothedPosition(i, fallback), expected.x, expected.y, expected.z);
        ExpectVector(batch.GetSmoothedNormal(i), c.normal.x, c.normal.y, c.normal.z);
        if (c.hit) ExpectVector(batch.GetHitPosition(i), c.point.x, c.point.y, c.point.z);
    }
    EXPECT_EQ(batch.GetOutput(1)->collidable, box.get());
    EXPECT_EQ(batch.GetOutput(2)->collidable, ground.get());
    EXPECT_EQ(physics.world().GetExcludeFromRaycast(), nullptr);
}

TEST_F(PhyRaycastBatchTest, ABatchHasNoFixedCapacityAndAnEmptyOneCastsNothing)
{
    // More rays than any caller keeps slots for: every one answers its own query, in its own
    // place; the odd ones stop short of the ground.
    constexpr int kRays = 1500;
    batch.SetCount(kRays);
    const auto x_of = [](int i) { return -19.5f + 0.5f * float(i % 60) + 0.01f; };
    const auto z_of = [](int i) { return -19.5f + 1.5f * float(i / 60) + 0.01f; };
    for (int i = 0; i < kRays; ++i)
        batch.SetRay(i, VECTOR3(x_of(i), 4.0f, z_of(i)), VECTOR3(x_of(i), i % 2 ? 1.5f : -2.0f, z_of(i)), 1, true,
                     nullptr);
    batch.Update(0.0f, true);
    int mismatches = 0;
    for (int i = 0; i < kRays; ++i) {
        const bool boxed = (std::abs(x_of(i) - 2.0f) < 0.5f || std::abs(x_of(i) + 2.0f) < 0.5f) &&
                           std::abs(z_of(i)) < 0.5f;
        const VECTOR3 p = batch.GetHitPosition(i);
        const bool right = i % 2 ? !batch.HasHit(i)
                                 : batch.HasHit(i) && std::abs(p.x - x_of(i)) < 1e-4f &&
                                       std::abs(p.z - z_of(i)) < 1e-4f && std::abs(p.y - (boxed ? 1.0f : 0.0f)) < 1e-4f;
        mismatches += !right;
    }
    EXPECT_EQ(mismatches, 0);

    // Fewer rays again: the new ones start without a hit, and none at all refreshes nothing.
    batch.SetCount(2);
    EXPECT_FALSE(batch.HasHit(0));
    batch.SetCount(0);
    const float timer = batch.GetTimer();
    batch.Update(1.0f, true);
    EXPECT_EQ(batch.GetCount(), 0);
    EXPECT_FLOAT_EQ(batch.GetTimer(), timer) << "no rays, nothing happens";

    // The world's batch query with nothing to cast, or with a missing query or result.
    physics.world().WorldRayCastBatch(nullptr, nullptr, 3);
    PhyRaycastInput input(VECTOR3(0.0f, 3.0f, 0.0f), VECTOR3(0.0f, -2.0f, 0.0f), 1, true, nullptr);
    PhyRaycastOutput output;
    PhyRaycastInput* inputs[] = {&input, nullptr};
    PhyRaycastOutput* outputs[] = {&output, &output};
    physics.world().WorldRayCastBatch(inputs, outputs, 0);
    physics.world().WorldRayCastBatch(inputs, outputs, -1);
    EXPECT_FALSE(output.hit);
    physics.world().WorldRayCastBatch(inputs, outputs, 2);
    EXPECT_TRUE(output.hit) << "the first pair cast, the second skipped";
    EXPECT_FLOAT_EQ(output.fraction, 0.6f);
}

TEST_F(PhyRaycastBatchTest, ARefreshReadsTheWorldAsItIsThenAndBlendsFromTheRefreshBefore)
{
    const VECTOR3 fallback(2.0f, 4.0f, 0.0f);
    batch.SetCount(1);
    batch.SetFrequency(4);
    Down(0, 2.0f);
    batch.Update(0.01f, false);  // the first update after SetFrequency refreshes
    EXPECT_FLOAT_EQ(batch.GetTimer(), 0.25f);
    ASSERT_TRUE(batch.HasHit(0));
    EXPECT_FLOAT_EQ(batch.GetHitPosition(0).y, 1.0f) << "the box's top";

    box->Place(VECTOR3(10.0f, 0.0f, 0.0f));
    batch.Update(0.1f, false);
    EXPECT_FLOAT_EQ(batch.GetTimer(), 0.15f);
    EXPECT_FLOAT_EQ(batch.GetHitPosition(0).y, 1.0f) << "no refresh yet: the box as it was";
    batch.Update(0.2f, false);
    EXPECT_FLOAT_EQ(batch.GetTimer(), 0.25f);
    EXPECT_NEAR(batch.GetHitPosition(0).y, 0.0f, 1e-5f) << "the box has gone: the ground";
    ExpectVector(batch.GetSmoothedPosition(0, fallback), 2.0f, 1.0f, 0.0f, "right after: the refresh before");
    batch.Update(0.125f, false);
    ExpectVector(batch.GetSmoothedPosition(0, fallback), 2.0f, 0.5f, 0.0f, "half a period: half way");

    // The ground goes too: from the last point back to the fallback.
    ground->Place(VECTOR3(0.0f, -100.0f, 0.0f));
    batch.Update(0.125f, false);
    EXPECT_FALSE(batch.HasHit(0));
    ExpectVector(batch.GetSmoothedPosition(0, fallback), 2.0f, 0.0f, 0.0f);
    batch.Update(0.125f, false);
    ExpectVector(batch.GetSmoothedPosition(0, fallback), 2.0f, 2.0f, 0.0f);

    // A dynamic box falling under the ray: each refresh finds it lower until it rests on the ground.
    ground->Place(VECTOR3(0.0f, -1.0f, 0.0f));
    box->Place(VECTOR3(2.0f, 3.0f, 0.0f));
    ASSERT_TRUE(box->GetPhySystem()->SetMotionType(0, PHY_MOTION_DYNAMIC));
    batch.SetRay(0, VECTOR3(2.0f, 6.0f, 0.0f), VECTOR3(2.0f, -2.0f, 0.0f), 1, true, nullptr);
    batch.Update(0.0f, true);
    ASSERT_TRUE(batch.HasHit(0));
    EXPECT_NEAR(batch.GetHitPosition(0).y, 4.0f, 1e-4f) << "the box's top where it was put";
    float last = 4.0f;
    int lower = 0;  // refreshes that found the box lower than the one before
    for (int frame = 0; frame < 120; ++frame) {
        physics.Step(1);
        batch.Update(1.0f / 60.0f, false);
        ASSERT_TRUE(batch.HasHit(0)) << frame;
        lower += batch.GetHitPosition(0).y < last - 0.01f;
        last = batch.GetHitPosition(0).y;
    }
    EXPECT_GE(lower, 3) << "the fall is seen refresh by refresh";
    EXPECT_NEAR(last, 1.0f, 0.05f) << "on the box resting on the ground";
}

TEST_F(PhyRaycastBatchTest, ANewHitBlendsInFromTheFallbackOverOnePeriodOrAtOnceWhenForced)
{
    const VECTOR3 fallback(0.0f, 0.5f, 1.0f);
    batch.SetCount(2);
    batch.SetFrequency(4);
    // Into the side of the box once it stands in the way (not yet).
    box->Place(VECTOR3(2.0f, 0.0f, 30.0f));
    batch.SetRay(0, VECTOR3(0.0f, 0.5f, 0.0f), VECTOR3(4.0f, 0.5f, 0.0f), 1, true, nullptr);
    Down(1, 5.0f);
    batch.Update(0.0f, false);
    EXPECT_FALSE(batch.HasHit(0));
    box->Place(VECTOR3(2.0f, 0.0f, 0.0f));
    batch.Update(0.25f, false);
    ASSERT_TRUE(batch.HasHit(0));
    ExpectVector(batch.GetSmoothedPosition(0, fallback), 0.0f, 0.5f, 1.0f);  // t = 0 right after
    ExpectVector(batch.GetSmoothedNormal(0), 0.0f, 1.0f, 0.0f);
    batch.Update(0.125f, false);  // half a period
    ExpectVector(batch.GetSmoothedPosition(0, fallback), 0.75f, 0.5f, 0.5f);
    ExpectVector(batch.GetSmoothedNormal(0), -0.5f, 0.5f, 0.0f);  // not re-normalised

    // Forced: the new point at once.
    Down(1, 2.0f);
    batch.Update(0.0f, true);
    ExpectVector(batch.GetSmoothedPosition(1, fallback), 2.0f, 1.0f, 0.0f);
    ExpectVector(batch.GetSmoothedNormal(1), 0.0f, 1.0f, 0.0f);
}

TEST_F(PhyRaycastBatchTest, IndicesOutsideTheRaysReadAsNoHit)
{
    batch.SetCount(2);
    Down(0, 0.0f);
    Down(1, 2.0f);
    batch.Update(0.0f, true);
    const VECTOR3 fallback(1.0f, 2.0f, 3.0f);
    batch.SetRay(5, VECTOR3(0.0f), VECTOR3(1.0f), 1, true, nullptr);
    for (int i : {-1, 2, 1000}) {
        EXPECT_FALSE(batch.HasHit(i));
        ExpectVector(batch.GetSmoothedPosition(i, fallback), 1.0f, 2.0f, 3.0f);
        ExpectVector(batch.GetSmoothedNormal(i), 0.0f, 1.0f, 0.0f);
        EXPECT_EQ(batch.GetOutput(i), nullptr);
    }
    batch.SetFrequency(0);
    batch.SetCount(1);
    batch.Update(0.0f, false);
    EXPECT_FLOAT_EQ(batch.GetTimer(), 1.0f) << "at least one refresh per second";
}

TEST(PhyRaycastBatchWithoutWorldTest, ARefreshWithoutAPhysicsWorldFindsNoHitWhateverTheResultHeld)
{
    ASSERT_EQ(PhyWorld::GetExisting(), nullptr);
    PhyRaycastBatch batch;
    batch.SetCount(1);
    batch.SetRay(0, VECTOR3(0.0f, 1.0f, 0.0f), VECTOR3(0.0f, -1.0f, 0.0f), 1, true, nullptr);
    PhyRaycastOutput* left = batch.GetOutput(0);
    left->hit = true;
    left->fraction = 0.5f;
    left->blockIndex = 3;
    batch.Update(0.0f, true);
    EXPECT_FALSE(batch.HasHit(0)) << "a result left from before is not read as this refresh's";
    EXPECT_EQ(batch.GetOutput(0)->blockIndex, -1);
    ExpectVector(batch.GetSmoothedPosition(0, VECTOR3(4.0f)), 4.0f, 4.0f, 4.0f);
}

}  // namespace
}  // namespace tvk::test
