// The reload modes: which clip a reload plays, when the bullets reach the magazine, the blur, the
// crosshair's indicator, and the shotgun's shell-by-shell phases.
#include <gtest/gtest.h>

#include <algorithm>

#include "ClipClock.h"
#include "WeaponFixture.h"
#include "weapons/wsModeCreator.h"
#include "weapons/wsModeReload.h"

namespace tvk::test {
namespace {

// One weapon with its own clip clock. Start asks for a reload as the owner's controller would; the
// tests then step the clock and read hands_log, the names of the clips played, in order.
struct ReloadingWeapon {
    ReloadingWeapon(const std::string& attributes, const std::string& modes, std::map<std::string, float> clips,
              int32_t inputType = INPUT_LOCAL_PLAYER)
        : clock(std::move(clips))
    {
        // Done before Make, which is handed the mode elements and has to find their creators.
        wsModeCreator::RegisterDefaults();
        weapon = fixture.Make(std::string("bullet=\"") + kTestBullet + "\" " + attributes, inputType, modes);
        // Points into the weapon, which keeps ownership. It is null when the weapon has no reload
        // mode, so the first test asserts on it; a shotgun reload passes the cast too.
        reload = dynamic_cast<wsModeReload*>(weapon->GetMode(WS_WM_RELOAD));
    }
    // The reload the owner's controller asks for (manual: the reload key is down).
    void Start(bool manual, bool barrel1 = false)
    {
        // A request left from before would turn an automatic reload into a manual one: the reload
        // key's request is the difference between the two.
        weapon->ClearRequests();
        if (manual) weapon->SetRequest(WS_RQ_RELOAD);
        weapon->Reload(barrel1);
    }

