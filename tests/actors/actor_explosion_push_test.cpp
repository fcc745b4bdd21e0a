// The push an explosion gives one part of an actor's ragdoll: the force falling from the strength
// at the centre to nothing at the radius, three quarters of it upwards and all of it away from the
// centre; no radius reaches nothing and a part at the very centre is only lifted.
#include <gtest/gtest.h>

#include <cmath>

#include "actors/ActorExplosionPush.h"

namespace tvk::test {
namespace {

struct PushCase {
    const char* what;
    VECTOR3 at;  // the centre is the origin
    float radius;
    float strength;
    bool reached;
    float force;  // (radius - distance) * strength / radius, for the cases that reach
};

TEST(ActorExplosionPush, ForceFallsWithDistanceLiftsThreeQuartersAndPushesOutward)
{
    const PushCase cases[] = {
        {"halfway out", VECTOR3(3.0f, 0.0f, 4.0f), 10.0f, 1000.0f, true, 500.0f},
        {"on the rim", VECTOR3(0.0f, 0.0f, 10.0f), 10.0f, 1000.0f, true, 0.0f},
        {"just beyond", VECTOR3(0.0f, 0.0f, 10.01f), 10.0f, 1000.0f, false, 0.0f},
        {"close in, above", VECTOR3(0.0f, 1.0f, 0.0f), 4.0f, 200.0f, true, 150.0f},
        {"zero radius", VECTOR3(0.0f, 0.0f, 0.0f), 0.0f, 1000.0f, false, 0.0f},
        {"negative radius", VECTOR3(1.0f, 0.0f, 0.0f), -5.0f, 1000.0f, false, 0.0f},
    };
    for (const PushCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ExplosionPush push = ExplosionPushAt(VECTOR3(0.0f, 0.0f, 0.0f), c.at, c.radius, c.strength);
        EXPECT_EQ(push.reached, c.reached);
        if (!c.reached) continue;
        EXPECT_FLOAT_EQ(push.lift.y, 0.75f * c.force);
        EXPECT_FLOAT_EQ(push.lift.x, 0.0f);
        EXPECT_FLOAT_EQ(push.lift.z, 0.0f);
        const float distance = mtLength(c.at);
        EXPECT_NEAR(mtLength(push.outward), c.force, 1e-3f);
        if (c.force > 0.0f) {
            EXPECT_NEAR(mtDot(push.outward, c.at) / distance, c.force, 1e-3f) << "away from the centre";
        }
    }
}

TEST(ActorExplosionPush, APartAtTheCentreIsOnlyLifted)
{
    const VECTOR3 centre(2.0f, 1.0f, -3.0f);
    const ExplosionPush push = ExplosionPushAt(centre, centre, 10.0f, 1000.0f);
    ASSERT_TRUE(push.reached);
    EXPECT_FLOAT_EQ(push.lift.y, 750.0f);
    EXPECT_TRUE(std::isfinite(push.outward.x) && std::isfinite(push.outward.y) && std::isfinite(push.outward.z));
    EXPECT_FLOAT_EQ(mtLength(push.outward), 0.0f);
}

}  // namespace
}  // namespace tvk::test
