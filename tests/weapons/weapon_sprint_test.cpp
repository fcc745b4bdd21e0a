// The sprint through the real player controller and a real weapon: the controller sprints (its
// "sprint" clip plays) while Shift and a movement key are held, and the weapon hears it. A resting
// weapon stays lowered through the sprint; one raised by a request runs its sprint mode (the wider
// view), and after the sprint the first shot waits 0.2 s.
#include <gtest/gtest.h>

#include <memory>

#include "controllers/PlayerControllerFixture.h"
#include "weapons/wsModeRest.h"
#include "weapons/wsModeSprint.h"
#include "weapons/wsWeapon.h"

namespace tvk::test {
namespace {

class WeaponSprintTest : public ::testing::Test {
protected:
    // One frame: the player (controller, clips, physics), then the weapon he holds with the
    // frame's requests.
    void Frame(uint32_t requests = 0)
    {
        fixture.Step();
        weapon->ClearRequests();
        weapon->SetRequest(requests);
        weapon->AdvanceTime(1.0f / 30.0f);
    }

    PlayerControllerFixture fixture;
    std::unique_ptr<wsWeapon> weapon;
};

TEST_F(WeaponSprintTest, ARestingWeaponStaysDownThroughASprintAndARaisedOneSprintsAndHoldsFireAfterIt)
{
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    weapon = std::make_unique<wsWeapon>();
    weapon->Initialize();
    weapon->SetOwner(fixture.player_actor);
    ASSERT_TRUE(weapon->IsOwnerLocalPlayer());
    auto* rest = dynamic_cast<wsModeRest*>(weapon->GetMode(WS_WM_REST));
    auto* sprint = dynamic_cast<wsModeSprint*>(weapon->GetMode(WS_WM_SPRINT));
    ASSERT_NE(rest, nullptr);
    ASSERT_NE(sprint, nullptr);
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_TRUE(rest->IsActive()) << "a weapon left alone rests";

    // Resting, the weapon is not pushed into the sprint: it keeps its rest's lowered pose.
    player.held = {"Forward", "Sprint"};
    for (int i = 0; i < 5; ++i) Frame();
    ASSERT_TRUE(player.IsSprinting());
    EXPECT_TRUE(weapon->IsOwnerSprinting());
    EXPECT_TRUE(rest->IsActive()) << "a sprint alone does not raise a resting weapon";
    EXPECT_FALSE(weapon->IsWeaponModeOnStack(sprint));

    // A request raises it (a reload with a full magazine reloads nothing), and the sprint follows.
    Frame(WS_RQ_RELOAD);
    EXPECT_FALSE(rest->IsActive()) << "the request raised the weapon";
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_TRUE(player.IsSprinting());
    EXPECT_EQ(weapon->GetActiveMode(), sprint);
    EXPECT_EQ(sprint->GetState(), wsModeBase::WS_MS_ACTIVE);
    EXPECT_EQ(weapon->GetActiveModeType(), WS_WM_SPRINT);
    EXPECT_FLOAT_EQ(weapon->GetFovBlend().target, wsModeSprint::kSprintFov);
    EXPECT_FALSE(weapon->CanAim()) << "no aiming while sprinting";

    // Letting go of Sprint while still moving ends the sprint; the mode leaves over two frames.
    player.held = {"Forward"};
    int frames = 0;
    while (weapon->GetActiveMode() && frames < 5) {
        Frame();
        ++frames;
    }
    EXPECT_FALSE(player.IsSprinting());
    EXPECT_EQ(weapon->GetActiveMode(), nullptr);
    EXPECT_FLOAT_EQ(weapon->GetFovBlend().target, wsWeapon::kDefaultViewFov);
    const wsWeapon::WeaponData& barrel = weapon->GetBarrel(false);
    EXPECT_FLOAT_EQ(barrel.time_since_shot, barrel.shot_interval - wsModeSprint::kShotHoldBack)
        << "the first shot after the sprint waits 0.2 s";
    weapon->SetOwner(nullptr);
}

}  // namespace
}  // namespace tvk::test
