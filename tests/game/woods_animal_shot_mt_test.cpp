// Shots at the deer of the demo woods laid as a bullet lays them, played in this process as game_exe
// plays it: a ray through the physics world strikes the deer's body, and the hit carries what the
// ray reports. The bullets are the player's. Down through the young spiker's chest: the first shot
// counts for him (a hit taken, the damage scored), and the second kills the deer and scores the
// kill. Across the stag's chest while its hot spots are shown: the inner-zone ray finds the heart
// inside its skinned body, and the kill scores as a heart shot.
#include <gtest/gtest.h>

#include <vector>

#include "GameDependent_Talvek.h"
#include "actors/Actor.h"
#include "actors/Animal.h"
#include "actors/DamageZoneType.h"
#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "anim/MeshTypes.h"
#include "anim/Skinning.h"
#include "core/WorldTasks.h"
#include "foundation/CRC32.h"
#include "foundation/math/Transform.h"
#include "materials/RenderableObject.h"
#include "support/BulletRay.h"
#include "support/YardGame.h"
#include "weapons/wsBullet.h"
#include "world/World.h"

namespace tvk::test {
namespace {

constexpr const char* kShotWoods = "maps\\demo\\woods.qew";
constexpr uint32_t kShotPlayer = 100, kShotStag = 110, kShotSpiker = 111;
// The deer stand in their skins by then.
constexpr float kShotTime = 1.0f;
// The deer's heart in its model (data/meshes/animals.mesh): in its chest, above and behind its
// front legs.
const VECTOR3 kHeartInModel(-0.036f, 0.937f, 0.446f);
// Half the heart's radius.
constexpr float kBelowHeartMiddle = 0.036f;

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

// The middle of the deer's drawn heart as its bones pose it; false while the heart is not drawn.
bool DrawnHeart(Animal& deer, VECTOR3& middle)
{
    SimpleListDynamic<RenderableObject*, 4, 0> renderables;
    deer.GetRenderableObjects(&renderables, true);
    for (RenderableObject* renderable : renderables) {
        for (int32_t i = 0; renderable && i < renderable->GetRenderBlockCount(); ++i) {
            GeometrySet* set = renderable->GetGeometrySet(i);
            const int32_t block = renderable->GetRemappedBlockIndex(i);
            const OBJECT_HEADER* header = set && set->GetMeshFile() ? set->GetMeshFile()->GetObjectHeader(block) : nullptr;
            const RENDER_BLOCK* rb = set ? set->GetRenderBlock(block) : nullptr;
            if (!header || header->nameCRC != CalcStringCRC32("Heart") || !rb || rb->vertexCount <= 0) continue;
            VECTOR3 sum(0.0f);
            for (int32_t v = 0; v < rb->vertexCount; ++v)
                sum += SkinnedPosition(rb->vertices[v], renderable->GetBoneMatrices(), *rb);
            middle = sum * (1.0f / float(rb->vertexCount));
            return true;
        }
    }
    return false;
}

// The ray from above the deer's chest (over its heart, in its model's place) down through it.
bool ShootDownThroughTheChest(Animal& deer, wsBullet& bullet, float damage)
{
    VECTOR3 chest;
    mtTransform(deer.GetCurrentMatrix(), kHeartInModel, chest);
    return ShootThrough(deer, bullet, damage, chest + VECTOR3(0.3f, 3.0f, 0.0f), chest - VECTOR3(0.3f, 3.0f, 0.0f));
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

    // The stag's hot spots shown (as the player's lock shows them), a shot across its chest from
    // its left side through its heart as its pose holds it now: through the heart's lower half, as
    // its middle lies level with the floor of the lungs, which a shot there strikes first.
    auto* stag = dynamic_cast<Animal*>(BaseObject::GetObjectFromID(kShotStag));
    ASSERT_TRUE(stag);
    stag->ShowInnerDamageZones(BaseActor::kAllInnerZones, false);
    VECTOR3 heart;
    ASSERT_TRUE(DrawnHeart(*stag, heart)) << "the shown heart is drawn";
    VECTOR3 across, up;
    mtTransform3(stag->GetCurrentMatrix(), VECTOR3(1.0f, 0.0f, 0.0f), across);
    mtTransform3(stag->GetCurrentMatrix(), VECTOR3(0.0f, 1.0f, 0.0f), up);
    across.MakeNormalized();
    up.MakeNormalized();
    heart -= up * kBelowHeartMiddle;
    rules.scores.clear();
    bullet.GenerateID();
    ASSERT_TRUE(ShootThrough(*stag, bullet, 1000.0f, heart - across * 1.5f, heart + across * 1.5f))
        << "the ray strikes the stag's body";
    EXPECT_TRUE(stag->IsDead());
    ASSERT_FALSE(rules.scores.empty());
    EXPECT_EQ(rules.scores.back().kind, 3) << "the kill's score";
    EXPECT_EQ(rules.scores.back().value, 100.0f) << "a heart shot";
    game.RunFrame();
}

}  // namespace
}  // namespace tvk::test
