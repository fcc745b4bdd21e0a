// Mounted guns: the factory entry, the definition element (overheating, recovery thresholds,
// interaction range), damage and destruction, automatic and scripted fire (burst timing, the rate
// of fire, Min above Max), spline run settings, aiming within the AI ranges, the ballistic solve
// and the pose weights, and the liveness of the attack target.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

#include "foundation/math/QuatFunctions.h"
#include "gameplay/objects/MountedWeaponFixture.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectTypes.h"

namespace tvk::test {
namespace {

class MountedWeaponTest : public ::testing::Test, public MountedWeaponFixture {};

// The gun's aiming direction.
VECTOR3 Forward(const MountedWeapon& gun) { return mtQuatForwardRow(gun.GetOrientation()); }

float YawDegrees(const MountedWeapon& gun)
{
    const VECTOR3 f = Forward(gun);
    return std::atan2(f.x, f.z) * 57.29578f;
}

TEST_F(MountedWeaponTest, TheFactoryMakesTheGunWithItsDefaults)
{
    ObjectFactory::getInstance().registerObjects();
    std::unique_ptr<BaseObject> object(ObjectFactory::getInstance().createObject(uint32_t(OT_MOUNTED_WEAPON)));
    auto* gun = dynamic_cast<MountedWeapon*>(object.get());
    ASSERT_NE(gun, nullptr);
    EXPECT_STREQ(gun->getObjTypeName(), "MountedWeapon");
    EXPECT_TRUE(gun->getActive());
    EXPECT_TRUE(gun->getInteractive());
    EXPECT_FALSE(gun->getDestroyable());
    EXPECT_EQ(gun->getV_range_min(), -45);
    EXPECT_EQ(gun->getV_range_max(), 45);
    EXPECT_EQ(gun->getAi_h_range(), 90);
    EXPECT_FLOAT_EQ(gun->getRate_of_fire(), 10.0f);
    // "Horizontal Range" is kept in whole degrees.
    gun->setH_range(123.9f);
    EXPECT_FLOAT_EQ(gun->getH_range(), 123.0f);
}

TEST_F(MountedWeaponTest, OldMapsTakeThePitchLimitsFromTheVerticalRange)
{
    struct Case {
        uint32_t version;
        float vertical;
        int32_t min, max;
    };
    const Case cases[] = {{31, 120.0f, -45, 45}, {31, 60.0f, -30, 30}, {20, 61.0f, -30, 30}, {32, 60.0f, -20, 70}};
    for (const Case& c : cases) {
        EventGun* gun = Add();
        gun->setV_dummy_range(c.vertical);
        gun->setV_range_min(-20);
        gun->setV_range_max(70);
        gun->ApplyMapVersionRanges(c.version);
        EXPECT_EQ(gun->getV_range_min(), c.min) << c.version << " " << c.vertical;
        EXPECT_EQ(gun->getV_range_max(), c.max) << c.version << " " << c.vertical;
    }
}

TEST_F(MountedWeaponTest, TheDefinitionElementSetsOverheatingAndTheRecoveryThreshold)
{
    struct Case {
        const char* element;
        float overheat;
        float threshold;
        float speed;
    };
    const Case cases[] = {
        {"<mounted_weapon overheat_time=\"3\" overheat_recovery_time=\"5\"/>", 3.0f, 0.0f, 1.0f},
        {"<mounted_weapon overheat_time=\"3\" overheat_recovery_time=\"0.1\"/>", 3.0f, 2.5f, 1.0f},
        {"<mounted_weapon overheat_time=\"3\" overheat_recovery_speed=\"2\"/>", 3.0f, 1.5f, 2.0f},
        // Without an overheat time the recovery attributes are not read.
        {"<mounted_weapon overheat_recovery_time=\"1\" overheat_recovery_speed=\"4\"/>", 0.0f, 0.0f, 1.0f},
        {"", 0.0f, 0.0f, 1.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = "w/gun" + std::to_string(n++) + ".xml";
        WriteGun(path, GunDefinition(c.element));
        EventGun* gun = Add(path.c_str());
        ASSERT_NE(gun->GetWeapon(), nullptr) << c.element;
        EXPECT_FLOAT_EQ(gun->GetOverheatTime(), c.overheat) << c.element;
        EXPECT_FLOAT_EQ(gun->GetRecoveryThreshold(), c.threshold) << c.element;
        EXPECT_FLOAT_EQ(gun->GetRecoverySpeed(), c.speed) << c.element;
    }
    EventGun* range_mg = Add(kGunWeapon);
    EXPECT_FLOAT_EQ(range_mg->GetInteractionRange(), 2.0f);
    EXPECT_NE(range_mg->GetWeaponMixer()->GetMeshContainer(), nullptr) << "the element's mesh";

    // A script that names no weapon definition leaves the gun without a first-person weapon.
    files.write("w/lamp.xml", ItemXml("item", "type=\"light\""));
    EXPECT_EQ(Add("w\\lamp.xml")->GetWeapon(), nullptr);
    EXPECT_EQ(Add("w\\missing.xml")->GetWeapon(), nullptr);
}

TEST_F(MountedWeaponTest, DamageCountsOnlyOnADestroyableGunWithADamageValue)
{
    EventGun* gun = Add();
    DamageInfo hit;
    hit.SetDamage(60.0f);
    gun->DoDamage(hit);
    EXPECT_FLOAT_EQ(gun->GetHealth(), 100.0f) << "not Destroyable";

    gun->SetDestroyable(true);
    DamageInfo no_value;
    gun->DoDamage(no_value);
    EXPECT_FLOAT_EQ(gun->GetHealth(), 100.0f) << "no damage value";
    gun->DoDamage(hit);
    EXPECT_FLOAT_EQ(gun->GetHealth(), 40.0f);
    EXPECT_FALSE(gun->GetDestroyed());
    gun->DoDamage(hit);
    EXPECT_TRUE(gun->GetDestroyed());
    EXPECT_FALSE(gun->getActive()) << "a destroyed gun is deactivated";
    gun->DoDamage(hit);
    EXPECT_FLOAT_EQ(gun->GetHealth(), -20.0f) << "a destroyed gun takes no more damage";
}

// Scripted burst fire at a rate above the frame rate: after the first frame of a burst one bullet
// leaves each frame; between bursts the pause timer grows by twice the frame time.
TEST_F(MountedWeaponTest, BurstsOfMinToMaxLeaveOneBulletAFrame)
{
    EventGun* target = Add(nullptr, VECTOR3(0.0f, 0.0f, 20.0f));
    EventGun* gun = AddScripted(target);
    gun->setBurst_fire(true);
    gun->setRate_of_fire(100.0f);
    gun->setPause_fire_time(0.5f);
    int bursts = 0;
    int previous = 0;
    float idle_timer = -1.0f;
    for (int frame = 0; frame < 120; ++frame) {
        const float timer_before = gun->GetPauseTimer();
        Step(*gun);
        const int pending = gun->GetPendingBullets();
        if (pending > previous) {
            ++bursts;
            EXPECT_GE(pending, 3) << frame;
            EXPECT_LE(pending, 5) << frame;
        } else {
            EXPECT_GE(pending, previous - 1) << "at most one bullet a frame, frame " << frame;
        }
        if (previous == 0 && pending == 0 && idle_timer < 0.0f) idle_timer = gun->GetPauseTimer() - timer_before;
        previous = pending;
    }
    EXPECT_GE(bursts, 3);
    EXPECT_NEAR(idle_timer, 2.0f * kStep, 1e-5f);

    // Min above Max never starts a burst; the timer keeps falling back.
    EventGun* odd = AddScripted(target);
    odd->setBurst_fire(true);
    odd->setMin_amount_bullets(6);
    odd->setMax_amount_bullets(2);
    odd->setPause_fire_time(0.1f);
    Step(*odd, 60);
    EXPECT_EQ(odd->GetPendingBullets(), 0);
    EXPECT_LE(odd->GetPauseTimer(), 0.1f + 2.0f * kStep);
}

TEST_F(MountedWeaponTest, SingleShotsWaitForTheLastOneAndARateOfZeroNeverFires)
{
    EventGun* target = Add(nullptr, VECTOR3(0.0f, 0.0f, 20.0f));
    EventGun* gun = AddScripted(target);
    gun->setRate_of_fire(10.0f);
    int shots = 0;
    int previous = 0;
    for (int frame = 0; frame < 60; ++frame) {
        Step(*gun);
        if (gun->GetPendingBullets() < previous) ++shots;
        previous = gun->GetPendingBullets();
    }
    // One bullet queued only after the last has left: fewer than 10 in 2 s.
    EXPECT_GT(shots, 4);
    EXPECT_LT(shots, 20);

    for (float rate : {0.0f, -3.0f}) {
        EventGun* silent = AddScripted(target);
        silent->setRate_of_fire(rate);
        Step(*silent, 30);
        EXPECT_EQ(silent->GetPendingBullets(), 0) << rate;
        EXPECT_TRUE(std::isfinite(silent->GetPauseTimer())) << rate;
        silent->scSingleShoot();
        Step(*silent, 30);
        EXPECT_EQ(silent->GetPendingBullets(), 1) << "a queued bullet never leaves at rate " << rate;
    }
}

TEST_F(MountedWeaponTest, QueuedFireTakesThePropertiesForMinusOneAndRefusesABusyGun)
{
    EventGun* gun = Add();
    gun->setMin_amount_bullets(4);
    gun->setMax_amount_bullets(4);
    gun->BurstShoot(-1, -1);
    EXPECT_EQ(gun->GetPendingBullets(), 4);
    gun->BurstShoot(1, 1);
    EXPECT_EQ(gun->GetPendingBullets(), 4) << "bullets pending";

    EventGun* other = Add();
    other->BurstShoot(5, 2);
    EXPECT_EQ(other->GetPendingBullets(), 0) << "max below min";
    other->scSingleShoot();
    EXPECT_EQ(other->GetPendingBullets(), 1);
    // Queued bullets leave only while the automatic conditions hold (no target here).
    other->scSetAttackTarget(nullptr);
    Step(*other, 10);
    EXPECT_EQ(other->GetPendingBullets(), 1);
}

TEST_F(MountedWeaponTest, SplineSettingsFollowTheModeAndTheRepeatCountSaturates)
{
    struct Case {
        int32_t mode;
        int32_t n;
        int32_t repeats;
        bool shooting;
    };
    const Case cases[] = {
        {MountedWeapon::SAM_BOTH_DIR, 2, 4, true},      {MountedWeapon::SAM_FORWARD_DIR, 2, 2, true},
        {MountedWeapon::SAM_BOTH_DIR, -1, -1, true},    {MountedWeapon::SAM_BOTH_DIR, 0, 0, false},
        {MountedWeapon::SAM_BOTH_DIR, -5, 0, false},    {MountedWeapon::SAM_BOTH_DIR, INT_MAX, INT_MAX, true},
        {MountedWeapon::SAM_BOTH_DIR, INT_MAX / 2 + 1, INT_MAX, true},
    };
    for (const Case& c : cases) {
        EventGun* gun = Add();
        gun->scSetSplineAttackMode(c.mode);
        gun->scSetSplineNumOfRepeat(c.n);
        EXPECT_EQ(gun->GetSplineRepeats(), c.repeats) << c.mode << " " << c.n;
        EXPECT_EQ(gun->IsShootingEnabled(), c.shooting) << c.mode << " " << c.n;
        EXPECT_EQ(gun->GetSplineRestart(), c.shooting) << c.mode << " " << c.n;
    }
    EventGun* gun = Add();
    gun->scSetSplineAttackMode(MountedWeapon::SAM_BACKWARD_DIR);
    EXPECT_FALSE(gun->GetSplineForward());
    gun->scSetSplineAttackMode(4);
    EXPECT_EQ(gun->GetSplineAttackMode(), MountedWeapon::SAM_BACKWARD_DIR) << "mode 4 is ignored";
    gun->scSetSplineMovementSpeed(-1.0f);
    EXPECT_FLOAT_EQ(gun->GetSplineSpeed(), 10.0f) << "a negative speed is ignored";
    gun->scSetSplineMovementSpeed(3.0f);
    EXPECT_FLOAT_EQ(gun->GetSplineSpeed(), 3.0f);
}

// A gun facing +z with an AI horizontal range of 90 turns at most 45 degrees either way.
TEST_F(MountedWeaponTest, AimingStaysWithinTheAIRangesAndAZeroRangeHoldsTheGunStill)
{
    struct Case {
        VECTOR3 target;
        int32_t h_range;
        float yaw;
        bool clamped;
    };
    const Case cases[] = {
        {VECTOR3(10.0f, 0.0f, 10.0f), 90, 45.0f, false},  {VECTOR3(5.0f, 0.0f, 10.0f), 90, 26.565f, false},
        {VECTOR3(10.0f, 0.0f, 0.0f), 90, 45.0f, true},    {VECTOR3(-10.0f, 0.0f, -1.0f), 90, -45.0f, true},
        {VECTOR3(-10.0f, 0.0f, 10.0f), 0, 0.0f, true},    {VECTOR3(0.0f, 0.0f, -10.0f), 360, 180.0f, false},
    };
    for (const Case& c : cases) {
        EventGun* target = Add(nullptr, c.target);
        EventGun* gun = AddScripted(target);
        gun->setAi_h_range(c.h_range);
        gun->scShoot();  // snaps to the aim
        EXPECT_NEAR(std::fabs(YawDegrees(*gun)), std::fabs(c.yaw), 0.05f) << c.target.x << " " << c.h_range;
        if (c.yaw != 180.0f) {
            EXPECT_NEAR(YawDegrees(*gun), c.yaw, 0.05f) << c.target.x << " " << c.h_range;
        }
        EXPECT_EQ(gun->IsAimClamped(), c.clamped) << c.target.x << " " << c.h_range;
    }
    // The AI frame turns by 9 x dt of the way each frame.
    EventGun* target = Add(nullptr, VECTOR3(10.0f, 1.5f, 10.0f));
    EventGun* gun = AddScripted(target);
    gun->setRate_of_fire(0.0f);
    Step(*gun);
    EXPECT_GT(YawDegrees(*gun), 1.0f);
    EXPECT_LT(YawDegrees(*gun), 44.0f);
    Step(*gun, 60);
    EXPECT_NEAR(YawDegrees(*gun), 45.0f, 0.1f);

    // A zero vertical range gives the middle pose instead of a division by zero.
    EXPECT_EQ(mounted::PoseWeight(0.3f, 0.0f), 0.0f);
    EXPECT_EQ(mounted::PoseWeight(0.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(mounted::PoseWeight(-0.5f, 1.0f), 0.5f);
}

TEST_F(MountedWeaponTest, TheBallisticSolveLiftsTheAimAndFallsBackToAimingStraight)
{
    constexpr float g = MountedWeapon::kGravity;
    VECTOR3 dir;
    // A fast bullet: the low arc, barely above the line.
    ASSERT_TRUE(mounted::SolveBallisticArc(VECTOR3(0.0f, 0.0f, 100.0f), 800.0f, g, dir));
    EXPECT_NEAR(mtLength(dir), 1.0f, 1e-5f);
    EXPECT_GT(dir.y, 0.0f);
    EXPECT_LT(dir.y, 0.01f);
    // The slow bullet flies the arc that reaches: v = 30 over 60 m needs about 20 degrees up.
    ASSERT_TRUE(mounted::SolveBallisticArc(VECTOR3(0.0f, 0.0f, 60.0f), 30.0f, g, dir));
    const float t = 60.0f / (30.0f * dir.z);
    EXPECT_NEAR(30.0f * dir.y * t - 0.5f * g * t * t, 0.0f, 0.05f) << "lands on the point";
    // Too slow to reach: the arc of t^2 = (v^2 - g d.y) / (g^2 / 2), still upwards.
    ASSERT_TRUE(mounted::SolveBallisticArc(VECTOR3(0.0f, 0.0f, 500.0f), 30.0f, g, dir));
    EXPECT_GT(dir.y, 0.0f);
    // No speed, or a point so high that t^2 <= 0: no arc (the gun aims straight).
    EXPECT_FALSE(mounted::SolveBallisticArc(VECTOR3(0.0f, 0.0f, 50.0f), 0.0f, g, dir));
    EXPECT_FALSE(mounted::SolveBallisticArc(VECTOR3(0.0f, 0.0f, 50.0f), -5.0f, g, dir));
    EXPECT_FALSE(mounted::SolveBallisticArc(VECTOR3(0.0f, 200.0f, 1.0f), 10.0f, g, dir));
    EXPECT_FALSE(mounted::SolveBallisticArc(VECTOR3(0.0f, 0.0f, 0.0f), 0.0f, g, dir));
}

TEST_F(MountedWeaponTest, ADeletedAttackTargetIsNoTarget)
{
    auto* target = new EventGun();
    target->SetID(999);
    EventGun* gun = AddScripted(target);
    gun->BurstShoot(3, 3);
    EXPECT_EQ(gun->GetAttackTarget(), target);
    delete target;
    EXPECT_EQ(gun->GetAttackTarget(), nullptr);
    Step(*gun, 10);
    EXPECT_EQ(gun->GetPendingBullets(), 3) << "no target, no fire";
    gun->scShoot();
}

TEST_F(MountedWeaponTest, TheInteractionLockCountsDown)
{
    EventGun* gun = Add();
    EXPECT_FALSE(gun->IsLocked());
    gun->LockWeapon();
    EXPECT_TRUE(gun->IsLocked());
    Step(*gun, 29);
    EXPECT_TRUE(gun->IsLocked());
    Step(*gun, 2);
    EXPECT_FALSE(gun->IsLocked());
    EXPECT_EQ(gun->GetInteractionLock(), 0.0f);
}

}  // namespace
}  // namespace tvk::test
