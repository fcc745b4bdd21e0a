// The held weapon's frame and what resets it: modes run through the frame, only the inventory's
// active weapon fires and changes its stack, the lock steering's latches, the crosshair, a weapon
// change and a reset.
#include <gtest/gtest.h>

#include "TestModes.h"
#include "WeaponFixture.h"
#include "actors/Actor.h"
#include "actors/ActorProperties.h"
#include "script/GameParams.h"
#include "weapons/WeaponInHand.h"
#include "weapons/WeaponPlayerHost.h"

namespace tvk::test {
namespace {

// Ten of these steps make 0.3 s, which is enough for the view blend that a reset starts to have
// ended.
constexpr float kFrameStep = 0.03f;

// Stands in for the player's side of the weapon code. Questions are answered from the public
// fields, which a test sets at will, and every switch is written to one list as a string, so a
// single comparison checks which calls came, with which arguments and in which order.
class RecordingPlayerHost : public WeaponPlayerHost {
public:
    RecordingPlayerHost() { Install(this); }
    ~RecordingPlayerHost() override { Install(nullptr); }
    // A copy would never be installed, yet its destructor would clear the installed host, so
    // copying is off.
    RecordingPlayerHost(const RecordingPlayerHost&) = delete;
    RecordingPlayerHost& operator=(const RecordingPlayerHost&) = delete;

    bool HasInventory(ControllableObject*) override { return true; }
    wsItem* GetActiveItem(ControllableObject*) override { return active; }
    void SwitchGrenade(ControllableObject*, bool next) override { calls.push_back(next ? "grenade next" : "grenade prev"); }
    // With entries = 2, indices 0 and 1 exist, while 5 and -1 do not.
    bool HasWeaponEntry(ControllableObject*, int32_t index) override { return index >= 0 && index < entries; }
    void SwitchWeapon(ControllableObject*, int32_t index) override { calls.push_back("weapon " + std::to_string(index)); }
    void SwitchToUsableWeapon(ControllableObject*) override { calls.push_back("usable"); }
    void SwitchToItem(ControllableObject*, bool forward) override { calls.push_back(forward ? "next" : "prev"); }
    bool IsShootingGallery(ControllableObject*) override { return gallery; }

