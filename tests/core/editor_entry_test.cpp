// The PC game core inside an editor host on SDL's offscreen driver: a window of its own while the
// renderer is windowed, the host's window otherwise; the sound device, player data, input and
// profiler it sets up, and what taking it down again leaves behind.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/PlayerData.h"
#include "core/pc/GameCorePC.h"
#include "platform/InputInterface.h"
#include "foundation/Profiler.h"
#include "platform/Window.h"
#include "render/Renderer.h"
#include "sound/SoundDevice.h"
#include "support/CoreFakes.h"
#include "support/FileRoots.h"
#include "support/SdlEvents.h"

namespace {

using namespace tvk::test;

class EditorEntryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The offscreen driver has to be chosen before SDL's video subsystem starts, because SDL
        // picks its driver at that moment.
        UseOffscreenVideo();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        tvk::ResetProfiler();
        // The window is 200 x 100 while the host's block below says 400 x 300, so a size check can
        // tell which of the two was used.
        host_window = SDL_CreateWindow("host", 10, 20, 200, 100, SDL_WINDOW_HIDDEN);
        ASSERT_NE(host_window, nullptr) << SDL_GetError();
        PutHostWord(GameCorePC::kHostInstanceOffset, host_instance);
        PutHostWord(GameCorePC::kHostWindowOffset, host_window);
        PutHostWord(GameCorePC::kHostWidthOffset, int32_t(400));
        PutHostWord(GameCorePC::kHostHeightOffset, int32_t(300));
        core = new GameCorePC();
    }
    void TearDown() override
    {
        // The core goes first, while the host window and SDL's video are still there for its
        // clean-up. The rules pointer is cleared because it may point at a member of this fixture,
        // which is about to be destroyed.
        delete core;
        GameCore::gdiface = nullptr;
        tvk::platform::ResetWindowStatics();
        tvk::ResetProfiler();
        if (host_window) SDL_DestroyWindow(host_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Copies the value's bytes to a raw offset in the host's block, which avoids any alignment
    // demand. The type decides how many bytes are written, hence the explicit int32_t for the
    // sizes, while handles go in at full pointer width.
    template <typename T>
    void PutHostWord(size_t offset, T value)
    {
        std::memcpy(host.data() + offset, &value, sizeof value);
    }

    // The profiler runs with its grid of one row of 32 sections.
    static bool ProfilerHasEditorGrid()
    {
        // Column 31 of row 0 must exist while column 32 and row 1 must not, which pins the grid to
        // one row of 32.
        tvk::ProfilerCell cell{};
        return tvk::ProfilerGetCell(0, 31, cell) && !tvk::ProfilerGetCell(0, 32, cell) &&
               !tvk::ProfilerGetCell(1, 0, cell);
    }

    FileRoots roots;
    RenderRecorder render;
    Trace trace;
    // It takes the trace in its initialiser, so the trace must stay declared before it.
    RulesRecorder rules{trace};
    // Fields that SetUp does not fill read as zero. The parentheses matter: braces would make a
    // vector of two elements instead of 412.
    std::vector<char> host = std::vector<char>(412, 0);
    HINSTANCE host_instance = reinterpret_cast<HINSTANCE>(uintptr_t(0x1234));
    SDL_Window* host_window = nullptr;
    GameCorePC* core = nullptr;
};

TEST_F(EditorEntryTest, AWindowedRendererGetsAWindowOfItsOwnThatGoesAgain)
{
    // Set before EditorInit, which makes player data only when rules are installed.
    GameCore::gdiface = &rules;
    // Both start out null, so the later non-null checks prove that EditorInit created them.
    ASSERT_EQ(g_snd_device, nullptr);
    ASSERT_EQ(PlayerData::GetInstance(), nullptr);
    // The renderer's answer decides between a new window and the host's own.
    render.windowed_answer = true;

    EXPECT_EQ(core->EditorInit(host.data()), 0);
    HWND own = core->GetHWND();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, host_window);
    EXPECT_STREQ(SDL_GetWindowTitle(own), GameCorePC::kEditorWindowTitle);
    EXPECT_TRUE(SDL_GetWindowFlags(own) & SDL_WINDOW_SHOWN);
    EXPECT_TRUE(SDL_GetWindowFlags(own) & SDL_WINDOW_RESIZABLE);
    // Centred in the work area at the host's size (no window manager: no frame).
    int w = 0, h = 0, x = 0, y = 0;
    SDL_GetWindowSize(own, &w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    const RECT area = tvk::platform::GetWorkArea();
    int32_t work_width = area.right - area.left;
    const int32_t work_height = area.bottom - area.top;
    // A work area more than twice as wide as it is high is halved, which centres the window in its
    // left half. For 3840 x 1080 the width becomes 1920, so x is 760 and y is 390 from the area's
    // corner.
    if (work_width > 2 * work_height) work_width /= 2;
    SDL_GetWindowPosition(own, &x, &y);
    EXPECT_EQ(x, area.left + (work_width - 400) / 2);
    EXPECT_EQ(y, area.top + (work_height - 300) / 2);
    EXPECT_NE(core->GetCursor(), nullptr);
    EXPECT_NE(g_snd_device, nullptr) << "the sound device is set up";
    EXPECT_NE(PlayerData::GetInstance(), nullptr) << "with the title's rules installed, the player data exist";
    EXPECT_NE(core->GetInputInterface(), nullptr);
    EXPECT_TRUE(ProfilerHasEditorGrid());

    // The id is taken while the window lives: afterwards the pointer dangles, but looking up the
    // id of a destroyed window simply gives null.
    const uint32_t own_id = SDL_GetWindowID(own);
    // Both modes are switched on so that the checks below can show that taking the window down
    // resets them.
    g_renderer->SetDevelopRender(true);
    g_renderer->SetWireframe(true);
    EXPECT_EQ(core->EditorDestroyWindow(), 0);
    EXPECT_EQ(core->GetHWND(), nullptr);
    EXPECT_EQ(SDL_GetWindowFromID(own_id), nullptr) << "the window of its own is destroyed";
    EXPECT_EQ(SDL_GetWindowFromID(SDL_GetWindowID(host_window)), host_window) << "the host's stays";
    EXPECT_EQ(core->GetInputInterface(), nullptr);
    EXPECT_FALSE(g_renderer->IsDevelopRender());
    EXPECT_FALSE(g_renderer->IsWireframe());
    EXPECT_EQ(PlayerData::GetInstance(), nullptr) << "the player data go";
}

TEST_F(EditorEntryTest, AFullScreenRendererDrawsIntoTheHostsWindowAndLeavesIt)
{
    render.windowed_answer = false;
    EXPECT_EQ(core->EditorInit(host.data()), 0);
    EXPECT_EQ(core->GetHWND(), host_window);
    EXPECT_EQ(core->GetCursor(), nullptr);
    EXPECT_NE(g_snd_device, nullptr);
    EXPECT_EQ(PlayerData::GetInstance(), nullptr) << "without the title's rules no player data are made";
    EXPECT_NE(core->GetInputInterface(), nullptr);
    EXPECT_TRUE(ProfilerHasEditorGrid());

    EXPECT_EQ(core->EditorDestroyWindow(), 0);
    EXPECT_EQ(core->GetHWND(), nullptr);
    EXPECT_EQ(core->GetInputInterface(), nullptr);
    EXPECT_EQ(SDL_GetWindowFromID(SDL_GetWindowID(host_window)), host_window) << "the host's window is not destroyed";
    // The host's window keeps its 200 x 100, although the block passed to EditorInit asked for 400
    // x 300.
    int w = 0, h = 0;
    SDL_GetWindowSize(host_window, &w, &h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
}

TEST_F(EditorEntryTest, TheTrackEditorTakesTheHostsWindowWithInputWithoutDevices)
{
    EXPECT_EQ(core->TrackEditorInit(host.data()), 0);
    EXPECT_EQ(core->GetHWND(), host_window);
    ASSERT_NE(core->GetInputInterface(), nullptr);
    // No sound device exists before this test's call either, so null means that TrackEditorInit
    // did not create one.
    EXPECT_EQ(g_snd_device, nullptr) << "the track editor starts no sound";
    EXPECT_EQ(core->TrackEditorDestroy(), 0);
    EXPECT_EQ(core->GetHWND(), nullptr);
    EXPECT_EQ(core->GetInputInterface(), nullptr);
    EXPECT_EQ(SDL_GetWindowFromID(SDL_GetWindowID(host_window)), host_window);
}

}  // namespace
