// Birds: flight rules, the attack and its damage spheres, hits and their statistics, death, and
// the network client's rule for hits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "anim/asAnimationInstance.h"
#include "anim/asAnimationMixer.h"
#include "foundation/SessionManager.h"
#include "gameplay/objects/BirdFixture.h"
#include "gameplay/objects/BirdHost.h"
#include "weapons/wsBullet.h"

namespace tvk::test {
namespace {

class SlowBirds : public BirdHost {
public:
    SlowBirds() { Install(this); }
    ~SlowBirds() override { Install(nullptr); }
    float GetBirdsSpeedModifier() override { return 0.8f; }
};

class BirdTest : public ::testing::Test {
protected:
    // One flying bird of a spawner at the origin, heading for a point far ahead.
    Bird* FlyingBird(float speed = 2.0f, const VECTOR3& point_at = VECTOR3(0.0f, 0.0f, 60.0f), int32_t clip = 1)
    {
        spawner = fixture.AddSpawner(VECTOR3(0.0f, 0.0f, 0.0f));
        point = fixture.AddPoint(point_at, 0.0f, speed);
        point->SetAnimationNumber(clip);
        BirdFixture::Link(*spawner, *point);
        spawner->Spawn(1);
        fixture.Step(1);
        return spawner->GetBirdsCount() == 1 ? spawner->GetLiveBirds()[0] : nullptr;
    }
    wsBullet* Bullet(uint32_t shot, uint32_t type = BULLET_TYPE_PROJECTILE)
    {
        auto* bullet = new wsBullet();
        bullet->SetShotID(shot);
        bullet->SetBulletType(type);
        bullets.emplace_back(bullet);
        return bullet;
    }
    static void Fill(DamageInfo& hit, BaseObject* source, float damage, float explosion = 0.0f)
    {
        hit.SetSource(source);
        hit.SetDamage(damage);
        hit.SetDirection(VECTOR3(0.0f, 0.0f, 1.0f));
        hit.SetImpulse(0.5f);
        if (explosion != 0.0f) hit.SetExplosionValueB(explosion);
    }