    // Borrowed from the test. Until it is set no weapon is the active item, and a weapon that is
    // not the active item neither fires nor enters a pushed mode during its frame.
    wsItem* active = nullptr;
    int32_t entries = 0;
    bool gallery = false;
    std::vector<std::string> calls;
};

// A lock mode that records the directions it was steered to.
struct LockMode : RecordingMode {
    // Takes the weapon's lock mode slot, so the steering's searches end up in a list instead of
    // looking for real targets.
    LockMode() : RecordingMode(WS_WM_LOCK, "lock") {}
    void FindTarget(uint32_t direction) override { found.push_back(direction); }
    std::vector<uint32_t> found;
};

// A mode that asks for a hidden crosshair and counts its deactivations, which lets a test tell the
// modes a reset touched from those it left alone.
struct HiddenMode : RecordingMode {
    explicit HiddenMode(uint32_t type) : RecordingMode(type, "hidden") {}
    bool IsHiddenWeapon() override { return true; }
    int deactivations = 0;
    void OnWeaponDeactivate() override { ++deactivations; }
};

// The test's mode takes the place of the weapon's own mode of its type.
template <class Mode, class... Args>
Mode* AddTestMode(wsWeapon& weapon, Args... args)
{
    // AddMode takes ownership and returns the mode as its base type. The cast holds because the
    // object was created as a Mode right here, and the pointer is good only while the weapon keeps
    // that mode.
    return static_cast<Mode*>(weapon.AddMode(std::make_unique<Mode>(args...)));
}

TEST(WeaponFrame, AModePushedOnItsRequestEntersInTheSameFrame)
{
    WeaponFixture f;
    auto w = f.Make("");
    RecordingMode* aim = AddTestMode<RecordingMode>(*w, WS_WM_AIM, "aim", WS_RQ_AIM);
    // The push comes from inside AdvanceTime, at the moment the mode is offered its request, so
    // one frame has to cover the offer, the push and the entry.
    aim->pushInto = [&](wsModeBase* mode) { w->PushWeaponMode(mode); };
    w->ClearRequests();
    w->SetRequest(WS_RQ_AIM);
    w->AdvanceTime(kFrameStep);
    EXPECT_EQ(w->GetActiveMode(), aim);
    EXPECT_EQ(aim->enters, 1);
    // Checked with an assertion that stops the test, since the next line reads element 0.
    ASSERT_EQ(aim->offered.size(), 1u);
    EXPECT_EQ(aim->offered[0], WS_RQ_AIM);
}

TEST(WeaponFrame, AHeldWeaponThatIsNotTheActiveItemAdvancesItsModesButNeitherFiresNorChanges)
{
    WeaponFixture f;
    RecordingPlayerHost host;
    auto w = f.MakeFiring("rate_of_fire=\"10\" magazine_capacity=\"-1\"");
    auto other = f.Make("");
    RecordingMode* aim = AddTestMode<RecordingMode>(*w, WS_WM_AIM, "aim", WS_RQ_AIM);
    aim->pushInto = [&](wsModeBase* mode) { w->PushWeaponMode(mode); };

    // The weapon has an owner's inventory to ask, but a different item is active there.
    host.active = other.get();
    // The same two requests are repeated for ten frames. Only the first offers the aim request to
    // the mode, because from then on its push is pending, and the fire request leads to no shot in
    // any of them.
    for (int frame = 0; frame < 10; ++frame) {
        w->ClearRequests();
        w->SetRequest(WS_RQ_AIM | WS_RQ_FIRE);
        w->AdvanceTime(kFrameStep);
    }
    EXPECT_EQ(aim->offered.size(), 1u);  // offered until its push is pending
    EXPECT_EQ(w->GetActiveMode(), nullptr);  // the push waits
    EXPECT_EQ(w->GetPushWeaponModeType(), WS_WM_AIM);
    EXPECT_EQ(w->asks, 0);

    host.active = w.get();
    // The first frame as the active item spends itself on letting the pending mode enter. The shot
    // is asked for in the second, so the two frames must stay separate.
    WeaponFixture::Frame(*w, true, kFrameStep);
    EXPECT_EQ(w->GetActiveMode(), aim);
    EXPECT_EQ(w->asks, 0);  // a mode entering holds the shot
    WeaponFixture::Frame(*w, true, kFrameStep);
    EXPECT_EQ(w->asks, 1);
}

TEST(WeaponFrame, TheGrenadeKeysSwitchTheInventorysGrenadeKind)
{
    WeaponFixture f;
    RecordingPlayerHost host;
    auto w = f.Make("");
    host.active = w.get();
    w->SetRequest(WS_RQ_GRENADE_NEXT);
    w->AdvanceTime(kFrameStep);
    // Requests add up until they are cleared. Without this the second frame would still carry the
    // request for the next grenade and the list would hold an extra entry.
    w->ClearRequests();
    w->SetRequest(WS_RQ_GRENADE_PREV);
    w->AdvanceTime(kFrameStep);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"grenade next", "grenade prev"}));
}

TEST(WeaponLock, EachPushOfTheStickSwitchesTheTargetOnce)
{
    WeaponFixture f;
    auto w = f.Make("");
    LockMode* lock = AddTestMode<LockMode>(*w);
    // The latches are static and shared by all weapons, so they are reset before the test and
    // again at its end. Otherwise a stick left pushed in one test would swallow the first push of
    // another.
    wsWeapon::ResetLockLatches();
    // This call must not latch either: the first step below pushes the same 0.8 and still has to
    // find a target.
    w->ChangeLockedTarget(0.8f, 0.0f);  // no lock mode active: nothing
    EXPECT_TRUE(lock->found.empty());
    w->PushWeaponMode(lock);
    w->ProcessModeChange();
    ASSERT_EQ(w->GetActiveMode(), lock);

    struct Step {
        float x, y;
        std::vector<uint32_t> found;  // what this call found
    };
    // The rows are one continuous stick movement, so each depends on the latches left by the rows
    // before and they cannot be reordered. At most one axis searches per call, the horizontal one
    // first. A push of 0.6 is enough to search, 0.3 still holds the latch and 0.05 releases it.
    // Jumping from 0.8 to -0.8 costs one call for the release before the left search comes.
    const Step steps[] = {
        {0.8f, 0.0f, {WS_RQ_LOCK_RIGHT}},
        {0.8f, 0.0f, {}},                   // held: latched
        {0.3f, 0.0f, {}},                   // still above the release
        {0.05f, 0.0f, {}},                  // released
        {0.8f, 0.9f, {WS_RQ_LOCK_RIGHT}},   // the horizontal search leaves the vertical axis alone
        {0.8f, 0.9f, {WS_RQ_LOCK_UP}},      // horizontal latched: now the vertical
        {-0.8f, 0.9f, {}},                  // horizontal release from the right
        {-0.8f, -0.9f, {WS_RQ_LOCK_LEFT}},  // the vertical axis waits a call
        {-0.8f, -0.9f, {}},                 // and only releases its latch now
        {-0.8f, -0.9f, {WS_RQ_LOCK_DOWN}},
        {0.0f, 0.0f, {}},
        {0.0f, -0.6f, {WS_RQ_LOCK_DOWN}},
    };
    int index = 0;
    for (const Step& step : steps) {
        // Emptied for each step, so an empty expectation means that this very call searched for
        // nothing.
        lock->found.clear();
        w->ChangeLockedTarget(step.x, step.y);
        EXPECT_EQ(lock->found, step.found) << "call " << index;
        ++index;
    }
    wsWeapon::ResetLockLatches();
}

