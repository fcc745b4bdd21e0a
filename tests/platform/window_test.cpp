/*
 * Drives a layer that gives SDL windows a window procedure and window messages: tests push SDL
 * events or call the window functions, then compare what the procedure received. RecordingProc
 * adds each message to g_log, runs the test's hook if there is one and, when g_forward is set,
 * hands the message on to DefWindowProc. Pump empties the log, runs the message pump once and
 * returns the log. The fixture makes a new window for each test, so most tests pump once at the
 * start to take its opening messages out of the way.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "support/SdlEvents.h"

namespace {

using namespace tvk::platform;
using namespace tvk::test;

// One recorded call without its window handle. The defaulted comparison lets a whole log be
// compared with the expected list in one step.
struct Msg {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Msg&) const = default;
};

// GoogleTest finds this operator by the type's namespace and uses it to print failed comparisons.
// std::dec puts the stream back to decimal for whatever is printed next.
std::ostream& operator<<(std::ostream& out, const Msg& m)
{
    return out << "{0x" << std::hex << m.message << ", 0x" << m.wParam << ", 0x" << m.lParam << std::dec << "}";
}

// The window procedure is a plain function with no place for a test's state, so the log and the
// two switches are globals that SetUp resets.
std::vector<Msg> g_log;
bool g_forward = false;                            // hand everything to DefWindowProc after recording
std::function<void(HWND, UINT)> g_on_message;      // extra behaviour of a test

// Stands for the receiving window's own handle in recorded parameters.
constexpr WPARAM kSelf = 0x5E1F;

// Records before the hook runs, so a message sent from within the hook is logged after the one
// that caused it. The window handle differs from run to run and is replaced by kSelf in the log
// only; DefWindowProc still gets the real value.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_log.push_back({message, wParam == WPARAM(window) ? kSelf : wParam, lParam});
    if (g_on_message) g_on_message(window, message);
    return g_forward ? DefWindowProc(window, message, wParam, lParam) : 0;
}

// Builds the lParam expected of a key message: a repeat count of 1, the low seven bits of the code
// from bit 16 up, and bit 0x80 of the code turned into the extended flag. For example, 0xC8 gives
// scan code 0x48 with the extended flag set.
LPARAM KeyBits(uint32_t code, bool up, bool alt = false)
{
    uint32_t bits = 1u | ((code & 0x7F) << 16);
    if (code & 0x80) bits |= KF_EXTENDED_BIT;
    if (alt) bits |= KF_ALTDOWN_BIT;
    // A release also carries the repeat bit, because that bit says the key was already down before
    // the message.
    if (up) bits |= KF_REPEAT_BIT | KF_UP_BIT;
    // Going through int32_t extends the sign into a wider LPARAM when the top bit is set; a direct
    // cast from uint32_t would give a different value there.
    return LPARAM(int32_t(bits));
}

class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The driver must be settled before the first window starts SDL's video.
        UseOffscreenVideo();
        g_log.clear();
        g_forward = false;
        g_on_message = nullptr;
        WindowDesc desc;
        desc.title = "test";
        desc.style = WS_VISIBLE | WS_CAPTION | WS_THICKFRAME;
        desc.x = 40;
        desc.y = 30;
        desc.width = 320;
        desc.height = 240;
        desc.proc = RecordingProc;
        m_window = CreateGameWindow(desc);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override
    {
        // The reset comes before the check because it also has to take down windows that a test
        // made and left open, such as the fullscreen one; any window left would keep SDL's video
        // running.
        ResetWindowStatics();
        g_on_message = nullptr;
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the last window releases SDL's video";
    }
    // Pumps and answers what the procedure received.
    std::vector<Msg> Pump()
    {
        g_log.clear();
        PumpMessages();
        return g_log;
    }

    HWND m_window = nullptr;
};

TEST_F(WindowTest, ANewWindowLearnsItsSizeAndPlaceAndGetsTheFocusWithoutAWindowManager)
{
    // Pump clears the log before it pumps, so these messages must still be queued after creation.
    // Activation comes before the focus.
    const std::vector<Msg> expected = {
        {WM_SIZE, SIZE_RESTORED, MakeLParam(320, 240)},
        {WM_MOVE, 0, MakeLParam(40, 30)},
        {WM_ACTIVATEAPP, 1, 0},
        {WM_SETFOCUS, 0, 0},
    };
    EXPECT_EQ(Pump(), expected);
    EXPECT_TRUE(HasFocus(m_window));
    EXPECT_TRUE(SDL_GetWindowFlags(m_window) & SDL_WINDOW_OPENGL) << "the renderer makes its GL context on it";
}

// The list is the complete answer to the pushed events, in order; an empty one means that nothing
// at all may arrive.
struct EventCase {
    const char* name;
    std::function<void(HWND)> push;
    std::vector<Msg> expected;
};

TEST_F(WindowTest, SdlEventsArriveAsTheirWindowMessages)
{
    Pump();
    // The text rows are UTF-8: C3 A9 arrives as the single character 0xE9, while a lead byte
    // without its continuation and a sequence cut short at the end are dropped and only 'b' is
    // left. That literal is split after \xC3 because the b would otherwise be read as another hex
    // digit.
    const EventCase cases[] = {
        {"moved", [](HWND w) { PushWindowEvent(w, SDL_WINDOWEVENT_MOVED, 100, 50); },
         {{WM_MOVE, 0, MakeLParam(100, 50)}}},
        {"moved onto a left screen", [](HWND w) { PushWindowEvent(w, SDL_WINDOWEVENT_MOVED, -20, -10); },
         {{WM_MOVE, 0, MakeLParam(-20, -10)}}},
        {"resized", [](HWND w) { PushWindowEvent(w, SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600); },
         {{WM_SIZE, SIZE_RESTORED, MakeLParam(800, 600)}}},
        {"minimised", [](HWND w) { PushWindowEvent(w, SDL_WINDOWEVENT_MINIMIZED); },
         {{WM_SIZE, SIZE_MINIMIZED, 0}}},
        {"focus lost", [](HWND w) { PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST); },
         {{WM_ACTIVATEAPP, 0, 0}, {WM_KILLFOCUS, 0, 0}}},
        {"focus gained", [](HWND w) { PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_GAINED); },
         {{WM_ACTIVATEAPP, 1, 0}, {WM_SETFOCUS, 0, 0}}},
        {"close", [](HWND w) { PushWindowEvent(w, SDL_WINDOWEVENT_CLOSE); }, {{WM_CLOSE, 0, 0}}},
        {"pointer entered", [](HWND w) { PushWindowEvent(w, SDL_WINDOWEVENT_ENTER); },
         {{WM_SETCURSOR, kSelf, MakeLParam(HTCLIENT, WM_MOUSEMOVE)}}},
        {"space down and up",
         [](HWND w) {
             PushKey(w, SDL_SCANCODE_SPACE, true);
             PushKey(w, SDL_SCANCODE_SPACE, false);
         },
         {{WM_KEYDOWN, VK_SPACE, KeyBits(0x39, false)}, {WM_KEYUP, VK_SPACE, KeyBits(0x39, true)}}},
        {"an arrow is an extended key", [](HWND w) { PushKey(w, SDL_SCANCODE_UP, true); },
         {{WM_KEYDOWN, VK_UP, KeyBits(0xC8, false)}}},
        {"a held key repeats", [](HWND w) { PushKey(w, SDL_SCANCODE_PAGEDOWN, true, 0, true); },
         {{WM_KEYDOWN, VK_NEXT, KeyBits(0xD1, false) | LPARAM(KF_REPEAT_BIT)}}},
        {"enter also sends its character", [](HWND w) { PushKey(w, SDL_SCANCODE_RETURN, true); },
         {{WM_KEYDOWN, VK_RETURN, KeyBits(0x1C, false)}, {WM_CHAR, 13, KeyBits(0x1C, false)}}},
        {"right ctrl", [](HWND w) { PushKey(w, SDL_SCANCODE_RCTRL, true); },
         {{WM_KEYDOWN, VK_CONTROL, KeyBits(0x9D, false)}}},
        {"alt+F4 are system keys",
         [](HWND w) {
             // The modifier state travels with each event. Alt itself already counts as held, so
             // both keys arrive as system keys with the alt bit set.
             PushKey(w, SDL_SCANCODE_LALT, true, KMOD_LALT);
             PushKey(w, SDL_SCANCODE_F4, true, KMOD_LALT);
         },
         {{WM_SYSKEYDOWN, VK_MENU, KeyBits(0x38, false, true)},
          {WM_SYSKEYDOWN, VK_F4, KeyBits(0x3E, false, true)}}},
        {"F10 is a system key", [](HWND w) { PushKey(w, SDL_SCANCODE_F10, true); },
         {{WM_SYSKEYDOWN, VK_F10, KeyBits(0x44, false)}}},
        {"a key without a code sends nothing", [](HWND w) { PushKey(w, SDL_SCANCODE_F13, true); }, {}},
        {"a scancode beyond SDL's range sends nothing", [](HWND w) { PushRawKey(w, 100000, true); }, {}},
        {"text", [](HWND w) { PushText(w, "a\xC3\xA9"); }, {{WM_CHAR, 'a', 1}, {WM_CHAR, 0xE9, 1}}},
        {"broken text is skipped", [](HWND w) { PushText(w, "\xC3" "b\xF0\x9F"); }, {{WM_CHAR, 'b', 1}}},
        {"pointer moved", [](HWND w) { PushMotion(w, 10, 20, 3, 4); },
         {{WM_SETCURSOR, kSelf, MakeLParam(HTCLIENT, WM_MOUSEMOVE)}, {WM_MOUSEMOVE, 0, MakeLParam(10, 20)}}},
        {"buttons and shift in the mouse key state",
         [](HWND w) {
             // The buttons and the key go down before the motion, whose wParam then carries all
             // three. The button presses add no message of their own to the expected list.
             PushButton(w, SDL_BUTTON_LEFT, true);
             PushButton(w, SDL_BUTTON_X1, true);
             PushKey(w, SDL_SCANCODE_LSHIFT, true, KMOD_LSHIFT);
             PushMotion(w, 1, 2, 0, 0);
         },
         {{WM_KEYDOWN, VK_SHIFT, KeyBits(0x2A, false)},
          {WM_SETCURSOR, kSelf, MakeLParam(HTCLIENT, WM_MOUSEMOVE)},
          {WM_MOUSEMOVE, MK_LBUTTON | MK_XBUTTON1 | MK_SHIFT, MakeLParam(1, 2)}}},
        {"an event of another window is dropped",
         [](HWND) {
             // Built by hand because the helpers take an existing window, and this event needs an
             // id that matches none.
             SDL_Event event{};
             event.type = SDL_WINDOWEVENT;
             event.window.event = SDL_WINDOWEVENT_CLOSE;
             event.window.windowID = 9999;
             SDL_PushEvent(&event);
         },
         {}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.push(m_window);
        EXPECT_EQ(Pump(), c.expected);
        // Keys and buttons left down by one row could show up in the next, so every row ends with
        // a new window whose opening messages are pumped away. This replaces m_window, which is
        // why the rows get the handle as an argument.
        ResetWindowStatics();
        SetUp();
        Pump();
    }
}

TEST_F(WindowTest, TheWheelReportsNotchesOf120AndNegativeTowardsTheUser)
{
    Pump();
    // The wheel's position is expected at the client area's origin on the screen: it is given in
    // screen coordinates, unlike that of WM_MOUSEMOVE, which is relative to the window.
    int32_t ox = 0, oy = 0;
    ASSERT_TRUE(GetClientOrigin(m_window, &ox, &oy));
    struct Case {
        int32_t notches;
        bool flipped;
        bool shift;
        int32_t delta;
        uint32_t keys;
    } const cases[] = {
        {1, false, false, 120, 0},   // away from the user
        {-1, false, false, -120, 0}, // towards the user
        {-2, false, false, -240, 0},
        {1, true, false, -120, 0},   // a system that reports the wheel inverted
        {-1, false, true, -120, MK_SHIFT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        // The key press adds a message of its own, so only the last one is examined below. Shift
        // is not released again, so the row that uses it has to stay last.
        if (c.shift) PushKey(m_window, SDL_SCANCODE_RSHIFT, true, KMOD_RSHIFT);
        PushWheel(m_window, c.notches, c.flipped);
        const std::vector<Msg> got = Pump();
        ASSERT_FALSE(got.empty());
        const Msg& wheel = got.back();
        EXPECT_EQ(wheel.message, WM_MOUSEWHEEL);
        EXPECT_EQ(WheelDelta(wheel.wParam), c.delta);
        EXPECT_EQ(LowWord(wheel.wParam), c.keys);
        EXPECT_EQ(SignedLowWord(uintptr_t(wheel.lParam)), ox);
        EXPECT_EQ(SignedHighWord(uintptr_t(wheel.lParam)), oy);
    }
}

TEST_F(WindowTest, LosingTheFocusForgetsHeldModifiersAndButtons)
{
    Pump();
    // Neither is released by an event. If losing the focus did not clear them, the move at the end
    // would still carry MK_SHIFT and MK_RBUTTON.
    PushKey(m_window, SDL_SCANCODE_LSHIFT, true, KMOD_LSHIFT);
    PushButton(m_window, SDL_BUTTON_RIGHT, true);
    PushWindowEvent(m_window, SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(m_window, SDL_WINDOWEVENT_FOCUS_GAINED);
    PushMotion(m_window, 5, 5, 0, 0);
    const std::vector<Msg> got = Pump();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), (Msg{WM_MOUSEMOVE, 0, MakeLParam(5, 5)}));
}

TEST_F(WindowTest, ResizingTheWindowThroughSdlDeliversTheNewClientSize)
{
    Pump();
    SetWindowSize(m_window, 500, 400);  // no frame on the offscreen driver
    // Exactly one size message may arrive, although SDL can report a single change as both a
    // resize and a size change.
    EXPECT_EQ(Pump(), (std::vector<Msg>{{WM_SIZE, SIZE_RESTORED, MakeLParam(500, 400)}}));
    RECT client{};
    ASSERT_TRUE(GetClientRect(m_window, &client));
    EXPECT_EQ(client.right, 500);
    EXPECT_EQ(client.bottom, 400);
}

TEST_F(WindowTest, CloseAndAltF4AreSwallowedByAProcedureThatAnswersThem)
{
    // The rows pair the two ways of asking with the two ways of answering: "forward" decides
    // whether DefWindowProc sees the messages after they are recorded.
    struct Case {
        const char* name;
        bool forward;
        bool alt_f4;
        bool close_requested;
    } const cases[] = {
        {"close, swallowed", false, false, false},
        {"close, default handling", true, false, true},
        {"alt+F4, swallowed", false, true, false},
        {"alt+F4, default handling", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for every row, so that a close request from the row before cannot be
        // mistaken for this one's.
        ResetWindowStatics();
        SetUp();
        Pump();
        // Set only now because SetUp turns it off, and so that the opening messages are not
        // forwarded.
        g_forward = c.forward;
        if (c.alt_f4) {
            PushKey(m_window, SDL_SCANCODE_LALT, true, KMOD_LALT);
            PushKey(m_window, SDL_SCANCODE_F4, true, KMOD_LALT);
        } else {
            PushWindowEvent(m_window, SDL_WINDOWEVENT_CLOSE);
        }
        const std::vector<Msg> got = Pump();
        EXPECT_EQ(IsCloseRequested(m_window), c.close_requested);
        const bool saw_close = std::find_if(got.begin(), got.end(), [](const Msg& m) { return m.message == WM_CLOSE; }) != got.end();
        // The close button produces WM_CLOSE in both of its rows. Alt+F4 first arrives as a system
        // key; only when that is forwarded does WM_CLOSE follow.
        EXPECT_EQ(saw_close, !c.alt_f4 || c.forward) << "Alt+F4 becomes a close request only by default handling";
        EXPECT_NE(SDL_GetWindowID(m_window), 0u) << "the window is never destroyed by a message";
    }
}

TEST_F(WindowTest, ThePumpStopsAfterAPaintAndKeepsTheRestForTheNextFrame)
{
    Pump();
    PushWindowEvent(m_window, SDL_WINDOWEVENT_EXPOSED);
    PushWindowEvent(m_window, SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(Pump(), (std::vector<Msg>{{WM_PAINT, 0, 0}}));
    // The close was pushed before the first pump, so it can appear here only if that pump left it
    // in the queue.
    EXPECT_EQ(Pump(), (std::vector<Msg>{{WM_CLOSE, 0, 0}}));
}

TEST_F(WindowTest, PostedMessagesWaitForThePumpAndAMessagePostedByAHandlerArrivesInTheSamePump)
{
    Pump();
    // What the engine does on activation: post itself a focus message.
    g_on_message = [](HWND w, UINT message) {
        if (message == WM_ACTIVATEAPP) PostMessage(w, WM_SETCURSOR, 7, 0);
    };
    g_log.clear();
    ASSERT_TRUE(PostMessage(m_window, WM_CHAR, 'x', 0));
    EXPECT_TRUE(g_log.empty());
    PushWindowEvent(m_window, SDL_WINDOWEVENT_FOCUS_GAINED);
    // The posted character comes ahead of the focus event pushed after it, and the hook's message
    // comes last but without needing a second pump.
    const std::vector<Msg> expected = {
        {WM_CHAR, 'x', 0}, {WM_ACTIVATEAPP, 1, 0}, {WM_SETFOCUS, 0, 0}, {WM_SETCURSOR, 7, 0}};
    EXPECT_EQ(Pump(), expected);

    g_log.clear();
    // The 0 is RecordingProc's own answer, as g_forward is off.
    EXPECT_EQ(SendMessage(m_window, WM_SETFOCUS, 0, 0), 0);
    EXPECT_EQ(g_log, (std::vector<Msg>{{WM_SETFOCUS, 0, 0}})) << "sent messages are handled at once";
    EXPECT_FALSE(PostMessage(nullptr, WM_CHAR, 0, 0));
}

TEST_F(WindowTest, DestroyingTheWindowSendsWmDestroyFirst)
{
    Pump();
    // Destroying calls the procedure directly, so the log is cleared by hand and read without a
    // pump.
    g_log.clear();
    DestroyGameWindow(m_window);
    EXPECT_EQ(g_log, (std::vector<Msg>{{WM_DESTROY, 0, 0}}));
    // Filled with ones to show that the failing call sets the rectangle to zero and does not leave
    // it as it was.
    RECT rect{1, 1, 1, 1};
    EXPECT_FALSE(GetClientRect(m_window, &rect));
    EXPECT_EQ(rect.right, 0);
    DestroyGameWindow(m_window);  // already gone: nothing
    DestroyGameWindow(nullptr);
}

TEST_F(WindowTest, FullscreenCoversTheDisplayAndTheWorkAreaIsItsUsableBounds)
{
    const RECT area = GetWorkArea();
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    EXPECT_EQ(area.left, usable.x);
    EXPECT_EQ(area.right - area.left, usable.w);
    EXPECT_EQ(area.bottom - area.top, usable.h);

    // A popup without a frame becomes a desktop fullscreen window, so the 640 by 480 asked for
    // gives way to the bounds of the display.
    WindowDesc desc;
    desc.style = WS_POPUP | WS_VISIBLE;
    desc.width = 640;
    desc.height = 480;
    HWND full = CreateGameWindow(desc);
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(full) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    RECT client{};
    ASSERT_TRUE(GetClientRect(full, &client));
    SDL_Rect bounds{};
    SDL_GetDisplayBounds(0, &bounds);
    EXPECT_EQ(client.right, bounds.w);
    EXPECT_EQ(client.bottom, bounds.h);
}

TEST_F(WindowTest, WithoutAWindowManagerTheOuterRectangleIsTheClientRectangle)
{
    // The style asks for a caption and a thick frame, which would normally push the edges
    // outwards; with nobody to draw them all four edges must stay.
    RECT rect{100, 50, 420, 290};
    AdjustWindowRect(&rect, WS_VISIBLE | WS_CAPTION | WS_THICKFRAME);
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.top, 50);
    EXPECT_EQ(rect.right, 420);
    EXPECT_EQ(rect.bottom, 290);
}

TEST_F(WindowTest, TheCursorIsShownWhileItsCountIsNotNegativeAndACursorIsSet)
{
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    // The count starts at 0, so hiding gives -1 and showing brings it back to 0, the lowest count
    // at which the pointer is visible.
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(ShowCursor(true), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    // SetCursor returns the cursor it replaces, which shows that the arrow was the initial one and
    // lets the test put it back.
    HCURSOR arrow = SetCursor(nullptr);
    EXPECT_EQ(arrow, LoadArrowCursor());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "no cursor: hidden whatever the count";
    SetCursor(arrow);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_F(WindowTest, ConfinementIsAScreenRectangleOverTheFocusedWindowUntilReleased)
{
    // The opening messages include the focus, which the window needs for the confinement to apply
    // to it.
    Pump();
    int32_t ox = 0, oy = 0;
    GetClientOrigin(m_window, &ox, &oy);
    // Given in screen coordinates, while SDL keeps the rectangle relative to the window, so the
    // origin is taken off again: left is ox + 10 - ox = 10, the width 110 - 10 = 100 and the
    // height 220 - 20 = 200.
    const RECT screen{ox + 10, oy + 20, ox + 110, oy + 220};
    ClipCursor(&screen);
    RECT got{};
    ASSERT_TRUE(GetClipCursor(m_window, &got));
    EXPECT_EQ(got.left, screen.left);
    EXPECT_EQ(got.bottom, screen.bottom);
    const SDL_Rect* inside = SDL_GetWindowMouseRect(m_window);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->x, 10);
    EXPECT_EQ(inside->y, 20);
    EXPECT_EQ(inside->w, 100);
    EXPECT_EQ(inside->h, 200);

    ClipCursor(nullptr);
    EXPECT_FALSE(GetClipCursor(m_window, &got));
    EXPECT_EQ(SDL_GetWindowMouseRect(m_window), nullptr);

    SetCapture(m_window);
    EXPECT_EQ(GetCapture(), m_window);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
