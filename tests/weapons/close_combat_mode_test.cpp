// The close-combat strike: when a request strikes, the rays of the probe, the damage it deals and
// the window in which it may hit.
#include <gtest/gtest.h>

#include <cmath>

#include "ActionRecorder.h"
#include "ClipClock.h"
#include "WeaponFixture.h"
#include "script/GameParams.h"
#include "weapons/wsModeCloseCombat.h"
#include "weapons/wsModeCreator.h"
#include "weapons/wsModeDefense.h"
#include "weapons/wsModeGrenade.h"
#include "weapons/wsModeReload.h"

namespace tvk::test {
namespace {

struct StrikingWeapon {
    explicit StrikingWeapon(int32_t inputType = INPUT_LOCAL_PLAYER, const std::string& modes = "<wsModeCloseCombat/>")
        : clock({{"combat_short", 1.0f}, {"reload", 3.0f}, {"reload_empty", 3.0f}, {"shot", 0.5f}}), world(clock)
    {
        wsModeCreator::RegisterDefaults();
        GameParams::ResetStatics();
        weapon = fixture.Make(std::string("bullet=\"") + kTestBullet + "\"", inputType, modes);
        strike = dynamic_cast<wsModeCloseCombat*>(weapon->GetMode(WS_WM_CLOSE_COMBAT));
        target.SetID(77);
    }
    // Frames (the first with the strike request) until the first probe has been cast.
    void StrikeUntilProbe()
    {
        Frame(WS_RQ_CLOSE_COMBAT);
        if (!weapon->IsOwnerPlayer()) {
            // Only a player's request pushes the mode; a bot's strike is pushed as a player's is.
            weapon->PushWeaponMode(strike);
            weapon->ProcessModeChange();
        }
        for (int i = 0; i < 10 && world.rays.empty(); ++i) Frame();
    }
    // One frame of the weapon; a bot's weapon frame runs no modes, so its strike is advanced as
    // its stack would be.
    void Frame(uint32_t requests = 0)
    {
        if (weapon->IsOwnerPlayer()) {
            clock.Frame(*weapon, requests);
            return;
        }
        if (requests) strike->ProcessRequests(requests);
        weapon->GetModeStack().AdvanceActive(ClipClock::kFrame);
        weapon->ProcessModeChange();
        clock.Advance(ClipClock::kFrame);
    }
    WeaponActionHost::RayHit HitOnTarget()
    {
        WeaponActionHost::RayHit hit;
        hit.hit = true;
        hit.object = &target;
        hit.id1 = 3;
        hit.id2 = 4;
        hit.part = 5;
        hit.position = VECTOR3(0.0f, 1.5f, 1.0f);
        hit.normal = VECTOR3(0.0f, 0.0f, -1.0f);
        return hit;
    }

    ~StrikingWeapon() { GameParams::ResetStatics(); }