    // Members are destroyed from the last to the first, so the weapon goes before the clock and
    // the fixture it was made with.
    WeaponFixture fixture;
    ClipClock clock;
    std::unique_ptr<TestWeapon> weapon;
    wsModeReload* reload = nullptr;
};

// Clip names and their lengths in seconds. The fill-time test counts back from the 3 s of
// "reload_empty", so a new length here needs a new number there.
const std::map<std::string, float> kReloadClips = {{"reload", 3.0f},      {"reload_last", 3.0f}, {"reload_auto", 3.0f},
                                                  {"reload_empty", 3.0f}, {"reload_quick", 1.0f}, {"reload_2", 2.0f},
                                                  {"reload_L", 2.0f},    {"reload_rail", 2.0f}};

TEST(ReloadMode, TheClipFollowsTheBarrelsFlags)
{
    struct Case {
        const char* what;
        // The first three are the state the barrel and the weapon are in when the reload starts;
        // manual says whether the reload key asked for it.
        bool quick, was_empty, last_shot, manual;
        int32_t remaining;
        bool barrel1;
        const char* clip;
    };
    // The rows also fix which rule wins. With was_empty and last_shot both set, the key decides
    // between "reload_last" and "reload_auto", but a quick reload or the second barrel overrides
    // that same state. Without last_shot, either was_empty or a count of 0 is enough for
    // "reload_empty".
    const Case cases[] = {
        {"manual after the emptying shot", false, true, true, true, 0, false, "reload_last"},
        {"automatic after the emptying shot", false, true, true, false, 0, false, "reload_auto"},
        {"emptied without the last shot", false, true, false, true, 0, false, "reload_empty"},
        {"no bullets left", false, false, false, true, 0, false, "reload_empty"},
        {"bullets left", false, false, false, true, 2, false, "reload"},
        {"quick reload first", true, true, true, true, 0, false, "reload_quick"},
        {"a single weapon's launcher", false, true, true, true, 0, true, "reload_2"},
    };
    for (const Case& c : cases) {
        ReloadingWeapon rig("magazine_capacity=\"5\" max_bullets_count=\"-1\"", "<wsModeReload/>", kReloadClips);
        ASSERT_NE(rig.reload, nullptr);
        rig.weapon->SetQuickReload(c.quick);
        wsWeapon::WeaponData& barrel = rig.weapon->GetBarrel(c.barrel1);
        // The state is written by hand in place of fired shots, and before Start, so that the
        // reload finds it.
        barrel.remaining = c.remaining;
        barrel.last_shot = c.last_shot;
        barrel.SetFlag(wsWeapon::BARREL_WAS_EMPTY, c.was_empty);
        rig.Start(c.manual, c.barrel1);
        // Two frames are needed: the first enters the mode, the second starts the clip. After one
        // frame the log would still be empty.
        rig.clock.Frame(*rig.weapon);
        rig.clock.Frame(*rig.weapon);
        // An assertion that stops the test, because front() on an empty log is undefined.
        ASSERT_FALSE(rig.clock.hands_log.empty()) << c.what;
        EXPECT_EQ(rig.clock.hands_log.front(), c.clip) << c.what;
        // The reload uses up both marks whichever clip it chose, the quick one included. If they
        // stayed, the next reload would again pass for one after an emptying shot.
        EXPECT_FALSE(barrel.last_shot) << c.what;
        EXPECT_FALSE(barrel.flags & wsWeapon::BARREL_WAS_EMPTY) << c.what;
    }
}

TEST(ReloadMode, ATwoHandedWeaponNamesTheSideThatReloadsOrTheCommonClip)
{
    struct Case {
        // Which side may reload. The counts below then give each side the clip name it would use
        // alone.
        bool right, left;
        int32_t right_remaining, left_remaining;
        const char* clip;
    };
    // In the second row the right gun alone would play "reload_empty" (0 left) and the left gun
    // "reload" (2 left). The names differ, so the pair plays "reload"; a choice by the right gun
    // alone would fail here.
    const Case cases[] = {
        {false, true, 5, 2, "reload_L"},  // only the left gun, with bullets left
        {true, true, 0, 2, "reload"},     // both, different names: the common one
        {true, true, 2, 2, "reload"},     // both the same
    };
    for (const Case& c : cases) {
        ReloadingWeapon rig("magazine_capacity=\"5\" magazine_capacity_2=\"5\" max_bullets_count=\"-1\"",
                      "<wsModeReload/>", kReloadClips);
        rig.weapon->SetTwoHandsWeapon(true);
        // With two hands, barrel false is the right gun and barrel true the left one.
        wsWeapon::WeaponData& right = rig.weapon->GetBarrel(false);
        wsWeapon::WeaponData& left = rig.weapon->GetBarrel(true);
        right.remaining = c.right_remaining;
        left.remaining = c.left_remaining;
        // Set by hand, since no frame has run that could work out which side has room for bullets.
        right.SetFlag(wsWeapon::BARREL_RELOAD_POSSIBLE, c.right);
        left.SetFlag(wsWeapon::BARREL_RELOAD_POSSIBLE, c.left);
        rig.Start(true);
        rig.clock.Frame(*rig.weapon);
        rig.clock.Frame(*rig.weapon);
        ASSERT_FALSE(rig.clock.hands_log.empty());
        EXPECT_EQ(rig.clock.hands_log.front(), c.clip) << c.right << c.left;
    }
}

// Without a delay the magazine fills 0.8 s before the clip ends; with one, once it has passed.
TEST(ReloadMode, TheBulletsMoveAtTheDelayPointAndTheBlurComesAndGoes)
{
    struct Case {
        const char* modes;
        // Seconds on the clip's own clock, not since the reload was asked for.
        float fill_time;
    };
    // The first row is 3.0 - 0.8 = 2.2 s into the clip; in the second the attribute's 1.5 s
    // replaces that point.
    const Case cases[] = {{"<wsModeReload/>", 3.0f - 0.8f}, {"<wsModeReload bullet_reload_delay=\"1.5\"/>", 1.5f}};
    for (const Case& c : cases) {
        ReloadingWeapon rig("magazine_capacity=\"5\" max_bullets_count=\"-1\"", c.modes, kReloadClips);
        // An empty magazine selects "reload_empty", whose 3 s the first expected time is built on.
        rig.weapon->GetBarrel(false).remaining = 0;
        rig.weapon->GetBarrel(false).SetFlag(wsWeapon::BARREL_RELOAD_POSSIBLE, true);
        rig.Start(true);
        rig.clock.Frame(*rig.weapon);  // entered
        rig.clock.Frame(*rig.weapon);  // the clip starts
        ASSERT_EQ(rig.clock.hands.name, "reload_empty");
        EXPECT_EQ(rig.weapon->GetActiveModeType(), WS_WM_RELOAD);
        // These are the values the blur is heading for, set as soon as the clip starts; the blend
        // itself may still be on its way.
        EXPECT_FLOAT_EQ(rig.weapon->GetDofBlend().target_start, 1.0f);
        EXPECT_FLOAT_EQ(rig.weapon->GetDofBlend().target_end, 40.0f);
        EXPECT_FLOAT_EQ(rig.weapon->GetDofBlend().target_intensity, 0.5f);
        // The negative value means "not filled yet" and ends the loop once replaced. If the
        // magazine stays short for 100 frames it remains -1, and the comparison below fails.
        float filled_at = -1.0f;
        for (int frame = 0; frame < 100 && filled_at < 0.0f; ++frame) {
            // Read before the frame runs, so the recorded time can miss the real moment by up to
            // one frame. The tolerance of kFrame allows for that.
            const float clip_time = rig.clock.hands.time;
            rig.clock.Frame(*rig.weapon);
            if (rig.weapon->GetRemainingBullets(0) == 5) filled_at = clip_time;
        }
        EXPECT_NEAR(filled_at, c.fill_time, ClipClock::kFrame + 1e-4f) << c.modes;
        rig.clock.FramesUntilIdle(*rig.weapon);
        EXPECT_EQ(rig.weapon->GetActiveMode(), nullptr);
        EXPECT_EQ(rig.weapon->GetActiveModeType(), WS_WM_NORMAL);
        // Once the mode is left, the blur heads back to the scene's own distances.
        EXPECT_FLOAT_EQ(rig.weapon->GetDofBlend().target_start, wsWeapon::s_scene_dof_start);
        EXPECT_FLOAT_EQ(rig.weapon->GetDofBlend().target_end, wsWeapon::s_scene_dof_end);
    }
}

// A remote player's HUD slot would be input type - 3 = -2: only local players report.
TEST(ReloadMode, OnlyALocalPlayersReloadReachesTheCrosshair)
{
    struct Case {
        int32_t input;
        // How many times "start 1" is expected in the crosshair's log over one whole reload.
        size_t starts;
    };
    // The second local player's slot is 4 - 3 = 1, which is the number in "start 1".
    const Case cases[] = {{INPUT_LOCAL_PLAYER + 1, 1}, {INPUT_REMOTE_PLAYER, 0}};
    for (const Case& c : cases) {
        // Declared before the rig, so it outlives the weapon that reports to it.
        RecordingGameHost host;
        ReloadingWeapon rig("magazine_capacity=\"5\" max_bullets_count=\"-1\"", "<wsModeReload/>", kReloadClips, c.input);
        rig.weapon->GetBarrel(false).remaining = 2;
        // The mode is started directly, without a key or a controller, so both owners go through
        // the same steps.
        ASSERT_TRUE(rig.weapon->StartMode(WS_WM_RELOAD));
        rig.clock.FramesUntilIdle(*rig.weapon);
        // The reload itself is the same for both owners, clip and bullets alike; the report to the
        // crosshair is what differs.
        EXPECT_EQ(rig.clock.hands_log, std::vector<std::string>{"reload"}) << c.input;
        EXPECT_EQ(rig.weapon->GetRemainingBullets(0), 5) << c.input;
        // A local player's crosshair also hears the end every frame without an empty magazine.
        EXPECT_EQ(size_t(std::count(host.indicator.begin(), host.indicator.end(), "start 1")), c.starts) << c.input;
        // A minus sign in a line would mean that a negative slot had got through.
        for (const std::string& line : host.indicator) EXPECT_EQ(line.find('-'), std::string::npos) << line;
        if (c.starts == 0) {
            // Nothing at all may arrive for a remote player, not even the repeated end reports.
            EXPECT_TRUE(host.indicator.empty());
        }
    }
}

TEST(ReloadMode, TheReloadKeyReloadsOnlyAMagazineThatIsNotFull)
{
    ReloadingWeapon rig("magazine_capacity=\"5\" max_bullets_count=\"-1\"", "<wsModeReload/>", kReloadClips);
    // With 5 of 5 bullets the key's request is dropped and the count stays at 0. With 3 of 5 the
    // same key raises it to 1.
    rig.weapon->FillMagazine();
    rig.clock.Frame(*rig.weapon, WS_RQ_RELOAD);
    EXPECT_EQ(rig.weapon->GetReloadRequestCount(), 0);
    rig.weapon->GetBarrel(false).remaining = 3;
    rig.clock.Frame(*rig.weapon, WS_RQ_RELOAD);
    EXPECT_EQ(rig.weapon->GetReloadRequestCount(), 1);
    // The accepted request also marks the barrel, which is the mark the two-handed test sets by
    // hand.
    EXPECT_TRUE(rig.weapon->GetBarrel(false).flags & wsWeapon::BARREL_RELOAD_POSSIBLE);
}

// For the shotgun the number in a name is how many shells the clip inserts. "reload_2" here is
// therefore a two-shell insert, not the launcher's reload it names in the first table.
const std::map<std::string, float> kShellClips = {{"reload_start", 0.5f}, {"reload_end", 0.5f},
                                                  {"reload_empty", 0.5f}, {"reload_last", 0.5f},
                                                  {"reload_1", 0.4f},     {"reload_2", 0.6f},
                                                  {"reload_3", 0.9f}};

// Works on a copy, so the shared table stays complete for the other rows. Erasing a name that is
// not there does nothing: a misspelled name would quietly leave the full set.
std::map<std::string, float> ShellClipsLacking(std::initializer_list<const char*> missing)
{
    std::map<std::string, float> clips = kShellClips;
    for (const char* name : missing) clips.erase(name);
    return clips;
}

// At each step the reload takes the largest insert clip that fits the free places and exists, then
// counts again. From 0 of 5 that is three shells, then two.
TEST(ReloadShotgun, InsertClipsFillTheFreePlacesThreeTwoOrOneAtATime)
{
    struct Case {
        int32_t remaining;
        std::map<std::string, float> clips;
        std::vector<std::string> played;
    };
    // With 3 of 5 there are two places free: one "reload_2", or two of "reload_1" where that clip
    // is missing. The third row began with an empty magazine, so it closes with "reload_empty"
    // instead of "reload_end".
    const Case cases[] = {
        {3, kShellClips, {"reload_start", "reload_2", "reload_end"}},
        {3, ShellClipsLacking({"reload_2"}), {"reload_start", "reload_1", "reload_1", "reload_end"}},
        {0, kShellClips, {"reload_start", "reload_3", "reload_2", "reload_empty"}},
        {4, ShellClipsLacking({"reload_3", "reload_2"}), {"reload_start", "reload_1", "reload_end"}},
    };
    for (const Case& c : cases) {
        ReloadingWeapon rig("magazine_capacity=\"5\" max_bullets_count=\"-1\"", "<wsModeReloadShotgun/>", c.clips);
        ASSERT_NE(dynamic_cast<wsModeReloadShotgun*>(rig.reload), nullptr);
        rig.weapon->GetBarrel(false).remaining = c.remaining;
        ASSERT_TRUE(rig.weapon->StartMode(WS_WM_RELOAD));
        const int frames = rig.clock.FramesUntilIdle(*rig.weapon);
        // Bounds the whole reload, so phases that drag on fail even if the clips come in the right
        // order.
        EXPECT_LT(frames, 400) << c.remaining;
        EXPECT_EQ(rig.clock.hands_log, c.played) << c.remaining;
        EXPECT_EQ(rig.weapon->GetRemainingBullets(0), 5) << c.remaining;
        // The phase has to return to 0, or the weapon would still look as if it were in the middle
        // of a shell reload.
        EXPECT_EQ(rig.weapon->GetShellReloadPhase(), 0);
        EXPECT_EQ(rig.weapon->GetActiveModeType(), WS_WM_NORMAL);
    }
}

// One place free and no one-shell clip: the reload goes on to its end clip instead of waiting
// for a shot or a weapon change that may never come.
TEST(ReloadShotgun, NoInsertClipForTheFreePlacesEndsTheReload)
{
    ReloadingWeapon rig("magazine_capacity=\"5\" max_bullets_count=\"-1\"", "<wsModeReloadShotgun/>",
                  ShellClipsLacking({"reload_1"}));
    // "reload_2" and "reload_3" exist, but each inserts more shells than the one free place holds,
    // so neither may play.
    rig.weapon->GetBarrel(false).remaining = 4;
    ASSERT_TRUE(rig.weapon->StartMode(WS_WM_RELOAD));
    const int frames = rig.clock.FramesUntilIdle(*rig.weapon);
    EXPECT_LT(frames, 400);
    EXPECT_EQ(rig.weapon->GetActiveMode(), nullptr);
    // The extra parentheses are needed: the macro would take the comma inside the braces as the
    // start of another argument.
    EXPECT_EQ(rig.clock.hands_log, (std::vector<std::string>{"reload_start", "reload_end"}));
    // No insert clip played, so no shell was added.
    EXPECT_EQ(rig.weapon->GetRemainingBullets(0), 4);
}

TEST(ReloadShotgun, AShotAfterTheFirstSecondCutsTheInsertsShort)
{
    ReloadingWeapon rig("magazine_capacity=\"8\" max_bullets_count=\"-1\"", "<wsModeReloadShotgun/>", kShellClips);
    // Eight free places would take inserts of 3, 3 and 2 shells, which leaves plenty to cut short.
    rig.weapon->GetBarrel(false).remaining = 0;
    ASSERT_TRUE(rig.weapon->StartMode(WS_WM_RELOAD));
    // The mode becomes active during a frame, so GetActiveMode is asked after the first one.
    rig.clock.Frame(*rig.weapon);
    wsModeBase* mode = rig.weapon->GetActiveMode();
    ASSERT_EQ(mode, rig.reload);
    // Without a world the clock stands at 0: the first second never passes.
    EXPECT_FALSE(mode->CanForceLeave());
    while (rig.clock.hands_log.size() < 2) rig.clock.Frame(*rig.weapon);
    // The second clip in the log is the first insert, so the cut comes while shells are still
    // going in.
    ASSERT_EQ(rig.clock.hands_log.back(), "reload_3");
    ASSERT_EQ(rig.weapon->GetShellReloadPhase(), wsModeReloadShotgun::PHASE_INSERT);
    // Called directly, whatever CanForceLeave answers, as that stays false while the clock stands
    // still. What is checked here is how the reload ends once it has been told to.
    mode->PrepareForcedLeave(wsModeBase::WS_LR_SHOOT);
    rig.clock.Frame(*rig.weapon);
    // One frame later the end clip replaces the insert. It is "reload_empty" because the reload
    // began with no shells.
    EXPECT_EQ(rig.clock.hands_log.back(), "reload_empty");
    EXPECT_EQ(rig.weapon->GetShellReloadPhase(), wsModeReloadShotgun::PHASE_END);
    rig.clock.FramesUntilIdle(*rig.weapon);
    EXPECT_EQ(rig.weapon->GetActiveMode(), nullptr);
    // The remaining inserts were skipped, so the magazine cannot have reached 8.
    EXPECT_LT(rig.weapon->GetRemainingBullets(0), 8);
}

}  // namespace
}  // namespace tvk::test
