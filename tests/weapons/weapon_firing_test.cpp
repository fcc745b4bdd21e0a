// Firing: the rate of fire across frames, bursts, semi-automatic fire, magazines, the empty click,
// pellets, holding fire at friends, the muzzle in a wall, AI and remote shots.
#include <gtest/gtest.h>

#include "TestModes.h"
#include "WeaponFixture.h"
#include "scene/Mesh.h"
#include "weapons/WeaponsDataNames.h"
#include "weapons/wsBullet.h"

namespace tvk::test {
namespace {

// Frame calls that pass no step expect this same 0.03 s: the checks on bolt_delay and
// fire_held_time below compare against it.
constexpr float kStep = 0.03f;

TEST(WeaponFiring, RateTenAtThirtyMillisecondsKeepsTheRateAndNeverFiresTwiceInAFrame)
{
    WeaponFixture f;
    auto w = f.MakeFiring("rate_of_fire=\"10\" magazine_capacity=\"-1\"");
    std::vector<int> frames;
    for (int frame = 0; frame < 200; ++frame) {
        // asks counts up over the whole test, so the difference across one Frame call is that
        // frame's shots.
        const int before = w->asks;
        WeaponFixture::Frame(*w, true, kStep);
        ASSERT_LE(w->asks - before, 1) << frame;
        if (w->asks > before) frames.push_back(frame);
    }
    // 6 s of held fire at 10 a second: the remainder of the interval is carried, so the spacing
    // averages 0.1 s (3 or 4 frames each).
    ASSERT_GE(frames.size(), 59u);
    EXPECT_LE(frames.size(), 61u);
    // Three frames give 0.09 s, just short of the 0.1 s interval, and four give 0.12 s. With the
    // remainder carried, a shot at 0.12 s leaves 0.02 s, so the next two come after three frames
    // each and then one after four: ten frames, 0.3 s, for three shots. Were the remainder
    // dropped, every gap would be four frames and the average 0.12 s, outside the tolerance below.
    for (size_t i = 1; i < frames.size(); ++i) {
        const int gap = frames[i] - frames[i - 1];
        EXPECT_TRUE(gap == 3 || gap == 4) << i << " " << gap;
    }
    const float average = float(frames.back() - frames.front()) * kStep / float(frames.size() - 1);
    EXPECT_NEAR(average, 0.1f, 0.002f);
    EXPECT_EQ(w->GetRemainingBullets(0), 0);  // capacity -1: the count never changes
}

TEST(WeaponFiring, SemiAutomaticFiresOncePerPressAndRestartsTheInterval)
{
    WeaponFixture f;
    auto w = f.MakeFiring("rate_of_fire=\"4\" auto_mode=\"false\" magazine_capacity=\"-1\"");
    // Twenty frames are 0.6 s, more than two intervals of 0.25 s at this rate, so a weapon that
    // repeated while the trigger is held would fire again here.
    for (int i = 0; i < 20; ++i) WeaponFixture::Frame(*w, true);
    EXPECT_EQ(w->asks, 1);
    WeaponFixture::Frame(*w, false);
    EXPECT_TRUE(w->GetBarrel(false).IsTriggerReleased());
    WeaponFixture::Frame(*w, true);
    EXPECT_EQ(w->asks, 2);
    // About 0.6 s has passed since the first shot, far beyond the interval. Zero shows that
    // semi-automatic fire drops the surplus, where held automatic fire carries it into the next
    // interval.
    EXPECT_FLOAT_EQ(w->GetBarrel(false).time_since_shot, 0.0f);
}

TEST(WeaponFiring, ABurstOfThreeCompletesAfterTheTriggerIsLetGo)
{
    WeaponFixture f;
    auto w = f.MakeFiring("rate_of_fire=\"10\" auto_mode=\"false\" burst_bullet_cnt=\"3\" magazine_capacity=\"30\"");
    w->FillMagazine();
    WeaponFixture::Frame(*w, true);
    EXPECT_EQ(w->asks, 1);
    // The two shots still owed need 0.2 s, about seven frames. Twenty frames leave room for more,
    // so a total of 3 proves both that the burst goes on without the trigger and that it stops by
    // itself.
    for (int i = 0; i < 20; ++i) WeaponFixture::Frame(*w, false);
    EXPECT_EQ(w->asks, 3);
    EXPECT_EQ(w->GetRemainingBullets(0), 27);
}

TEST(WeaponFiring, TheShotThatEmptiesTheMagazineMarksTheLastShotAndTheBolt)
{
    WeaponFixture f;
    auto w = f.MakeFiring("magazine_capacity=\"1\" rate_of_fire=\"10\"");
    w->FillMagazine();
    WeaponFixture::Frame(*w, true);
    EXPECT_EQ(w->asks, 1);
    EXPECT_EQ(w->GetRemainingBullets(0), 0);
    EXPECT_TRUE(w->GetBarrel(false).last_shot);
    // 0.1 s from the shot, counted down from the same frame on.
    EXPECT_FLOAT_EQ(w->GetBarrel(false).bolt_delay, 0.1f - 0.03f);
    // The local player's shot is recorded as pending even though it was the one that emptied the
    // magazine.
    ASSERT_EQ(w->GetPendingShots().size(), 1u);
}

TEST(WeaponFiring, CapacityMinusOneAndTheBonusClipNeverRunDry)
{
    WeaponFixture f;
    auto w = f.MakeFiring("magazine_capacity=\"3\"");
    w->FillMagazine();
    w->BonusClipUpgrade(true);
    // Forty frames are 1.2 s of held fire. More than ten shots from a magazine of three means the
    // bonus clip feeds them: the count stays at 3, and no shot is taken for the last one, so the
    // bolt delay stays zero.
    for (int i = 0; i < 40; ++i) WeaponFixture::Frame(*w, true);
    EXPECT_GT(w->asks, 10);
    EXPECT_EQ(w->GetRemainingBullets(0), 3);
    EXPECT_FLOAT_EQ(w->GetBarrel(false).bolt_delay, 0.0f);
    w->BonusClipUpgrade(false);
    EXPECT_EQ(w->GetMagazineCapacity(), 3);
}

TEST(WeaponFiring, FiringEmptyClicksEachPressAndSwitchesOrReloadsByTheRules)
{
    WeaponFixture f;
    RecordingGameHost host;
    host.switch_if_zero = true;
    auto w = f.MakeFiring("magazine_capacity=\"5\" rate_of_fire=\"10\"");
    // AddMode takes the unique_ptr, so the weapon owns the mode. The raw pointer is kept only to
    // read what the mode recorded and must not outlive the weapon.
    auto* change = static_cast<RecordingMode*>(w->AddMode(std::make_unique<RecordingMode>(WS_WM_CHANGE, "change")));
    // FillMagazine is not called for this weapon, so its magazine is empty at the very first
    // press.
    WeaponFixture::Frame(*w, true);
    EXPECT_EQ(w->asks, 0);
    EXPECT_EQ(w->GetEmptyClickCount(), 1);
    EXPECT_FLOAT_EQ(w->GetBarrel(false).fire_held_time, kStep);  // reset, then this frame's step
    WeaponFixture::Frame(*w, true);
    EXPECT_EQ(change->enters, 1);  // the change mode was pushed and entered
    WeaponFixture::Frame(*w, false);
    WeaponFixture::Frame(*w, true);

    // A weapon that may not switch, in a hot-seat game, with an unlimited supply: a reload starts.
    host.switch_if_zero = false;
    host.hotseat = true;
    auto hot = f.MakeFiring("magazine_capacity=\"5\" max_bullets_count=\"-1\" rate_of_fire=\"10\"");
    hot->AddMode(std::make_unique<RecordingMode>(WS_WM_RELOAD, "reload"));
    WeaponFixture::Frame(*hot, true);
    EXPECT_EQ(hot->GetEmptyClickCount(), 1);
    EXPECT_EQ(hot->GetReloadRequestCount(), 1);
}

TEST(WeaponFiring, PelletsOfLocalPlayersAllSpreadAndHalfOfAnyoneElses)
{
    struct Case {
        int32_t pellets;
        bool local;
        int32_t accurate;
    };
    // A local player's count is returned as it is. Anyone else's is halved and rounded down, 7
    // giving 3, but never below one: a single pellet would otherwise halve to 0.
    const Case cases[] = {{8, true, 8}, {8, false, 4}, {1, false, 1}, {7, false, 3}, {1, true, 1}};
    for (const Case& c : cases) EXPECT_EQ(wsWeapon::GetAccuratePelletCount(c.pellets, c.local), c.accurate);
    WeaponFixture f;
    auto shotgun = f.MakeFiring("emit_bullet_count=\"8\" magazine_capacity=\"-1\" rate_of_fire=\"10\"");
    WeaponFixture::Frame(*shotgun, true);
    // Each pellet takes a bullet of its own from the template's pool, while the whole blast is
    // recorded as one pending shot that carries the pellet count.
    EXPECT_EQ(shotgun->GetBulletTemplate(false)->GetBusyCount(), 8);
    ASSERT_EQ(shotgun->GetPendingShots().size(), 1u);
    EXPECT_EQ(shotgun->GetPendingShots()[0]->GetPellets(), 8);
}

TEST(WeaponFiring, AimingAtAFriendHoldsFireAndReleasesTheTriggerEveryFrame)
{
    WeaponFixture f;
    auto w = f.MakeFiring("magazine_capacity=\"-1\" rate_of_fire=\"10\"");
    Mesh friendly;
    friendly.SetFlags(Mesh::FLAG_FRIENDLY);
    w->aimed = &friendly;
    for (int i = 0; i < 10; ++i) {
        WeaponFixture::Frame(*w, true);
        EXPECT_TRUE(w->IsFireHeldBack());
        EXPECT_TRUE(w->GetBarrel(false).IsTriggerReleased());
        EXPECT_FLOAT_EQ(w->GetBarrel(false).fire_held_time, 0.0f);
    }
    EXPECT_EQ(w->asks, 0);
    // The weapon still aims at the same mesh; only the flag is gone. The next frame fires at once,
    // so the flag is read anew each frame and holding fire leaves nothing behind that must be
    // cleared first.
    friendly.SetFlags(0);
    WeaponFixture::Frame(*w, true);
    EXPECT_EQ(w->asks, 1);
}

TEST(WeaponFiring, SprintingOwnersDoNotFire)
{
    WeaponFixture f;
    auto w = f.MakeFiring("magazine_capacity=\"-1\"");
    w->sprinting = true;
    for (int i = 0; i < 5; ++i) WeaponFixture::Frame(*w, true);
    EXPECT_EQ(w->asks, 0);
    // The trigger was down for five frames, yet no held time built up while the owner sprinted.
    EXPECT_FLOAT_EQ(w->GetBarrel(false).fire_held_time, 0.0f);
}

TEST(WeaponFiring, AMuzzleInsideAWallLeavesTheBulletWhereItsAimPutIt)
{
    struct Case {
        int32_t input;
        bool wall;
        bool at_node;
    };
    // The wall matters for the local player only: the AI's bullet starts at the node even with the
    // wall there.
    const Case cases[] = {{INPUT_LOCAL_PLAYER, true, false}, {INPUT_LOCAL_PLAYER, false, true}, {INPUT_AI, true, true}};
    for (const Case& c : cases) {
        WeaponFixture f;
        auto w = f.MakeFiring("magazine_capacity=\"-1\" emit_node_name=\"pin_shot\"", c.input);
        w->has_node = true;
        w->node = VECTOR3(1.0f, 2.0f, 3.0f);
        w->wall = c.wall;
        // Shoot is called directly, without Frame, so the shot timers have to be moved on by hand.
        w->AdvanceShotTimers(1.0f);
        wsBullet* bullet = nullptr;
        ASSERT_EQ(w->Shoot(1.0f, false, false, nullptr, -1, nullptr, nullptr), 1);
        wsBulletTemplate* bullets = w->GetBulletTemplate(false);
        for (int32_t i = 0; i < bullets->GetPoolCount(); ++i)
            if (bullets->IsBusy(i)) bullet = bullets->GetPoolBullet(i);
        ASSERT_NE(bullet, nullptr);
        // The node is at (1, 2, 3), so a y of exactly 2 serves as the mark that the bullet was
        // moved to the muzzle.
        EXPECT_EQ(bullet->GetPosition().y == 2.0f, c.at_node) << c.input << c.wall;
    }
}

TEST(WeaponFiring, AnAIShotWaitsForTheIntervalAndTakesARound)
{
    WeaponFixture f;
    auto w = f.MakeFiring("rate_of_fire=\"2\" magazine_capacity=\"5\"", INPUT_AI);
    w->TakeMagazine(false);  // an AI fills its magazine from nothing
    EXPECT_EQ(w->GetRemainingBullets(0), 5);
    EXPECT_EQ(w->Shoot(-1.0f, false, false, nullptr, -1, nullptr, nullptr), 0);  // the interval has not passed
    w->AdvanceShotTimers(0.1f);
    EXPECT_EQ(w->Shoot(-1.0f, false, false, nullptr, -1, nullptr, nullptr), 1);
    EXPECT_EQ(w->GetRemainingBullets(0), 4);
    // No time has passed since the accepted shot, so the AI is refused again although four rounds
    // are left.
    EXPECT_EQ(w->Shoot(-1.0f, false, false, nullptr, -1, nullptr, nullptr), 0);
    EXPECT_TRUE(w->GetPendingShots().empty());  // only local players' shots are recorded
}

// On the server a remote player's shot is checked against the interval too, with one frame's
// tolerance: a client cannot fire faster than its weapon by sending shots.
TEST(WeaponFiring, ARemotePlayersShotsAreCheckedOnTheServerWithOneFramesTolerance)
{
    WeaponFixture f;
    SessionManager::SetSessionType(SessionManager::SESSION_SERVER);
    auto w = f.MakeFiring("rate_of_fire=\"10\" magazine_capacity=\"-1\"", INPUT_REMOTE_PLAYER);
    w->AdvanceShotTimers(kStep);
    ASSERT_EQ(w->Shoot(1.0f, false, false, nullptr, -1, nullptr, nullptr), 1);
    EXPECT_EQ(w->Shoot(1.0f, false, false, nullptr, -1, nullptr, nullptr), 0);  // at once again: refused
    // With a tolerance of 0.03 s, 0.06 s counts as 0.09 s and falls short of 0.1 s, while 0.09 s
    // counts as 0.12 s and passes. The refused shots must not restart the interval, or the last
    // one would be only 0.03 s old and refused too.
    w->AdvanceShotTimers(kStep);
    w->AdvanceShotTimers(kStep);
    EXPECT_EQ(w->Shoot(1.0f, false, false, nullptr, -1, nullptr, nullptr), 0);  // 0.06 s: more than a frame early
    w->AdvanceShotTimers(kStep);
    EXPECT_EQ(w->Shoot(1.0f, false, false, nullptr, -1, nullptr, nullptr), 1);  // 0.09 s: within a frame
    // A client takes the server's word for the shots of other players.
    SessionManager::SetSessionType(SessionManager::SESSION_CLIENT);
    // No timer was advanced since the last accepted shot, so the server would refuse this one. The
    // session type is looked at when the shot is made, not when the weapon is.
    EXPECT_EQ(w->Shoot(1.0f, false, false, nullptr, -1, nullptr, nullptr), 1);
}

TEST(WeaponFiring, FiringDuringAShellReloadAsksTheReloadToLeave)
{
    WeaponFixture f;
    auto w = f.MakeFiring("magazine_capacity=\"-1\"");
    auto* reload = static_cast<RecordingMode*>(w->AddMode(std::make_unique<RecordingMode>(WS_WM_RELOAD, "reload")));
    // The weapon is put into its reload by hand: the mode is pushed, the change is processed so
    // that it takes over, and only then are the mode number and the shell phase set.
    w->PushWeaponMode(reload);
    w->ProcessModeChange();
    w->SetMode(WS_WM_RELOAD);
    w->SetShellReloadPhase(1);
    WeaponFixture::Frame(*w, true);
    ASSERT_EQ(reload->forced.size(), 1u);
    EXPECT_EQ(reload->forced[0], wsModeBase::WS_LR_SHOOT);
    EXPECT_EQ(w->asks, 0);  // a reload governs the weapon: ShootWeapon does not fire
    reload->can_force_leave = false;
    WeaponFixture::Frame(*w, true);
    // forced keeps its earlier entry, so a size still at 1 means that the second frame made no new
    // request.
    EXPECT_EQ(reload->forced.size(), 1u);  // a mode that cannot be left holds fire
}

TEST(WeaponFiring, TheGarandReloadsOnlyWhenEmpty)
{
    WeaponFixture f;
    auto w = f.MakeFiring("magazine_capacity=\"8\" max_bullets_count=\"-1\"");
    // The rule hangs on the weapon's text name, not on its definition. With an unlimited supply,
    // three rounds of eight still refuse a reload, and only zero allows it.
    w->SetTextName(weapons::kReloadWhenEmptyTextName);
    w->SetRemainingBullets(0, 3);
    EXPECT_FALSE(w->CheckReload(false));
    w->SetRemainingBullets(0, 0);
    EXPECT_TRUE(w->CheckReload(false));
    EXPECT_TRUE(w->GetBarrel(false).flags & wsWeapon::BARREL_WAS_EMPTY);
    auto other = f.MakeFiring("magazine_capacity=\"8\"");
    other->SetRemainingBullets(0, 3);
    EXPECT_FALSE(other->CheckReload(false));  // no spare bullets and a limited supply
}

TEST(WeaponFiring, MagazineUpgradeOnceOnly)
{
    WeaponFixture f;
    auto w = f.MakeFiring("magazine_capacity=\"5\"");
    w->FillMagazine();
    // The return value is 0 when the upgrade is applied and 1 when it is refused. Capacity goes
    // from 5 to 8 and the loaded rounds rise with it; the second call must not make it 11.
    EXPECT_EQ(w->upgradeMagazineCapacity(3), 0);
    EXPECT_EQ(w->GetMagazineCapacity(), 8);
    EXPECT_EQ(w->GetRemainingBullets(0), 8);
    EXPECT_TRUE(w->isMagazineCapacityUpgraded());
    EXPECT_EQ(w->upgradeMagazineCapacity(3), 1);
    EXPECT_EQ(w->GetMagazineCapacity(), 8);
}

}  // namespace
}  // namespace tvk::test