TEST(WeaponCursor, TheCrosshairHidesAsTheActiveModeOrTheDefinitionSays)
{
    WeaponFixture f;
    RecordingPlayerHost host;
    auto w = f.Make("");
    EXPECT_FALSE(w->IsHiddenCursor(true));
    w->SetHiddenCursor(true);
    EXPECT_TRUE(w->IsHiddenCursor(false));
    // The gallery overrides the definition's hidden crosshair.
    host.gallery = true;
    EXPECT_FALSE(w->IsHiddenCursor(false));
    host.gallery = false;
    w->SetHiddenCursor(false);

    // The definition's flag is off again, so from here on only the active mode can hide the
    // crosshair.
    HiddenMode* aim = AddTestMode<HiddenMode>(*w, WS_WM_AIM);
    HiddenMode* rest = AddTestMode<HiddenMode>(*w, WS_WM_REST);
    w->PushWeaponMode(aim);
    w->ProcessModeChange();
    // The argument decides whether the active mode has a say: the same aim hides the crosshair
    // with true and not with false.
    EXPECT_TRUE(w->IsHiddenCursor(true));
    EXPECT_FALSE(w->IsHiddenCursor(false));
    // Takes the aim off first, so the resting mode is the only one stacked. It also asks for a
    // hidden crosshair, and is overruled because of its type.
    w->GetModeStack().Clear();
    w->PushWeaponMode(rest);
    w->ProcessModeChange();
    EXPECT_FALSE(w->IsHiddenCursor(true));  // resting shows the crosshair
}

TEST(WeaponChange, TheChangeSwitchesTheInventoryAndResetsTheWeapon)
{
    WeaponFixture f;
    RecordingPlayerHost host;
    host.entries = 2;
    auto w = f.Make("");
    host.active = w.get();
    HiddenMode* aim = AddTestMode<HiddenMode>(*w, WS_WM_AIM);
    HiddenMode* idle = AddTestMode<HiddenMode>(*w, WS_WM_RUN);
    w->PushWeaponMode(aim);
    w->ProcessModeChange();
    w->SetMode(WS_WM_AIM);
    w->SetRequest(WS_RQ_FIRE);
    w->SetHandGripMode(true);
    // With 0 as the second argument the view reaches 0.35 within the single frame that follows.
    w->ChangeFOV(0.35f, 0.0f);
    w->AdvanceTime(kFrameStep);
    ASSERT_NEAR(w->GetFov(), 0.35f, 1e-6f);

    // Two entries exist, so index 1 is switched to directly. The missing entry 5 leads to a usable
    // weapon only when the last argument is true, and -1 steps through the items instead of naming
    // one.
    w->ChangeWeapon(true, 1, false);
    w->ChangeWeapon(false, 5, true);   // no entry 5: a usable weapon
    w->ChangeWeapon(false, -1, false);  // the previous item
    w->ChangeWeapon(true, 5, false);   // no entry, not usable: nothing
    EXPECT_EQ(host.calls, (std::vector<std::string>{"weapon 1", "usable", "prev"}));
    // From here on each value set up before the changes is checked to be back at its default: the
    // mode, the stack, the requests, the grip and the view.
    EXPECT_EQ(w->GetActiveMode(), nullptr);
    EXPECT_TRUE(w->GetModeStack().GetStack().empty());
    EXPECT_EQ(w->GetActiveModeType(), 0u);
    EXPECT_EQ(w->GetRequests(), 0u);
    EXPECT_FALSE(w->IsHandGripMode());
    EXPECT_FLOAT_EQ(w->GetFov(), wsWeapon::kDefaultViewFov);
    // Four calls give four deactivations, so even the last one, which switched nothing, reset the
    // weapon. The second mode was never pushed and is counted all the same.
    EXPECT_EQ(aim->deactivations, 4);  // every listed mode, each change
    EXPECT_EQ(idle->deactivations, 4);
}

