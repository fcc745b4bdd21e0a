// A shot at a deer of the demo woods laid as a bullet lays it, played in this process as game_exe
// plays it: a ray through the physics world from above the young spiker down through its chest
// strikes the deer's body, and the hit carries what the ray reports. The bullet is the player's: the
// first shot counts for him (a hit taken, the damage scored), and the second kills the deer and
// scores the kill.
//
// The deer's body is skinned, and the physics world's refinement hands a skinned body back without
// a drawn block, so the inner-zone ray finds no organ on it: which organ scores is checked where the
// organs are drawn solid (tests/actors/actor_inner_zones_test.cpp, tests/actors/animal_hits_test.cpp).
#include <gtest/gtest.h>

#include <vector>

#include "GameDependent_Talvek.h"
#include "actors/Actor.h"
#include "actors/Animal.h"
#include "core/WorldTasks.h"
#include "foundation/math/Transform.h"
#include "objects/DamageInfo.h"
#include "physics/PhyFilter.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "support/YardGame.h"
#include "weapons/wsBullet.h"
#include "world/World.h"

namespace tvk::test {
namespace {

constexpr const char* kShotWoods = "maps\\demo\\woods.qew";
constexpr uint32_t kShotPlayer = 100, kShotSpiker = 111;
// The deer stand in their skins by then.
constexpr float kShotTime = 1.0f;
// The deer's heart in its model (data/meshes/animals.mesh): in its chest, above and behind its
// front legs.
const VECTOR3 kHeartInModel(-0.036f, 0.937f, 0.446f);

// The title, keeping the scores it is told of.
class ScoreKeepingRules : public GameDependent_Talvek {
public:
    void ScoreEvent(int kind, float value) override
    {
        scores.push_back({kind, value});
        GameDependent_Talvek::ScoreEvent(kind, value);
    }
    struct Score {
        int kind;
        float value;
    };
    std::vector<Score> scores;
};

bool ShotWoodsInPlay() { return !WorldTaskRunning() && g_world && g_world->GetFrameCount() >= 1; }

// The ray from above the deer's chest (over its heart, in its model's place) down through it, and
// the hit laid on what it struck as a bullet lays it; false when the ray strikes something else.
bool ShootDownThroughTheChest(Animal& deer, wsBullet& bullet, float damage)
{
    VECTOR3 chest;
    mtTransform(deer.GetCurrentMatrix(), kHeartInModel, chest);
    const VECTOR3 from = chest + VECTOR3(0.3f, 3.0f, 0.0f);
    const VECTOR3 to = chest - VECTOR3(0.3f, 3.0f, 0.0f);
    PhyRaycastInput ray(from, to, PHY_FILTER_BULLET_NO_CLIP, false, bullet.GetActorOwner());
    PhyRaycastOutput out;
    PhyWorld::GetExisting()->WorldRayCast(ray, out);
    if (!out.hit || out.collidable != &deer || out.bodyIndex < 0) return false;
    VECTOR3 direction = to - from;
    direction.MakeNormalized();
    DamageInfo hit;
    hit.SetHitId2(out.renderableIndex);
    hit.SetHitId1(out.blockIndex);
    hit.SetHitPartIndex(out.bodyIndex);
    hit.SetDamage(damage);
    hit.SetImpulse(10.0f);
    hit.SetHitPosition(out.GetHitPosition(ray));
    hit.SetHitNormal(out.normal);
    hit.SetDirection(direction);
    hit.SetHitObject(&deer);
    hit.SetSource(&bullet);
    deer.PointHit(hit, nullptr);
    return true;
}

TEST(WoodsAnimalShot, AShotThroughThePhysicsWorldStrikesTheDeerCountsForThePlayerAndItsKillScores)
{
    ScoreKeepingRules rules;
    YardGame game{rules, YardGame::Window::kSmallUnderSanitizers, kShotWoods};
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.RunUntil(ShotWoodsInPlay));
    ASSERT_TRUE(game.RunUntil([] { return g_world->GetTimeValue() >= kShotTime; }));
    auto* player = dynamic_cast<Actor*>(BaseObject::GetObjectFromID(kShotPlayer));
    auto* deer = dynamic_cast<Animal*>(BaseObject::GetObjectFromID(kShotSpiker));
    ASSERT_TRUE(player && deer);
    ASSERT_FALSE(deer->GetHidden());
    wsBullet bullet;
    bullet.SetActorOwner(player);
    bullet.GenerateID();

    rules.scores.clear();
    ASSERT_TRUE(ShootDownThroughTheChest(*deer, bullet, 1.0f)) << "the ray strikes the deer's body";
    EXPECT_FALSE(deer->IsDead());
    EXPECT_EQ(deer->GetHitsTakenCount(), 1);
    ASSERT_EQ(rules.scores.size(), 1u);
    EXPECT_EQ(rules.scores[0].kind, 0) << "the damage of a player's hit";
    EXPECT_GT(rules.scores[0].value, 0.0f);

    bullet.GenerateID();
    ASSERT_TRUE(ShootDownThroughTheChest(*deer, bullet, 1000.0f));
    EXPECT_TRUE(deer->IsDead());
    EXPECT_EQ(deer->GetHitsTakenCount(), 2) << "a second bullet counts again";
    ASSERT_FALSE(rules.scores.empty());
    EXPECT_EQ(rules.scores.back().kind, 3) << "the kill's score";
    game.RunFrame();
}

}  // namespace
}  // namespace tvk::test
