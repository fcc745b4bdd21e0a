// The target lock and the kill shot: what the aim may lock on, the size bounds, the 24 probes of
// the visibility check, the step to the next target, the lit inner zones, and the breath-held
// zoom.
#include <gtest/gtest.h>

#include "controllers/ControllerWeapon.h"

#include <cmath>

#include "LockRig.h"
#include "weapons/WeaponGameHost.h"
#include "weapons/WeaponPlayerHost.h"

namespace tvk::test {
namespace {

using Events = std::vector<std::pair<std::string, uint32_t>>;

// The angle follows from radius over distance. At 10 m a radius of 0.38 gives about 0.038 rad,
// just above the lower bound of 0.037, and 0.36 gives 0.036, just below it. At the top, 12.4 gives
// 0.892 and 12.7 gives 0.904, on either side of 0.897.
TEST(LockMode, TheAimLocksOnWhatTheReticleMeetsWithinTheSizeBounds)
{
    // Seen from 10 m the lock's field of view (0.747 rad) allows angular radii of 0.037 to 0.897
    // rad: radii of about 0.374 to 12.5 m.
    struct Case {
        const char* what;
        float distance;
        float radius;
        uint32_t type;
        bool destroyed;
        bool hidden;
        bool locked;
        // The whole list of events is compared, so an extra event or a repeated one fails the case
        // as well as a missing one. The bird is locked with an empty list.
        Events events;
    };
    const uint32_t id = LockRig::kTarget;
    const Case cases[] = {
        {"an actor of sensible size", 10.0f, 1.0f, OT_ACTOR, false, false, true, {{"OnLockAim", id}}},
        {"an animal", 10.0f, 1.0f, OT_ANIMAL, false, false, true, {{"OnLockAim", id}}},
        {"just above 5 %", 10.0f, 0.38f, OT_ACTOR, false, false, true, {{"OnLockAim", id}}},
        {"below 5 % of the field of view", 10.0f, 0.36f, OT_ACTOR, false, false, false, {}},
        {"just below 120 %", 10.0f, 12.4f, OT_ACTOR, false, false, true, {{"OnLockAim", id}}},
        {"above 120 % of the field of view", 10.0f, 12.7f, OT_ACTOR, false, false, false, {}},
        {"at the eye any size passes", 0.05f, 100.0f, OT_ACTOR, false, false, true, {{"OnLockAim", id}}},
        {"a dead actor", 10.0f, 1.0f, OT_ACTOR, true, false, false, {}},
        {"a hidden actor", 10.0f, 1.0f, OT_ACTOR, false, true, false, {}},
        {"a bird of any size, no event", 10.0f, 0.01f, OT_BIRD, false, false, true, {}},
        {"something else", 10.0f, 1.0f, OT_WEAPON, false, false, false, {}},
    };
    for (const Case& c : cases) {
        // A new rig for each case, because the lock, the recorded events and the camera target
        // would otherwise carry over into the next one.
        LockRig rig;
        ASSERT_NE(rig.lock, nullptr);
        rig.world.PlaceActor(id, c.distance, c.radius, c.type);
        // The flags are set after PlaceActor, on the target entry kept under the same id.
        rig.world.targets[id].destroyed = c.destroyed;
        rig.world.targets[id].hidden = c.hidden;
        rig.AimAndLock();
        EXPECT_EQ(rig.Locked(), c.locked) << c.what;
        EXPECT_EQ(rig.world.events, c.events) << c.what;
        EXPECT_EQ(rig.world.locked_enemy, c.locked ? id : WeaponLockLink::kNoTarget) << c.what;
        if (c.locked) {
            EXPECT_EQ(rig.world.camera_lock, id) << c.what;
            EXPECT_EQ(rig.weapon->GetActiveModeType(), WS_WM_LOCK) << c.what;
            EXPECT_FLOAT_EQ(rig.weapon->GetFovBlend().target, wsModeLock::kLockFov) << c.what;
            EXPECT_FLOAT_EQ(rig.world.sway, wsModeLock::kDefaultSway) << c.what;
        }
    }
}

TEST(LockMode, ALockedTargetThatShrinksGrowsDiesOrHidesIsDropped)
{
    // Shrinks and Grows leave the size bounds: at 10 m a radius of 0.2 is about 0.02 rad, below
    // 0.037, and 20 is about 1.1 rad, above 0.897. The enum is unscoped so that the failure
    // messages can print it as a number.
    enum Change { Shrinks, Grows, Dies, Hides, Vanishes };
    for (const Change change : {Shrinks, Grows, Dies, Hides, Vanishes}) {
        LockRig rig;
        rig.AimAndLock();
        ASSERT_TRUE(rig.Locked()) << change;
        // The reference points into the map of targets and ends when Vanishes clears it. That case
        // therefore comes last, and target must not be used after it.
        WeaponLockLink::Target& target = rig.world.targets[LockRig::kTarget];
        if (change == Shrinks) target.radius = 0.2f;
        if (change == Grows) target.radius = 20.0f;
        if (change == Dies) target.destroyed = true;
        if (change == Hides) target.hidden = true;
        if (change == Vanishes) rig.world.targets.clear();
        rig.Frames(20);
        // A vanished target cannot be checked: the lock holds until the aim leaves.
        EXPECT_EQ(rig.Locked(), change == Vanishes) << change;
        if (change == Vanishes) continue;
        // Losing the target takes off the lock alone: the weapon falls back to the aim mode
        // beneath it and does not stop aiming.
        EXPECT_EQ(rig.weapon->GetActiveMode(), rig.weapon->GetModeAim()) << change;
        EXPECT_EQ(rig.world.locked_enemy, WeaponLockLink::kNoTarget) << change;
        EXPECT_EQ(rig.world.camera_lock, WeaponLockLink::kNoTarget) << change;
        EXPECT_EQ(rig.world.events, (Events{{"OnLockAim", LockRig::kTarget}, {"OnUnlockAim", LockRig::kTarget}}))
            << change;
        EXPECT_EQ(rig.world.zones_shown[LockRig::kTarget], false) << change;
    }
}

TEST(LockMode, AHiddenTargetIsDroppedOnThe24thMissAndOneVisibleProbeResetsTheCount)
{
    LockRig rig;
    rig.AimAndLock();
    ASSERT_TRUE(rig.Locked());
    bool visible = false;
    // The lambda holds visible by reference, so changing the variable further down changes what
    // the next rays meet. While it is false the rays meet nothing, as if the target stood behind
    // cover.
    rig.world.ray = [&](const VECTOR3&, const VECTOR3&) { return visible ? LockRig::kTarget : WeaponLockLink::kNoTarget; };
    rig.world.rays.clear();
    rig.Frames(20);
    EXPECT_TRUE(rig.Locked());
    // One probe is made in each frame, and the index counts the misses in a row: 20 frames without
    // a hit leave it at 20.
    EXPECT_EQ(rig.lock->GetProbeIndex(), 20);
    visible = true;
    rig.Frames(1);
    EXPECT_EQ(rig.lock->GetProbeIndex(), 0);
    visible = false;
    // Cleared after the visible frame, so that ray 0 belongs to the first miss and can be compared
    // with offset 0.
    rig.world.rays.clear();
    rig.Frames(23);
    EXPECT_TRUE(rig.Locked()) << "23 misses in a row are tolerated";
    // Each miss probes the next point around the aim point, in the camera's frame.
    ASSERT_EQ(rig.world.rays.size(), 23u);
    const auto& offsets = wsModeLock::ProbeOffsets();
    for (size_t i = 0; i < 23; ++i) {
        // The aim point lies 10 m straight ahead. The camera looks along +z here, so its axes
        // agree with those of the world and the offsets can be added without turning them.
        const VECTOR3 expected = VECTOR3(0.0f, 0.0f, 10.0f) + offsets[i];
        EXPECT_NEAR(rig.world.rays[i].second.x, expected.x, 1e-5f) << i;
        EXPECT_NEAR(rig.world.rays[i].second.y, expected.y, 1e-5f) << i;
        EXPECT_NEAR(rig.world.rays[i].second.z, expected.z, 1e-5f) << i;
    }
    // The table has 24 entries, so this miss uses up the last of them. The 20 misses before the
    // visible frame no longer count: without the reset the lock would have gone after 4 more.
    rig.Frames(1);
    EXPECT_FALSE(rig.Locked()) << "dropped on the 24th";
    EXPECT_EQ(rig.world.locked_enemy, WeaponLockLink::kNoTarget);
}

TEST(LockMode, TheProbeTableIsSixOffsetsFourTimes)
{
    const auto& offsets = wsModeLock::ProbeOffsets();
    const VECTOR3 six[] = {{0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}, {-0.5f, 0.0f, 0.0f},
                           {0.0f, 0.5f, 0.0f}, {0.0f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}};
    // The pattern comes back after six entries, so entry 7 equals entry 1. Within the 24 frames
    // before the lock is dropped, each of the six points is thus tried four times. With z at 0
    // they all lie in a plane across the view.
    for (size_t i = 0; i < offsets.size(); ++i) {
        EXPECT_EQ(offsets[i].x, six[i % 6].x) << i;
        EXPECT_EQ(offsets[i].y, six[i % 6].y) << i;
        EXPECT_EQ(offsets[i].z, six[i % 6].z) << i;
    }
}

// Covers the choice made by FindTarget alone. The order of the bots in a case is deliberate: in
// several of them the wrong candidate comes first, so taking the first match would fail.
TEST(LockMode, TheStepGoesToTheBestVisibleBotInTheAskedDirection)
{
    constexpr uint32_t kLeft = 21, kRight = 22, kUp = 23, kDown = 24, kFarLeft = 25, kBehindWall = 26, kDead = 27;
    using Bot = WeaponLockLink::Bot;
    struct Case {
        const char* what;
        uint32_t request;
        std::vector<Bot> bots;
        uint32_t expect;  // the locked id afterwards
    };
    // The step aims 0.5 above a bot's position, so y = -0.5 puts the aim point level with the eye
    // and leaves a purely sideways direction. In the same way 4.5 and -5.5 give heights of 5 and
    // -5.
    const Bot left{kLeft, {-3.0f, -0.5f, 10.0f}};
    const Bot right{kRight, {3.0f, -0.5f, 10.0f}};
    const Bot up{kUp, {0.0f, 4.5f, 10.0f}};
    const Bot down{kDown, {0.0f, -5.5f, 10.0f}};
    // At x = -8 this bot is about 0.67 rad off the view, while the one at -3 is about 0.29 rad
    // off. It is therefore chosen only when the nearer ones drop out.
    const Bot far_left{kFarLeft, {-8.0f, -0.5f, 10.0f}};
    // This bot and the dead one stand at x = -1, nearer to the view than far_left. They would win
    // on angle, so choosing far_left shows that they were skipped.
    const Bot walled{kBehindWall, {-1.0f, -0.5f, 10.0f}};
    const Bot dead{kDead, {-1.0f, -0.5f, 10.0f}, true};
    const Bot distant{kLeft, {-3.0f, -0.5f, 110.0f}};
    const Case cases[] = {
        {"left", WS_RQ_LOCK_LEFT, {left, right}, kLeft},
        {"right", WS_RQ_LOCK_RIGHT, {left, right}, kRight},
        {"both: left wins", WS_RQ_LOCK_LEFT | WS_RQ_LOCK_RIGHT, {left, right}, kLeft},
        {"the one nearest the view", WS_RQ_LOCK_LEFT, {far_left, left}, kLeft},
        {"none in that direction: kept", WS_RQ_LOCK_RIGHT, {left}, LockRig::kTarget},
        {"behind a wall or dead: skipped", WS_RQ_LOCK_LEFT, {walled, dead, far_left}, kFarLeft},
        {"100 m away or more: skipped", WS_RQ_LOCK_LEFT, {distant}, LockRig::kTarget},
        {"up", WS_RQ_LOCK_UP, {up, down}, kUp},
        {"down", WS_RQ_LOCK_DOWN, {up, down}, kDown},
    };
    for (const Case& c : cases) {
        LockRig rig;
        rig.AimAndLock();
        ASSERT_TRUE(rig.Locked()) << c.what;
        // A bot needs an entry among the targets as well as a place in the list of bots, which is
        // where its position for the step comes from.
        for (const Bot& bot : c.bots) rig.world.PlaceActor(bot.actor, 10.0f, 1.0f);
        rig.world.bots = c.bots;
        // Every ray meets the bot it is cast at, except the one behind the wall.
        rig.world.ray = [&](const VECTOR3&, const VECTOR3& to) {
            // The end of the ray tells which bot was meant. The distance is squared, so 1e-6
            // allows an error of one millimetre.
            for (const Bot& bot : c.bots)
                if (mtDistanceSq(to, bot.position + VECTOR3(0.0f, 0.5f, 0.0f)) < 1e-6f)
                    return bot.actor == kBehindWall ? WeaponLockLink::kNoTarget : bot.actor;
            return LockRig::kTarget;
        };
        // Taking the first lock may have left sounds behind, and the comparison below is with the
        // step's sound alone.
        rig.world.sounds.clear();
        // Called directly and without running a frame, so the results below come from the step
        // itself and not from the checks that frames make.
        rig.lock->FindTarget(c.request);
        EXPECT_EQ(rig.lock->GetLockedEnemyID(), c.expect) << c.what;
        const bool stepped = c.expect != LockRig::kTarget;
        EXPECT_EQ(rig.world.sounds, stepped ? std::vector<int32_t>{WeaponLockLink::kSoundCameraMove}
                                            : std::vector<int32_t>{})
            << c.what;
        if (!stepped) continue;
        EXPECT_EQ(rig.world.locked_enemy, c.expect) << c.what;
        EXPECT_EQ(rig.world.camera_lock, c.expect) << c.what;
        EXPECT_FALSE(rig.world.zones_shown[LockRig::kTarget]) << c.what;
        EXPECT_TRUE(rig.world.zones_shown[c.expect]) << c.what;
        // The new target starts with its zones dark, and the later updates blend them in. The old
        // target's zones are switched off in the same step.
        EXPECT_EQ(rig.lock->GetInnerZonesIntensity(), 0.0f) << c.what;
    }
}

TEST(LockMode, TheLockKeysStepThroughTheRequestWord)
{
    LockRig rig;
    rig.AimAndLock();
    rig.world.PlaceActor(30, 10.0f, 1.0f);
    rig.world.bots = {{30, {-3.0f, -0.5f, 10.0f}}};
    // Rays that end left of x = -1 meet bot 30 and the rest meet the old target. The probe offsets
    // reach 0.5 to the side at most, so probes around either target stay on their own side of that
    // line.
    rig.world.ray = [](const VECTOR3&, const VECTOR3& to) { return to.x < -1.0f ? 30u : LockRig::kTarget; };
    rig.Frames(1, WS_RQ_LOCK_LEFT);
    EXPECT_EQ(rig.lock->GetLockedEnemyID(), 30u);
}

// With the reticle on the target the zones blend towards the rules' level at twice the frame
// time a step; the hunter sense puts them out; under the kill shot they take its level.
TEST(LockMode, TheInnerZonesBlendTowardsTheirLevel)
{
    struct Case {
        const char* what;
        bool hunter_sense;
        bool show_zones;
        float goal;
    };
    const Case cases[] = {
        {"the lock's level", false, true, 0.5f},
        {"the hunter sense puts them out", true, true, 0.0f},
    };
    for (const Case& c : cases) {
        LockRig rig;
        rig.world.hunter_sense = c.hunter_sense;
        rig.AimAndLock();
        ASSERT_TRUE(rig.Locked()) << c.what;
        EXPECT_TRUE(rig.world.zones_shown[LockRig::kTarget]) << c.what;
        // At a frame time of 0.05 each step covers a tenth of what is left, so 0.9 of the gap
        // remains after each one. A gap of 0.5 is below the tolerance of 0.001 after about 60
        // steps, and 200 leave plenty of room.
        rig.Frames(200);
        EXPECT_NEAR(rig.lock->GetInnerZonesIntensity(), c.goal, 1e-3f) << c.what;
    }
    // One step from 0: t = 2 x 0.05.
    LockRig rig;
    rig.AimAndLock();
    // The frames run while locking have already blended the value, so it is set back to 0 to
    // measure a single step: 0 + 0.1 x (0.5 - 0) = 0.05.
    rig.lock->SetInnerZonesIntensity(0.0f);
    rig.lock->UpdateInnerZonesIntensity();
    EXPECT_NEAR(rig.lock->GetInnerZonesIntensity(), 0.1f * 0.5f, 1e-6f);
    // Off to the side by half the apparent size: half the goal.
    const float s = std::atan2(1.5f, 10.0f);
    // s is about 0.149 rad, so the aim is turned by about 0.074 rad. Half the way out halves the
    // goal from 0.5 to 0.25, and one step from 0 gives 0.025. Sine and cosine of the same angle
    // keep the direction at length 1.
    rig.world.aim_direction = VECTOR3(std::sin(s * 0.5f), 0.0f, std::cos(s * 0.5f));
    rig.lock->SetInnerZonesIntensity(0.0f);
    rig.lock->UpdateInnerZonesIntensity();
    EXPECT_NEAR(rig.lock->GetInnerZonesIntensity(), 0.1f * 0.25f, 1e-4f);
}

// The target is the same in the four cases and could be locked, so the refusal comes from the one
// condition that is changed.
TEST(LockMode, RefusedWhereTheGameOrTheOwnerDoesNotAllowIt)
{
    enum Setup { Rules, Remote, Sprinting, Mounted };
    for (const Setup setup : {Rules, Remote, Sprinting, Mounted}) {
        LockRig rig;
        rig.world.allowed = setup != Rules;
        if (setup == Remote) rig.weapon->setInputType(INPUT_REMOTE_PLAYER);
        if (setup == Mounted) rig.weapon->SetMountedWeapon(true);
        rig.world.PlaceActor(LockRig::kTarget, 10.0f, 1.0f);
        rig.world.hit = LockRig::kTarget;
        // Done by hand and not through AimAndLock, because sprinting has to begin after the aim
        // has been taken up and before the frames in which the lock would come.
        rig.clock.Frame(*rig.weapon, WS_RQ_AIM);
        rig.weapon->sprinting = setup == Sprinting;
        rig.Frames(20);
        // Asks for the whole mode stack and not just the active mode, so a lock lying under
        // another mode would be noticed too.
        EXPECT_FALSE(rig.weapon->IsWeaponModeOnStack(rig.lock)) << setup;
        EXPECT_TRUE(rig.world.events.empty()) << setup;
    }
}

// Answers for both hosts from plain fields that a test can set. It is installed for as long as it
// lives, and its destructor installs null, so two of them must not overlap.
class LockRules : public WeaponGameHost, public WeaponPlayerHost {
public:
    LockRules()
    {
        WeaponGameHost::Install(this);
        WeaponPlayerHost::Install(this);
    }
    ~LockRules() override
    {
        WeaponGameHost::Install(nullptr);
        WeaponPlayerHost::Install(nullptr);
    }
    // The hosts are given the address of this object. A copy would not be installed itself, yet
    // its destructor would remove the one that is.
    LockRules(const LockRules&) = delete;
    LockRules& operator=(const LockRules&) = delete;
    bool HasRules() override { return rules; }
    int32_t GetGameNameID() override { return game; }
    bool IsLockAimEnabled() override { return lock_aim; }
    bool IsLightGun(ControllableObject*) override { return light_gun; }
    bool rules = true;
    int32_t game = 2;
    bool lock_aim = true;
    bool light_gun = false;
};

// The engine's answer to whether the game allows the lock.
TEST(LockMode, TheGamesRulesDecideWhetherTheLockExists)
{
    struct Case {
        const char* what;
        bool rules;
        int32_t game;
        bool lock_aim;
        bool light_gun;
        bool allowed;
    };
    // Without rules the lock is allowed. Game 0 refuses it even with both settings on, game 1
    // needs the light gun and the setting together, and game 2 allows it with both off.
    const Case cases[] = {
        {"no rules", false, 0, false, false, true},
        {"game 0 never", true, 0, true, true, false},
        {"game 1 with a mouse", true, 1, true, false, false},
        {"game 1 with a light gun", true, 1, true, true, true},
        {"game 1 with a light gun, the setting off", true, 1, false, true, false},
        {"another game", true, 2, false, false, true},
    };
    WeaponFixture fixture;
    auto weapon = fixture.Make("");
    for (const Case& c : cases) {
        LockRules rules;
        rules.rules = c.rules;
        rules.game = c.game;
        rules.lock_aim = c.lock_aim;
        rules.light_gun = c.light_gun;
        // The link is used directly, without a rig, so that its own IsLockAllowed gives the answer
        // from the installed hosts.
        WeaponLockLink engine;
        EXPECT_EQ(engine.IsLockAllowed(*weapon), c.allowed) << c.what;
    }
}

// The player controller reads the weapon's modes through its own interface.
TEST(LockMode, TheControllerSeesTheAimAndTheLockThroughItsInterface)
{
    LockRig rig;
    // Calls through this reference go by the controller's interface, so they test what the
    // controller gets and not the weapon's own methods.
    ControllerWeapon& asked = *rig.weapon;
    EXPECT_FALSE(asked.IsAiming());
    EXPECT_FALSE(asked.IsLockAiming());
    rig.AimAndLock();
    ASSERT_TRUE(rig.Locked());
    EXPECT_TRUE(asked.IsAiming()) << "the lock aims";
    EXPECT_FALSE(asked.IsReloading());
    EXPECT_TRUE(asked.IsLockAiming());
    EXPECT_TRUE(asked.IsInModeType(WS_WM_LOCK));
    EXPECT_FALSE(asked.IsInModeType(WS_WM_RELOAD));
    EXPECT_FLOAT_EQ(asked.GetAutoAimDistance(), rig.weapon->GetAutoAimDist());
}

TEST(KillShot, TheBreathButtonHoldsTheZoomOverALock)
{
    LockRig rig;
    ASSERT_NE(rig.kill, nullptr);
    rig.AimAndLock();
    ASSERT_TRUE(rig.Locked());
    // Drops the OnLockAim of the first lock. The list must then stay empty, which shows that going
    // into the kill shot does not unlock the target on the way.
    rig.world.events.clear();
    rig.Frames(10, WS_RQ_AIM_BREATH);
    EXPECT_EQ(rig.weapon->GetActiveMode(), rig.kill);
    EXPECT_EQ(rig.weapon->GetActiveModeType(), WS_WM_KILL_SHOT);
    EXPECT_TRUE(rig.kill->IsHolding());
    // The kill shot sets its own zoom in place of the lock's field of view while it is the active
    // mode.
    EXPECT_FLOAT_EQ(rig.weapon->GetFovBlend().target, 0.5f);
    EXPECT_EQ(rig.lock->GetLockedEnemyID(), LockRig::kTarget) << "the lock keeps its target under the kill shot";
    EXPECT_TRUE(rig.world.events.empty());
    // Released: back to the lock, still on the target.
    rig.Frames(10);
    EXPECT_TRUE(rig.Locked());
    EXPECT_EQ(rig.lock->GetLockedEnemyID(), LockRig::kTarget);
    EXPECT_FALSE(rig.kill->IsHolding());
}

TEST(KillShot, NotWithoutBreathAndNotAgainUntilTheButtonIsReleasedAfterTheBreathRanOut)
{
    {
        LockRig rig;
        // Set before the button is pressed, so this is the test for starting. In the second part
        // the breath falls while the kill shot is already held.
        rig.world.breath = 0.5f;
        rig.AimAndLock();
        rig.Frames(10, WS_RQ_AIM_BREATH);
        EXPECT_TRUE(rig.Locked()) << "half the breath is not enough";
    }
    LockRig rig;
    rig.AimAndLock();
    rig.Frames(5, WS_RQ_AIM_BREATH);
    ASSERT_EQ(rig.weapon->GetActiveMode(), rig.kill);
    rig.world.breath = 0.005f;
    rig.Frames(5, WS_RQ_AIM_BREATH);
    EXPECT_TRUE(rig.Locked()) << "the breath ran out";
    EXPECT_TRUE(rig.kill->IsExhausted());
    // The breath is full again, so only the exhausted mark can still keep the kill shot away.
    // Without that mark, a button held down would start it again as soon as the breath came back.
    rig.world.breath = 1.0f;
    rig.Frames(10, WS_RQ_AIM_BREATH);
    EXPECT_TRUE(rig.Locked()) << "still held: nothing";
    // A single frame without the request is enough to clear the mark, and the next press works.
    rig.Frames(1);
    EXPECT_FALSE(rig.kill->IsExhausted());
    rig.Frames(5, WS_RQ_AIM_BREATH);
    EXPECT_EQ(rig.weapon->GetActiveMode(), rig.kill);
}

TEST(KillShot, TheAimButtonTakesTheLockAndTheKillShotOff)
{
    LockRig rig;
    rig.AimAndLock();
    rig.Frames(5, WS_RQ_AIM_BREATH);
    ASSERT_EQ(rig.weapon->GetActiveMode(), rig.kill);
    // The breath request stays on in this frame, so it is the aim request that ends the modes and
    // not the release of the breath button. One frame is enough, as it was for taking up the aim.
    rig.clock.Frame(*rig.weapon, WS_RQ_AIM | WS_RQ_AIM_BREATH);
    rig.Frames(20);
    // With the kill shot, the lock and the aim all gone there is no active mode. The pointer is
    // null, and the type is then reported as WS_WM_NORMAL, so callers should ask for the type or
    // check the pointer first.
    EXPECT_EQ(rig.weapon->GetActiveMode(), nullptr);
    EXPECT_EQ(rig.weapon->GetActiveModeType(), WS_WM_NORMAL);
}

}  // namespace
}  // namespace tvk::test
