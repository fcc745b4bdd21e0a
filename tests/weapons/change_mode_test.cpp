// The weapon change mode: which requests change the weapon and to what, the put-away it waits
// for, a change during a reload, and an owner that is not a local player.
#include <gtest/gtest.h>

#include "HandlingRig.h"
#include "weapons/wsModeChangeWeapon.h"

namespace tvk::test {
namespace {

// Runs a request and then quiet frames until the weapon is idle; the switches the inventory saw.
std::vector<std::string> ChangeOn(HandlingRig& rig, uint32_t requests)
{
    rig.clock.Frame(*rig.weapon, requests);
    rig.clock.FramesUntilIdle(*rig.weapon);
    return rig.answers.switches;
}

TEST(ChangeMode, RequestsChangeToTheAskedItemOrAreRefused)
{
    using Switches = std::vector<std::string>;
    struct Case {
        const char* what;
        uint32_t requests;
        Switches expect;
        int32_t active_index = 0;
        int32_t item_count = 3;
        bool can_change = true;
        bool last_stand = false;
    };
    const Case cases[] = {
        {"next", WS_RQ_CHANGE_NEXT, {"next"}},
        {"previous", WS_RQ_CHANGE_PREV, {"previous"}},
        {"next and previous in one frame: forward", WS_RQ_CHANGE_NEXT | WS_RQ_CHANGE_PREV, {"next"}},
        {"the secondary slot", WS_RQ_SECONDARY_WEAPON, {"slot 1"}},
        {"the first slot bit wins", WS_RQ_TERTIARY_WEAPON | WS_RQ_SECONDARY_WEAPON, {"slot 1"}},
        {"the slot already held", WS_RQ_PRIMARY_WEAPON, {}},
        {"the knife past a list of three", WS_RQ_KNIFE, {}},
        {"the knife in a list of four", WS_RQ_KNIFE, {"slot 3"}, 0, 4},
        {"no change request", WS_RQ_AIM_BREATH | WS_RQ_LOCK_LEFT, {}},
        {"the inventory refuses", WS_RQ_CHANGE_NEXT, {}, 0, 3, false},
        {"the owner is in its last stand", WS_RQ_CHANGE_NEXT, {}, 0, 3, true, true},
    };
    for (const Case& c : cases) {
        HandlingRig rig;
        rig.answers.active_index = c.active_index;
        rig.answers.item_count = c.item_count;
        rig.answers.can_change = c.can_change;
        rig.answers.last_stand = c.last_stand;
        EXPECT_EQ(ChangeOn(rig, c.requests), c.expect) << c.what;
        EXPECT_EQ(rig.weapon->GetActiveModeType(), WS_WM_NORMAL) << c.what;
        const bool changed = !c.expect.empty();
        EXPECT_EQ(rig.clock.hands_log, changed ? std::vector<std::string>{"hide"} : std::vector<std::string>{})
            << c.what;
    }
}

TEST(ChangeMode, TheChangeWaitsForThePutAway)
{
    HandlingRig rig;
    auto* change = rig.ModeOf<wsModeChangeWeapon>(WS_WM_CHANGE);
    ASSERT_NE(change, nullptr);
    rig.clock.Frame(*rig.weapon, WS_RQ_SECONDARY_WEAPON);
    EXPECT_EQ(rig.weapon->GetActiveMode(), change);
    EXPECT_EQ(rig.weapon->GetActiveModeType(), WS_WM_CHANGE);
    EXPECT_EQ(rig.weapon->GetFovBlend().target, wsModeBase::kDefaultFov);
    // The "hide" clip lasts 0.3 s: six frames of 0.05 s.
    rig.Frames(5);
    EXPECT_TRUE(rig.answers.switches.empty()) << "still putting the weapon away";
    EXPECT_EQ(change->GetState(), wsModeBase::WS_MS_ACTIVE);
    rig.Frames(2);
    EXPECT_EQ(rig.answers.switches, std::vector<std::string>{"slot 1"});
    EXPECT_EQ(rig.weapon->GetActiveMode(), nullptr) << "the change empties the stack";
    EXPECT_EQ(change->GetWeaponSlot(), -1) << "the slot is used up";
}

TEST(ChangeMode, ARunningAimLeavesAtOnce)
{
    HandlingRig rig;
    wsModeBase* aim = rig.weapon->GetModeAim();
    ASSERT_NE(aim, nullptr);
    rig.Frames(1, WS_RQ_AIM);
    rig.Frames(20);
    ASSERT_EQ(rig.weapon->GetActiveMode(), aim);
    rig.clock.Frame(*rig.weapon, WS_RQ_CHANGE_NEXT);
    EXPECT_EQ(aim->GetState(), wsModeBase::WS_MS_INACTIVE);
    EXPECT_FALSE(rig.weapon->IsWeaponModeOnStack(aim));
    EXPECT_EQ(rig.weapon->GetActiveModeType(), WS_WM_CHANGE);
    rig.clock.FramesUntilIdle(*rig.weapon);
    EXPECT_EQ(rig.answers.switches, std::vector<std::string>{"next"});
}

// The weapon resets before the change looks at its hands: the reload is cut and this request is
// used up; once the reload's clip is over the next request changes.
TEST(ChangeMode, AChangeDuringAReloadCutsTheReloadAndIsDropped)
{
    HandlingRig rig;
    rig.weapon->SetRemainingBullets(0, 2);
    rig.StartReload();
    ASSERT_EQ(rig.weapon->GetActiveModeType(), WS_WM_RELOAD);
    ASSERT_TRUE(rig.clock.HandsRunning());
    rig.clock.Frame(*rig.weapon, WS_RQ_CHANGE_NEXT);
    EXPECT_EQ(rig.weapon->GetActiveMode(), nullptr);
    EXPECT_EQ(rig.weapon->GetActiveModeType(), WS_WM_NORMAL);
    while (rig.clock.HandsRunning()) rig.clock.Frame(*rig.weapon);
    EXPECT_TRUE(rig.answers.switches.empty());
    EXPECT_EQ(ChangeOn(rig, WS_RQ_CHANGE_NEXT), std::vector<std::string>{"next"});
}

// A weapon that ran dry changes to one with ammunition; the mark does not outlive the change.
TEST(ChangeMode, ARunDryWeaponChangesToAUsableOne)
{
    HandlingRig rig;
    auto* change = rig.ModeOf<wsModeChangeWeapon>(WS_WM_CHANGE);
    ASSERT_NE(change, nullptr);
    change->SwitchToUsableWeapon();
    ASSERT_TRUE(rig.weapon->StartMode(WS_WM_CHANGE));
    rig.clock.FramesUntilIdle(*rig.weapon);
    EXPECT_EQ(rig.answers.switches, std::vector<std::string>{"usable"});
    EXPECT_FALSE(change->IsUsable());
}

// The weapon's own change when the magazine and every spare round are gone goes to a weapon
// that still has ammunition.
TEST(ChangeMode, AWeaponOutOfEveryRoundChangesToAUsableOne)
{
    RecordingGameHost rules;
    rules.delayed_reload = 0.1f;
    HandlingRig rig;
    rig.weapon->spare = 0;
    rig.weapon->SetRemainingBullets(0, 0);
    rig.weapon->GetBarrel(false).SetFlag(wsWeapon::BARREL_RELOAD_POSSIBLE, true);
    rig.Frames(4);
    EXPECT_EQ(rig.weapon->GetActiveModeType(), WS_WM_CHANGE);
    rig.clock.FramesUntilIdle(*rig.weapon);
    EXPECT_EQ(rig.answers.switches, std::vector<std::string>{"usable"});
}

// A remote player's weapon has nothing to put away: it changes as the mode enters, and only
// then, not a second time in the same frame.
TEST(ChangeMode, AnOwnerThatIsNotALocalPlayerChangesOncePerRequest)
{
    HandlingRig rig(INPUT_REMOTE_PLAYER);
    rig.clock.Frame(*rig.weapon, WS_RQ_SECONDARY_WEAPON);
    EXPECT_TRUE(rig.answers.switches.empty()) << "pushed: the mode enters at the end of the frame";
    rig.Frames(1);
    EXPECT_EQ(rig.answers.switches, std::vector<std::string>{"slot 1"});
    EXPECT_TRUE(rig.clock.hands_log.empty()) << "no put-away";
    rig.Frames(3);
    EXPECT_EQ(rig.answers.switches, std::vector<std::string>{"slot 1"});
    rig.clock.Frame(*rig.weapon, WS_RQ_CHANGE_PREV);
    rig.Frames(1);
    EXPECT_EQ(rig.answers.switches, (std::vector<std::string>{"slot 1", "previous"}));
}

// The weapon the switch takes up is drawn for a local player (its show clip, the view back to the
// default field of view it had narrowed); another owner's is not.
TEST(ChangeMode, TheWeaponTakenUpIsDrawnForALocalPlayer)
{
    for (const int32_t input : {int32_t(INPUT_LOCAL_PLAYER), int32_t(INPUT_REMOTE_PLAYER)}) {
        const bool local = input == INPUT_LOCAL_PLAYER;
        SCOPED_TRACE(local ? "local player" : "remote player");
        HandlingRig rig(input);
        std::unique_ptr<TestWeapon> pistol = rig.fixture.Make("magazine_capacity=\"5\"", input, kHandlingModes);
        pistol->ChangeFOV(0.5f, 1.0f);
        rig.answers.active_item = pistol.get();
        EXPECT_EQ(ChangeOn(rig, WS_RQ_SECONDARY_WEAPON), std::vector<std::string>{"slot 1"});
        EXPECT_EQ(pistol->GetFovBlend().target == wsWeapon::kDefaultViewFov, local);
    }
}

}  // namespace
}  // namespace tvk::test
