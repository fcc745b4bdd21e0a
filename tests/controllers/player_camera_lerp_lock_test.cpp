// The camera lerp and the camera lock: an eased turn that lands on its target as its time runs
// out, the offset it fades, and a lock that points the view at an object, turns there through the
// lerp, gives no direction for a point at the eye and lets go of an object that is gone.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "PlayerCameraFixture.h"
#include "foundation/math/Angles.h"
#include "support/MathExpect.h"

namespace {

using tvk::test::CameraPlayer;
using tvk::test::ExpectNear;

// Drives the lerp and the lock of a CameraPlayer by hand: a test starts a turn or sets a target,
// advances one of the two by fixed steps, then compares the player's rotation and its count of
// view updates with worked values. The two share the player, so a lock given a time starts the
// player's lerp and, while that runs, moves the lerp's target instead of the view. Neither
// advances the other here, which lets a test step the lock alone and see what it leaves to the
// lerp. Yaw 0 looks along +z and the eye is at (0, 1.5, 0).
VECTOR3 YawDirection(float yaw) { return VECTOR3(std::sin(yaw), 0.0f, std::cos(yaw)); }

TEST(PlayerCameraLerp, AHalfSecondTurnEasesInAndOutAndLandsOnTheTarget)
{
    CameraPlayer player;
    player.lerp.Start(YawDirection(1.0f), 0.5f, false);
    ASSERT_TRUE(player.lerp.IsActive());
    // w = 1 - d^3 (4 - 3 d) with d the share of time left; a turn about one axis is linear in w.
    for (float yaw : {0.26171875f, 0.6875f, 0.94921875f, 1.0f}) {
        // Steps of 0.125 are exact in binary, so four of them add up to exactly 0.5 and the fourth
        // ends the turn. After the first, d = 0.75 and w = 1 - 0.421875 * 1.75 = 0.26171875, which
        // is also the yaw because the target is 1.
        player.lerp.AdvanceTime(0.125f);
        EXPECT_NEAR(player.rotation.y, yaw, 1e-4f);
        EXPECT_NEAR(player.rotation.x, 0.0f, 1e-5f);
    }
    EXPECT_FALSE(player.lerp.IsActive());
    EXPECT_EQ(player.applied, 4);
    EXPECT_EQ(player.updated, 4);
    player.lerp.AdvanceTime(0.1f);
    EXPECT_EQ(player.updated, 4) << "an ended turn does nothing";
}

// A start with no time is refused outright instead of jumping to the target, so the rotation set
// beforehand survives. A lerp that was never linked to a player refuses its start as well, even
// with a valid time.
TEST(PlayerCameraLerp, ATurnOfNoTimeDoesNothing)
{
    CameraPlayer player;
    player.rotation = VECTOR3(0.1f, 0.2f, 0.0f);
    player.lerp.Start(YawDirection(1.0f), 0.0f, true);
    EXPECT_FALSE(player.lerp.IsActive());
    player.lerp.AdvanceTime(0.1f);
    ExpectNear(player.rotation, VECTOR3(0.1f, 0.2f, 0.0f));
    EXPECT_EQ(player.updated, 0);
    csPlayerCameraLerp unlinked;
    unlinked.Start(YawDirection(1.0f), 0.5f, false);
    EXPECT_FALSE(unlinked.IsActive()) << "no player";
}

TEST(PlayerCameraLerp, TheFadeFlagFadesTheScreenAimsOffsetAlongWithTheTurn)
{
    CameraPlayer player;
    player.aim.SetCameraAimRotOffset(VECTOR3(0.2f, 0.4f, 0.0f));
    player.lerp.Start(YawDirection(-0.5f), 0.5f, true);
    player.lerp.AdvanceTime(0.1f);
    // After 0.1 of 0.5 the share of time left is 0.8, so w = 1 - 0.512 * 1.6 = 0.1808. The offset
    // keeps the remaining 0.8192 of its start: 0.2 becomes 0.16384.
    ExpectNear(player.aim.GetCameraAimRotOffset(), VECTOR3(0.2f, 0.4f, 0.0f) * (1.0f - 0.1808f), 1e-4f);
    for (int i = 0; i < 4; ++i) player.lerp.AdvanceTime(0.1f);
    ExpectNear(player.aim.GetCameraAimRotOffset(), VECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(player.rotation.y, -0.5f, 1e-4f);
}

// A zero vector and one holding a NaN must both be turned away before they reach the stored
// quaternion. The tolerance of 0 demands that the target stays exactly as Start left it.
TEST(PlayerCameraLerp, ADirectionOfNoLengthKeepsTheTarget)
{
    CameraPlayer player;
    player.lerp.Start(YawDirection(1.0f), 0.5f, false);
    const QUAT target = player.lerp.GetTargetRotation();
    player.lerp.SetTargetDirection(VECTOR3(0.0f, 0.0f, 0.0f));
    player.lerp.SetTargetDirection(VECTOR3(NAN, 0.0f, 1.0f));
    ExpectNear(player.lerp.GetTargetRotation(), target, 0.0f);
}

class PlayerCameraLockTest : public ::testing::Test {
protected:
    // A placed object (a camera is the simplest) with an id, at a point.
    Camera* Place(uint32_t id, const VECTOR3& at)
    {
        // The caller owns the returned object; the tests hold it in a unique_ptr so that they can
        // also decide when it dies.
        auto* object = new Camera();
        object->SetID(id);
        object->SetPosition(at);
        return object;
    }
    CameraPlayer player;
};

TEST_F(PlayerCameraLockTest, TheLockPointsTheViewAtItsTarget)
{
    std::unique_ptr<Camera> target(Place(301, VECTOR3(2.0f, 1.5f, 2.0f)));
    EXPECT_FALSE(player.lock.IsActive());
    player.lock.SetTarget(target.get(), 0.0f);
    ASSERT_TRUE(player.lock.IsActive());
    EXPECT_FALSE(player.lerp.IsActive()) << "no time: no turn";
    VECTOR3 direction;
    ASSERT_TRUE(player.lock.GetAimDirection(direction));
    ExpectNear(direction, Normalize(VECTOR3(2.0f, 0.0f, 2.0f)));
    player.lock.AdvanceTime(0.1f);
    EXPECT_NEAR(player.rotation.y, std::atan2(1.0f, 1.0f), 1e-5f);
    EXPECT_NEAR(player.rotation.x, 0.0f, 1e-5f);
    EXPECT_EQ(player.updated, 1);
    // Below the eye: the pitch looks down.
    target->SetPosition(VECTOR3(0.0f, 0.5f, 1.0f));
    // The target now lies one unit below the eye and one ahead, so the view must pitch 45 degrees
    // down, and a positive pitch means down. The lock reads the target's position anew on this
    // step, without another SetTarget.
    player.lock.AdvanceTime(0.1f);
    EXPECT_NEAR(player.rotation.x, mtGetPitchFromDirVector(Normalize(VECTOR3(0.0f, -1.0f, 1.0f))), 1e-5f);
    EXPECT_GT(player.rotation.x, 0.0f);
    player.lock.SetTarget(nullptr, 0.0f);
    EXPECT_FALSE(player.lock.IsActive());
}

TEST_F(PlayerCameraLockTest, ALockWithATimeTurnsThroughTheLerpWhoseTargetFollowsTheObject)
{
    std::unique_ptr<Camera> target(Place(302, VECTOR3(3.0f, 1.5f, 0.0f)));
    player.lock.SetTarget(target.get(), 0.5f);
    ASSERT_TRUE(player.lerp.IsActive());
    const QUAT first = player.lerp.GetTargetRotation();
    target->SetPosition(VECTOR3(-3.0f, 1.5f, 0.0f));
    // Only the lock is advanced. The object has jumped from the right of the eye to its left, so
    // the lerp's target must swing to the opposite side while the view itself stays put.
    player.lock.AdvanceTime(0.1f);
    QUAT facing;
    ASSERT_TRUE(csPlayerCameraLerp::RotationFacing(VECTOR3(-1.0f, 0.0f, 0.0f), facing));
    ExpectNear(player.lerp.GetTargetRotation(), facing);
    // Guards the comparison above: if both facings were alike, a lerp target that never moved
    // would pass too.
    EXPECT_GT(std::fabs(first.y - facing.y), 0.1f);
    EXPECT_EQ(player.updated, 0) << "the lerp turns the view while it runs";
}

TEST_F(PlayerCameraLockTest, APointAtTheEyeGivesNoDirectionAndNoTurn)
{
    // About 0.07 from the eye on the level, which is too near to yield a direction. The 7s in the
    // output vector show that a refused call leaves it unwritten.
    std::unique_ptr<Camera> target(Place(303, player.eye + VECTOR3(0.05f, 0.0f, 0.05f)));
    player.lock.SetTarget(target.get(), 0.5f);
    VECTOR3 direction(7.0f, 7.0f, 7.0f);
    EXPECT_FALSE(player.lock.GetAimDirection(direction));
    ExpectNear(direction, VECTOR3(7.0f, 7.0f, 7.0f));
    EXPECT_FALSE(player.lerp.IsActive());
    player.lock.AdvanceTime(0.1f);
    EXPECT_EQ(player.updated, 0);
}

TEST_F(PlayerCameraLockTest, ATargetThatIsGoneEndsTheLock)
{
    std::unique_ptr<Camera> target(Place(304, VECTOR3(0.0f, 1.5f, 5.0f)));
    player.lock.SetTarget(target.get(), 0.0f);
    ASSERT_TRUE(player.lock.IsActive());
    // The object is destroyed without telling the lock through SetTarget, so the lock has to
    // notice by itself and must not hand out the old pointer.
    target.reset();
    EXPECT_FALSE(player.lock.IsActive());
    EXPECT_EQ(player.lock.GetTarget(), nullptr);
    VECTOR3 direction;
    EXPECT_FALSE(player.lock.GetAimDirection(direction));
    player.lock.AdvanceTime(0.1f);
    EXPECT_EQ(player.updated, 0);
}

TEST_F(PlayerCameraLockTest, WithoutAPlayerNothingLocks)
{
    std::unique_ptr<Camera> target(Place(305, VECTOR3(0.0f, 0.0f, 5.0f)));
    csPlayerCameraLock unlinked;
    unlinked.SetTarget(target.get(), 0.5f);
    EXPECT_EQ(unlinked.GetTarget(), nullptr);
    VECTOR3 direction;
    EXPECT_FALSE(unlinked.GetAimDirection(direction));
}

}  // namespace
