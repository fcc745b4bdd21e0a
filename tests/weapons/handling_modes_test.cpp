// The sprint, rest, obstacle and pick-up modes: when they start and end, what they do to the
// weapon's offsets, view and fire, and what refuses them.
#include <gtest/gtest.h>

#include "HandlingRig.h"
#include "TestModes.h"
#include "actors/ActorGameHost.h"
#include "weapons/wsModeObstacle.h"
#include "weapons/wsModePickup.h"
#include "weapons/wsModeRest.h"
#include "weapons/wsModeSprint.h"
#include "world/World.h"

namespace tvk::test {
namespace {

TEST(SprintMode, ASprintingLocalPlayerLowersTheWeaponAndWidensTheView)
{
    HandlingRig rig;
    auto* sprint = rig.ModeOf<wsModeSprint>(WS_WM_SPRINT);
    ASSERT_NE(sprint, nullptr);
    // One frame with the flag set makes the sprint the active mode. The view and offset blends are
    // checked a frame later, once its state has turned active.
    rig.weapon->sprinting = true;
    rig.Frames(1);
    EXPECT_EQ(rig.weapon->GetActiveMode(), sprint);
    EXPECT_EQ(rig.weapon->GetActiveModeType(), WS_WM_SPRINT);
    rig.Frames(1);
    EXPECT_EQ(sprint->GetState(), wsModeBase::WS_MS_ACTIVE);
    EXPECT_FLOAT_EQ(rig.weapon->GetFovBlend().target, wsModeSprint::kSprintFov);
    EXPECT_EQ(rig.weapon->GetOffsetBlend().type, WS_WM_SPRINT);
    EXPECT_FLOAT_EQ(rig.weapon->GetOffsetBlend().seconds, wsModeSprint::kOffsetSeconds);
    // The last recorded pose is compared, so it does not matter how many of these frames asked for
    // it.
    rig.Frames(3);
    ASSERT_FALSE(rig.answers.poses.empty());
    EXPECT_EQ(rig.answers.poses.back(), "sprint");

    rig.weapon->sprinting = false;
    rig.Frames(1);
    EXPECT_EQ(rig.weapon->GetActiveMode(), nullptr);
    EXPECT_EQ(rig.weapon->GetActiveModeType(), WS_WM_NORMAL);
    EXPECT_EQ(sprint->GetState(), wsModeBase::WS_MS_INACTIVE);
    EXPECT_FLOAT_EQ(rig.weapon->GetFovBlend().target, wsModeBase::kDefaultFov);
    EXPECT_EQ(rig.weapon->GetOffsetBlend().type, WS_WM_NORMAL);
}

TEST(SprintMode, RefusedWhileTheWeaponIsBusyOrRestsOrTheOwnerIsNotALocalPlayer)
{
    enum Setup { Remote, HandsBusy, Rested, Reloading, ThirdPerson };
    struct Case {
        const char* what;
        Setup setup;
        bool pushed;
    };
    // pushed tells whether the sprint gets onto the stack. No row may record a pose, so third
    // person differs from the refusals by the push alone.
    const Case cases[] = {
        {"a remote player", Remote, false},
        {"a hands clip plays", HandsBusy, false},
        {"a resting weapon", Rested, false},
        {"the reload runs", Reloading, false},
        {"third person: pushed, but holds no pose", ThirdPerson, true},
    };
    for (const Case& c : cases) {
        HandlingRig rig(c.setup == Remote ? INPUT_REMOTE_PLAYER : INPUT_LOCAL_PLAYER);
        auto* sprint = rig.ModeOf<wsModeSprint>(WS_WM_SPRINT);
        ASSERT_NE(sprint, nullptr);
        if (c.setup == HandsBusy) rig.clock.PlayAnimation(*rig.weapon, 1, "hide", -1.0f, -1.0f);
        // The rest is entered directly, with no wait for the idle second and no push.
        if (c.setup == Rested) rig.ModeOf<wsModeRest>(WS_WM_REST)->Enter();
        if (c.setup == Reloading) {
            // One round left in the magazine gives the reload something to fill.
            rig.weapon->SetRemainingBullets(0, 1);
            rig.StartReload();
            ASSERT_EQ(rig.weapon->GetActiveModeType(), WS_WM_RELOAD);
            rig.clock.hands = {};  // the reload runs on, with no clip in the way
        }
        rig.answers.first_person = c.setup != ThirdPerson;
        rig.weapon->sprinting = true;
        rig.Frames(1);
        EXPECT_EQ(rig.weapon->IsWeaponModeOnStack(sprint), c.pushed) << c.what;
        rig.Frames(2);
        EXPECT_TRUE(rig.answers.poses.empty()) << c.what;
    }
}

// After the sprint the first shot waits 0.2 s: 0.1 s later fire does nothing, 0.25 s later it fires.
TEST(SprintMode, FireIsPossibleOnly0_2SecondsAfterTheSprint)
{
    for (const float wait : {0.1f, 0.25f}) {
        HandlingRig rig;
        rig.weapon->sprinting = true;
        rig.Frames(4);
        rig.weapon->sprinting = false;
        rig.Frames(1);
        ASSERT_EQ(rig.weapon->GetActiveMode(), nullptr);
        // The whole wait passes in a single frame without requests. The shot frame then adds just
        // 0.001 s, so 0.1 becomes 0.101 and 0.25 becomes 0.251, each still on its own side of 0.2.
        rig.clock.Frame(*rig.weapon, 0, wait);
        const uint32_t shots = rig.weapon->GetShotCounter();
        rig.clock.Frame(*rig.weapon, WS_RQ_FIRE, 0.001f);
        EXPECT_EQ(rig.weapon->GetShotCounter() - shots, wait > 0.2f ? 1u : 0u) << wait;
    }
}

// The rest mode counts world time, so the rig has a world whose clock the test moves.
struct RestRig : HandlingRig {
    RestRig() : HandlingRig(INPUT_LOCAL_PLAYER, "<wsModeSprint/><wsModeRest fov=\"1.3\"/>")
    {
        // The rest mode's own rules: no other mode takes the requests first.
        KeepOnlyModes(*weapon, {WS_WM_SPRINT, WS_WM_REST});
        rest = ModeOf<wsModeRest>(WS_WM_REST);
    }
    void Quiet(float seconds, uint32_t requests = 0)
    {
        // t sums up rounded frame lengths. The 1e-4 keeps a sum that lands a hair under seconds
        // from running one frame too many.
        for (float t = 0.0f; t < seconds - 1e-4f; t += ClipClock::kFrame) Step(requests);
    }
    void Step(uint32_t requests)
    {
        // World time moves first, so the mode sees the new time in the same frame. The check of
        // the last activity against the world's time relies on this order.
        world.SetTimeValue(world.GetTimeValue() + ClipClock::kFrame);
        clock.Frame(*weapon, requests);
    }
    World world{true};
    wsModeRest* rest = nullptr;
};

TEST(RestMode, AWeaponLeftAloneForOverASecondRestsAndAnyActivityWakesIt)
{
    const uint32_t wakers[] = {WS_RQ_RELOAD, WS_RQ_FIRE, WS_RQ_CHANGE_NEXT, WS_RQ_CHANGE_PREV, WS_RQ_AIM,
                               WS_RQ_GRENADE, WS_RQ_FIRE2, WS_RQ_PRIMARY_WEAPON};
    for (const uint32_t waker : wakers) {
        RestRig rig;
        ASSERT_NE(rig.rest, nullptr);
        rig.Step(WS_RQ_AIM);  // activity: the clock starts here
        // 0.95 s is still inside the second; the 0.1 s that follows brings the total to about 1.05
        // s, past it. One run so tests both sides of the limit.
        rig.Quiet(0.95f);
        EXPECT_FALSE(rig.rest->IsActive()) << waker;
        rig.Quiet(0.1f);
        ASSERT_TRUE(rig.rest->IsActive()) << waker;
        EXPECT_EQ(rig.weapon->GetOffsetBlend().type, WS_WM_REST);
        EXPECT_FLOAT_EQ(rig.weapon->GetOffsetBlend().seconds, wsModeRest::kEnterSeconds);
        rig.Step(waker);
        EXPECT_FALSE(rig.rest->IsActive()) << waker;
        EXPECT_EQ(rig.weapon->GetOffsetBlend().type, WS_WM_NORMAL) << "an instant return";
        EXPECT_FLOAT_EQ(rig.weapon->GetOffsetBlend().seconds, 0.0f);
        // The waking request also restarts the count: the last activity is the world time of that
        // very step.
        EXPECT_FLOAT_EQ(rig.rest->GetLastActivity(), rig.world.GetTimeValue());
    }
}

TEST(RestMode, OtherRequestsARunningRailAndARemotePlayer)
{
    {
        RestRig rig;
        rig.Step(WS_RQ_AIM);
        // The three requests are held in every frame for 1.2 s. If one of them counted as
        // activity, the weapon would stay up and the check would fail.
        rig.Quiet(1.2f, WS_RQ_LOCK_LEFT | WS_RQ_AIM_BREATH | WS_RQ_SWITCH_AUTO);
        EXPECT_TRUE(rig.rest->IsActive()) << "these are no activity";
    }
    {
        RestRig rig;
        rig.answers.rail = true;
        rig.Step(WS_RQ_AIM);
        rig.Quiet(1.2f);
        EXPECT_FALSE(rig.rest->IsActive()) << "a running rail keeps the weapon up";
    }
    // A remote player's requests keep no weapon up: it rests once the second is over (and the
    // next request raises it again).
    for (const int32_t input : {int32_t(INPUT_LOCAL_PLAYER), int32_t(INPUT_REMOTE_PLAYER)}) {
        RestRig rig;
        rig.weapon->setInputType(input);
        // The rested frames are counted instead of reading the last state, because a remote
        // player's weapon rests and is raised again by the next request, and could be up when the
        // loop ends.
        int rested = 0;
        for (int frame = 0; frame < 30; ++frame) {
            rig.Step(WS_RQ_FIRE);
            rested += rig.rest->IsActive() ? 1 : 0;
        }
        EXPECT_EQ(rested > 0, input == INPUT_REMOTE_PLAYER) << input;
    }
}

TEST(RestMode, ANewWeaponInAWorldMayRestAtOnce)
{
    RestRig rig;
    // At 50 s a new mode dates its last activity ten seconds back, to 40. That is well past the
    // second, so the rig's weapon may rest in its first frame without a request.
    rig.world.SetTimeValue(50.0f);
    wsModeRest fresh;
    EXPECT_FLOAT_EQ(fresh.GetLastActivity(), 40.0f);
    rig.Step(0);
    EXPECT_TRUE(rig.rest->IsActive());
}

TEST(RestMode, ARestedWeaponIsNotPushedIntoTheSprintAndCountsItsSprintSteps)
{
    RestRig rig;
    rig.Step(WS_RQ_AIM);
    rig.Quiet(1.2f);
    ASSERT_TRUE(rig.rest->IsActive());
    rig.weapon->sprinting = true;
    rig.Quiet(0.2f);
    EXPECT_EQ(rig.weapon->GetActiveMode(), nullptr);
    EXPECT_EQ(rig.rest->GetSprintStep(), 1);
    // Started by type, the rest mode widens the view, holds the lowered pose while the owner
    // sprints, and narrows the view back when the sprint ends.
    rig.weapon->PushWeaponMode(rig.rest);
    // ProcessModeChange carries out the push at once, with no frame run, so world time does not
    // move before the mode is checked.
    rig.weapon->ProcessModeChange();
    ASSERT_EQ(rig.weapon->GetActiveMode(), rig.rest);
    rig.Step(0);
    EXPECT_EQ(rig.rest->GetSprintStep(), 3);
    EXPECT_FLOAT_EQ(rig.weapon->GetFovBlend().target, rig.rest->GetFov());
    rig.Step(0);
    EXPECT_EQ(rig.answers.poses, std::vector<std::string>{"sprint"});
    rig.weapon->sprinting = false;
    rig.Step(0);
    EXPECT_EQ(rig.rest->GetSprintStep(), 0);
    EXPECT_FLOAT_EQ(rig.weapon->GetFovBlend().target, rig.weapon->GetNextModeFOV());
}

TEST(ObstacleMode, NoFireWhileItGovernsAndNoWaitingForIt)
{
    HandlingRig rig(INPUT_LOCAL_PLAYER, kHandlingModes, "rate_of_fire=\"5\" magazine_capacity=\"-1\"");
    auto* obstacle = rig.ModeOf<wsModeObstacle>(WS_WM_OBSTACLE);
    ASSERT_NE(obstacle, nullptr);
    ASSERT_TRUE(rig.weapon->StartMode(WS_WM_OBSTACLE));
    rig.Frames(1);
    EXPECT_EQ(rig.weapon->GetActiveMode(), obstacle);
    EXPECT_EQ(rig.weapon->GetActiveModeType(), WS_WM_OBSTACLE);
    // The mode governs the weapon while its own state stays inactive. It has no entering phase, so
    // nothing has to be waited for when another mode is pushed over it.
    EXPECT_EQ(obstacle->GetState(), wsModeBase::WS_MS_INACTIVE);
    // Ten frames of fire give no shot. The shot after the pop, at the end of the test, shows that
    // the weapon itself was able to fire.
    rig.Frames(10, WS_RQ_FIRE);
    EXPECT_EQ(rig.weapon->GetShotCounter(), 0u);
    rig.Frames(1, WS_RQ_AIM);
    EXPECT_FALSE(rig.weapon->IsAiming()) << "no aim over the obstacle";
    // A change pushed over it enters in the same frame.
    rig.clock.Frame(*rig.weapon, WS_RQ_CHANGE_NEXT);
    EXPECT_EQ(rig.weapon->GetActiveModeType(), WS_WM_CHANGE);
    rig.clock.FramesUntilIdle(*rig.weapon);
    EXPECT_EQ(rig.answers.switches, std::vector<std::string>{"next"});
    // Popped, it is gone in the same frame and the weapon fires again.
    rig.weapon->StartMode(WS_WM_OBSTACLE);
    rig.Frames(1);
    rig.weapon->PopWeaponMode();
    // Pop and change are driven by hand, without a frame, so the mode has to be gone before the
    // next frame brings its fire request.
    rig.weapon->ProcessModeChange();
    EXPECT_EQ(rig.weapon->GetActiveMode(), nullptr);
    EXPECT_EQ(rig.weapon->GetActiveModeType(), WS_WM_NORMAL);
    rig.Frames(1, WS_RQ_FIRE);
    EXPECT_EQ(rig.weapon->GetShotCounter(), 1u);
}

// A game host that keeps the level stats it is given. It is the installed host from its
// construction to its destruction; copying is deleted because the destructor of a copy would
// uninstall the original.
class StatHost : public ActorGameHost {
public:
    StatHost() { Install(this); }
    ~StatHost() override { Install(nullptr); }
    StatHost(const StatHost&) = delete;
    StatHost& operator=(const StatHost&) = delete;
    bool AddLevelStat(int32_t player, int32_t stat, int32_t value, const void*) override
    {
        stats.push_back({player, stat, value});
        return true;
    }
    std::vector<std::vector<int32_t>> stats;
};

TEST(PickupMode, PutsTheWeaponAwayTakesTheItemAndComesBack)
{
    // Without an item the mode still runs its full course, plays the clip and counts the stat;
    // just the pick-up itself is left out.
    for (const bool withItem : {true, false}) {
        // Built before the rig, so it is still installed while the rig is torn down.
        StatHost stats;
        HandlingRig rig;
        auto* pickup = rig.ModeOf<wsModePickup>(WS_WM_PICKUP);
        ASSERT_NE(pickup, nullptr);
        // The item lives on the stack and is handed over by address, so the mode must have let go
        // of it by the end, as the last check asks.
        wsItem item;
        if (withItem) pickup->SetPickupItem(&item);
        ASSERT_TRUE(rig.weapon->StartMode(WS_WM_PICKUP));
        rig.Frames(1);
        EXPECT_EQ(pickup->GetState(), wsModeBase::WS_MS_ENTERING);
        rig.Frames(1);
        EXPECT_EQ(rig.weapon->GetActiveModeType(), WS_WM_PICKUP);
        EXPECT_EQ(rig.clock.hands_log, std::vector<std::string>{"hide"});
        EXPECT_FLOAT_EQ(rig.weapon->GetFovBlend().target, wsModeBase::kDefaultFov);
        EXPECT_EQ(stats.stats, (std::vector<std::vector<int32_t>>{{0, wsModePickup::kPickupStat, 1}}));
        rig.Frames(3);
        EXPECT_TRUE(rig.answers.picked.empty()) << "not before the put-away is over";
        EXPECT_EQ(rig.weapon->GetActiveMode(), pickup);
        // Two frames to get in, three still putting the weapon away, and three more to finish. The
        // pick-up, the return to no active mode and the clearing of the item all fall within these
        // last three.
        rig.Frames(3);
        EXPECT_EQ(rig.answers.picked, withItem ? std::vector<wsItem*>{&item} : std::vector<wsItem*>{});
        EXPECT_EQ(rig.weapon->GetActiveMode(), nullptr);
        EXPECT_EQ(rig.weapon->GetActiveModeType(), WS_WM_NORMAL);
        EXPECT_EQ(pickup->GetPickupItem(), nullptr);
    }
}

}  // namespace
}  // namespace tvk::test
