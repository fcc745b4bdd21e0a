// The PC game core's window on SDL's offscreen driver: the rectangle of tiles and centred windows,
// and the window procedure's handling of real SDL events (move and size keep the confinement
// rectangle, close and Alt+F4 are swallowed, the wheel and the console keys reach the console).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/Console.h"
#include "core/pc/GameCorePC.h"
#include "platform/Window.h"
#include "support/CoreFakes.h"
#include "support/FileRoots.h"
#include "support/SdlEvents.h"

namespace {

using namespace tvk::test;

struct ControlKey {
    uint32_t key;
    bool shift;
};
std::vector<ControlKey> g_keys;
void RecordControl(uint32_t key, bool shift) { g_keys.push_back({key, shift}); }

// Exposes the protected rectangle computation.
class WindowCore : public GameCorePC {
public:
    using GameCorePC::ComputeWindowRect;
};

class GameWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseOffscreenVideo();
        g_keys.clear();
        Console::SetControlInputHook(&RecordControl);
    }
    void TearDown() override
    {
        delete core;
        Console::SetControlInputHook(nullptr);
        Console::Allow(false);
        tvk::platform::ResetWindowStatics();
    }

    void Start(const char* command_line)
    {
        core = new WindowCore();
        GameCorePC::InitData data;
        data.command_line = command_line;
        std::strcpy(data.window_title, "Talvek");
        ASSERT_TRUE(core->Initialize(&data));
        window = core->GetHWND();
        ASSERT_NE(window, nullptr);
        tvk::platform::PumpMessages();
    }

    RECT Client() const
    {
        RECT r{};
        core->GetClientRect(r);
        return r;
    }

    FileRoots roots;
    tvk::test::RenderRecorder render;
    WindowCore* core = nullptr;
    HWND window = nullptr;
};

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(GameWindowTest, TilesTakeAQuarterOfTheWorkAreaAndOthersAreCentred)
{
    Start("-tile 3 -videomode:1024x768");
    const RECT area = tvk::platform::GetWorkArea();
    const int32_t w = area.right - area.left;
    const int32_t h = area.bottom - area.top;
    RECT rect{};
    core->ComputeWindowRect(1024, 768, GameCorePC::kWindowedStyle, &rect);
    EXPECT_TRUE(Same(rect, RECT{area.left, area.top + h / 2, area.left + w / 2, area.top + h / 2 + h / 2}));
    EXPECT_FALSE(core->GetInitData().fullscreen);

    delete core;
    core = nullptr;
    Start("-windowed");
    core->ComputeWindowRect(200, 100, 0, &rect);  // no frame to add
    EXPECT_TRUE(Same(rect, RECT{area.left + (w - 200) / 2, area.top + (h - 100) / 2, area.left + (200 + w) / 2,
                                area.top + (100 + h) / 2}));

    // Sizes of any value from "-videomode:" give an ordered rectangle whose width and height
    // (frame included) still fit the window's fields.
    for (const uint32_t size : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 100000u}) {
        SCOPED_TRACE(size);
        core->ComputeWindowRect(size, size, GameCorePC::kWindowedStyle, &rect);
        EXPECT_LE(rect.left, rect.right);
        EXPECT_LE(rect.top, rect.bottom);
        EXPECT_LT(int64_t(rect.right) - rect.left, int64_t(INT32_MAX));
        EXPECT_LT(int64_t(rect.bottom) - rect.top, int64_t(INT32_MAX));
    }
}

TEST_F(GameWindowTest, WindowEventsKeepTheRectangleAndTheFocus)
{
    Start("-windowed -console");
    // Moving: the client rectangle follows the window, keeping its size.
    const RECT before = Client();
    PushWindowEvent(window, SDL_WINDOWEVENT_MOVED, 100, 60);
    tvk::platform::PumpMessages();
    RECT after = Client();
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    // The position the move reported.
    EXPECT_EQ(after.left, 100);
    EXPECT_EQ(after.top, 60);
    // Resizing keeps the left and top.
    PushWindowEvent(window, SDL_WINDOWEVENT_SIZE_CHANGED, 500, 300);
    tvk::platform::PumpMessages();
    const RECT resized = Client();
    EXPECT_EQ(resized.left, after.left);
    EXPECT_EQ(resized.top, after.top);
    EXPECT_EQ(resized.right - resized.left, 500);
    EXPECT_EQ(resized.bottom - resized.top, 300);

    // With the focus and the console closed, moving the mouse confines the cursor to that rectangle.
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    tvk::platform::PumpMessages();
    ASSERT_TRUE(core->GetHasFocus());
    PushMotion(window, 10, 10, 1, 1);
    tvk::platform::PumpMessages();
    RECT confined{};
    ASSERT_TRUE(tvk::platform::GetClipCursor(window, &confined));
    EXPECT_TRUE(Same(confined, resized));
    // Opening the console releases it.
    PushText(window, "`");
    tvk::platform::PumpMessages();
    ASSERT_TRUE(Console::GetInstance()->GetEnabled());
    PushMotion(window, 12, 12, 2, 2);
    tvk::platform::PumpMessages();
    EXPECT_FALSE(tvk::platform::GetClipCursor(window, &confined));

    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
    tvk::platform::PumpMessages();
    EXPECT_FALSE(core->GetHasFocus());
}

TEST_F(GameWindowTest, CloseAndAltF4AreSwallowed)
{
    Start("-windowed");
    PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    PushKey(window, SDL_SCANCODE_LALT, true, KMOD_LALT);
    PushKey(window, SDL_SCANCODE_F4, true, KMOD_LALT);
    tvk::platform::PumpMessages();
    EXPECT_FALSE(tvk::platform::IsCloseRequested(window));
    EXPECT_FALSE(core->IsQuitting());
}

TEST_F(GameWindowTest, WheelAndEditingKeysReachTheConsole)
{
    Start("-windowed -console");
    PushWheel(window, -1);  // towards the user
    PushWheel(window, 1);
    PushKey(window, SDL_SCANCODE_LSHIFT, true, KMOD_LSHIFT);
    PushKey(window, SDL_SCANCODE_LEFT, true, KMOD_LSHIFT);
    PushKey(window, SDL_SCANCODE_LSHIFT, false);
    PushKey(window, SDL_SCANCODE_A, true);  // not a console key: swallowed
    PushKey(window, SDL_SCANCODE_BACKSPACE, true);
    tvk::platform::PumpMessages();
    ASSERT_EQ(g_keys.size(), 4u);
    EXPECT_EQ(g_keys[0].key, VK_NEXT);
    EXPECT_EQ(g_keys[1].key, VK_PRIOR);
    EXPECT_EQ(g_keys[2].key, VK_LEFT);
    EXPECT_TRUE(g_keys[2].shift);
    EXPECT_EQ(g_keys[3].key, VK_BACK);
    EXPECT_FALSE(g_keys[3].shift);
}

TEST_F(GameWindowTest, WithoutTheConsoleNothingReachesIt)
{
    Start("-windowed");
    PushWheel(window, -1);
    PushKey(window, SDL_SCANCODE_LEFT, true);
    tvk::platform::PumpMessages();
    EXPECT_TRUE(g_keys.empty());
}

}  // namespace
