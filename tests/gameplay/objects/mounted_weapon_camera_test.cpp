// The player's view on a mounted gun: taking the gun over turns him to the gun's facing, levels
// his view, stops his feet and holds the view within the gun's vertical range and, below a full
// circle, within its horizontal range about its facing; leaving the gun frees view and feet.
#include <gtest/gtest.h>

#include <cmath>

#include "controllers/PlayerControllerFixture.h"
#include "foundation/math/Angles.h"
#include "gameplay/objects/MountedWeapon.h"

namespace tvk::test {
namespace {

constexpr float kGunDeg = 0.017453292f;
constexpr float kGunTwoPi = 6.2831855f;

// An angle brought into -pi..pi.
float Wrapped(float a) { return std::remainder(a, kGunTwoPi); }

class MountedWeaponCameraTest : public ::testing::Test {
protected:
    // A gun a metre ahead of the player, turned by the yaw about the vertical, with its ranges.
    MountedWeapon& AddGun(float yaw_degrees, float h_range, int32_t v_min, int32_t v_max)
    {
        auto* gun = new MountedWeapon();
        gun->SetID(next_id++);
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetRotationY(yaw_degrees * kGunDeg);
        place.SetTranslation(VECTOR3(0.0f, 0.0f, 1.0f));
        gun->SetBaseMatrix(place);
        gun->setH_range(h_range);
        gun->setV_range_min(v_min);
        gun->setV_range_max(v_max);
        fixture.scene.world.AddObjectToWorld(gun, true);
        gun->Initialize();
        return *gun;
    }

    PlayerControllerFixture fixture;
    uint32_t next_id = 50;
};

TEST_F(MountedWeaponCameraTest, TheViewKeepsWithinTheGunsRangesWhileThePlayerMansIt)
{
    struct Case {
        const char* name;
        float gun_yaw, h_range;  // degrees
        int32_t v_min, v_max;
        float yaw_delta, pitch_delta;  // degrees
        float pitch;                   // expected, degrees in 0..360
        float yaw_offset;              // expected, degrees from the gun's facing
    };
    const Case cases[] = {
        {"the view starts level on the gun's facing", 30, 90, -45, 45, 0, 0, 0, 0},
        // The view's pitch counts downwards: the gun's lowest elevation bounds it from above.
        {"pitch +100 stops at 45, below the gun's -45 to 20", 30, 90, -45, 20, 0, 100, 45, 0},
        {"pitch -100 stops at 360 - 20, the gun's top", 30, 90, -45, 20, 0, -100, 340, 0},
        {"within the vertical range the view moves freely", 30, 90, -45, 45, 0, -30, 330, 0},
        {"right 60 stops at half of 90", -60, 90, -45, 45, 60, 0, 0, 45},
        {"left 60 stops at half of 90", -60, 90, -45, 45, -60, 0, 0, -45},
        {"a full circle leaves the yaw free", 120, 360, -45, 45, 100, -100, 315, 100},
    };
    ScriptedPlayer& player = fixture.AddStartedPlayer();
    for (const Case& c : cases) {
        MountedWeapon& gun = AddGun(c.gun_yaw, c.h_range, c.v_min, c.v_max);
        player.SetCameraRotation(VECTOR3(10.0f * kGunDeg, 170.0f * kGunDeg, 0.0f));
        gun.UseFPWeapon(fixture.player_actor);
        ASSERT_EQ(gun.GetUser(), fixture.player_actor) << c.name;
        EXPECT_FALSE(player.IsTranslationEnabled()) << c.name;
        const float facing = mtGetYawFromDirVector(gun.GetDirection());
        EXPECT_EQ(player.IsYawLimitEnabled(), c.h_range < 360.0f) << c.name;
        player.ApplyCameraRotation(c.yaw_delta * kGunDeg, c.pitch_delta * kGunDeg);
        const VECTOR3 view = player.GetCameraRotation();
        EXPECT_NEAR(view.x, c.pitch * kGunDeg, 1e-4f) << c.name;
        EXPECT_NEAR(Wrapped(view.y - facing), c.yaw_offset * kGunDeg, 1e-4f) << c.name;

        gun.ReleaseFPWeapon();
        EXPECT_EQ(gun.GetUser(), nullptr) << c.name;
        EXPECT_TRUE(player.IsTranslationEnabled()) << c.name;
        EXPECT_FALSE(player.IsYawLimitEnabled()) << c.name;
        EXPECT_NEAR(player.GetPitchLimitUp(), 80.0f * kGunDeg, 1e-5f) << c.name;
        EXPECT_NEAR(player.GetPitchLimitDown(), kGunTwoPi - 80.0f * kGunDeg, 1e-5f) << c.name;
    }
}

}  // namespace
}  // namespace tvk::test
