// A shot through the actor controller in a physics world: an AI soldier aims a rifle-like weapon
// (handed to its controller's weapon lookup) at a crate 15 units away and fires through
// `csControllerActor::Shoot`; the bullet flies speed × step a frame, hits the crate with its full
// damage and reports its hit back to the rifle.
#include <gtest/gtest.h>

#include <memory>

#include "controllers/ArmedFixture.h"
#include "objects/DamageInfo.h"
#include "objects/DestroyableObject.h"
#include "physics/PhySystem.h"
#include "weapons/WeaponInHand.h"
#include "weapons/wsBullet.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsWeapon.h"
#include "world/World.h"

namespace tvk::test {
namespace {

constexpr QUAT kNoTurn(0.0f, 0.0f, 0.0f, 1.0f);
constexpr float kWorldStep = 1.0f / 30.0f;

// A static box that records the hits it takes.
class Crate : public DestroyableObject {
public:
    Crate(PhySystemData* data, const VECTOR3& at)
    {
        SetID(777);
        SetCollisionType(1);
        // No drawn geometry: the ray takes the box as the crate's shape.
        SetForceSimplifiedRaycast(true);
        GetPhySystem()->GetBulletSystem().AddData(data);
        GetPhySystem()->SetTransform(0, at, kNoTurn, 0.0f, true);
        GetPhySystem()->AddToWorld();
    }
    ~Crate() override { GetPhySystem()->RemoveFromWorld(); }
    void PointHit(DamageInfo& hit, float*) override
    {
        ++hits;
        damage = hit.GetDamage();
        position = hit.GetHitPosition();
    }
    int hits = 0;
    float damage = 0.0f;
    VECTOR3 position{0.0f, 0.0f, 0.0f};
};

// A rifle that counts the reports of its pellets.
class ReportingRifle : public wsWeapon {
public:
    void SetBulletHit(uint32_t shot, uint32_t object, const VECTOR3& position, bool dead) override
    {
        ++reports;
        hit_object = object;
        wsWeapon::SetBulletHit(shot, object, position, dead);
    }
    int reports = 0;
    uint32_t hit_object = 0;
};

TEST(WeaponWorld, AnAIActorsControllerFiresARifleAtACrateFifteenUnitsAway)
{
    ArmedFixture fixture;
    ASSERT_TRUE(fixture.ready);
    // The test figure aims from its feet: a shot along the floor's top would graze the floor. The
    // crate stands on its origin, a box 4 high from 1 below the floor's level.
    fixture.floor->RemoveFromWorld();
    fixture.anim.WriteText("models/weapons/bullets/rifle.xml",
                           "<?xml version=\"1.0\"?>\n<bullet speed=\"200\" damage=\"60\"/>\n");
    ASSERT_TRUE(fixture.physics.Load(PhysicsScope::Mesh(91), {BoxBody("crate", 0.0f, VECTOR3(1.0f, 4.0f, 1.0f))}));
    Crate crate(fixture.physics.world().GetPhySystemData(PhysicsScope::Mesh(91)), VECTOR3(0.0f, -1.0f, 15.0f));

    ReportingRifle rifle;
    rifle.Initialize();
    rifle.SetRateOfFire(2.0f);
    rifle.SetBullet("models\\weapons\\bullets\\rifle.xml");
    rifle.SetMagazineCapacity(5);
    ASSERT_NE(rifle.GetBulletTemplate(false), nullptr);
    WeaponInHand hand(&rifle);

    Actor* soldier = fixture.AddHuman(1);
    rifle.SetOwner(soldier);
    EXPECT_EQ(rifle.getInputType(), INPUT_AI);
    rifle.TakeMagazine(false);
    EXPECT_EQ(rifle.GetRemainingBullets(0), 5);
    csControllerActor& controller = ArmedFixture::Of(*soldier);
    ASSERT_TRUE(controller.StartAim(AT_AIM));
    const VECTOR3 target(0.0f, 1.0f, 15.0f);
    ASSERT_TRUE(controller.AimTo(&target, &crate));
    ArmedFixture::Frame(*soldier);
    rifle.AdvanceTime(1.0f);  // the interval since the last shot has passed

    ASSERT_TRUE(controller.Shoot(-1.0f, false, nullptr, -1, nullptr, nullptr));
    EXPECT_EQ(rifle.GetRemainingBullets(0), 4);
    EXPECT_FALSE(controller.Shoot(-1.0f, false, nullptr, -1, nullptr, nullptr)) << "the interval has not passed";
    wsBulletTemplate* rounds = rifle.GetBulletTemplate(false);
    ASSERT_EQ(rounds->GetBusyCount(), 1);
    wsBullet* bullet = nullptr;
    for (int32_t i = 0; i < rounds->GetPoolCount(); ++i)
        if (rounds->IsBusy(i)) bullet = rounds->GetPoolBullet(i);
    ASSERT_NE(bullet, nullptr);
    // The shot advanced once in the pass that made it: speed × step from where it left.
    ASSERT_GT(fixture.scene.world.GetTimeDelta(), 0.0f);
    EXPECT_NEAR(bullet->GetTravelledDist(), 200.0f * fixture.scene.world.GetTimeDelta(), 1e-3f);
    EXPECT_EQ(crate.hits, 0);

    for (int frame = 0; frame < 30 && crate.hits == 0; ++frame) bullet->AdvanceTime(kWorldStep);
    ASSERT_EQ(crate.hits, 1);
    EXPECT_FLOAT_EQ(crate.damage, 60.0f);
    EXPECT_NEAR(crate.position.z, 14.5f, 0.1f);
    for (int frame = 0; frame < 5 && rounds->GetBusyCount() > 0; ++frame) bullet->AdvanceTime(kWorldStep);
    EXPECT_EQ(rounds->GetBusyCount(), 0) << "the slot returns to the pool";
    EXPECT_EQ(rifle.reports, 1);
    EXPECT_EQ(rifle.hit_object, crate.GetID());
    wsBulletTemplate::DestroyAll();
}

}  // namespace
}  // namespace tvk::test
