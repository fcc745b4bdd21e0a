// The weapon's mode stack: pushes wait for the active mode to leave, a pop re-enters the mode
// below, a pending push is replaced by a later one, requests are offered until a push is pending.
#include <gtest/gtest.h>

#include "weapons/WeaponRequests.h"
#include "weapons/wsWeaponModeStack.h"
#include "TestModes.h"

namespace tvk::test {
namespace {

// Checks when wsWeaponModeStack enters, leaves, replaces and forgets modes, using modes that count
// what the stack does to them. A push or pop is noted first and the active mode asked to leave;
// ProcessModeChange carries the change out once that mode is inactive. The stack tests therefore
// run frames between their pushes and pops, then compare the counters and the stack, which is
// listed from bottom to top. The tests at the end cover modes made by name and the defaults of the
// base mode.
struct StackFixture {
    wsWeaponModeStack stack;
    // The cast holds because the object handed over was just made as a RecordingMode. The stack
    // owns the mode, so the returned pointer is good while the stack keeps it.
    RecordingMode* Add(uint32_t type, const char* name)
    {
        return static_cast<RecordingMode*>(stack.AddWeaponMode(std::make_unique<RecordingMode>(type, name), nullptr));
    }
    // One frame of the calling order: the active mode advances, then the stack change.
    void Frame()
    {
        // Advancing first lets a mode that reaches inactive make room in the same frame. A mode
        // entered by ProcessModeChange is first advanced a frame later, so a push on an empty
        // stack takes two frames to become active.
        stack.AdvanceActive(0.03f);
        stack.ProcessModeChange();
    }
};

TEST(ModeStack, PushOnEmptyStackEntersInTheSameChange)
{
    StackFixture f;
    RecordingMode* a = f.Add(WS_WM_AIM, "a");
    f.stack.Push(a);
    EXPECT_EQ(f.stack.GetActiveMode(), nullptr);
    f.stack.ProcessModeChange();
    EXPECT_EQ(f.stack.GetActiveMode(), a);
    EXPECT_EQ(a->enters, 1);
    ASSERT_EQ(f.stack.GetStack().size(), 1u);
    EXPECT_EQ(f.stack.GetStack()[0], a);
}

TEST(ModeStack, PushWaitsUntilTheActiveModeIsInactive)
{
    StackFixture f;
    RecordingMode* a = f.Add(WS_WM_AIM, "a");
    RecordingMode* b = f.Add(WS_WM_RELOAD, "b");
    f.stack.Push(a);
    f.Frame();
    f.Frame();  // a is active now
    ASSERT_EQ(a->GetState(), wsModeBase::WS_MS_ACTIVE);
    f.stack.Push(b);
    // The leave is asked for by the push itself, not by the next mode change.
    EXPECT_EQ(a->leaves, 1);
    EXPECT_EQ(f.stack.GetPushWeaponModeType(), WS_WM_RELOAD);
    f.stack.ProcessModeChange();  // a is still leaving
    EXPECT_EQ(b->enters, 0);
    f.Frame();  // a reaches inactive, b enters
    EXPECT_EQ(b->enters, 1);
    EXPECT_EQ(f.stack.GetActiveMode(), b);
    ASSERT_EQ(f.stack.GetStack().size(), 2u);
    EXPECT_EQ(f.stack.GetStack()[0], a);
    EXPECT_EQ(f.stack.GetStack()[1], b);
    // With the stack at [a, b] and no push pending, the next mode is the one a pop would return
    // to.
    EXPECT_EQ(f.stack.GetNextMode(), a);
}

TEST(ModeStack, PopReentersTheModeBelow)
{
    StackFixture f;
    RecordingMode* a = f.Add(WS_WM_AIM, "a");
    RecordingMode* b = f.Add(WS_WM_RELOAD, "b");
    f.stack.Push(a);
    f.Frame();
    f.stack.Push(b);
    f.Frame();
    f.Frame();
    f.Frame();
    ASSERT_EQ(f.stack.GetActiveMode(), b);
    // Set by hand as a marker. It is still there after the pop, so re-entering a mode below does
    // not clear the type, unlike a pop that empties the stack or is followed by a pending push.
    f.stack.SetCurrentModeType(WS_WM_RELOAD);
    f.stack.Pop();
    EXPECT_EQ(b->leaves, 1);
    f.Frame();
    EXPECT_EQ(f.stack.GetActiveMode(), a);
    EXPECT_EQ(a->enters, 2);
    ASSERT_EQ(f.stack.GetStack().size(), 1u);
    EXPECT_FALSE(f.stack.IsPopPending());
    EXPECT_EQ(f.stack.GetCurrentModeType(), WS_WM_RELOAD);  // the re-entered mode sets its own
}

TEST(ModeStack, PopWithAPendingPushEntersOnlyThePush)
{
    StackFixture f;
    RecordingMode* a = f.Add(WS_WM_AIM, "a");
    RecordingMode* b = f.Add(WS_WM_RELOAD, "b");
    RecordingMode* c = f.Add(WS_WM_CHANGE, "c");
    f.stack.Push(a);
    f.Frame();
    f.stack.Push(b);
    f.Frame();
    f.Frame();
    f.Frame();
    f.stack.SetCurrentModeType(WS_WM_RELOAD);
    f.stack.Pop();
    f.stack.Push(c);
    f.stack.AdvanceActive(0.03f);  // b becomes inactive
    // Between the pop and the push the current mode type is 0; the push then enters c.
    f.stack.ProcessModeChange();
    // The one enter is from a's own push. The pop of b uncovered a, but c went on top in the same
    // change, giving [a, c].
    EXPECT_EQ(a->enters, 1);
    EXPECT_EQ(c->enters, 1);
    EXPECT_EQ(f.stack.GetCurrentModeType(), 0u);
    EXPECT_EQ(f.stack.GetActiveMode(), c);
    ASSERT_EQ(f.stack.GetStack().size(), 2u);
    EXPECT_EQ(f.stack.GetStack()[0], a);
    EXPECT_EQ(f.stack.GetStack()[1], c);
}

TEST(ModeStack, ALaterPushReplacesThePendingOneAndAStackedModeIsNotPushedTwice)
{
    StackFixture f;
    RecordingMode* a = f.Add(WS_WM_AIM, "a");
    RecordingMode* b = f.Add(WS_WM_RELOAD, "b");
    RecordingMode* c = f.Add(WS_WM_CHANGE, "c");
    f.stack.Push(a);
    f.Frame();
    f.Frame();
    f.stack.Push(b);
    f.stack.Push(c);
    EXPECT_EQ(f.stack.GetPendingPush(), c);
    f.Frame();
    // b was replaced before a had left, so it is dropped and not queued behind c.
    EXPECT_EQ(b->enters, 0);
    EXPECT_EQ(f.stack.GetActiveMode(), c);
    f.stack.Push(a);  // already on the stack
    EXPECT_EQ(f.stack.GetPendingPush(), nullptr);
    f.stack.Push(nullptr);
    EXPECT_EQ(f.stack.GetPendingPush(), nullptr);
    // A push that is refused must not ask the active mode to leave, or c would go with nothing to
    // follow it.
    EXPECT_EQ(c->leaves, 0);
}

TEST(ModeStack, PopOnEmptyStackAndNextModeWithEmptyStack)
{
    StackFixture f;
    RecordingMode* a = f.Add(WS_WM_AIM, "a");
    f.stack.Pop();
    EXPECT_FALSE(f.stack.IsPopPending());
    f.stack.Push(a);
    EXPECT_EQ(f.stack.GetNextMode(), nullptr);  // a push is pending but the stack is empty
}

TEST(ModeStack, PopOfTheLastModeLeavesNoActiveModeAndTypeZero)
{
    StackFixture f;
    RecordingMode* a = f.Add(WS_WM_AIM, "a");
    f.stack.Push(a);
    f.Frame();
    f.stack.SetCurrentModeType(WS_WM_AIM);
    f.stack.Pop();
    f.Frame();
    EXPECT_EQ(f.stack.GetActiveMode(), nullptr);
    EXPECT_TRUE(f.stack.GetStack().empty());
    EXPECT_EQ(f.stack.GetCurrentModeType(), 0u);
}

TEST(ModeStack, RequestsAreOfferedInListOrderUntilAPushIsPending)
{
    StackFixture f;
    f.stack.AddWeaponMode(std::make_unique<RecordingMode>(WS_WM_AIM, "a", WS_RQ_AIM), nullptr);
    f.stack.AddWeaponMode(std::make_unique<RecordingMode>(WS_WM_RELOAD, "b", WS_RQ_RELOAD), nullptr);
    // c takes the same bit as b, so the pending push is the one reason it is offered nothing.
    f.stack.AddWeaponMode(std::make_unique<RecordingMode>(WS_WM_CHANGE, "c", WS_RQ_RELOAD), nullptr);
    std::vector<RecordingMode*> modes;
    for (const auto& mode : f.stack.GetModes()) {
        modes.push_back(static_cast<RecordingMode*>(mode.get()));
        modes.back()->pushInto = [&f](wsModeBase* m) { f.stack.Push(m); };
    }
    f.stack.ProcessRequests(WS_RQ_RELOAD);
    EXPECT_EQ(modes[0]->offered.size(), 1u);
    EXPECT_EQ(modes[1]->offered.size(), 1u);
    EXPECT_TRUE(modes[2]->offered.empty());  // b made a push pending
    EXPECT_EQ(f.stack.GetPendingPush(), modes[1]);
    f.stack.ProcessRequests(WS_RQ_AIM);  // nothing is offered while a push is pending
    EXPECT_EQ(modes[0]->offered.size(), 1u);
}

TEST(ModeStack, BitsNoModeReadsChangeNothing)
{
    StackFixture f;
    RecordingMode* a = static_cast<RecordingMode*>(
        f.stack.AddWeaponMode(std::make_unique<RecordingMode>(WS_WM_AIM, "a", WS_RQ_AIM | WS_RQ_AIM_HOLD), nullptr));
    a->pushInto = [&f](wsModeBase* m) { f.stack.Push(m); };
    // Each bit goes alone with a frame after it. On an empty stack one frame is enough to make a
    // pushed mode the active one, so a stray push would show.
    for (uint32_t bit : {WS_RQ_SWITCH_AUTO, WS_RQ_HANDGRIP, WS_RQ_SWITCH_AUTO2, WS_RQ_ADRENALIN}) {
        f.stack.ProcessRequests(bit);
        f.Frame();
        EXPECT_EQ(f.stack.GetActiveMode(), nullptr) << bit;
    }
}

TEST(ModeStack, AModeWithoutEnterNeverBecomesActive)
{
    StackFixture f;
    // The plain base mode's Enter returns false, so the change leaves it inactive although it was
    // pushed.
    wsModeBase* run = f.stack.AddWeaponMode(std::make_unique<wsModeBase>(WS_WM_RUN), nullptr);
    f.stack.Push(run);
    f.Frame();
    EXPECT_EQ(run->GetState(), wsModeBase::WS_MS_INACTIVE);
    EXPECT_FALSE(run->IsActive());
}

TEST(ModeCreators, AddModeFindsTheNameInAnyCaseAndReplacesTheSameType)
{
    TestModeCreators creators;
    wsWeaponModeStack stack;
    RecordingMode* first = static_cast<RecordingMode*>(stack.AddWeaponMode(std::make_unique<RecordingMode>(WS_WM_PICKUP, "old"), nullptr));
    stack.AddWeaponMode(std::make_unique<RecordingMode>(WS_WM_AIM, "aim"), nullptr);
    stack.Push(first);
    // The type is already held by first, which is also the pending push. The new mode takes slot 0
    // and the pending pointer is dropped, as it would otherwise outlive its mode. Do not use first
    // after this call.
    wsModeBase* made = stack.AddMode("WSMODEPICKUP", nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetModeName(), "wsModePickUp");
    ASSERT_EQ(stack.GetModes().size(), 2u);
    EXPECT_EQ(stack.GetModes()[0].get(), made);  // in the replaced mode's place
    EXPECT_EQ(stack.GetPendingPush(), nullptr);   // the replaced mode is forgotten
    EXPECT_EQ(stack.AddMode("wsModeUnknown", nullptr), nullptr);
    EXPECT_EQ(stack.GetModes().size(), 2u);
    EXPECT_NE(stack.AddMode("wsmodereload", nullptr), nullptr);
    EXPECT_EQ(stack.GetModes().size(), 3u);
    EXPECT_EQ(stack.FindByName("WSMODERELOAD"), stack.GetModes()[2].get());
}

TEST(ModeBase, FovAndCommonKeys)
{
    struct Case {
        float value;
        float expected;
    };
    // 1.9 is kept as radians while 2.0 is taken as degrees: 2 x pi / 180 = 0.0349066, and 60 gives
    // 1.0471976. A small angle meant in degrees, such as 0.5, is therefore stored as 0.5 radians.
    const Case cases[] = {{1.9f, 1.9f}, {2.0f, 0.0349066f}, {60.0f, 1.0471976f}, {0.5f, 0.5f}};
    for (const Case& c : cases) {
        wsModeBase mode;
        mode.SetFov(c.value);
        EXPECT_NEAR(mode.GetFov(), c.expected, 1e-6f) << c.value;
    }
    wsModeBase mode;
    EXPECT_FLOAT_EQ(mode.GetFov(), 1.0471976f);
    EXPECT_FALSE(mode.Enter());
    EXPECT_FALSE(mode.Leave());
    EXPECT_TRUE(mode.CanForceLeave());
    EXPECT_EQ(mode.GetModeName(), nullptr);
}

}  // namespace
}  // namespace tvk::test