    WeaponFixture fixture;
    ClipClock clock;
    ActionRecorder world;
    std::unique_ptr<TestWeapon> weapon;
    wsModeCloseCombat* strike = nullptr;
    ControllableObject target;
};

float Length(const VECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The angle about the vertical axis from +z towards +x.
float Heading(const VECTOR3& v) { return std::atan2(v.x, v.z); }

TEST(CloseCombatMode, TheBodyActionModesAreMadeByTheirNames)
{
    struct Case {
        const char* name;
        uint32_t type;
        const char* tweak;
        bool hidden_cursor;
    };
    const Case cases[] = {
        {"wsModeCloseCombat", WS_WM_CLOSE_COMBAT, "combat_short", false},
        {"wsmodegrenade", WS_WM_GRENADE, "grenade", false},
        {"wsModeDefense", WS_WM_DEFENSE, "defense", true},
    };
    WeaponFixture fixture;
    wsModeCreator::RegisterDefaults();
    for (const Case& c : cases) {
        std::unique_ptr<wsModeBase> mode = wsModeCreator::CreateByName(c.name);
        ASSERT_NE(mode, nullptr) << c.name;
        EXPECT_EQ(mode->GetModeType(), c.type) << c.name;
        EXPECT_STREQ(mode->GetTweakAnimName(), c.tweak) << c.name;
        EXPECT_EQ(mode->IsHiddenCursor(), c.hidden_cursor) << c.name;
    }
}

TEST(CloseCombatMode, ProbesFromTheCameraOrFromAboveTheCentreAndTurnsOnAMiss)
{
    struct Case {
        const char* what;
        int32_t input;
        VECTOR3 origin;
        float reach;
        float turns[2];
    };
    const Case cases[] = {
        {"a local player", INPUT_LOCAL_PLAYER, {0.0f, 1.7f, 0.0f}, 2.0f, {-0.174533f, 0.174533f}},
        {"a remote player", INPUT_REMOTE_PLAYER, {0.0f, 1.7f, 0.0f}, 2.0f, {-0.174533f, 0.174533f}},
        {"a bot", INPUT_AI, {0.0f, 1.5f, 0.0f}, 1.33f, {0.349066f, -0.261799f}},
    };
    for (const Case& c : cases) {
        StrikingWeapon rig(c.input);
        ASSERT_NE(rig.strike, nullptr);
        rig.StrikeUntilProbe();
        ASSERT_EQ(rig.world.rays.size(), 3u) << c.what;
        const float headings[] = {0.0f, c.turns[0], c.turns[1]};
        for (int i = 0; i < 3; ++i) {
            const ActionRecorder::Ray& ray = rig.world.rays[i];
            const VECTOR3 v = ray.to - ray.from;
            EXPECT_NEAR(ray.from.y, c.origin.y, 1e-5f) << c.what;
            EXPECT_NEAR(Length(v), c.reach, 1e-4f) << c.what << " ray " << i;
            EXPECT_NEAR(Heading(v), headings[i], 1e-4f) << c.what << " ray " << i;
        }
        // Nothing hit: the probe runs again on the next frame.
        rig.Frame();
        EXPECT_EQ(rig.world.rays.size(), 6u) << c.what;
        EXPECT_EQ(rig.strike->GetStrikeCountdown(), 0.0f) << c.what;
    }
}

TEST(CloseCombatMode, TheFirstHitEndsTheProbingAndDealsOneStrike)
{
    StrikingWeapon rig;
    rig.world.answers = {WeaponActionHost::RayHit{}, rig.HitOnTarget()};
    rig.StrikeUntilProbe();
    EXPECT_EQ(rig.world.rays.size(), 2u);
    ASSERT_EQ(rig.world.hits.size(), 1u);
    // The hit counts as a shot: the time since the last one restarts.
    EXPECT_GE(rig.weapon->GetLastShootTime(), 0.0f);
    EXPECT_LE(rig.weapon->GetLastShootTime(), ClipClock::kFrame);
    rig.world.answers = {rig.HitOnTarget()};
    rig.clock.FramesUntilIdle(*rig.weapon);
    EXPECT_EQ(rig.world.rays.size(), 2u);
    EXPECT_EQ(rig.world.hits.size(), 1u);
    EXPECT_EQ(rig.strike->GetStrikeCountdown(), -1.0f);

    const ActionRecorder::Hit& hit = rig.world.hits[0];
    EXPECT_EQ(hit.id1, 3);
    EXPECT_EQ(hit.id2, 4);
    EXPECT_EQ(hit.part, 5);
    EXPECT_EQ(hit.impulse, 100.0f);
    EXPECT_EQ(hit.kind, 7u);
    EXPECT_EQ(hit.position.y, 1.5f);
    EXPECT_EQ(hit.normal.z, -1.0f);
    // The attack vector: the camera's direction at the reach of the probe.
    EXPECT_NEAR(hit.direction.z, 2.0f, 1e-5f);
}

TEST(CloseCombatMode, DamageDependsOnTheSessionAndOnStrikingFromBehind)
{
    struct Case {
        const char* what;
        int32_t session;
        VECTOR3 target_facing;
        float damage;
    };
    const Case cases[] = {
        {"single play, from the front", SessionManager::SESSION_NONE, {0.0f, 0.0f, -1.0f}, 25.0f},
        {"single play, from behind", SessionManager::SESSION_NONE, {0.0f, 0.0f, 1.0f}, 1000.0f},
        {"single play, from the side", SessionManager::SESSION_NONE, {1.0f, 0.0f, 0.0f}, 25.0f},
        {"a server, from the front", SessionManager::SESSION_SERVER, {0.0f, 0.0f, -1.0f}, 1000.0f},
    };
    for (const Case& c : cases) {
        StrikingWeapon rig;
        SessionManager::SetSessionType(c.session);
        rig.world.directions[&rig.target] = c.target_facing;
        rig.world.answers = {rig.HitOnTarget()};
        rig.StrikeUntilProbe();
        ASSERT_EQ(rig.world.hits.size(), 1u) << c.what;
        EXPECT_EQ(rig.world.hits[0].damage, c.damage) << c.what;
        EXPECT_EQ(rig.world.hits[0].target, &rig.target) << c.what;
    }
}

TEST(CloseCombatMode, TheDefinitionSetsTheDelayAndTheHitKind)
{
    StrikingWeapon rig(INPUT_LOCAL_PLAYER, "<wsModeCloseCombat attack_start=\"0.28\" effect_category=\"3\"/>");
    rig.world.answers = {rig.HitOnTarget()};
    rig.clock.Frame(*rig.weapon, WS_RQ_CLOSE_COMBAT);
    int frames = 0;
    while (rig.world.rays.empty() && frames < 20) {
        rig.clock.Frame(*rig.weapon);
        ++frames;
    }
    // Entering takes one frame; then 0.28 s of 0.05-s frames.
    EXPECT_EQ(frames, 1 + 6);
    ASSERT_EQ(rig.world.hits.size(), 1u);
    EXPECT_EQ(rig.world.hits[0].kind, 3u);
}

TEST(CloseCombatMode, ABotStrikesForOneSecondAndProbesOnlyBeforeItsLastPart)
{
    StrikingWeapon rig(INPUT_AI);
    rig.Frame(WS_RQ_CLOSE_COMBAT);
    // A bot's request pushes nothing: only its body strikes.
    EXPECT_TRUE(rig.world.Logged("strike body"));
    EXPECT_EQ(rig.weapon->GetActiveMode(), nullptr);

    // Pushed as a player's would be, the strike runs on its timer.
    rig.weapon->PushWeaponMode(rig.strike);
    rig.weapon->ProcessModeChange();
    int frames = 0;
    size_t raysAtWindowEnd = 0;
    while (rig.weapon->GetActiveMode() && frames < 40) {
        rig.Frame();
        ++frames;
        if (std::fabs(frames * ClipClock::kFrame - 0.70f) < 1e-3f) raysAtWindowEnd = rig.world.rays.size();
    }
    // Entered on the first frame, then 1.0 s of frames (the timer's last step may fall a rounding
    // short of 0).
    EXPECT_GE(frames, 1 + 20);
    EXPECT_LE(frames, 1 + 21);
    EXPECT_GT(raysAtWindowEnd, 0u);
    EXPECT_EQ(rig.world.rays.size(), raysAtWindowEnd);
}

TEST(CloseCombatMode, ARequestIsRefusedDuringAClipButCutsAReloadShort)
{
    {
        StrikingWeapon rig;
        rig.clock.PlayAnimation(*rig.weapon, 1, "shot", -1.0f, -1.0f);
        rig.clock.Frame(*rig.weapon, WS_RQ_CLOSE_COMBAT);
        EXPECT_FALSE(rig.world.Logged("strike body"));
        EXPECT_EQ(rig.weapon->GetModeStack().GetPendingPush(), nullptr);
    }
    {
        StrikingWeapon rig(INPUT_LOCAL_PLAYER, "<wsModeCloseCombat/><wsModeReload/>");
        rig.weapon->GetBarrel(false).remaining = 0;
        rig.weapon->spare = 30;
        auto* reload = dynamic_cast<wsModeReload*>(rig.weapon->GetMode(WS_WM_RELOAD));
        ASSERT_NE(reload, nullptr);
        rig.weapon->PushWeaponMode(reload);
        rig.weapon->ProcessModeChange();
        rig.clock.Frame(*rig.weapon);
        ASSERT_EQ(rig.weapon->GetActiveModeType(), uint32_t(WS_WM_RELOAD));
        ASSERT_TRUE(rig.clock.HandsRunning());
        rig.clock.Frame(*rig.weapon, WS_RQ_CLOSE_COMBAT);
        EXPECT_TRUE(rig.world.Logged("strike body"));
        // The reload leaves at once and the strike follows on the same frame.
        EXPECT_EQ(rig.weapon->GetActiveMode(), rig.strike);
        EXPECT_FALSE(rig.weapon->IsWeaponModeOnStack(reload));
        rig.clock.Frame(*rig.weapon);
        EXPECT_EQ(rig.clock.hands_log.back(), "combat_short");
    }
}

TEST(CloseCombatMode, AStrikeWhoseClipCannotPlayEndsAtOnce)
{
    StrikingWeapon rig;
    rig.clock.lengths.erase("combat_short");
    rig.clock.Frame(*rig.weapon, WS_RQ_CLOSE_COMBAT);
    EXPECT_LE(rig.clock.FramesUntilIdle(*rig.weapon, 10), 3);
    EXPECT_TRUE(rig.world.rays.empty());
    EXPECT_EQ(rig.weapon->GetActiveModeType(), uint32_t(WS_WM_NORMAL));
}

}  // namespace
}  // namespace tvk::test
