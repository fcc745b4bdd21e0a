// The weapon input controller: bound actions to request bits, the masks, the mounted weapon's and
// last stand's reduced sets, the change keys' tap and hold, the frame mask, and the frames in
// which nothing is read.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/SessionManager.h"
#include "gui/Gui.h"
#include "support/GuiFixture.h"
#include "weapons/WeaponInputRig.h"
#include "weapons/WeaponRequests.h"

namespace {

using tvk::test::WeaponInputRig;

constexpr uint32_t kShoot = csBaseController::MI_WEAPON_SHOOT;
constexpr uint32_t kAim = csBaseController::MI_WEAPON_AIM;
constexpr uint32_t kReload = csBaseController::MI_WEAPON_RELOAD;
constexpr uint32_t kChange = csBaseController::MI_WEAPON_CHANGE;

struct ActionCase {
    std::vector<std::string> actions;  // pressed together
    uint32_t expected;
    uint32_t mask = 0;
    bool two_hands = false;
    bool mounted = false;
    bool last_stand = false;
    bool launcher = false;
};

std::string Describe(const ActionCase& c)
{
    std::string text;
    for (const std::string& action : c.actions) text += action + " ";
    return text + "mask " + std::to_string(c.mask) + (c.two_hands ? " two-handed" : "") + (c.mounted ? " mounted" : "") +
           (c.last_stand ? " last-stand" : "") + (c.launcher ? " launcher" : "");
}

TEST(WeaponInput, EachActionSetsItsBitUnderItsConditions)
{
    const ActionCase cases[] = {
        {{"Fire"}, WS_RQ_FIRE},
        {{"Fire2"}, WS_RQ_FIRE2},
        {{"Aim"}, WS_RQ_AIM},
        {{"AimHold"}, WS_RQ_AIM_HOLD},
        {{"AimHold2"}, WS_RQ_AIM_HOLD},
        {{"Aim", "AimHold"}, WS_RQ_AIM},
        {{"Reload"}, WS_RQ_RELOAD},
        {{"Reload2"}, WS_RQ_RELOAD},
        {{"ReloadInteract"}, WS_RQ_RELOAD},
        {{"PrimaryWeapon"}, WS_RQ_PRIMARY_WEAPON},
        {{"SecondaryWeapon"}, WS_RQ_SECONDARY_WEAPON},
        {{"Knife"}, WS_RQ_KNIFE},
        {{"TertiaryWeapon"}, WS_RQ_TERTIARY_WEAPON},
        {{"PrimaryWeapon", "SecondaryWeapon", "Knife"}, WS_RQ_PRIMARY_WEAPON},
        {{"Knife", "TertiaryWeapon"}, WS_RQ_KNIFE},
        {{"QuickSwitchPS"}, WS_RQ_PRIMARY_WEAPON},  // no active entry: not index 0
        {{"Grenade+Fire2"}, WS_RQ_GRENADE},
        {{"Grenade+Fire2"}, WS_RQ_FIRE2, 0, true},
        {{"Aim+Fire2"}, WS_RQ_AIM_HOLD},
        {{"Aim+Fire2"}, WS_RQ_FIRE2, 0, true},
        {{"FireGLaunch"}, 0},
        {{"FireGLaunch"}, WS_RQ_FIRE2, 0, false, false, false, true},
        {{"GrenadeAimDual"}, WS_RQ_GRENADE},
        {{"GrenadeAimDual"}, WS_RQ_AIM, 0, true},
        {{"AimDualShoot"}, WS_RQ_AIM_HOLD},
        {{"AimDualShoot2"}, WS_RQ_AIM_HOLD},
        {{"AimDualShoot"}, WS_RQ_FIRE2, 0, true},
        {{"SwitchAuto"}, WS_RQ_SWITCH_AUTO},
        {{"SwitchAuto2"}, WS_RQ_SWITCH_AUTO2},
        {{"SwitchAuto", "SwitchAuto2"}, WS_RQ_SWITCH_AUTO},
        {{"CloseFight"}, WS_RQ_CLOSE_COMBAT},
        {{"CloseFight2"}, WS_RQ_CLOSE_COMBAT},
        {{"HandGrip"}, WS_RQ_HANDGRIP},
        {{"Grenade"}, WS_RQ_GRENADE},
        {{"GrenadePrev"}, WS_RQ_GRENADE_PREV},
        {{"GrenadeNext"}, WS_RQ_GRENADE_NEXT},
        {{"Adrenalin"}, WS_RQ_ADRENALIN},
        {{"AimBreath"}, WS_RQ_AIM_BREATH},
        {{"LockUp"}, WS_RQ_LOCK_UP},
        {{"LockDown"}, WS_RQ_LOCK_DOWN},
        {{"LockLeft"}, WS_RQ_LOCK_LEFT},
        {{"LockRight"}, WS_RQ_LOCK_RIGHT},
        // The shoot mask holds for every fire bit, whichever action asks for it.
        {{"Fire", "Fire2"}, 0, kShoot},
        {{"AimDualShoot"}, 0, kShoot, true},
        {{"AimDualShoot2"}, 0, kShoot, true},
        {{"FireGLaunch"}, 0, kShoot, false, false, false, true},
        {{"Grenade+Fire2"}, 0, kShoot, true},
        {{"Aim+Fire2"}, 0, kShoot, true},
        {{"Grenade+Fire2", "Aim"}, WS_RQ_GRENADE | WS_RQ_AIM, kShoot},
        // The aim mask.
        {{"Aim", "AimHold"}, 0, kAim},
        {{"Aim+Fire2"}, 0, kAim},
        {{"GrenadeAimDual"}, 0, kAim, true},
        {{"AimDualShoot"}, 0, kAim},
        {{"AimDualShoot", "Fire"}, WS_RQ_FIRE2 | WS_RQ_FIRE, kAim, true},
        // The reload mask.
        {{"Reload", "Reload2", "ReloadInteract"}, 0, kReload},
        // The change mask takes the slot keys with it, nothing else.
        {{"PrimaryWeapon", "QuickSwitchPS", "Grenade"}, WS_RQ_GRENADE, kChange},
        // MI_WEAPON: nothing at all.
        {{"Fire", "Aim", "Reload", "Grenade"}, 0, csBaseController::MI_WEAPON},
        // A mounted weapon reads fire, aim and reload only.
        {{"Fire", "Aim", "Reload"}, WS_RQ_FIRE | WS_RQ_AIM | WS_RQ_RELOAD, 0, false, true},
        {{"PrimaryWeapon", "Grenade", "CloseFight", "LockUp", "GrenadeNext", "SwitchAuto"}, 0, 0, false, true},
        // Last stand keeps the knife and the other slots but takes the rest of the fighting.
        {{"PrimaryWeapon"}, 0, 0, false, false, true},
        {{"SecondaryWeapon"}, 0, 0, false, false, true},
        {{"PrimaryWeapon", "Knife"}, WS_RQ_KNIFE, 0, false, false, true},
        {{"CloseFight", "CloseFight2", "Grenade", "GrenadeAimDual"}, 0, 0, false, false, true},
        {{"GrenadeAimDual", "Fire"}, WS_RQ_AIM | WS_RQ_FIRE, 0, true, false, true},
    };
    WeaponInputRig rig;
    for (const ActionCase& c : cases) {
        rig.weapon->SetTwoHandsWeapon(c.two_hands);
        rig.weapon->SetMountedWeapon(c.mounted);
        rig.weapon->launcher = c.launcher;
        rig.player_controller.last_stand = c.last_stand;
        wsWeaponInputController::SetWeaponMaskInput(c.mask);
        for (const std::string& action : c.actions) rig.Press(action);
        EXPECT_EQ(rig.Frame(), c.expected) << Describe(c);
        for (const std::string& action : c.actions) rig.Release(action);
        rig.Frame();
        wsWeaponInputController::ClearWeaponMaskInput(c.mask);
    }
}

TEST(WeaponInput, QuickSwitchGoesToTheOtherOfTheFirstTwoSlots)
{
    WeaponInputRig rig;
    for (const auto& [active, expected] : {std::pair{0, WS_RQ_SECONDARY_WEAPON}, std::pair{1, WS_RQ_PRIMARY_WEAPON}}) {
        rig.holder.active_index = active;
        rig.Press("QuickSwitchPS");
        EXPECT_EQ(rig.Frame(), expected) << active;
        rig.Release("QuickSwitchPS");
        rig.Frame();
    }
}

TEST(WeaponInput, ReloadInteractIsTheLocalPlayersOnly)
{
    WeaponInputRig rig;
    rig.player.SetInputType(INPUT_REMOTE_PLAYER);
    rig.Press("ReloadInteract");
    EXPECT_EQ(rig.Frame(), 0u);
}

TEST(WeaponInput, OneHandedAimDualShootCountsTheAimStatistic)
{
    WeaponInputRig rig;
    tvk::test::StatCounter stats;
    rig.Press("AimDualShoot");
    rig.Frame();
    rig.weapon->SetTwoHandsWeapon(true);
    rig.Release("AimDualShoot");
    rig.Frame();
    rig.Press("AimDualShoot");
    rig.Frame();
    EXPECT_EQ(stats.stats, (std::vector<std::string>{"AimPressed 1"}));
}

TEST(WeaponInput, AButtonBindingReadsOnlyInThePressFrameAndAHeldOneEveryFrame)
{
    WeaponInputRig rig;
    rig.Press("Aim");
    rig.Press("AimHold");
    std::vector<uint32_t> words;
    for (int i = 0; i < 3; ++i) words.push_back(rig.Frame());
    rig.Release("AimHold");
    words.push_back(rig.Frame());
    EXPECT_EQ(words, (std::vector<uint32_t>{WS_RQ_AIM, WS_RQ_AIM_HOLD, WS_RQ_AIM_HOLD, 0}));
}

TEST(WeaponInput, TheWordIsRebuiltEveryFrame)
{
    WeaponInputRig rig;
    rig.weapon->SetRequest(WS_RQ_RELOAD | WS_RQ_FIRE);
    EXPECT_EQ(rig.Frame(), 0u);
}

TEST(WeaponInput, TheFrameMaskTakesExactlyOneFrame)
{
    WeaponInputRig rig;
    rig.Press("AimHold");
    rig.Controller().SetFrameMaskInput(true);
    EXPECT_EQ(rig.Frame(), 0u);
    EXPECT_FALSE(rig.Controller().GetFrameMaskInput());
    EXPECT_EQ(rig.Frame(), WS_RQ_AIM_HOLD);
}

TEST(WeaponInput, NothingIsReadInThirdPersonCombatOrForARemoteHolderOnAClient)
{
    WeaponInputRig rig;
    rig.Press("AimHold");
    rig.holder.third_person_combat = true;
    EXPECT_EQ(rig.Frame(), 0u);
    rig.holder.third_person_combat = false;
    EXPECT_EQ(rig.Frame(), WS_RQ_AIM_HOLD);

    SessionManager::SetSessionType(SessionManager::SESSION_CLIENT);
    EXPECT_EQ(rig.Frame(), WS_RQ_AIM_HOLD);  // the client's own player
    rig.player.SetInputType(INPUT_AI);
    EXPECT_EQ(rig.Frame(), 0u);
    SessionManager::ResetSessionType();
}

TEST(WeaponInput, NothingIsReadWhileTheGuiHoldsTheControls)
{
    WeaponInputRig rig;
    tvk::test::GuiFixture gui;
    tvk::GuiHost::Install(&rig.host);  // the fixture's host has no input
    GuiPage* page = gui.AddPage(R"(<page name="p"/>)");
    gui.gui->SetCurrentPage(page, false, true);
    rig.Press("AimHold");
    EXPECT_EQ(rig.Frame(), 0u);
    gui.gui->SetCurrentPage(static_cast<GuiPage*>(nullptr), true, true);
    EXPECT_EQ(rig.Frame(), 0u);  // 33 ms after the page let go
    for (int i = 0; i < 5; ++i) rig.Frame();
    EXPECT_EQ(rig.Frame(), WS_RQ_AIM_HOLD);  // more than 200 ms after
    // A holder that is not a local player is not held off.
    gui.gui->SetCurrentPage(page, false, true);
    rig.player.SetInputType(INPUT_AI);
    EXPECT_EQ(rig.Frame(), WS_RQ_AIM_HOLD);
    tvk::GuiHost::Install(&gui.host);
}

// ---- The change keys ---------------------------------------------------------------------------

// Holds the action for `frames` frames and releases it; the words of every frame, the release's
// frame last.
std::vector<uint32_t> HoldFor(WeaponInputRig& rig, const char* action, int frames)
{
    std::vector<uint32_t> words;
    rig.Press(action);
    for (int i = 0; i < frames; ++i) words.push_back(rig.Frame());
    rig.Release(action);
    words.push_back(rig.Frame());
    return words;
}

// The frames of the hold in which the word was not 0.
std::vector<int> FramesWithRequests(const std::vector<uint32_t>& words, uint32_t bit)
{
    std::vector<int> frames;
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] & bit) frames.push_back(int(i));
    return frames;
}