namespace tvk::test {
namespace {

TEST(WeaponReloads, TheDelayedReloadWaitsItsDelayOnceAndSwitchesWhenNothingIsLeft)
{
    struct Case {
        int32_t spare;
        int expected_reloads;
        int expected_change_enters;
    };
    const Case cases[] = {{10, 1, 0}, {0, 0, 1}};
    for (const Case& c : cases) {
        WeaponFixture f;
        RecordingGameHost host;
        host.delayed_reload = 0.1f;
        auto w = f.MakeFiring("magazine_capacity=\"5\" max_bullets_count=\"-1\" auto_reload=\"false\"");
        w->AddMode(std::make_unique<RecordingMode>(WS_WM_RELOAD, "reload"));
        auto* change = static_cast<RecordingMode*>(w->AddMode(std::make_unique<RecordingMode>(WS_WM_CHANGE, "change")));
        w->spare = c.spare;
        // Setting the flag directly starts the wait without a shot being fired. The definition
        // turns auto_reload off, so the request counted below comes from the delayed reload.
        w->GetBarrel(false).flags |= wsWeapon::BARREL_RELOAD_POSSIBLE;
        // Ten frames of 0.05 s are 0.5 s, five times the delay, so a request that repeated would
        // be counted more than once.
        for (int i = 0; i < 10; ++i) WeaponFixture::Frame(*w, false, 0.05f);
        EXPECT_EQ(w->GetReloadRequestCount(), c.expected_reloads) << c.spare;
        EXPECT_EQ(change->enters, c.expected_change_enters) << c.spare;
    }
}

TEST(WeaponReloads, AnEmptyMagazineReloadsByItselfAfterTheWaitWhenTheRulesAllowIt)
{
    WeaponFixture f;
    RecordingGameHost host;
    host.auto_reload = true;
    auto w = f.MakeFiring("magazine_capacity=\"1\" max_bullets_count=\"-1\" rate_of_fire=\"10\"");
    w->AddMode(std::make_unique<RecordingMode>(WS_WM_RELOAD, "reload"));
    w->FillMagazine();
    WeaponFixture::Frame(*w, true, 0.1f);
    ASSERT_EQ(w->asks, 1);
    ASSERT_EQ(w->GetRemainingBullets(0), 0);
    int frames = 0;
    // The limit of 20 frames ends the loop if the reload never comes, and the checks below then
    // fail instead of the test hanging.
    while (w->GetReloadRequestCount() == 0 && frames < 20) {
        WeaponFixture::Frame(*w, false, 0.1f);
        ++frames;
    }
    EXPECT_EQ(w->GetReloadRequestCount(), 1);
    // The third frame only reaches 0.3 s, and the wait has to be exceeded, so the request comes in
    // the fourth.
    EXPECT_EQ(frames, 4);  // more than 0.3 s after the shot
    host.auto_reload = false;
    auto held = f.MakeFiring("magazine_capacity=\"1\" max_bullets_count=\"-1\" rate_of_fire=\"10\"");
    held->AddMode(std::make_unique<RecordingMode>(WS_WM_RELOAD, "reload"));
    held->FillMagazine();
    // Only the first frame pulls the trigger. The nine that follow are 0.9 s, three times the
    // wait, so the missing request is due to the host's rule and not to too little time.
    for (int i = 0; i < 10; ++i) WeaponFixture::Frame(*held, i == 0, 0.1f);
    EXPECT_EQ(held->GetReloadRequestCount(), 0);
}

}  // namespace
}  // namespace tvk::test