    BirdFixture fixture;
    RecordingBirdSpawner* spawner = nullptr;
    BirdPoint* point = nullptr;
    std::vector<std::unique_ptr<wsBullet>> bullets;
};

TEST_F(BirdTest, HitsCountOncePerShotAndCleanOnlyWithoutExplosion)
{
    Bird* bird = FlyingBird();
    ASSERT_NE(bird, nullptr);
    struct Case {
        const char* what;
        BaseObject* source;
        float explosion;
        int hits;
        int clean;
    };
    StruckPlayer* player = fixture.AddPlayer(VECTOR3(0.0f, 0.0f, -40.0f));
    const Case cases[] = {
        {"the first pellet of shot 1", Bullet(1), 0.0f, 1, 1},
        {"a second pellet of shot 1", Bullet(1), 0.0f, 1, 1},
        {"shot 2 with a second explosion value", Bullet(2), 0.5f, 2, 1},
        {"an explosive bullet", Bullet(3, BULLET_TYPE_EXPLOSIVE), 0.0f, 3, 1},
        {"the player's own actor", player, 0.0f, 4, 1},
        {"shot 4", Bullet(4), 0.0f, 5, 2},
    };
    for (const Case& c : cases) {
        DamageInfo hit;
    Fill(hit, c.source, 0.0f, c.explosion);
        bird->DoDamage(hit);
        EXPECT_EQ(bird->GetHits(), c.hits) << c.what;
        EXPECT_EQ(bird->GetCleanHits(), c.clean) << c.what;
    }
    EXPECT_FALSE(bird->GetDestroyed()) << "hits without damage";
}

// A shot that brings the health to exactly 0 kills: the spawner counts the kill, the death clip
// plays and becomes a ragdoll when it has run, and the bird leaves play 2 s after its death.
TEST_F(BirdTest, AShotBirdDiesFallsAndLeavesPlay)
{
    Bird* bird = FlyingBird();
    ASSERT_NE(bird, nullptr);
    DamageInfo hit;
    Fill(hit, Bullet(9), 1.0f);
    bird->PointHit(hit, nullptr);
    EXPECT_TRUE(bird->GetDestroyed());
    EXPECT_EQ(spawner->GetKilledCount(), 1);
    EXPECT_EQ(spawner->Count("OnBirdDestroy"), 1);
    EXPECT_EQ(spawner->senders.back(), bird);
    asAnimationInstance* dying = bird->GetAnimationMixer()->GetPlayingAnimation();
    ASSERT_NE(dying, nullptr);
    EXPECT_FLOAT_EQ(bird->GetFallDelay(), dying->GetLength());

    DamageInfo again;
    Fill(again, Bullet(10), 1.0f);
    bird->PointHit(again, nullptr);
    EXPECT_EQ(bird->GetHits(), 1) << "a dead bird takes no hits";

    EXPECT_FALSE(bird->GetAnimationMixer()->IsDynamic()) << "the death clip plays first";
    fixture.Step(11);
    EXPECT_LE(bird->GetFallDelay(), 0.0f);
    EXPECT_TRUE(bird->GetAnimationMixer()->IsDynamic()) << "a ragdoll once the clip has run";
    EXPECT_EQ(bird->GetCollisionType(), Bird::kCollisionBody);
    EXPECT_EQ(spawner->GetBirdsCount(), 1) << "still falling";
    fixture.Step(10);
    EXPECT_EQ(spawner->GetBirdsCount(), 0);
    EXPECT_EQ(spawner->Count("OnBirdFlyEnd"), 0) << "a killed bird leaves without the fly-end event";
    EXPECT_EQ(spawner->GetPooledBirds().GetCount(), 1);
}

TEST_F(BirdTest, ABirdWithoutDeathClipIsARagdollAtOnce)
{
    BirdFixture bare(CrowDefinitionXml("Animation_def=\"\""));
    RecordingBirdSpawner* plain = bare.AddSpawner(VECTOR3(0.0f, 0.0f, 0.0f));
    BirdFixture::Link(*plain, *bare.AddPoint(VECTOR3(0.0f, 0.0f, 40.0f)));
    plain->Spawn(1);
    bare.Step(1);
    ASSERT_EQ(plain->GetBirdsCount(), 1);
    Bird* bird = plain->GetLiveBirds()[0];
    DamageInfo hit;
    Fill(hit, nullptr, 2.0f);
    bird->VolumetricHit(hit);
    EXPECT_TRUE(bird->GetDestroyed());
    EXPECT_EQ(bird->GetCollisionType(), Bird::kCollisionRagdoll);
    EXPECT_EQ(bird->GetFallDelay(), -1.0f);
}

// On a network client a bird takes only the hits its server relays.
TEST_F(BirdTest, OnAClientOnlyRelayedHitsCount)
{
    Bird* bird = FlyingBird();
    ASSERT_NE(bird, nullptr);
    SessionManager::SetSessionType(SessionManager::SESSION_CLIENT);
    DamageInfo point_hit;
    Fill(point_hit, Bullet(1), 0.4f);
    bird->PointHit(point_hit, nullptr);
    DamageInfo blast;
    Fill(blast, nullptr, 0.4f);
    bird->VolumetricHit(blast);
    EXPECT_EQ(bird->GetHealth(), 1.0f);
    EXPECT_EQ(bird->GetHits(), 0);
    DamageInfo relayed;
    Fill(relayed, Bullet(2), 0.4f);
    bird->PointHitFromServer(relayed, nullptr);
    DamageInfo relayed_blast;
    Fill(relayed_blast, nullptr, 0.4f);
    bird->VolumetricHitFromServer(relayed_blast);
    EXPECT_FLOAT_EQ(bird->GetHealth(), 0.2f);
    EXPECT_EQ(bird->GetHits(), 1);
}

// A bird nearer the player than the attack distance attacks: its clip's "peck" event opens a
// sphere of the type's radius and low damage on its head, which hurts the player once.
TEST_F(BirdTest, AnAttackingBirdPecksThePlayerOnce)
{
    StruckPlayer* player = fixture.AddPlayer(VECTOR3(0.0f, 0.0f, 0.3f));
    Bird* bird = FlyingBird();
    ASSERT_NE(bird, nullptr);
    fixture.Step(1);
    EXPECT_EQ(bird->GetState(), Bird::STATE_ATTACK);
    EXPECT_EQ(bird->GetTimeSinceAttack(), 0.0f);
    fixture.Step(3);
    ASSERT_EQ(player->damages.size(), 1u);
    EXPECT_EQ(player->damages[0], 5.0f) << "the low end of the type's damage";
    EXPECT_EQ(player->sources[0], bird);
    fixture.Step(6);
    EXPECT_EQ(player->damages.size(), 1u) << "a sphere hurts once";
    EXPECT_EQ(bird->GetState(), Bird::STATE_FLIGHT) << "the attack clip has run";
    EXPECT_TRUE(bird->GetDamageSpheres().GetCount() == 0);
    // No attack again within 4 s of the last one's start, however near the player stays.
    int frames = 9;
    while (bird->GetState() != Bird::STATE_ATTACK && frames < 60) {
        player->SetPosition(bird->GetPosition());
        fixture.Step(1);
        ++frames;
    }
    EXPECT_EQ(bird->GetState(), Bird::STATE_ATTACK);
    EXPECT_GE(frames, 40);
    EXPECT_LE(frames, 41);
}

// Without an "attack" clip the attack ends as it starts: the bird flies on, the pause runs.
TEST_F(BirdTest, AnAttackWithoutClipEndsAtOnce)
{
    fixture.anim.WriteText("anims/birds/test_crow.def",
                           "#animation\n{\nfile = anims/birds/fly.ani\ncategories = animation1\n}\n");
    StruckPlayer* player = fixture.AddPlayer(VECTOR3(0.0f, 0.0f, 0.3f));
    Bird* bird = FlyingBird();
    ASSERT_NE(bird, nullptr);
    fixture.Step(1);
    EXPECT_EQ(bird->GetState(), Bird::STATE_FLIGHT);
    EXPECT_EQ(bird->GetTimeSinceAttack(), 0.0f) << "the attack was made";
    EXPECT_TRUE(player->damages.empty());
}

TEST_F(BirdTest, TheSpeedApproachesTheWantedSpeedOutsideItsBand)
{
    Bird* bird = FlyingBird(2.0f);
    ASSERT_NE(bird, nullptr);
    const float target = bird->GetTargetSpeed();
    EXPECT_GE(target, 0.85f * 2.0f);
    EXPECT_LE(target, 1.15f * 2.0f);
    EXPECT_EQ(bird->GetCurrentSpeed(), target);
    const VECTOR3 before = bird->GetPosition();
    fixture.Step(1);
    EXPECT_FLOAT_EQ(bird->GetCurrentSpeed(), target) << "within the band the speed is left alone";
    EXPECT_NEAR(mtLength(bird->GetPosition() - before), target * kFrame, 1e-4f);

    SlowBirds slow;
    const VECTOR3 from = bird->GetPosition();
    fixture.Step(1);
    EXPECT_NEAR(mtLength(bird->GetPosition() - from), 0.8f * target * kFrame, 1e-4f) << "the rules' speed factor";
}

// The bird's heading turns its forward axis (+z) onto its flight direction, right kept level: also
// for a direction straight back along -z, which once gave the turn no axis and left the bird
// facing forward (an idle bird of a spawner whose right is -z perched so).
TEST_F(BirdTest, TheHeadingFacesTheFlightDirection)
{
    struct Case {
        const char* what;
        VECTOR3 spawner_right;
        bool idle;
        VECTOR3 point_at;
    };
    const Case cases[] = {
        {"flying ahead and up", VECTOR3(1, 0, 0), false, VECTOR3(30, 40, 60)},
        {"flying straight back", VECTOR3(1, 0, 0), false, VECTOR3(0, 0, -60)},
        {"perched along a turned spawner's right", VECTOR3(0, 0, -1), true, VECTOR3(0, 5, 60)},
    };
    float x = 0.0f;
    for (const Case& c : cases) {
        const VECTOR3 at(x += 200.0f, 0, 0);
        RecordingBirdSpawner* nest = fixture.AddSpawner(at, kCrowDefinition, c.idle);
        MATRIX4 turned = MATRIX4::IdentityMatrix;
        const VECTOR3 up(0, 1, 0), forward = CrossProduct(c.spawner_right, up);
        for (int i = 0; i < 3; ++i) {
            turned.m[0][i] = (&c.spawner_right.x)[i];
            turned.m[1][i] = (&up.x)[i];
            turned.m[2][i] = (&forward.x)[i];
        }
        turned.SetTranslation(at);
        nest->SetCurrentMatrix(turned);
        BirdPoint* goal = fixture.AddPoint(at + c.point_at, 0.0f);
        BirdFixture::Link(*nest, *goal);
        nest->Spawn(1);
        fixture.Step(2);
        ASSERT_EQ(nest->GetBirdsCount(), 1) << c.what;
        const Bird& bird = *nest->GetLiveBirds()[0];
        const VECTOR3 facing = bird.GetCurrentMatrix().GetZVector();
        const VECTOR3 right = bird.GetCurrentMatrix().GetXVector();
        const VECTOR3 expected = c.idle ? c.spawner_right : Normalize(c.point_at);
        EXPECT_NEAR(mtDot(facing, expected), 1.0f, 1e-3f) << c.what;
        EXPECT_NEAR(right.y, 0.0f, 1e-5f) << c.what;
        EXPECT_NEAR(mtDot(right, facing), 0.0f, 1e-5f) << c.what;
        EXPECT_NEAR(mtLength(right), 1.0f, 1e-5f) << c.what;
    }
}

// Each frame turns the bird by at most the turn rate times that frame's time, also when the frame
// time changes from one frame to the next (the limit's cosine and sine are kept between frames).
// The next point lies far ahead and to the side: whatever speed the bird draws (0.85 to 1.15 of
// the point's), it stays in the first half of that leg and closes on it, so its turn is never
// freed, and the wanted direction stays more than a frame's limit away.
TEST_F(BirdTest, EachFramesTurnIsLimitedByItsOwnFrameTime)
{
    Bird* bird = FlyingBird(10.0f, VECTOR3(0.0f, 0.0f, 10.0f));
    ASSERT_NE(bird, nullptr);
    BirdPoint* aside = fixture.AddPoint(VECTOR3(20.0f, 0.0f, 40.0f), 0.0f, 10.0f);
    BirdFixture::Link(*point, *aside);
    point->setTurnSpeed(0.5f);
    aside->setTurnSpeed(0.5f);
    for (int frames = 0; bird->GetCurrentPoint() != aside && frames < 20; ++frames) fixture.Step(1);
    ASSERT_EQ(bird->GetCurrentPoint(), aside);
    fixture.Step(1);
    ASSERT_FLOAT_EQ(bird->GetCurrentTurnSpeed(), 0.5f);
    for (float dt : {0.1f, 0.05f, 0.05f, 0.2f, 0.1f}) {
        const VECTOR3 before = bird->GetFlightDirection();
        fixture.Step(1, dt);
        const float turned = std::acos(std::clamp(mtDot(before, bird->GetFlightDirection()), -1.0f, 1.0f));
        EXPECT_NEAR(turned, 0.5f * dt, 1e-4f) << "a frame of " << dt << " s";
        EXPECT_NEAR(mtLength(bird->GetFlightDirection()), 1.0f, 1e-5f);
    }
}

// The leg's next target is taken nearer than 0.3 of the leg; a point whose flight clip number is
// outside 1 to 3 flies "animation1".
TEST_F(BirdTest, TheNextTargetIsTakenAtThreeTenthsOfTheLeg)
{
    Bird* bird = FlyingBird(10.0f, VECTOR3(0.0f, 0.0f, 10.0f), 2);
    ASSERT_NE(bird, nullptr);
    asAnimationMixer* mixer = bird->GetAnimationMixer();
    const asAnimationDescriptor& descriptor = *mixer->GetAnimationDescriptor();
    const int32_t first = descriptor.GetCategoryIndex("animation1");
    const int32_t second = descriptor.GetCategoryIndex("animation2");
    ASSERT_GE(second, 0);
    EXPECT_EQ(mixer->GetPlayingAnimationIndex(), descriptor.GetRandomAnimationIndex(1, &second));
    BirdPoint* next = fixture.AddPoint(VECTOR3(0.0f, 0.0f, 30.0f));
    next->SetAnimationNumber(7);
    BirdFixture::Link(*point, *next);
    EXPECT_FLOAT_EQ(bird->GetLegLength(), 10.0f);
    int frames = 0;
    while (bird->GetCurrentPoint() == point && frames < 40) {
        const float left = mtLength(bird->GetTargetPosition() - bird->GetPosition());
        fixture.Step(1);
        ++frames;
        if (bird->GetCurrentPoint() == next) {
            EXPECT_LT(left, 3.0f);
        } else {
            EXPECT_GE(left, 3.0f);
        }
    }
    ASSERT_EQ(bird->GetCurrentPoint(), next);
    EXPECT_EQ(mixer->GetPlayingAnimationIndex(), descriptor.GetRandomAnimationIndex(1, &first));
}

// In an attack zone the bird stays: it dives at a player in the zone, then picks positions in it.
TEST_F(BirdTest, AnAttackZoneKeepsTheBirdDivingAndCircling)
{
    Bird* bird = FlyingBird(3.0f, VECTOR3(0.0f, 0.0f, 6.0f));
    ASSERT_NE(bird, nullptr);
    point->setDispersionRadius(4.0f);
    point->setTurnSpeed(20.0f);
    point->SetAttackZone(true);
    StruckPlayer* player = fixture.AddPlayer(VECTOR3(0.0f, -1.0f, 6.0f));
    bool dived = false;
    bool circled = false;
    for (int frame = 0; frame < 300; ++frame) {
        fixture.Step(1);
        dived = dived || bird->IsDiving();
        circled = circled || (dived && !bird->IsDiving());
    }
    EXPECT_TRUE(dived);
    EXPECT_TRUE(circled);
    EXPECT_EQ(spawner->GetBirdsCount(), 1) << "never leaves the zone by itself";
    EXPECT_EQ(bird->GetCurrentPoint(), point);
    (void)player;
}

TEST_F(BirdTest, ABirdWithoutSpawnerOrPlayerStaysAndSkipsWhatNeedsThem)
{
    Bird* loose = static_cast<Bird*>(Bird::createNew());
    loose->SetID(fixture.next_id++);
    fixture.actors.world.AddObjectToWorld(loose, true);
    loose->Initialize();
    loose->Scare();
    for (int i = 0; i < 3; ++i) loose->AdvanceTime(kFrame);
    EXPECT_EQ(loose->GetState(), Bird::STATE_FLIGHT);
    EXPECT_EQ(loose->GetExperience(), 0);
    DamageInfo hit;
    Fill(hit, nullptr, 5.0f);
    loose->DoDamage(hit);
    EXPECT_TRUE(loose->GetDestroyed());
    for (int i = 0; i < 30; ++i) loose->AdvanceTime(kFrame);
    EXPECT_TRUE(loose->IsVisible());
}

}  // namespace
}  // namespace tvk::test
