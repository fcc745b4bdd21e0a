/*
 * Checks which SDL video driver is picked from the environment and that users of the video
 * subsystem are counted, so that it runs from the first acquire to the last release. The
 * environment belongs to the whole process, so each test sets or clears the variables it depends
 * on.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "platform/Video.h"

namespace {

TEST(Video, WithoutADisplayTheOffscreenDriverIsChosen)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_STREQ(tvk::platform::DefaultVideoDriver(), "offscreen");

    ASSERT_TRUE(tvk::platform::AcquireVideo());
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
    ASSERT_TRUE(tvk::platform::AcquireVideo());
    tvk::platform::ReleaseVideo();
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "a second user keeps the subsystem running";
    tvk::platform::ReleaseVideo();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    tvk::platform::ReleaseVideo();  // unbalanced release is harmless
    SDL_Quit();
}

TEST(Video, ADisplayLeavesTheChoiceToSdl)
{
    setenv("DISPLAY", ":99", 1);
    EXPECT_EQ(tvk::platform::DefaultVideoDriver(), nullptr);
    unsetenv("DISPLAY");
}

TEST(Video, AnInterruptStillEndsTheProgramWhileSdlRuns)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(tvk::platform::AcquireVideo());
    // By default SDL installs its own SIGINT handler when it starts. Passing a null new action
    // only reads the current one.
    struct sigaction current {};
    sigaction(SIGINT, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL) << "SDL must not turn an interrupt into a quit event";
    tvk::platform::ReleaseVideo();
}

}  // namespace
