// Explosions: damage by distance (full within half the radius, nothing at the radius), the
// exploding object and the source spared, static and keyframed meshes only told, the multiplayer
// rule without impulse, and the AI's noise and the rules' hook.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/SessionManager.h"
#include "objects/DestroyableObject.h"
#include "physics/PhySystem.h"
#include "support/LevelFixture.h"
#include "support/WorldFakes.h"
#include "world/World.h"

namespace {

using tvk::test::WorldTrace;

// A destroyable object that records its volumetric hits and its events.
class Crate : public DestroyableObject {
public:
    // The position is passed as both arguments of the bounding volume, which leaves it without
    // extent. The distances the tests work with are therefore plain distances between positions.
    explicit Crate(const VECTOR3& position)
    {
        MATRIX4 placement = MATRIX4::IdentityMatrix;
        placement.SetTranslation(position);
        SetBaseMatrix(placement);
        SetBoundingVolume(BOUNDING_VOLUME(position, position));
    }
    const char* getObjTypeName() override { return "DestroyableObject"; }
    // Replaces the base class's handling without calling it, so a hit is written down here and not
    // applied by DestroyableObject. The three vectors grow together, one entry for a hit, while
    // distance_given keeps just the last hit's answer.
    void VolumetricHit(DamageInfo& hit) override
    {
        damages.push_back(hit.GetDamage());
        impulses.push_back(hit.GetImpulse());
        strengths.push_back(hit.GetExplosionValueA());
        distance_given = hit.Has(DamageInfo::EXPLOSION_DISTANCE);
    }
    bool OnEvent(const char* event, scClass* sender) override
    {
        events.push_back(event);
        senders.push_back(sender);
        return DestroyableObject::OnEvent(event, sender);
    }
    std::vector<float> damages;
    std::vector<float> impulses;
    std::vector<float> strengths;
    std::vector<std::string> events;
    std::vector<scClass*> senders;
    bool distance_given = false;
};

class WorldExplosionTest : public ::testing::Test {
protected:
    // The session type outlives a test; without this the server session of the multiplayer test
    // would carry over to the tests after it.
    ~WorldExplosionTest() override { SessionManager::ResetSessionType(); }

    Crate* Add(uint32_t id, const VECTOR3& position)
    {
        auto* crate = new Crate(position);
        crate->SetID(id);
        world.AddObjectToWorld(crate, false);
        return crate;
    }

    // Members are destroyed in reverse order: the world goes first, while the seam, the flow, the
    // trace they write to and the object statics still exist.
    tvk::test::ObjectStatics statics;
    WorldTrace trace;
    tvk::test::RecordingWorldSeam seam{trace};
    tvk::test::RecordingGameFlow flow{trace};
    World world{true};
};

}  // namespace

TEST_F(WorldExplosionTest, DamageFallsOffFromHalfTheRadiusToNothingAtTheRadius)
{
    Crate* bomb = Add(1, VECTOR3(0, 0, 0));
    Crate* near_crate = Add(2, VECTOR3(4, 0, 0));
    Crate* half = Add(3, VECTOR3(7.5f, 0, 0));
    Crate* edge = Add(4, VECTOR3(0, 10, 0));
    Crate* outside = Add(5, VECTOR3(0, 0, 12));
    Crate* source = Add(6, VECTOR3(1, 0, 0));
    trace.clear();
    // With radius 10 the full 80 reaches as far as 5. The crate at 4 gets all of it, the one at
    // 7.5 gets 80 * (10 - 7.5) / 5 = 40. The impulse falls off from the centre instead: half of
    // 100, times (10 - 4) / 10, is 30.
    world.Explosion(bomb, 100.0f, 10.0f, 80.0f, source, -1.0f);
    ASSERT_EQ(near_crate->damages.size(), 1u);
    EXPECT_FLOAT_EQ(near_crate->damages[0], 80.0f);
    EXPECT_FLOAT_EQ(near_crate->impulses[0], 100.0f * 0.5f * 6.0f / 10.0f);
    EXPECT_FLOAT_EQ(near_crate->strengths[0], 50.0f) << "objects take half the force";
    EXPECT_TRUE(near_crate->distance_given);
    ASSERT_EQ(half->damages.size(), 1u);
    EXPECT_FLOAT_EQ(half->damages[0], 40.0f);
    // At exactly the radius an object still counts as hit, with zero damage; beyond it there is no
    // hit at all. That is why the bomb gets three events, for the crates at 4, 7.5 and 10.
    ASSERT_EQ(edge->damages.size(), 1u);
    EXPECT_FLOAT_EQ(edge->damages[0], 0.0f);
    EXPECT_TRUE(outside->damages.empty());
    EXPECT_TRUE(bomb->damages.empty()) << "never its own object";
    EXPECT_TRUE(source->damages.empty()) << "never its source";
    // The exploding object hears of every object it hit.
    EXPECT_EQ(bomb->events, (std::vector<std::string>{"OnExplosionHit", "OnExplosionHit", "OnExplosionHit"}));
    EXPECT_EQ(trace, (WorldTrace{"noise 10 30", "rules explosion 100 10 80"}));
}

TEST_F(WorldExplosionTest, StaticAndKeyframedMeshesAreOnlyTold)
{
    Crate* bomb = Add(1, VECTOR3(0, 0, 0));
    Crate* door = Add(2, VECTOR3(3, 0, 0));
    door->SetType(OT_MESH);
    door->SetMotionType(CollidableObject::MotionType(PHY_MOTION_KEYFRAMED));
    Crate* far_door = Add(3, VECTOR3(30, 0, 0));
    far_door->SetType(OT_MESH);
    Crate* barrel = Add(4, VECTOR3(2, 0, 0));
    barrel->SetType(OT_MESH);
    // Barrel and door are both OT_MESH and both within the radius. The motion type is what decides
    // between being told and being damaged.
    barrel->SetMotionType(CollidableObject::MotionType(PHY_MOTION_DYNAMIC));
    world.Explode(bomb, 10.0f, 50.0f);
    EXPECT_TRUE(door->damages.empty());
    EXPECT_EQ(door->events, (std::vector<std::string>{"OnExplosionHit"}));
    EXPECT_EQ(door->senders, (std::vector<scClass*>{bomb}));
    EXPECT_TRUE(far_door->events.empty());
    EXPECT_EQ(barrel->damages.size(), 1u) << "a dynamic mesh takes its damage";
}

TEST_F(WorldExplosionTest, AMultiplayerExplosionPushesNothing)
{
    SessionManager::SetSessionType(SessionManager::SESSION_SERVER);
    Crate* bomb = Add(1, VECTOR3(0, 0, 0));
    Crate* crate = Add(2, VECTOR3(2, 0, 0));
    world.ExplodeWithDamage(bomb, 10.0f, 100.0f, 30.0f);
    ASSERT_EQ(crate->damages.size(), 1u);
    // Distance 2 is inside half the radius, so the damage is the full 30, while the server session
    // leaves impulse and strength at 0.
    EXPECT_FLOAT_EQ(crate->damages[0], 30.0f);
    EXPECT_FLOAT_EQ(crate->impulses[0], 0.0f);
    EXPECT_FLOAT_EQ(crate->strengths[0], 0.0f);
    EXPECT_FALSE(crate->distance_given);
}
