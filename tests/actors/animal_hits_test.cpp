// Animals' hits: which shooters hurt them, knife stabs, counting bullets, health at 0, kill scores
// and statistics, gathered hits, the volumetric push, damage spheres and push spheres.
#include <gtest/gtest.h>

#include <cmath>

#include "actors/AnimalFixture.h"
#include "actors/AnimalSphereMath.h"
#include "actors/DamageZoneType.h"
#include "anim/AnimationEvent.h"
#include "foundation/CRC32.h"

namespace tvk::test {
namespace {

class AnimalHitsTest : public AnimalFixture {};

TEST_F(AnimalHitsTest, ThePlayersShotHurtsANeutralEnemyAnimalButNotANeutralOne)
{
    // The player is shared by both rows; only the animal's team differs between them.
    TestActor* player = AddPlayerAt(1, VECTOR3(0.0f, 0.0f, -10.0f));
    struct Case {
        uint32_t team;
        float health_after;
    } cases[] = {{TEAM_NEUTRAL, 100.0f}, {TEAM_NEUTRAL_ENEMY, 60.0f}};
    uint32_t id = 10;
    for (const Case& c : cases) {
        // A new animal for each row starts at full health, so 40 damage leaves either 100 or 60
        // and nothing carries over from the row before.
        ProbedAnimal* animal = AddAnimal(id, c.team);
        DamageInfo hit;
        FillHit(hit, Bullet(player, int32_t(id)), 40.0f);
        animal->PointHit(hit, nullptr);
        EXPECT_FLOAT_EQ(animal->GetHealth(), c.health_after) << c.team;
        ++id;
    }
}

TEST_F(AnimalHitsTest, AKnifeFromBehindDealsFiveTimesTheDamageAndFromTheSideTheNormalDamage)
{
    struct Case {
        float dot;  // of the animal's forward axis (+z) with the hit's direction
        float damage_dealt;
    } cases[] = {{0.8f, 5.0f}, {0.5f, 1.0f}};
    uint32_t id = 10;
    for (const Case& c : cases) {
        ProbedAnimal* animal = AddAnimal(id);
        DamageInfo hit;
        // Builds a unit vector whose z part is the wanted dot product. For 0.8 the x part is the
        // root of 1 - 0.64, so the direction is (0.6, 0, 0.8) and its dot with +z is 0.8. A hit
        // travelling the way the animal faces comes from behind.
        const VECTOR3 direction(std::sqrt(1.0f - c.dot * c.dot), 0.0f, c.dot);
        FillHit(hit, Bullet(nullptr, int32_t(id), "KNIFE"), 1.0f, direction);
        animal->PointHit(hit, nullptr);
        // The blow is worth 1, so the health lost is the multiplier itself: 5 from behind and 1
        // from the side.
        EXPECT_FLOAT_EQ(100.0f - animal->GetHealth(), c.damage_dealt) << c.dot;
        ++id;
    }
}

// Keeps the bucket value of each hit it is given and does nothing else with it, so the list shows
// both how often the controller was told and with what.
class BucketController : public RecordingController {
public:
    // The number is copied out because the DamageInfo belongs to the caller and may be gone once
    // the call returns.
    void Hit(DamageInfo& hit) override { buckets.push_back(hit.GetHitBucketValue()); }
    std::vector<float> buckets;
};

// A close-fight blow reaches the animal's controller filling its hit bucket by 100.
TEST_F(AnimalHitsTest, ACloseFightBlowFillsTheControllersHitBucketByAHundred)
{
    ProbedAnimal* animal = AddAnimal(10);
    auto* controller = new BucketController();
    animal->SetControllerActor(controller);
    DamageInfo hit;
    FillHit(hit, Bullet(nullptr, 11, "KNIFE"), 1.0f);
    animal->CloseFightHit(hit);
    // Comparing the whole list also proves that the blow was passed on exactly once.
    EXPECT_EQ(controller->buckets, std::vector<float>({100.0f}));
}

TEST_F(AnimalHitsTest, TwoPelletsOfOneBulletCountAsOneHitTaken)
{
    ProbedAnimal* animal = AddAnimal(10);
    // Both pellets share this one source, so they carry the same bullet number, 7. That number is
    // what groups them into one hit taken; the damage is still dealt twice.
    TypedSource* bullet = Bullet(nullptr, 7);
    for (int pellet = 0; pellet < 2; ++pellet) {
        DamageInfo hit;
        FillHit(hit, bullet, 1.0f);
        animal->PointHit(hit, nullptr);
    }
    EXPECT_EQ(animal->GetHitsTakenCount(), 1);
    EXPECT_FLOAT_EQ(animal->GetHealth(), 98.0f) << "both pellets hurt";
    DamageInfo next;
    // Another bullet number, 8, raises the count to 2.
    FillHit(next, Bullet(nullptr, 8), 1.0f);
    animal->PointHit(next, nullptr);
    EXPECT_EQ(animal->GetHitsTakenCount(), 2);
}

TEST_F(AnimalHitsTest, DamageEqualToTheHealthLeavesZeroAndAliveAndMoreKills)
{
    ProbedAnimal* animal = AddAnimal(10);
    // With health at 30 the first blow takes all of it and leaves exactly 0. Death needs damage
    // beyond that point, so code that wants to know whether an animal is dead must ask IsDead and
    // not compare the health with 0.
    animal->SetBaseHealth(30.0f);
    DamageInfo hit;
    FillHit(hit, nullptr, 30.0f);
    animal->DoDamage(hit);
    EXPECT_EQ(animal->GetHealth(), 0.0f);
    EXPECT_FALSE(animal->IsDead());
    DamageInfo more;
    FillHit(more, nullptr, 0.5f);
    animal->DoDamage(more);
    EXPECT_TRUE(animal->IsDead());
}

TEST_F(AnimalHitsTest, AKillScoresByTheOrganStruckAndTheLongScopedShotCountsOutsideAGallery)
{
    StatsHost stats;
    // The 45.72 rows change one condition at a time: the distance limit is inclusive, since 45.72
    // counts and 45.71 does not, and a shot at the limit stops counting inside a gallery or
    // without a scope. None of this changes the score, which follows the zone alone.
    struct Case {
        int32_t zone_type;
        float distance;
        bool scoped;
        bool gallery;
        float score;
        int long_shots;
    } cases[] = {
        {DZT_BRAIN, 10.0f, false, false, 50.0f, 0},   {DZT_HEART, 10.0f, false, false, 100.0f, 0},
        {DZT_LUNGS, 10.0f, false, false, 10.0f, 0},   {DZT_BODY, 45.72f, true, false, 10.0f, 1},
        {DZT_BODY, 45.71f, true, false, 10.0f, 0},    {DZT_BODY, 45.72f, true, true, 10.0f, 0},
        {DZT_BODY, 45.72f, false, false, 10.0f, 0},
    };
    uint32_t id = 10;
    for (const Case& c : cases) {
        // Both hosts live through the whole loop, so their records are emptied and their switches
        // set before each kill.
        stats.stats.clear();
        stats.gallery = c.gallery;
        host.scores.clear();
        host.scoped = c.scoped;
        // Putting the player this far down the z axis makes the row's distance the distance of the
        // shot.
        TestActor* player = AddPlayerAt(id, VECTOR3(0.0f, 0.0f, -c.distance));
        ProbedAnimal* animal = AddAnimal(id + 1);
        DamageInfo hit;
        // 500 damage is far above an animal's health of 100, so one hit kills whatever the zone.
        FillHit(hit, Bullet(player, int32_t(id)), 500.0f);
        // The zone is written into the hit directly, so the test needs no body or zone table. It
        // must be set before DoDamage, which scores the kill.
        hit.SetSpecialHit(c.zone_type);
        animal->DoDamage(hit);
        ASSERT_TRUE(animal->IsDead());
        ASSERT_FALSE(host.scores.empty());
        // Only the last score is looked at, so scores given earlier for the same hit do not
        // matter.
        EXPECT_EQ(host.scores.back().kind, 3);
        EXPECT_FLOAT_EQ(host.scores.back().value, c.score) << c.zone_type;
        EXPECT_EQ(stats.Count(28), c.long_shots) << c.distance << " scoped " << c.scoped << " gallery " << c.gallery;
        EXPECT_EQ(stats.Count(0), 1);
        // Each round uses two ids, one for the player and the next for the animal.
        id += 2;
    }
}

TEST_F(AnimalHitsTest, TheFortyFirstGatheredHitIsNotRecordedAndAHitWithoutBulletHasNoDistance)
{
    ProbedAnimal* animal = AddAnimal(10);
    // Health high enough for 41 hits of 1, so the animal stays alive and the limit on records is
    // what gets tested.
    animal->SetBaseHealth(1.0e6f);
    animal->StartGatherHits();
    for (int32_t i = 0; i < 41; ++i) {
        DamageInfo hit;
        FillHit(hit, Bullet(nullptr, 100 + i), 1.0f);
        animal->PointHit(hit, nullptr);
    }
    EXPECT_EQ(animal->GetHitsDataCount(), Animal::kMaxHitRecords);
    // Bullets are numbered from 100, so record 39 holds 139. The 41st hit, bullet 140, was
    // dropped: a full list keeps its oldest records and does not wrap round.
    EXPECT_EQ(animal->GetHitsData()[39].bullet, 139);
    // Starting again empties the list, so the count is 1 after the next blow.
    animal->StartGatherHits();
    DamageInfo blow;
    FillHit(blow, nullptr, 1.0f);
    animal->PointHit(blow, nullptr);
    ASSERT_EQ(animal->GetHitsDataCount(), 1);
    EXPECT_EQ(animal->GetHitsData()[0].bullet, -1);
    // A hit without a bullet is recorded, with -1 as its bullet number, but gives no distance.
    // With no measured hit in the list the minimum is -1 and not 0.
    EXPECT_EQ(animal->GetMinHitDist(), -1.0f);
}

// ---- Damage spheres -------------------------------------------------------------------------------

void FillSphereEvent(AnimationEventData& event, const char* bone, float seconds)
{
    // Fills the parts of an event that a damage sphere needs. The bone is given as the CRC of its
    // name, so an unknown bone is only found out when the animal looks it up in its skeleton.
    event.type = AET_DAMAGE_SPHERE;
    event.bind_pin = CalcStringCRC32(bone);
    event.damage_sphere_duration = seconds;
    event.damage_sphere_damage = 20.0f;
    event.damage_sphere_radius = 0.5f;
}

TEST_F(AnimalHitsTest, ADamageSphereOnABoneTheSkeletonLacksIsNotAdded)
{
    ProbedAnimal* animal = AddAnimal(10);
    // The sphere's bone is looked up in the animal's skeleton, so the body has to come first. This
    // one has a "head" but no "tail".
    GiveBody(*animal);
    AnimationEventData tail;
    FillSphereEvent(tail, "tail", 1.0f);
    animal->AddDamageSphere(&tail);
    EXPECT_EQ(animal->GetDamageSpheres().GetCount(), 0);
    AnimationEventData head;
    FillSphereEvent(head, "head", 1.0f);
    animal->AddDamageSphere(&head);
    ASSERT_EQ(animal->GetDamageSpheres().GetCount(), 1);
    // The sphere keeps the bone's index, found once when it is added. A missing bone is turned
    // away at that point, so later code can use the index as it stands.
    EXPECT_GE(animal->GetDamageSpheres()[0].bone, 0);
}

TEST_F(AnimalHitsTest, AHalfSecondSphereSurvivesFourTenthsAndGoesAfterTheNextTenth)
{
    ProbedAnimal* animal = AddAnimal(10);
    GiveBody(*animal);
    AnimationEventData head;
    FillSphereEvent(head, "head", 0.5f);
    animal->AddDamageSphere(&head);
    // The time of successive calls adds up: 0.4 leaves the half-second sphere alive and the next
    // 0.1 uses up the rest, at which point it is removed within the same call.
    animal->CheckDamageSpheres(0.4f);
    EXPECT_EQ(animal->GetDamageSpheres().GetCount(), 1);
    animal->CheckDamageSpheres(0.1f);
    EXPECT_EQ(animal->GetDamageSpheres().GetCount(), 0);
}

// ---- Push spheres ---------------------------------------------------------------------------------

TEST(AnimalPushSpheres, TheImpulseGrowsWithTheDepthOfTheOverlap)
{
    ActorCapsule capsule;
    capsule.bottom = VECTOR3(0.0f, 0.0f, 0.0f);
    capsule.top = VECTOR3(0.0f, 1.8f, 0.0f);
    capsule.width = 0.5f;
    struct Case {
        // The figures fit an impulse of 10 * (1 - offset / radius) with a radius of 1, not going
        // below 0: an offset of 0.4 gives 6. At 1.2 the capsule still touches the sphere although
        // its axis is outside, so the answer is true with no impulse. At 1.6 they no longer touch.
        float offset;  // of the centre from the axis, along +x
        bool pushed;
        float impulse;
    } cases[] = {{0.4f, true, 6.0f}, {1.2f, true, 0.0f}, {1.6f, false, 0.0f}};
    for (const Case& c : cases) {
        // Starts at a value none of the rows expects, so a call that returned true without writing
        // the impulse would fail.
        VECTOR3 impulse(9.0f, 9.0f, 9.0f);
        const bool pushed = PushSphereImpulse(VECTOR3(c.offset, 1.0f, 0.0f), 1.0f, capsule, VECTOR3(5.0f, 0.0f, 0.0f), impulse);
        EXPECT_EQ(pushed, c.pushed) << c.offset;
        // Without contact only the return value counts; the test asks nothing of the impulse then.
        if (!pushed) continue;
        EXPECT_NEAR(mtLength(impulse), c.impulse, 1e-5f) << c.offset;
        if (c.impulse > 0.0f) {
            EXPECT_LT(impulse.x, 0.0f) << "away from the centre";
        }
    }
}

TEST(AnimalPushSpheres, ACentreOnTheAxisPushesAwayFromTheAnimalOrNotAtAll)
{
    ActorCapsule capsule;
    capsule.bottom = VECTOR3(0.0f, 0.0f, 0.0f);
    capsule.top = VECTOR3(0.0f, 1.8f, 0.0f);
    capsule.width = 0.5f;
    VECTOR3 impulse;
    // With the centre on the axis the offset gives no direction, so it is taken from the animal's
    // place instead. The animal is at x = -2, so the push goes towards +x at the full 10; its
    // height of 3 is ignored and y stays 0.
    ASSERT_TRUE(PushSphereImpulse(VECTOR3(0.0f, 1.0f, 0.0f), 1.0f, capsule, VECTOR3(-2.0f, 3.0f, 0.0f), impulse));
    EXPECT_NEAR(impulse.x, 10.0f, 1e-5f);
    EXPECT_EQ(impulse.y, 0.0f);
    EXPECT_EQ(impulse.z, 0.0f);
    // The animal now differs from the axis in height only, so there is no horizontal direction
    // left. The overlap is still reported, but the impulse is zero and not the result of
    // normalising an empty vector.
    ASSERT_TRUE(PushSphereImpulse(VECTOR3(0.0f, 1.0f, 0.0f), 1.0f, capsule, VECTOR3(0.0f, 3.0f, 0.0f), impulse));
    EXPECT_EQ(impulse.x, 0.0f);
    EXPECT_EQ(impulse.y, 0.0f);
    EXPECT_EQ(impulse.z, 0.0f);
}

// ---- Statistics and modifiers ---------------------------------------------------------------------

TEST(AnimalStatistics, CountsByWeaponZoneAndScopeAndNothingWithoutGathering)
{
    Animal animal;
    // Before gathering has started the counters answer 0 and the distances -1, so callers may ask
    // at any time. Starting without any hits gives the same answers.
    EXPECT_EQ(animal.GetWeaponHitsCount("rifle"), 0);
    EXPECT_EQ(animal.GetMaxHitDist(), -1.0f);
    animal.StartGatherHits();
    EXPECT_EQ(animal.GetHitsDataCount(), 0);
    EXPECT_EQ(animal.GetScopedHitsCount(), 0);
    EXPECT_EQ(animal.GetMinHitDist(), -1.0f);
}

TEST(AnimalHealthModifiers, AnEntryIsReplacedByItsTemplateAndOthersAppended)
{
    // The modifiers are a static table, not part of an animal, so the test empties it before and
    // after to stay independent of other tests.
    Animal::ResetHealtsModifs();
    Animal::SetHealthModifiers(1, 2.0f, 3.0f);
    Animal::SetHealthModifiers(2, 1.0f, 0.0f);
    // The first argument is the key. Setting 1 again overwrites the entry in its place at index 0,
    // so the count stays at 2 and the order does not change.
    Animal::SetHealthModifiers(1, 0.5f, 1.0f);
    ASSERT_EQ(Animal::GetHealthModifiers().GetCount(), 2);
    EXPECT_EQ(Animal::GetHealthModifiers()[0].multiplier, 0.5f);
    EXPECT_EQ(Animal::GetHealthModifiers()[0].addend, 1.0f);
    Animal::ResetHealtsModifs();
    EXPECT_EQ(Animal::GetHealthModifiers().GetCount(), 0);
}

TEST(AnimalDifficulty, DamageMovesFromTheEasyToTheHardValue)
{
    Animal animal;
    // The two results fit a straight line over difficulty, easy + (hard - easy) * difficulty / 8:
    // at 4 that is 10 + 20 * 0.5 = 20, and at 8 it reaches the hard value of 30.
    animal.SetDifficulty(4);
    EXPECT_FLOAT_EQ(animal.ModifyDamageByDifficulty(10.0f, 30.0f), 20.0f);
    animal.SetDifficulty(8);
    EXPECT_FLOAT_EQ(animal.ModifyDamageByDifficulty(10.0f, 30.0f), 30.0f);
}

}  // namespace
}  // namespace tvk::test