TEST(WeaponInputChange, ATapChangesOnReleaseAndNotBefore)
{
    WeaponInputRig rig;
    rig.holder.weapon_in_slot0 = true;
    const std::vector<uint32_t> next = HoldFor(rig, "ChangeNext", 6);  // about 200 ms
    EXPECT_EQ(next, (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, WS_RQ_CHANGE_NEXT}));
    const std::vector<uint32_t> prev = HoldFor(rig, "ChangePrev2", 6);
    EXPECT_EQ(prev, (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, WS_RQ_CHANGE_PREV}));
}

TEST(WeaponInputChange, AHoldAsksForSlotZeroEveryFrameAndTheReleaseForNothing)
{
    WeaponInputRig rig;
    rig.holder.weapon_in_slot0 = true;
    // The press is timed from its first frame; 10 frames later 330 ms have passed.
    const std::vector<uint32_t> words = HoldFor(rig, "ChangeNext", 13);
    EXPECT_EQ(FramesWithRequests(words, WS_RQ_PRIMARY_WEAPON), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(words.back(), 0u);
    EXPECT_FALSE(rig.Controller().IsChangeNextHeld());
}

TEST(WeaponInputChange, WithSlotZeroEmptyTheTapTimerRestarts)
{
    WeaponInputRig rig;
    // 10 frames reach 300 ms and restart the timer; 5 more stay within a tap.
    const std::vector<uint32_t> words = HoldFor(rig, "ChangeNext", 16);
    EXPECT_TRUE(FramesWithRequests(words, ~0u) == std::vector<int>{16});
    EXPECT_EQ(words.back(), WS_RQ_CHANGE_NEXT);
}

TEST(WeaponInputChange, NextAndPreviousTogetherCountAsNext)
{
    WeaponInputRig rig;
    rig.Press("ChangePrev");
    rig.Press("ChangeNext");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(rig.Frame(), 0u);
    EXPECT_TRUE(rig.Controller().IsChangeNextHeld());
    EXPECT_FALSE(rig.Controller().IsChangePrevHeld());
    rig.Release("ChangePrev");
    rig.Release("ChangeNext");
    EXPECT_EQ(rig.Frame(), WS_RQ_CHANGE_NEXT);
}

TEST(WeaponInputChange, LastStandAndTheChangeMaskForgetThePress)
{
    for (bool last_stand : {true, false}) {
        WeaponInputRig rig;
        rig.Press("ChangeNext");
        rig.Frame();
        EXPECT_TRUE(rig.player.GetWeaponChangePress().timed);
        if (last_stand) rig.player_controller.last_stand = true;
        else wsWeaponInputController::SetWeaponMaskInput(kChange);
        EXPECT_EQ(rig.Frame(), 0u);
        EXPECT_FALSE(rig.player.GetWeaponChangePress().timed) << last_stand;
        EXPECT_FALSE(rig.Controller().IsChangeNextHeld());
        rig.Release("ChangeNext");
        EXPECT_EQ(rig.Frame(), 0u) << last_stand;
    }
}

TEST(WeaponInputChange, ThePressSurvivesAWeaponChange)
{
    WeaponInputRig rig;
    rig.holder.weapon_in_slot0 = true;
    auto pistol = rig.MakeWeapon();
    rig.Press("ChangeNext");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rig.Frame(), 0u);
    // The pistol becomes the active weapon while the key stays down: the hold goes on from the
    // press on the rifle.
    std::vector<uint32_t> words;
    for (int i = 0; i < 6; ++i) words.push_back(rig.Frame(pistol.get()));
    EXPECT_EQ(FramesWithRequests(words, WS_RQ_PRIMARY_WEAPON), (std::vector<int>{5}));
}

// The press time is the platform tick compared by unsigned difference: a float of the tick loses
// whole frames once the uptime is large, and a press timed just before the tick wraps would never
// reach 300 ms.
TEST(WeaponInputChange, TheHoldRuleIsExactAtAnyUptimeAndAcrossTheWrap)
{
    for (uint32_t start : {1000u, 3000000000u, 0xFFFFFF00u}) {
        WeaponInputRig rig(start);
        rig.holder.weapon_in_slot0 = true;
        const std::vector<uint32_t> hold = HoldFor(rig, "ChangeNext", 11);
        EXPECT_EQ(FramesWithRequests(hold, WS_RQ_PRIMARY_WEAPON), (std::vector<int>{10})) << start;
        const std::vector<uint32_t> tap = HoldFor(rig, "ChangeNext", 9);
        EXPECT_EQ(FramesWithRequests(tap, ~0u), (std::vector<int>{9})) << start;
        EXPECT_EQ(tap.back(), WS_RQ_CHANGE_NEXT) << start;
    }
}

}  // namespace