TEST(WeaponChange, AResetDeactivatesTheStackedModesAndBlendsTheViewBack)
{
    WeaponFixture f;
    auto w = f.Make("");
    HiddenMode* aim = AddTestMode<HiddenMode>(*w, WS_WM_AIM);
    HiddenMode* idle = AddTestMode<HiddenMode>(*w, WS_WM_RUN);
    w->PushWeaponMode(aim);
    w->ProcessModeChange();
    w->ChangeFOV(0.35f, 0.0f);
    w->AdvanceTime(kFrameStep);

    // Unlike a weapon change, a plain reset reaches only the modes on the stack, so the mode that
    // was added but not pushed stays at 0.
    w->ResetWeapon(true, true, false);
    EXPECT_EQ(aim->deactivations, 1);  // on the stack
    EXPECT_EQ(idle->deactivations, 0);
    EXPECT_EQ(aim->GetState(), wsModeBase::WS_MS_INACTIVE);
    EXPECT_EQ(w->GetActiveMode(), nullptr);
    EXPECT_FLOAT_EQ(w->GetOffsetBlend().seconds, 0.2f);
    // No frame has run since the reset, so the blend has only been started and the view is not
    // back yet.
    EXPECT_TRUE(w->GetFovBlend().IsRunning());
    for (int frame = 0; frame < 10; ++frame) w->AdvanceTime(kFrameStep);
    EXPECT_NEAR(w->GetFov(), wsWeapon::kDefaultViewFov, 1e-5f);

    w->ChangeFOV(0.35f, 0.0f);
    w->AdvanceTime(kFrameStep);
    w->ResetWeapon(false, false, true);  // no blend: straight back
    // Read without a frame in between: the view has to be back as soon as the reset returns.
    EXPECT_FLOAT_EQ(w->GetFov(), wsWeapon::kDefaultViewFov);
    EXPECT_FALSE(w->GetFovBlend().IsRunning());
}

TEST(WeaponPickup, AnActorStrikingOrReloadingCannotPickUp)
{
    WeaponFixture f;
    auto held = f.Make("");
    auto lying = f.Make("");
    Actor actor;
    // The weapon lying on the ground is the one asked, but the answer depends on the weapon in
    // hand, and there is none yet.
    EXPECT_FALSE(lying->IsPickupItemBlocked(&actor));  // no weapon in hand
    WeaponInHand hand(held.get());
    const struct {
        uint32_t type;
        bool blocked;
    } cases[] = {{WS_WM_RELOAD, true}, {WS_WM_CLOSE_COMBAT, true}, {WS_WM_AIM, false}, {WS_WM_SPRINT, false}};
    for (const auto& c : cases) {
        RecordingMode* mode = AddTestMode<RecordingMode>(*held, c.type, "mode");
        // Each case starts from an empty stack, so the answer comes from this case's mode and not
        // from one left by the case before.
        held->GetModeStack().Clear();
        held->PushWeaponMode(mode);
        held->ProcessModeChange();
        EXPECT_EQ(lying->IsPickupItemBlocked(&actor), c.blocked) << c.type;
    }
    // The weapon stays in hand. Only its mode is gone, and that alone lifts the block.
    held->GetModeStack().Clear();
    EXPECT_FALSE(lying->IsPickupItemBlocked(&actor));
}

TEST(WeaponAim, OnlyALocalPlayerWhoDoesNotSprintAimsAnUnmountedWeaponThatAllowsIt)
{
    WeaponFixture f;
    auto w = f.Make("");
    EXPECT_TRUE(w->CanAim());
    w->sprinting = true;
    // Setting the flag changes nothing by itself, as CanAim answers from what the last frame read.
    // The mounted flag further down counts at once.
    w->AdvanceTime(kFrameStep);  // the frame reads the sprint
    EXPECT_FALSE(w->CanAim());
    w->sprinting = false;
    w->AdvanceTime(kFrameStep);
    EXPECT_TRUE(w->CanAim());
    w->SetMountedWeapon(true);
    EXPECT_FALSE(w->CanAim());
    // Fresh weapons are used for the last two conditions, because the first one is mounted by now
    // and would refuse in any case.
    EXPECT_FALSE(f.Make("", INPUT_AI)->CanAim());
    EXPECT_FALSE(f.Make("aim_enabled=\"false\"")->CanAim());
}

// The breath bar of a local player's HUD while locking on: shown while the breath is held (or
// low), and in a game whose rules say so.
class ProgressRecorder : public WeaponPlayerHost {
public:
    ProgressRecorder() { Install(this); }
    ~ProgressRecorder() override { Install(nullptr); }
    ProgressRecorder(const ProgressRecorder&) = delete;
    ProgressRecorder& operator=(const ProgressRecorder&) = delete;
    // Keeps just the latest report, so a check after a frame sees what that frame told the HUD.
    void SetProgress(ControllableObject*, bool show, float ratio) override
    {
        shown = show;
        last_ratio = ratio;
    }
    bool shown = false;
    float last_ratio = 0.0f;
};

// Reports the ID of another game, for which the weapon shows the bar by this answer alone and no
// longer by its mode and the held breath.
class GameWithBreathBar : public RecordingGameHost {
public:
    int32_t GetGameNameID() override { return 3; }
    bool ShowsBreathIndicator() override { return bar; }
    bool bar = false;
};

TEST(WeaponBreath, TheBarShowsWhileALockedAimHoldsTheBreath)
{
    WeaponFixture f;
    ProgressRecorder hud;
    Actor actor;
    actor.setInputType(INPUT_LOCAL_PLAYER);
    // The hold time is a global, so it is changed only while the properties are constructed and
    // put back right after, before any check can end the test early.
    const float hold_time = GameParams::BREATH_HOLD_TIME;
    GameParams::BREATH_HOLD_TIME = 4.0f;  // a full breath of 4 s
    auto* properties = new ActorProperties(&actor);
    GameParams::BREATH_HOLD_TIME = hold_time;
    actor.SetActorProperties(properties);
    auto w = f.Make("");
    w->SetOwner(&actor);
    ASSERT_TRUE(w->IsOwnerLocalPlayer());
    const float full = properties->GetBreathHoldTimeRatio();
    ASSERT_FLOAT_EQ(full, 1.0f);

    // Holding the breath counts only in the lock mode. The kill shot shows the bar without it, and
    // the normal and aim modes do not show it even with it.
    const struct {
        uint32_t type;
        bool holding;
        bool shown;
    } cases[] = {
        {WS_WM_NORMAL, true, false},    {WS_WM_LOCK, false, false}, {WS_WM_LOCK, true, true},
        {WS_WM_KILL_SHOT, false, true}, {WS_WM_AIM, true, false},
    };
    for (const auto& c : cases) {
        w->SetMode(c.type);
        properties->SetHoldingBreath(c.holding);
        w->AdvanceTime(kFrameStep);
        EXPECT_EQ(hud.shown, c.shown) << c.type << " " << c.holding;
        // A hidden bar is reported with a ratio of -1. The breath stays full throughout these
        // frames, so a shown one reports 1.
        EXPECT_FLOAT_EQ(hud.last_ratio, c.shown ? full : -1.0f) << c.type << " " << c.holding;
    }

    GameWithBreathBar game;
    w->SetMode(WS_WM_LOCK);
    properties->SetHoldingBreath(true);
    w->AdvanceTime(kFrameStep);
    EXPECT_FALSE(hud.shown);  // another game: its rules decide
    game.bar = true;
    // The normal mode hid the bar in the first case above, so showing it now proves that the
    // game's rule decides in both directions.
    w->SetMode(WS_WM_NORMAL);
    w->AdvanceTime(kFrameStep);
    EXPECT_TRUE(hud.shown);
    w->SetOwner(nullptr);
}

}  // namespace
}  // namespace tvk::test
